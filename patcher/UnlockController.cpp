/*
 * Finds out which files the user cannot read or write and repairs them, first with the user's own
 * rights and then with administrator rights. launchPermissionsSolver must come first: it records
 * the owners, fixes what it can and keeps the list of the rest. changeRightArray then works
 * through that list and returns what is still not repaired. NSFileUnlock does the work on files,
 * and UnlockController holds it between the two steps.
 */
#include "UnlockController.h"

#include "MEPlist.h"
#include "MEServices.h"

#include <unistd.h>

namespace mendrel
{
// Recorded in place of "user:group" for files that already belong to the user.
const char* const kOwnFileOwnerText = "NSfileOwnerAccountName:NSfileGroupOwnerAccountName";

// Takes the number between the first "=" and the following "(", then jumps to the next line:
// "uid=501(joe) gid=20(staff)" gives 501, and the gid is passed over because it is on the same
// line.
int32_t ParseIdOutput(const std::string& strOutput)
{
    std::string strDigits;
    size_t pos = 0;
    auto skipBlanks = [&] {
        while (pos < strOutput.size() && (strOutput[pos] == ' ' || strOutput[pos] == '\t' || strOutput[pos] == '\n'))
            ++pos;
    };
    for (;;)
    {
        skipBlanks();
        const size_t eq = strOutput.find('=', pos);
        if (eq == std::string::npos)
            break;
        pos = eq + 1;
        skipBlanks();
        const size_t paren = strOutput.find('(', pos);
        strDigits += strOutput.substr(pos, (paren == std::string::npos ? strOutput.size() : paren) - pos);
        if (paren == std::string::npos)
            break;
        pos = paren + 1;
        const size_t nl = strOutput.find('\n', pos);
        if (nl == std::string::npos)
            break;
        pos = nl;
    }
    return IntegerValueOfText(strDigits);
}

int32_t NSFileUnlock::launchID()
{
    const ProcessResult result = mServices.runner.Run({"/usr/bin/id"}, {}, mServices.toolTimeout);
    if (!result.Started() || result.bTimedOut || (result.exitStatus != 0 && result.exitStatus != 1))
        return 0;
    return ParseIdOutput(result.strOutput);
}

bool NSFileUnlock::verifyThatFile(const std::string& strPath, int mode)
{
    return mServices.fs.Access(strPath, mode == 1 ? R_OK : W_OK);
}

bool NSFileUnlock::unlockFile(const std::string& strPath)
{
    return mServices.flags.SetImmutable(mServices.fs.Resolve(strPath), false);
}

// Returns the paths that need administrator rights. Files the user can reach but that are
// immutable are unlocked, and files the user owns but cannot reach get new permissions at once.
std::vector<std::string> NSFileUnlock::verifyArray(const std::vector<std::string>& paths, int mode)
{
    std::vector<std::string> needed;
    const uint32_t uid = uint32_t(launchID());
    for (const std::string& strPath : paths)
    {
        FileStat st;
        // Nothing to repair where nothing exists.
        if (!mServices.fs.Stat(strPath, st))
            continue;
        // The owner is noted before anything is changed, so the map still shows who had the file
        // before a later chown.
        mPermissionsOfFiles[strPath] = st.uid == uid ? std::string(kOwnFileOwnerText)
                                                     : mServices.identity.UserName(st.uid) + ":" +
                                                           mServices.identity.GroupName(st.gid);
        if (verifyThatFile(strPath, mode))
        {
            if (mServices.flags.IsImmutable(mServices.fs.Resolve(strPath)) && !unlockFile(strPath))
                needed.push_back(strPath);
        }
        else if (st.uid == uid)
            changePosixPermissions(strPath, st);
        else
            needed.push_back(strPath);
    }
    return needed;
}

bool NSFileUnlock::executeChown(const std::string& strPath)
{
    const std::string strLogin = mServices.identity.LoginName();
    // The login name serves as the group too, so a group of that name must exist. The "--" keeps a
    // path that starts with a dash from being read as an option.
    return mServices.privileged.Run({"/usr/bin/chown", "-R", "--", strLogin + ":" + strLogin, strPath});
}

bool NSFileUnlock::unlockRootFile(const std::string& strPath)
{
    return mServices.privileged.Run({"/usr/bin/chattr", "-R", "-i", strPath});
}

bool NSFileUnlock::unlockRootFileAndExecuteChown(const std::string& strPath)
{
    // The order matters: an immutable file refuses a change of owner, so the flag has to go first.
    if (!unlockRootFile(strPath))
        return false;
    mServices.sleeper.Sleep(1.0);
    return executeChown(strPath);
}

std::vector<std::string> NSFileUnlock::changeRightArray(const std::vector<std::string>& paths)
{
    // Without authorization nothing is tried, and every path is returned as failed.
    if (!mServices.privileged.CreateAuthorization())
        return paths;
    std::vector<std::string> failed;
    for (const std::string& strPath : paths)
    {
        const bool bDone = mServices.flags.IsImmutable(mServices.fs.Resolve(strPath)) ? unlockRootFileAndExecuteChown(strPath)
                                                                                      : executeChown(strPath);
        bool bFixed = false;
        if (bDone)
        {
            mServices.sleeper.Sleep(1.0);
            FileStat st;
            // The attributes are read again after chown, and the permissions can now be set
            // without privilege because the user owns the file.
            bFixed = mServices.fs.Stat(strPath, st) && changePosixPermissions(strPath, st);
        }
        if (!bFixed)
            failed.push_back(strPath);
    }
    return failed;
}

bool NSFileUnlock::ChangeOne(const std::string& strPath, const FileStat& st)
{
    if (st.bLink)
        return true;  // a link has no rights of its own to repair
    if (mServices.flags.IsImmutable(mServices.fs.Resolve(strPath)) && !unlockFile(strPath))
        return false;
    // Owner read and write; execute where the owner had it, and always on a
    // folder, which cannot be entered without it. Set-id and sticky bits go.
    const uint32_t owner = st.bDirectory ? 0700 : (0600 | (st.mode & 0100));
    return mServices.fs.SetMode(strPath, owner | (st.mode & 077));
}

bool NSFileUnlock::changePosixPermissions(const std::string& strPath, const FileStat& oldAttributes)
{
    // The folder itself comes before its contents, which cannot be listed or reached until the
    // owner may enter it.
    if (!ChangeOne(strPath, oldAttributes))
        return false;
    if (!oldAttributes.bDirectory)
        return true;
    mServices.sleeper.Sleep(1.0);
    std::vector<std::string> items;
    mServices.fs.ListTree(strPath, items);
    bool bLast = true;
    for (const std::string& strItem : items)
    {
        FileStat st;
        bLast = mServices.fs.Stat(strItem, st) && ChangeOne(strItem, st);
    }
    return bLast;
}

std::optional<std::vector<std::string>> UnlockController::launchPermissionsSolver(int mode,
                                                                                  const std::vector<std::string>& files)
{
    // An unknown mode gives no value at all, which differs from an empty list, the sign that
    // nothing is left to repair.
    if (mode != 1 && mode != 2)
        return std::nullopt;
    // Each call starts with a new unlocker, so the owners recorded by the previous one are
    // dropped.
    mDefaultUnlocker = std::make_unique<NSFileUnlock>(mServices);
    mFilesThatNeedToChangePermissions = mDefaultUnlocker->verifyArray(files, mode);
    return mFilesThatNeedToChangePermissions;
}

std::vector<std::string> UnlockController::changeRightArray()
{
    if (!mDefaultUnlocker)
        mDefaultUnlocker = std::make_unique<NSFileUnlock>(mServices);
    return mDefaultUnlocker->changeRightArray(mFilesThatNeedToChangePermissions);
}

const std::map<std::string, std::string>* UnlockController::permissionsOfFiles() const
{
    // The pointer leads into the current unlocker: it is null before the first use and no longer
    // valid after the next launchPermissionsSolver.
    return mDefaultUnlocker ? &mDefaultUnlocker->permissionsOfFiles() : nullptr;
}
}  // namespace mendrel
