// The patch package: "main.plist", "/Patch%d/patch.plist" and the rules by
// which entries name files.
#pragma once

#include "MEPlist.h"

#include <string>

namespace mendrel
{
class FileSystem;

class Package
{
public:
    Package(FileSystem& fs, std::string strResources) : mFs(fs), mstrResources(std::move(strResources)) {}
    const std::string& Resources() const { return mstrResources; }
    bool LoadMain(PlistNode& main) const;
    // "/Patch%d/patch.plist", relative to the resource folder.
    static std::string PatchListPath(int patchNumber);
    std::string PatchFolder(int patchNumber) const;
    bool LoadPatch(int patchNumber, PlistNode& patch) const;
    // pstrWhy: the list's name and what is wrong with it.
    bool LoadPlist(const std::string& strRelative, PlistNode& node, std::string* pstrWhy = nullptr) const;
    // The "Patch" + number folders present (names compared with case ignored).
    int CountPatchFolders() const;

private:
    FileSystem& mFs;
    std::string mstrResources;
};

// Where a special entry's "newPath" lands for the target: "@/" paths are
// relative to the target's folder, each further leading "@" one folder
// higher; other paths are absolute with "~" for the home folder.
std::string SpecialDestination(const std::string& strTarget, const std::string& strNewPath);

// Why a patch list cannot be used, "" when it can: a count above the entries
// present, a path that steps out with "..", a special path that climbs above
// the target's folder or names no file, or a name that is not one file name.
std::string ExaminePatchList(const PlistNode& patch);
// A name that is one file name: not empty, no "/", no "..", not ".".
bool IsSafeName(const std::string& strName);
}  // namespace mendrel
