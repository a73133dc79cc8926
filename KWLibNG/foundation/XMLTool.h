// Typed values read from, and nodes written into, a Xerces-C DOM. Texts in
// the DOM are 16-bit units (XMLCh); the parser and documents belong to the
// callers, who also initialise Xerces-C before the first call.
#pragma once

#include <xercesc/dom/DOM.hpp>

#include <string>

class XMLTool
{
public:
    using Node = xercesc::DOMNode;
    using Document = xercesc::DOMDocument;

    // ---- DOM text to values (a null text reads as empty) ----------------
    static std::string utilTranscode(const XMLCh* pText);
    static std::string ToString(const XMLCh* pText);
    // Unsigned decimal with an optional leading '-'; 0 when unreadable.
    static int ToInteger(const XMLCh* pText);
    // atoi of the text; slSign is 1 for a leading '+', 2 for '-', else 0.
    static int ToSignedInteger(const XMLCh* pText, int& slSign);
    // True only for the exact text "True".
    static bool ToBoolean(const XMLCh* pText);
    // The number written at the start of the text ("1.5", "2.5*GeV"); 0 when
    // there is none.
    static float ToFloat(const XMLCh* pText);

    // ---- Child text and names (a null node, or one without child, reads
    // as empty) -----------------------------------------------------------
    static int ExtractInteger(Node* pNode);
    static int ExtractSignedInteger(Node* pNode, int& slSign);
    static bool ExtractBoolean(Node* pNode);
    static float ExtractFloat(Node* pNode);
    static std::string ExtractString(Node* pNode);
    static std::string ExtractNameString(Node* pNode);
    // Down the chain of first children to the first element of that name;
    // 0 when the chain ends first.
    static int FindIntegerProperty(Node* pNode, const char* pszName);

    // ---- Attributes of an element (missing reads as empty) --------------
    static int GetIntAttribute(Node* pElement, const char* pszName);
    static int GetSignedIntAttribute(Node* pElement, const char* pszName, int& slSign);
    static bool GetBooleanAttribute(Node* pElement, const char* pszName);
    static float GetFloatAttribute(Node* pElement, const char* pszName);
    static std::string GetStringAttribute(Node* pElement, const char* pszName);
    static std::wstring GetWStringAttribute(Node* pElement, const char* pszName);

    // ---- Values to DOM text -----------------------------------------------
    // All four answer the one shared buffer (at most 2047 units), valid until
    // the next of these calls.
    static XMLCh* Transcode(const char* pszText);
    static XMLCh* IntegerProperty(int slValue);
    static XMLCh* FloatProperty(float fValue);
    static XMLCh* BooleanProperty(bool bValue);

    // ---- Node builders: an element holding the value's text, appended to
    // the parent ------------------------------------------------------------
    static void AddIntegerNode(Document* pDocument, Node* pParent, const char* pszName, int slValue);
    static void AddBooleanNode(Document* pDocument, Node* pParent, const char* pszName, bool bValue);
    static void AddStringNode(Document* pDocument, Node* pParent, const char* pszName, const std::string& strValue);
    static void AddFloatNode(Document* pDocument, Node* pParent, const char* pszName, float fValue);

    // An attribute set on the node's last child (nothing when it has none).
    static void SetAttributeForLastNode(Document* pDocument, Node* pNode, const char* pszName, const std::string& strValue);
    static void SetAttributeForLastNode(Document* pDocument, Node* pNode, const char* pszName, const char* pszValue);
    static void SetAttributeForLastNode(Document* pDocument, Node* pNode, const char* pszName, int slValue);
    static void SetAttributeForLastNode(Document* pDocument, Node* pNode, const char* pszName, float fValue);
    static void SetAttributeForLastNode(Document* pDocument, Node* pNode, const char* pszName, bool bValue);

private:
    static const XMLCh* AttributeText(Node* pElement, const char* pszName);
    static const XMLCh* ChildText(Node* pNode);
    // Builders name their node before they format its value: both use the
    // shared buffer, and the DOM copies the name first.
    static xercesc::DOMElement* AppendElement(Document* pDocument, Node* pParent, const char* pszName);
    static xercesc::DOMAttr* AttributeOnLastChild(Document* pDocument, Node* pNode, const char* pszName);

    static XMLCh mxchTranscodeBuffer[2048];
    static char mszIntegerText[24];
    // "%f" of the largest float takes 46 characters.
    static char mszFloatText[64];
};
