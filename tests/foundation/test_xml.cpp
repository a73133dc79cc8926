/*
 * Checks the XMLTool helpers in both directions: text to values and back, reading from a parsed
 * file, and building a document in memory and reading it again. The fixture starts Xerces once for
 * the suite, and its Parse writes a file, parses it and keeps the parser, which owns the resulting
 * document. XMLTool converts names and values through one shared buffer, so a returned text has to
 * be used before the next conversion; the tests compare against independent strings for that
 * reason.
 */
#include "XMLTool.h"

#include "TwTestSupport.h"

#include <gtest/gtest.h>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLString.hpp>

#include <memory>

using xercesc::DOMElement;
using xercesc::DOMNode;
using xercesc::XMLString;

namespace
{
// Members are destroyed in reverse order, so the parser goes before the error handler it points
// to. Both are gone before the suite shuts Xerces down.
class XMLTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { xercesc::XMLPlatformUtils::Initialize(); }
    static void TearDownTestSuite() { xercesc::XMLPlatformUtils::Terminate(); }

    // A DOM text of our own, independent of the shared buffer.
    static std::u16string Text(const char* psz)
    {
        // The cast through unsigned char keeps a byte such as 0xE9 at code 0xE9 instead of
        // sign-extending it. The string is returned by value, so its c_str() lasts to the end of
        // the calling expression.
        std::u16string str;
        for (; *psz != 0; ++psz)
            str += static_cast<char16_t>(static_cast<unsigned char>(*psz));
        return str;
    }

    // The document belongs to mpParser: a second call replaces the parser and with it the nodes of
    // the first document. On a fatal error the call throws, but mpParser stays set and can still
    // be asked for its document.
    xercesc::DOMDocument* Parse(const std::string& strXML)
    {
        tw_test::WriteFile("layout.xml", strXML);
        mpParser = std::make_unique<xercesc::XercesDOMParser>();
        mpParser->setErrorHandler(&mErrors);
        mpParser->parse("layout.xml");
        return mpParser->getDocument();
    }

    tw_test::ScratchDir mScratch;
    xercesc::HandlerBase mErrors;  // reports nothing, throws on fatal errors
    std::unique_ptr<xercesc::XercesDOMParser> mpParser;
};
}  // namespace

TEST_F(XMLTest, TextConversions)
{
    EXPECT_EQ(XMLTool::ToInteger(Text("-42").c_str()), -42);
    EXPECT_EQ(XMLTool::ToInteger(Text("abc").c_str()), 0);
    EXPECT_EQ(XMLTool::ToInteger(Text("").c_str()), 0);

    // The sign code tells "+7" from "7", which have the same value: 1 for plus, 2 for minus, 0 for
    // none. The value itself stays negative for "-7".
    const struct
    {
        const char* pszText;
        int slValue, slSign;
    } signedCases[] = {{"+7", 7, 1}, {"-7", -7, 2}, {"7", 7, 0}, {"", 0, 0}};
    for (const auto& c : signedCases)
    {
        // Starts at a value that is no sign code, to show that the helper writes it even for an
        // empty text.
        int slSign = -1;
        EXPECT_EQ(XMLTool::ToSignedInteger(Text(c.pszText).c_str(), slSign), c.slValue) << c.pszText;
        EXPECT_EQ(slSign, c.slSign) << c.pszText;
    }

    // Only the exact spelling "True" counts, which is the form BooleanProperty has to write.
    EXPECT_TRUE(XMLTool::ToBoolean(Text("True").c_str()));
    for (const char* psz : {"true", "TRUE", "1", "Trueish", ""})
        EXPECT_FALSE(XMLTool::ToBoolean(Text(psz).c_str())) << psz;

    // Reading stops at the first character that does not belong to the number, so the "*GeV"
    // suffix is ignored; a text without a leading number gives 0.
    const struct
    {
        const char* pszText;
        float fValue;
    } floatCases[] = {{"2.5*GeV", 2.5f}, {"1.5", 1.5f}, {"-0.25", -0.25f}, {"12", 12.0f}, {"abc", 0.0f}, {"", 0.0f}};
    for (const auto& c : floatCases)
        EXPECT_EQ(XMLTool::ToFloat(Text(c.pszText).c_str()), c.fValue) << c.pszText;
}

TEST_F(XMLTest, PropertiesShareOneBufferAndFloatTextReadsBack)
{
    // Both calls return the same address, so the second overwrites "first".
    XMLCh* pFirst = XMLTool::Transcode("first");
    XMLCh* pSecond = XMLTool::Transcode("2nd");
    EXPECT_EQ(pFirst, pSecond);
    EXPECT_EQ(std::u16string(pSecond), Text("2nd"));

    EXPECT_EQ(std::u16string(XMLTool::IntegerProperty(-12)), Text("-12"));
    EXPECT_EQ(std::u16string(XMLTool::BooleanProperty(false)), Text("False"));
    EXPECT_EQ(std::u16string(XMLTool::FloatProperty(1.5f)), Text("1.500000"));
    EXPECT_EQ(XMLTool::ToFloat(XMLTool::FloatProperty(1.5f)), 1.5f);
    // Written in plain decimals this value needs 39 digits before the point, so it tests room in
    // the text as well as the reading.
    EXPECT_EQ(XMLTool::ToFloat(XMLTool::FloatProperty(3.0e38f)), 3.0e38f);

    // Texts longer than the buffer are cut to 2047 characters.
    const std::string strLong(3000, 'x');
    EXPECT_EQ(std::u16string(XMLTool::Transcode(strLong.c_str())).size(), 2047u);
}

TEST_F(XMLTest, ReadsAttributesChildTextAndNamesFromAParsedFile)
{
    // There is no white space between the elements, since it would become text nodes and
    // getFirstChild would no longer return the portrait. The caption is UTF-8: C3 A9 is U+00E9 and
    // E2 82 AC is U+20AC.
    xercesc::DOMDocument* pDocument = Parse(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<interface>"
        "<portrait x=\"-12\" y=\"+40\" visible=\"True\" scale=\"0.75\" name=\"Vito\" caption=\"Caf\xC3\xA9 \xE2\x82\xAC\">"
        "<frame><count>17</count></frame>"
        "</portrait>"
        "</interface>");
    ASSERT_NE(pDocument, nullptr);
    DOMElement* pRoot = pDocument->getDocumentElement();
    DOMNode* pPortrait = pRoot->getFirstChild();
    ASSERT_NE(pPortrait, nullptr);

    EXPECT_EQ(XMLTool::ExtractNameString(pPortrait), "portrait");
    EXPECT_EQ(XMLTool::GetIntAttribute(pPortrait, "x"), -12);
    int slSign = 0;
    EXPECT_EQ(XMLTool::GetSignedIntAttribute(pPortrait, "y", slSign), 40);
    EXPECT_EQ(slSign, 1);
    EXPECT_TRUE(XMLTool::GetBooleanAttribute(pPortrait, "visible"));
    EXPECT_EQ(XMLTool::GetFloatAttribute(pPortrait, "scale"), 0.75f);
    EXPECT_EQ(XMLTool::GetStringAttribute(pPortrait, "name"), "Vito");
    EXPECT_EQ(XMLTool::GetWStringAttribute(pPortrait, "caption"), L"Caf\u00e9 \u20ac");

    EXPECT_EQ(XMLTool::GetIntAttribute(pPortrait, "missing"), 0);
    EXPECT_FALSE(XMLTool::GetBooleanAttribute(pPortrait, "missing"));
    EXPECT_EQ(XMLTool::GetStringAttribute(pPortrait, "missing"), "");
    EXPECT_EQ(XMLTool::GetWStringAttribute(pPortrait, "missing"), L"");

    // The count element sits two levels below the portrait's parent, in the frame, so the search
    // has to descend past direct children.
    EXPECT_EQ(XMLTool::FindIntegerProperty(pRoot, "count"), 17);
    EXPECT_EQ(XMLTool::FindIntegerProperty(pRoot, "absent"), 0);
    EXPECT_EQ(XMLTool::ExtractInteger(pPortrait->getFirstChild()->getFirstChild()), 17);
    EXPECT_EQ(XMLTool::ExtractInteger(pPortrait), 0);  // its first child is an element, not text
}

TEST_F(XMLTest, BuiltNodesAndAttributesReadBack)
{
    xercesc::DOMImplementation* pImplementation =
        xercesc::DOMImplementationRegistry::getDOMImplementation(XMLTool::Transcode("Core"));
    ASSERT_NE(pImplementation, nullptr);
    xercesc::DOMDocument* pDocument = pImplementation->createDocument(nullptr, XMLTool::Transcode("root"), nullptr);
    DOMElement* pRoot = pDocument->getDocumentElement();

    XMLTool::AddIntegerNode(pDocument, pRoot, "life", -3);
    // The attribute goes to the last child of pRoot, so this call must follow the node it belongs
    // to, before another node is added.
    XMLTool::SetAttributeForLastNode(pDocument, pRoot, "max", 100);
    XMLTool::SetAttributeForLastNode(pDocument, pRoot, "label", std::string("Hit points"));
    XMLTool::AddBooleanNode(pDocument, pRoot, "visible", true);
    XMLTool::SetAttributeForLastNode(pDocument, pRoot, "locked", false);
    XMLTool::AddFloatNode(pDocument, pRoot, "alpha", 0.5f);
    XMLTool::SetAttributeForLastNode(pDocument, pRoot, "gain", 2.25f);
    XMLTool::AddStringNode(pDocument, pRoot, "font", "Courier New");
    // A literal converts to bool more readily than to std::string; reading "bold" back below shows
    // that it is stored as text.
    XMLTool::SetAttributeForLastNode(pDocument, pRoot, "face", "bold");

    DOMNode* pLife = pRoot->getFirstChild();
    EXPECT_EQ(XMLTool::ExtractNameString(pLife), "life");
    EXPECT_EQ(XMLTool::ExtractInteger(pLife), -3);
    EXPECT_EQ(XMLTool::GetIntAttribute(pLife, "max"), 100);
    EXPECT_EQ(XMLTool::GetStringAttribute(pLife, "label"), "Hit points");
    DOMNode* pVisible = pLife->getNextSibling();
    EXPECT_TRUE(XMLTool::ExtractBoolean(pVisible));
    EXPECT_FALSE(XMLTool::GetBooleanAttribute(pVisible, "locked"));
    DOMNode* pAlpha = pVisible->getNextSibling();
    EXPECT_EQ(XMLTool::ExtractFloat(pAlpha), 0.5f);
    EXPECT_EQ(XMLTool::GetFloatAttribute(pAlpha, "gain"), 2.25f);
    DOMNode* pFont = pAlpha->getNextSibling();
    EXPECT_EQ(XMLTool::ExtractString(pFont), "Courier New");
    EXPECT_EQ(XMLTool::GetStringAttribute(pFont, "face"), "bold");

    // A node without children has no last child to take an attribute.
    XMLTool::SetAttributeForLastNode(pDocument, pFont->getFirstChild(), "none", 1);
    // A document from createDocument belongs to the caller, unlike a parsed one, and its nodes are
    // invalid from here on.
    pDocument->release();
}

TEST_F(XMLTest, FileThatDoesNotParseGivesNoElementAndEmptyValues)
{
    bool bThrown = false;
    try
    {
        // The closing tag lacks its ">", which is a fatal error.
        Parse("<interface><portrait x=\"1\"></interface");
    }
    catch (const xercesc::SAXParseException&)
    {
        bThrown = true;
    }
    EXPECT_TRUE(bThrown);
    // With no document the root is null, and the helpers must then still answer with 0 or empty
    // text.
    DOMElement* pRoot = mpParser->getDocument() != nullptr ? mpParser->getDocument()->getDocumentElement() : nullptr;
    EXPECT_EQ(XMLTool::GetIntAttribute(pRoot, "x"), 0);
    EXPECT_EQ(XMLTool::FindIntegerProperty(pRoot, "x"), 0);
    EXPECT_EQ(XMLTool::ExtractString(pRoot), "");
}
