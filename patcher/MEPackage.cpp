#include "MEPackage.h"

#include "MEPlatform.h"

#include <algorithm>
#include <strings.h>

namespace mendrel
{
bool Package::LoadPlist(const std::string& strRelative, PlistNode& node, std::string* pstrWhy) const
{
    std::string strBytes, strWhy;
    node = PlistNode();
    const std::string strName = strRelative.substr(strRelative.find_first_not_of('/') == std::string::npos
                                                       ? 0
                                                       : strRelative.find_first_not_of('/'));
    if (!mFs.ReadFile(mstrResources + strRelative, strBytes))
        strWhy = "cannot be read";
    else if (ParsePlist(strBytes, node, &strWhy) && !node.IsDictionary())
        strWhy = "is not a dictionary";
    if (strWhy.empty())
        return true;
    node = PlistNode();
    if (pstrWhy != nullptr)
        *pstrWhy = "\"" + strName + "\" " + strWhy;
    return false;
}

int Package::CountPatchFolders() const
{
    std::vector<std::string> items;
    mFs.ListFolder(mstrResources, items);
    int count = 0;
    for (const std::string& strName : items)
    {
        if (strName.size() < 6 || strName.size() > 15 || ::strncasecmp(strName.c_str(), "patch", 5) != 0 ||
            strName[5] == '0')
            continue;
        bool bDigits = true;
        for (size_t i = 5; i < strName.size(); ++i)
            bDigits = bDigits && strName[i] >= '0' && strName[i] <= '9';
        count += bDigits ? 1 : 0;
    }
    return count;
}

bool IsSafeName(const std::string& strName)
{
    return !strName.empty() && strName.find('/') == std::string::npos && strName.find("..") == std::string::npos &&
           strName != ".";
}

namespace
{
bool HasParentStep(const std::string& strPath)
{
    const std::vector<std::string> parts = PathComponents(strPath);
    return std::find(parts.begin(), parts.end(), "..") != parts.end();
}

std::string CountProblem(const PlistNode& list, const char* pszCount, const char* pszPrefix)
{
    const int count = list.IntegerValue(pszCount);
    const int present = CountNumbered(list, pszPrefix);
    if (count <= present)
        return std::string();
    return "\"" + std::string(pszCount) + "\" is " + std::to_string(count) + " but the list holds " +
           std::to_string(present) + " \"" + pszPrefix + "\" entries";
}
}  // namespace

std::string ExaminePatchList(const PlistNode& patch)
{
    for (const auto& [pszCount, pszPrefix] : {std::pair{"NumberOfFile", "File"}, std::pair{"NumberOfSpecialFile", "Special"},
                                              std::pair{"NumberOfScripts", "Script"}})
    {
        const std::string strWhy = CountProblem(patch, pszCount, pszPrefix);
        if (!strWhy.empty())
            return strWhy;
    }
    if (!IsSafeName(patch.String("nameOfApp")))
        return "\"nameOfApp\" is not one file name";
    if (HasParentStep(patch.String("fileToChecksum")))
        return "\"fileToChecksum\" steps out with \"..\"";
    const int n = patch.IntegerValue("NumberOfFile");
    for (int i = 1; i <= n; ++i)
    {
        const std::string strKey = "File" + std::to_string(i);
        const PlistNode& entry = patch.Dictionary(strKey);
        const std::string strType = entry.String("type");
        const std::string strOriginal = entry.String("originalPath");
        if (HasParentStep(strOriginal) || HasParentStep(entry.String("newPath")))
            return "\"" + strKey + "\" steps out with \"..\"";
        if (entry.Has("name") && !IsSafeName(entry.String("name")))
            return "\"" + strKey + "\": \"name\" is not one file name";
        // Only the patched forms of the target itself save under "name".
        if (strOriginal == "." && (strType == "DataForkCmp" || strType == "RsrcForkCmp") && !IsSafeName(entry.String("name")))
            return "\"" + strKey + "\" patches the target and has no \"name\"";
        if (strType == "Delete" && (PathComponents(strOriginal).empty() || strOriginal == "."))
            return "\"" + strKey + "\" would delete the target";
    }
    const int m = patch.IntegerValue("NumberOfSpecialFile");
    for (int j = 1; j <= m; ++j)
    {
        const std::string strKey = "Special" + std::to_string(j);
        const std::string strNewPath = patch.Dictionary(strKey).String("newPath");
        const std::vector<std::string> parts = PathComponents(strNewPath);
        bool bValid = !HasParentStep(strNewPath);
        if (strNewPath.compare(0, 2, "@/") == 0)
            bValid = bValid && parts.size() >= 2 && parts[1] != "@";
        else if (strNewPath.compare(0, 2, "~/") == 0)
            bValid = bValid && parts.size() >= 2;
        else
            bValid = bValid && !strNewPath.empty() && strNewPath[0] == '/' && !parts.empty();
        if (!bValid)
            return "\"" + strKey + "\": \"newPath\" " + strNewPath + " leaves its folder or names no file";
    }
    return std::string();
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
