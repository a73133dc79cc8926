// Permission repair: finds the files the run cannot change, fixes what it
// may without privileges and the rest with administrator rights.
#pragma once

#include "MEPlatform.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mendrel
{
struct Services;

extern const char* const kOwnFileOwnerText;  // "NSfileOwnerAccountName:NSfileGroupOwnerAccountName"

// The user-id field of "/usr/bin/id"'s output: "uid=" number "(" ...
int32_t ParseIdOutput(const std::string& strOutput);

class NSFileUnlock
{
public:
    explicit NSFileUnlock(Services& services) : mServices(services) {}

    bool verifyThatFile(const std::string& strPath, int mode);  // 1 readable, else writable
    std::vector<std::string> verifyArray(const std::vector<std::string>& paths, int mode);
    std::vector<std::string> changeRightArray(const std::vector<std::string>& paths);
    bool unlockFile(const std::string& strPath);
    bool executeChown(const std::string& strPath);
    bool unlockRootFile(const std::string& strPath);
    bool unlockRootFileAndExecuteChown(const std::string& strPath);
    int32_t launchID();
    bool changePosixPermissions(const std::string& strPath, const FileStat& oldAttributes);
    const std::map<std::string, std::string>& permissionsOfFiles() const { return mPermissionsOfFiles; }

private:
    bool ChangeOne(const std::string& strPath, const FileStat& st);
    Services& mServices;
    std::map<std::string, std::string> mPermissionsOfFiles;
};

class UnlockController
{
public:
    explicit UnlockController(Services& services) : mServices(services) {}
    // nullopt for a mode other than 1 or 2.
    std::optional<std::vector<std::string>> launchPermissionsSolver(int mode, const std::vector<std::string>& files);
    // Repairs the list the last check found; answers what remains unfixed.
    std::vector<std::string> changeRightArray();
    const std::map<std::string, std::string>* permissionsOfFiles() const;

private:
    Services& mServices;
    std::vector<std::string> mFilesThatNeedToChangePermissions;
    std::unique_ptr<NSFileUnlock> mDefaultUnlocker;
};
}  // namespace mendrel
