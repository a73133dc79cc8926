#include "MEPackage.h"

#include "MEPlatform.h"

namespace mendrel
{
bool Package::LoadPlist(const std::string& strRelative, PlistNode& node) const
{
    std::string strBytes;
    node = PlistNode();
    return mFs.ReadFile(mstrResources + strRelative, strBytes) && ParsePlist(strBytes, node) && node.IsDictionary();
}

bool Package::LoadMain(PlistNode& main) const { return LoadPlist("/main.plist", main); }

std::string Package::PatchListPath(int patchNumber) { return "/Patch" + std::to_string(patchNumber) + "/patch.plist"; }

std::string Package::PatchFolder(int patchNumber) const
{
    return mstrResources + "/Patch" + std::to_string(patchNumber);
}

bool Package::LoadPatch(int patchNumber, PlistNode& patch) const
{
    return LoadPlist(PatchListPath(patchNumber), patch);
}

std::string SpecialDestination(const std::string& strTarget, const std::string& strNewPath)
{
    if (strNewPath.compare(0, 2, "@/") != 0)
        return ExpandTilde(strNewPath);
    std::vector<std::string> parts = PathComponents(strNewPath);
    std::string strDest = DirName(strTarget);
    size_t i = 1;
    while (i < parts.size() && parts[i] == "@")
    {
        strDest = DirName(strDest);
        ++i;
    }
    for (; i < parts.size(); ++i)
        strDest = JoinPath(strDest, parts[i]);
    return strDest;
}
}  // namespace mendrel
