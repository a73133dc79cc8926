// XML documents parsed by Xerces-C with nothing fetched from outside, then
// every element's values read through XMLTool.
#include "FuzzSupport.h"
#include "XMLTool.h"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>

namespace
{
// Siblings are taken by the loop and children by recursion, so only nesting uses up stack. Nodes
// at depths 0 to 63 are read; anything deeper is skipped.
void Visit(xercesc::DOMNode* pNode, int iDepth)
{
    for (; pNode != nullptr && iDepth < 64; pNode = pNode->getNextSibling())
    {
        int slSign = 0;
        // These readers get nodes of every type, text and comments included; the attribute getters
        // below are kept for elements.
        XMLTool::ExtractInteger(pNode);
        XMLTool::ExtractSignedInteger(pNode, slSign);
        XMLTool::ExtractBoolean(pNode);
        XMLTool::ExtractFloat(pNode);
        XMLTool::ExtractString(pNode);
        XMLTool::ExtractNameString(pNode);
        XMLTool::FindIntegerProperty(pNode, "Value");
        if (pNode->getNodeType() == xercesc::DOMNode::ELEMENT_NODE)
        {
            XMLTool::GetIntAttribute(pNode, "id");
            XMLTool::GetSignedIntAttribute(pNode, "x", slSign);
            XMLTool::GetBooleanAttribute(pNode, "on");
            XMLTool::GetFloatAttribute(pNode, "f");
            XMLTool::GetStringAttribute(pNode, "name");
            XMLTool::GetWStringAttribute(pNode, "text");
        }
        Visit(pNode->getFirstChild(), iDepth + 1);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    tw_fuzz::Initialize();
    // Xerces-C must be initialised before a parser is built; the static does it once per process,
    // and the comma expression only supplies a value to store.
    static const bool bXerces = (xercesc::XMLPlatformUtils::Initialize(), true);
    (void)bXerces;
    tw_fuzz::Run([&] {
        xercesc::XercesDOMParser parser;
        parser.setValidationScheme(xercesc::XercesDOMParser::Val_Never);
        parser.setDoNamespaces(false);
        parser.setLoadExternalDTD(false);
        parser.setDisableDefaultEntityResolution(true);
        parser.setCreateEntityReferenceNodes(false);
        // Entities that expand without end are Xerces-C's to refuse.
        xercesc::SecurityManager security;
        security.setEntityExpansionLimit(1000);
        // The parser does not own the manager, which therefore has to outlive the parse call.
        parser.setSecurityManager(&security);
        xercesc::MemBufInputSource source(pData, size, "fuzz");
        try
        {
            parser.parse(source);
        }
        catch (...)
        {
            return;
        }
        // With no error handler set, a malformed document is counted rather than thrown, so the
        // count decides whether the tree is walked.
        if (parser.getErrorCount() == 0 && parser.getDocument() != nullptr)
            Visit(parser.getDocument()->getDocumentElement(), 0);
    });
    return 0;
}
