// The patch package's property-list reader: any bytes are read as a
// dictionary, array or value, or refused; libplist never stops the process.
#include "MEPackage.h"
#include "MEPlist.h"

#include <cstdint>
#include <string>

namespace
{
void Walk(const mendrel::PlistNode& node)
{
    node.IntegerValue();
    for (const mendrel::PlistNode& item : node.items)
        Walk(item);
    for (const auto& [strKey, value] : node.entries)
        Walk(value);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    mendrel::PlistNode root;
    std::string strWhy;
    if (!mendrel::ParsePlist(std::string(reinterpret_cast<const char*>(data), size), root, &strWhy))
        return 0;
    Walk(root);
    // The examination loops over the list's counts: it must end at once.
    mendrel::ExaminePatchList(root);
    int64_t seconds = 0;
    root.DateValue("fileModificationDate", seconds);
    return 0;
}
