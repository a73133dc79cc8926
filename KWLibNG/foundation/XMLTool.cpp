/*
 * Converts between the texts of a Xerces DOM tree and plain C++ values, in both directions.
 * Reading first fetches a node's or attribute's text, with an empty text in place of a missing
 * one, and then parses it, so absent data ends up as 0, false or an empty string. Writing formats
 * a value as text, passes it through Transcode and hands it to the document. Transcode answers
 * with one static buffer that the next call overwrites: use or copy its result at once, and keep
 * these functions to one thread at a time.
 */
#include "XMLTool.h"

#include <xercesc/util/XMLString.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <sstream>

using xercesc::DOMAttr;
using xercesc::DOMElement;
using xercesc::DOMNode;
using xercesc::XMLString;

// Shared by every name and value passed to the DOM; a pointer to it holds its text only until the
// next Transcode.
XMLCh XMLTool::mxchTranscodeBuffer[2048];
char XMLTool::mszIntegerText[24];
// The longest float in "%f" form has a sign, 39 digits, a point and six decimals, 47 characters,
// so 64 are enough.
char XMLTool::mszFloatText[64];

namespace
{
// Stands in for a missing text, so the parsers and loops fed by ChildText and AttributeText need
// no null case.
const XMLCh kEmpty[1] = {0};

// Each 16-bit unit cut to its low byte, as the comparisons of names and
// flags expect.
std::string NarrowUnits(const XMLCh* pText)
{
    std::string str;
    for (; pText != nullptr && *pText != 0; ++pText)
        str += static_cast<char>(*pText & 0xFF);
    return str;
}
}  // namespace

// Converts to the local code page. Xerces allocates the result, so it is copied into the string
// and then given back through XMLString::release.
std::string XMLTool::utilTranscode(const XMLCh* pText)
{
    if (pText == nullptr)
        return std::string();
    char* pszText = XMLString::transcode(pText);
    std::string str = pszText != nullptr ? pszText : "";
    XMLString::release(&pszText);
    return str;
}

std::string XMLTool::ToString(const XMLCh* pText)
{
    return utilTranscode(pText);
}

int XMLTool::ToInteger(const XMLCh* pText)
{
    std::string str = utilTranscode(pText);
    // The minus sign is taken off and applied again at the end because the digits are read as
    // unsigned: "-12" is read as 12 and returned as -12.
    const bool bNegative = !str.empty() && str[0] == '-';
    if (bNegative)
        str.erase(0, 1);
    std::istringstream stream(str);
    stream.imbue(std::locale::classic());
    unsigned int ulValue = 0;
    // Text without leading digits, or a number too large for 32 bits, gives 0. Trailing characters
    // are ignored, so "12abc" gives 12.
    if (!(stream >> ulValue))
        ulValue = 0;
    // Values above the signed range wrap: "4294967295" gives -1.
    const int slValue = static_cast<int>(ulValue);
    return bNegative ? -slValue : slValue;
}

// Reports how the sign was written as well as the value: 0 for none, 1 for '+', 2 for '-'. "+5"
// gives 5 with sign 1 and "5" gives 5 with sign 0, a difference the value alone cannot show. The
// sign must be the very first character.
int XMLTool::ToSignedInteger(const XMLCh* pText, int& slSign)
{
    std::wstring wstr;
    for (; pText != nullptr && *pText != 0; ++pText)
        wstr += static_cast<wchar_t>(*pText);
    // Room for the longest multibyte form of each character plus the terminator. If the locale
    // cannot convert a character, the text becomes empty and both value and sign are 0.
    std::string str(wstr.size() * MB_CUR_MAX + 1, '\0');
    const size_t length = std::wcstombs(str.data(), wstr.c_str(), str.size());
    str.resize(length == static_cast<size_t>(-1) ? 0 : length);
    slSign = str.empty() ? 0 : (str[0] == '+' ? 1 : (str[0] == '-' ? 2 : 0));
    return std::atoi(str.c_str());
}

bool XMLTool::ToBoolean(const XMLCh* pText)
{
    // Only this exact spelling counts, the one BooleanProperty writes; "true" and "1" are false.
    return NarrowUnits(pText) == "True";
}

float XMLTool::ToFloat(const XMLCh* pText)
{
    // Values such as "2.5*GeV" carry a unit after a '*': the number is what
    // comes before it; a plain number is read whole.
    std::string str = utilTranscode(pText);
    const size_t star = str.find('*');
    if (star != std::string::npos)
        str.resize(star);
    std::istringstream stream(str);
    // Keeps the point as decimal separator whatever the global locale says.
    stream.imbue(std::locale::classic());
    float fValue = 0.0f;
    if (!(stream >> fValue))
        fValue = 0.0f;
    return fValue;
}

// Looks at the first child alone. If that child is an element its node value is null, and the
// result is the empty text.
const XMLCh* XMLTool::ChildText(Node* pNode)
{
    if (pNode == nullptr || pNode->getFirstChild() == nullptr)
        return kEmpty;
    const XMLCh* pText = pNode->getFirstChild()->getNodeValue();
    return pText != nullptr ? pText : kEmpty;
}

int XMLTool::ExtractInteger(Node* pNode)
{
    return ToInteger(ChildText(pNode));
}

int XMLTool::ExtractSignedInteger(Node* pNode, int& slSign)
{
    return ToSignedInteger(ChildText(pNode), slSign);
}

bool XMLTool::ExtractBoolean(Node* pNode)
{
    return ToBoolean(ChildText(pNode));
}

float XMLTool::ExtractFloat(Node* pNode)
{
    return ToFloat(ChildText(pNode));
}

std::string XMLTool::ExtractString(Node* pNode)
{
    return ToString(ChildText(pNode));
}

std::string XMLTool::ExtractNameString(Node* pNode)
{
    return pNode != nullptr ? utilTranscode(pNode->getNodeName()) : std::string();
}

int XMLTool::FindIntegerProperty(Node* pNode, const char* pszName)
{
    if (pNode == nullptr)
        return 0;
    for (DOMNode* pChild = pNode->getFirstChild(); pChild != nullptr; pChild = pChild->getFirstChild())
        if (pChild->getNodeType() == DOMNode::ELEMENT_NODE && XMLString::equals(pChild->getNodeName(), Transcode(pszName)))
            return ExtractInteger(pChild);
    return 0;
}

const XMLCh* XMLTool::AttributeText(Node* pElement, const char* pszName)
{
    // The type test also protects the cast to DOMElement below. Xerces answers an absent attribute
    // with an empty text, so callers cannot tell it from one that is present but empty.
    if (pElement == nullptr || pElement->getNodeType() != DOMNode::ELEMENT_NODE)
        return kEmpty;
    const XMLCh* pValue = static_cast<DOMElement*>(pElement)->getAttribute(Transcode(pszName));
    return pValue != nullptr ? pValue : kEmpty;
}

int XMLTool::GetIntAttribute(Node* pElement, const char* pszName)
{
    return ToInteger(AttributeText(pElement, pszName));
}

int XMLTool::GetSignedIntAttribute(Node* pElement, const char* pszName, int& slSign)
{
    return ToSignedInteger(AttributeText(pElement, pszName), slSign);
}

bool XMLTool::GetBooleanAttribute(Node* pElement, const char* pszName)
{
    return ToBoolean(AttributeText(pElement, pszName));
}

float XMLTool::GetFloatAttribute(Node* pElement, const char* pszName)
{
    return ToFloat(AttributeText(pElement, pszName));
}

std::string XMLTool::GetStringAttribute(Node* pElement, const char* pszName)
{
    return ToString(AttributeText(pElement, pszName));
}

std::wstring XMLTool::GetWStringAttribute(Node* pElement, const char* pszName)
{
    std::wstring wstr;
    // Copies unit by unit without the local code page, so characters that code page lacks are
    // kept, unlike in GetStringAttribute.
    for (const XMLCh* pUnit = AttributeText(pElement, pszName); *pUnit != 0; ++pUnit)
        wstr += static_cast<wchar_t>(*pUnit);
    return wstr;
}

XMLCh* XMLTool::Transcode(const char* pszText)
{
    // Longer texts are cut to what the buffer holds.
    constexpr size_t kMaxUnits = sizeof(mxchTranscodeBuffer) / sizeof(XMLCh) - 1;
    char szCut[kMaxUnits + 1];
    const char* pszSource = pszText != nullptr ? pszText : "";
    // Measured in bytes: with 2048 units in the buffer, 2047 bytes pass and the last unit is left
    // for the terminator.
    if (std::strlen(pszSource) > kMaxUnits)
    {
        std::memcpy(szCut, pszSource, kMaxUnits);
        szCut[kMaxUnits] = 0;
        pszSource = szCut;
    }
    mxchTranscodeBuffer[0] = 0;
    // A failed conversion gives an empty text, never a leftover of the previous call.
    if (!XMLString::transcode(pszSource, mxchTranscodeBuffer, kMaxUnits))
        mxchTranscodeBuffer[0] = 0;
    mxchTranscodeBuffer[kMaxUnits] = 0;
    return mxchTranscodeBuffer;
}

XMLCh* XMLTool::IntegerProperty(int slValue)
{
    std::snprintf(mszIntegerText, sizeof(mszIntegerText), "%d", slValue);
    return Transcode(mszIntegerText);
}

XMLCh* XMLTool::FloatProperty(float fValue)
{
    std::snprintf(mszFloatText, sizeof(mszFloatText), "%f", static_cast<double>(fValue));
    return Transcode(mszFloatText);
}

XMLCh* XMLTool::BooleanProperty(bool bValue)
{
    return Transcode(bValue ? "True" : "False");
}

// The new element becomes the parent's last child, which is what SetAttributeForLastNode then
// works on. Without a document or parent nothing is made, and the null result makes the Add
// functions do nothing.
DOMElement* XMLTool::AppendElement(Document* pDocument, Node* pParent, const char* pszName)
{
    if (pDocument == nullptr || pParent == nullptr)
        return nullptr;
    DOMElement* pElement = pDocument->createElement(Transcode(pszName));
    pParent->appendChild(pElement);
    return pElement;
}

void XMLTool::AddIntegerNode(Document* pDocument, Node* pParent, const char* pszName, int slValue)
{
    // The element's name is already copied into the document when IntegerProperty overwrites the
    // shared buffer with the value; the other Add functions depend on the same order.
    if (DOMElement* pElement = AppendElement(pDocument, pParent, pszName))
        pElement->appendChild(pDocument->createTextNode(IntegerProperty(slValue)));
}

void XMLTool::AddBooleanNode(Document* pDocument, Node* pParent, const char* pszName, bool bValue)
{
    if (DOMElement* pElement = AppendElement(pDocument, pParent, pszName))
        pElement->appendChild(pDocument->createTextNode(BooleanProperty(bValue)));
}

void XMLTool::AddStringNode(Document* pDocument, Node* pParent, const char* pszName, const std::string& strValue)
{
    if (DOMElement* pElement = AppendElement(pDocument, pParent, pszName))
        pElement->appendChild(pDocument->createTextNode(Transcode(strValue.c_str())));
}

void XMLTool::AddFloatNode(Document* pDocument, Node* pParent, const char* pszName, float fValue)
{
    if (DOMElement* pElement = AppendElement(pDocument, pParent, pszName))
        pElement->appendChild(pDocument->createTextNode(FloatProperty(fValue)));
}

// Puts a still empty attribute on the node's last child and returns it for the caller to fill.
// Call it with the parent, right after adding the child: another child added in between would
// receive the attribute instead. An existing attribute of the same name is replaced.
DOMAttr* XMLTool::AttributeOnLastChild(Document* pDocument, Node* pNode, const char* pszName)
{
    // Text nodes and others that cannot carry attributes return null from getAttributes, so a last
    // child of that kind is left alone.
    if (pDocument == nullptr || pNode == nullptr || pNode->getLastChild() == nullptr ||
        pNode->getLastChild()->getAttributes() == nullptr)
        return nullptr;
    DOMAttr* pAttribute = pDocument->createAttribute(Transcode(pszName));
    pNode->getLastChild()->getAttributes()->setNamedItem(pAttribute);
    return pAttribute;
}

void XMLTool::SetAttributeForLastNode(Document* pDocument, Node* pNode, const char* pszName, const std::string& strValue)
{
    SetAttributeForLastNode(pDocument, pNode, pszName, strValue.c_str());
}

// This overload must stay beside the bool one: without it a literal would convert to bool rather
// than to std::string and be stored as "True".
void XMLTool::SetAttributeForLastNode(Document* pDocument, Node* pNode, const char* pszName, const char* pszValue)
{
    if (DOMAttr* pAttribute = AttributeOnLastChild(pDocument, pNode, pszName))
        pAttribute->setValue(Transcode(pszValue));
}

void XMLTool::SetAttributeForLastNode(Document* pDocument, Node* pNode, const char* pszName, int slValue)
{
    if (DOMAttr* pAttribute = AttributeOnLastChild(pDocument, pNode, pszName))
        pAttribute->setValue(IntegerProperty(slValue));
}

void XMLTool::SetAttributeForLastNode(Document* pDocument, Node* pNode, const char* pszName, float fValue)
{
    if (DOMAttr* pAttribute = AttributeOnLastChild(pDocument, pNode, pszName))
        pAttribute->setValue(FloatProperty(fValue));
}

void XMLTool::SetAttributeForLastNode(Document* pDocument, Node* pNode, const char* pszName, bool bValue)
{
    if (DOMAttr* pAttribute = AttributeOnLastChild(pDocument, pNode, pszName))
        pAttribute->setValue(BooleanProperty(bValue));
}
