/*
 * Loads and checks a patch package, finds which of its patches fits a chosen target, and patches
 * the data and resource forks of files. loadPrefsOfFile has to come first, since it sets the patch
 * count the search loops over and the problem text the start report shows. The search leaves its
 * prebinding choice in mbPrebindIt, which the data patcher reads later. Each fork patcher changes
 * a working copy from PrepareWorkingCopy and passes it to Finish, which alone writes to the
 * destination, so a failed digest or tool leaves the original as it was.
 */
#include "MainController.h"

#include "MEDigest.h"
#include "PatchManager.h"

#include <unistd.h>

namespace mendrel
{
// The unlock controller is made here, although each permission check replaces it, so that
// verifyPermissionObject() has an object to answer with before the first check.
MainController::MainController(Services& services)
    : mServices(services),
      mPackage(services.fs, services.strResources),
      mFileManager(services),
      mScriptLauncher(services),
      mOurPrebindingController(services),
      mVerifyPermissionObject(std::make_unique<UnlockController>(services))
{
}

// The result is true even for an unusable package; callers learn of a problem from
// packageProblem(). The text is cleared first, so a second load does not inherit the earlier
// failure.
bool MainController::loadPrefsOfFile()
{
    PlistNode main;
    mstrPackageProblem.clear();
    FileStat st;
    if (!mServices.fs.Stat(mServices.strResources, st) || !st.bDirectory)
        mstrPackageProblem = "There is no patch package in " + mServices.strResources;
    else
        mPackage.LoadPlist("/main.plist", main, &mstrPackageProblem);
    // These are read before the problem is tested, so the settings are replaced on each load, even
    // a failed one.
    mbDisplayMenu = main.IsYes("displayMenu");
    mstrTheApptoPatchName = main.String("theApptoPatchName");
    mstrWindowTitle = main.String("windowTitle");
    mInterfaceStyle = main.IntegerValue("Interface");
    mNumberOfPatch = main.IntegerValue("NumberOfPatch");
    if (!mstrPackageProblem.empty())
        return true;
    // Every count is held to the entries present before anything loops over it.
    const int present = mPackage.CountPatchFolders();
    // Only a count above what is present is refused: 3 with two patch folders stops here, while 1
    // with two folders passes and the second is never used.
    if (mNumberOfPatch > present)
    {
        mstrPackageProblem = "\"NumberOfPatch\" is " + std::to_string(mNumberOfPatch) + " but the package holds " +
                             std::to_string(present) + " patch folders";
        return true;
    }
    // The package-wide scripts follow the same rule as the patches: a list may hold more entries
    // than it announces, but not fewer.
    const PlistNode& scripts = main.Dictionary("Scripts");
    if (scripts.IntegerValue("NumberOfScripts") > CountNumbered(scripts, "Script"))
    {
        mstrPackageProblem = "\"main.plist\": \"NumberOfScripts\" is " +
                             std::to_string(scripts.IntegerValue("NumberOfScripts")) + " but the list holds " +
                             std::to_string(CountNumbered(scripts, "Script")) + " \"Script\" entries";
        return true;
    }
    // Stops at the first bad patch list, so the text names a single culprit, such as
    // "Patch2/patch.plist", followed by the reason ExaminePatchList gave.
    for (int k = 1; k <= mNumberOfPatch && mstrPackageProblem.empty(); ++k)
    {
        PlistNode patch;
        if (!mPackage.LoadPlist(Package::PatchListPath(k), patch, &mstrPackageProblem))
            break;
        const std::string strWhy = ExaminePatchList(patch);
        if (!strWhy.empty())
            mstrPackageProblem = "\"Patch" + std::to_string(k) + "/patch.plist\": " + strWhy;
    }
    return true;
}

// Relies on loadPrefsOfFile having run, and does nothing when that found no problem. Unlike
// RefusePackage it leaves the progress bar and the drop area alone, as no run has begun.
void MainController::reportPackageAtStart()
{
    if (mstrPackageProblem.empty())
        return;
    mServices.ui.Console("Invalid patch list !\n");
    AppendLog("Invalid patch list ! " + mstrPackageProblem + "\n", Colour::Red);
    Status("No patch found: " + mstrPackageProblem, Colour::Red);
    mServices.ui.SetSeeLogsVisible(true);
    mServices.ui.Alert(AlertStyle::Critical, "Invalid patch list !", mstrPackageProblem, {"OK"});
}

// Ends a run on a package problem: besides reporting it, this hides the progress bar and marks the
// drop area as failed. The reason goes to the log and the alert; the status line only says that
// nothing was patched.
void MainController::RefusePackage(const std::string& strWhy)
{
    PatcherUi& ui = mServices.ui;
    ui.Console("Invalid patch list !\n");
    AppendLog("Invalid patch list ! " + strWhy + "\n", Colour::Red);
    ui.SetProgressVisible(false);
    ui.SetSeeLogsVisible(true);
    Status("Nothing has been patched", Colour::Red);
    ui.SetDropAreaSuccess(false);
    ui.Alert(AlertStyle::Critical, "Invalid patch list !", strWhy, {"OK"});
}

bool MainController::Reachable(const std::string& strBase, const std::string& strPath)
{
    return mServices.fs.StaysInside(strBase, strPath);
}

// strNewPath, as written in the package, only selects the rule; the path tested is strDest. A "~/"
// entry is thus held to the home folder wherever the target lies.
bool MainController::SpecialReachable(const std::string& strTarget, const std::string& strNewPath,
                                      const std::string& strDest)
{
    // "@/" paths stay in the folder that holds the target, "~/" paths in the
    // home folder; an absolute path follows no link on its way.
    if (strNewPath.compare(0, 2, "@/") == 0)
        return Reachable(DirName(strTarget), strDest);
    if (strNewPath.compare(0, 2, "~/") == 0)
        return Reachable(ExpandTilde("~"), strDest);
    // A destination that does not exist yet passes when its parent does; one that exists and is
    // itself a link is refused.
    FileStat st;
    return mServices.fs.ParentFollowsNoLink(strDest) && !(mServices.fs.Stat(strDest, st) && st.bLink);
}

void MainController::AppendLog(const std::string& strText, Colour colour)
{
    mErrorStr.push_back({strText, colour});
}

void MainController::Status(const std::string& strText, Colour colour) { mServices.ui.SetStatus(strText, colour); }

std::string MainController::md5ForFile(const std::string& strPath, bool bPrebinding, bool bWithRsrc)
{
    return mFileManager.md5ForFile(strPath, bPrebinding, bWithRsrc);
}

std::string MainController::generateSHA1ForFile(const std::string& strPath, bool bUnprebind)
{
    return mFileManager.generateSHA1ForFile(strPath, bUnprebind);
}

// ---------------------------------------------------------------- identification

int MainController::isFileValid(const std::string& strTarget)
{
    // Answers the number of the matching patch, 0 for none. The loop does not stop at a match, so
    // when patches 1 and 3 both fit, 3 is answered and its prebinding choice is the one kept.
    // Without a match mbPrebindIt keeps its earlier value.
    int found = 0;
    for (int k = 1; k <= mNumberOfPatch; ++k)
    {
        PlistNode patch;
        if (!mPackage.LoadPatch(k, patch))
            continue;
        const std::string strChecksumFile = patch.String("fileToChecksum");
        const bool bPrebind = patch.IsYes("prebindingSupport");
        // "." makes the target itself the file to digest, which is the case for a single-file
        // target; other values are paths inside the target.
        const std::string strFile = strChecksumFile == "." ? strTarget : JoinPath(strTarget, strChecksumFile);
        std::string strDigest;
        // Only a plain file inside the target is digested, its fork only from
        // a plain sidecar.
        if (!mServices.fs.IsRegularFile(strFile) || (strFile != strTarget && !Reachable(strTarget, strFile)))
            continue;
        FileStat sidecar;
        if (mServices.fs.Stat(SidecarPath(mServices.fs.Resolve(strFile)), sidecar) && sidecar.bLink)
            continue;
        // Here the fork alone identifies the file: its bytes are written out as an ordinary
        // temporary file, which is digested and then removed.
        if (patch.String("rsrcToChecksum") == "1")
        {
            std::string strFork;
            mServices.fs.ReadResourceFork(strFile, strFork);
            const std::string strCopy = mServices.NewTempPath();
            if (!strCopy.empty() && mServices.fs.WriteFile(strCopy, strFork, false))
            {
                strDigest = md5ForFile(strCopy, bPrebind, true);
                mServices.fs.Remove(strCopy);
            }
        }
        else if (mServices.fs.Exists(strFile))
        {
            std::string strFork;
            // A fork that cannot be read counts as present; only a successful read of zero bytes
            // means there is none.
            const bool bHasFork = !mServices.fs.ReadResourceFork(strFile, strFork) || !strFork.empty();
            strDigest = md5ForFile(strFile, bPrebind, bHasFork);
        }
        // An empty digest means none could be made, and must not match a list whose own checksum
        // text is empty.
        if (!strDigest.empty() && strDigest == patch.String("md5Checksum"))
        {
            found = k;
            mbPrebindIt = bPrebind;
        }
    }
    return found;
}

// ---------------------------------------------------------------- permission repair

bool MainController::verifyPermissionsForFiles(const std::string& strTarget)
{
    std::vector<std::string> files;
    // Kinds above kKindFileWithFork are looked into through the file list of the matching patch; a
    // lower kind is checked as the single path it is. If no patch matches, the list stays empty.
    if (mFileManager.typeOfFile(strTarget) > kKindFileWithFork)
    {
        const int k = isFileValid(strTarget);
        PlistNode patch;
        if (k != 0 && mPackage.LoadPatch(k, patch))
        {
            const int n = patch.IntegerValue("NumberOfFile");
            for (int i = 1; i <= n; ++i)
            {
                const std::string strOriginal = patch.Dictionary("File" + std::to_string(i)).String("originalPath");
                std::string strPartial;
                // Tests every leading part of the path. For "Contents/MacOS/App" these are
                // "Contents", "Contents/MacOS" and the whole path; parts that are folders or do
                // not exist are passed over.
                for (const std::string& strPart : PathComponents(strOriginal))
                {
                    strPartial = JoinPath(strPartial, strPart);
                    const std::string strPath = JoinPath(strTarget, strPartial);
                    FileStat st;
                    if (mServices.fs.Stat(strPath, st) && !st.bDirectory)
                    {
                        const std::string strFolder = DirName(strPath);
                        // The folder is listed as well as the file, because replacing a file by
                        // renaming needs write access to its folder. A folder whose path does not
                        // begin with the target's is left out.
                        if (strFolder.compare(0, strTarget.size(), strTarget) == 0)
                            files.push_back(strFolder);
                        files.push_back(strPath);
                    }
                }
            }
        }
    }
    else
        files.push_back(strTarget);

    // A new object for each check keeps results of an earlier target out. changeRightArray takes
    // no list, so it must be called on the same object after launchPermissionsSolver.
    mVerifyPermissionObject = std::make_unique<UnlockController>(mServices);
    const std::optional<std::vector<std::string>> needed = mVerifyPermissionObject->launchPermissionsSolver(2, files);
    if (!needed || needed->empty())
        return true;
    std::vector<std::string> names;
    for (const std::string& strPath : *needed)
        names.push_back(BaseName(strPath));
    const std::string strNames = JoinLines(names, '\n');
    // Only index 0, the default button, agrees to the change; any other answer returns false with
    // nothing changed.
    if (mServices.ui.Alert(AlertStyle::Informational, "Mendrel need to change permissions for these files :", strNames,
                           {"Change Permissions", "Cancel"}) != 0)
        return false;
    Status("Changing permissions, please wait ...", Colour::Black);
    // Lets the window draw the status text before the change, which may take a while.
    mServices.ui.Pump();
    const std::vector<std::string> failed = mVerifyPermissionObject->changeRightArray();
    Status("", Colour::None);
    if (failed.empty())
        return true;
    mServices.ui.Alert(AlertStyle::Informational, "Error", JoinLines(failed, '\n'), {"OK"});
    return false;
}

// ---------------------------------------------------------------- fork patchers

std::string FormatText(const std::string& strPattern, const std::string& strName, int count)
{
    // Replaces the first "%@" and the first "%d" only. "Data of file : %@ -> patched" with "/A/x"
    // gives "Data of file : /A/x -> patched"; a pattern with no placeholder comes back unchanged.
    std::string strOut = strPattern;
    const size_t at = strOut.find("%@");
    if (at != std::string::npos)
        strOut.replace(at, 2, strName);
    const size_t d = strOut.find("%d");
    if (d != std::string::npos)
        strOut.replace(d, 2, std::to_string(count));
    return strOut;
}

// bOk stays false for a missing file, a folder or a failed copy; callers still pass the result to
// Finish. The attributes are taken from the original, since the copy may get another mode. In the
// test on the mode, 0755 is 493 and 493 / 64 is 7, so a plain copy will do; 0644 gives 6 and 04755
// gives 39, so both take the other way.
MainController::Prepared MainController::PrepareWorkingCopy(const std::string& strFile)
{
    Prepared work;
    if (!mServices.fs.Stat(strFile, work.attributes) || work.attributes.bDirectory)
        return work;
    work.strWork = mServices.NewTempPath();
    if (work.strWork.empty())
        return work;
    // An owner with every right (and no bit above 0777) can work on a plain
    // copy; any other file gets a private writable one.
    work.bOk = work.attributes.mode / 64 == 7 ? mFileManager.copyFileCompress(strFile, work.strWork, false)
                                              : mFileManager.copyFile555(strFile, work.strWork);
    return work;
}

// Changes strFile in place. A new PatchManager for each call means the error flag tells of this
// run alone.
bool MainController::RunTool(const std::string& strFile, const std::string& strPatch, bool bDecompress, bool bUnprebind)
{
    PatchManager manager(mServices);
    manager.patchFile(strFile, strPatch, bDecompress, bUnprebind);
    return !manager.hasError();
}

// A stored "0" means that no digest was recorded, and passes without the file being read.
bool MainController::DigestMatches(const std::string& strPath, const std::string& strStored, bool bUnprebind)
{
    return strStored == "0" || generateSHA1ForFile(strPath, bUnprebind) == getValidSHA1FromSHA1Data(strStored);
}

// The tool works on whole files, so the fork is copied out to a temporary file, patched there and
// read back. It is taken from the original strFile, and strWork is written only in the last step,
// after the tool has succeeded. Both temporary files stay until the run's private folder is
// removed.
bool MainController::PatchForkOnto(const std::string& strFile, const std::string& strForkPatch, bool bDecompress,
                                   const std::string& strWork)
{
    const std::string strForkCopy = mServices.NewTempPath();
    const std::string strPatchCopy = mServices.NewTempPath();
    std::string strFork, strPatch;
    mServices.fs.ReadResourceFork(strFile, strFork);
    mServices.fs.ReadFile(strForkPatch, strPatch);
    if (strForkCopy.empty() || !mServices.fs.WriteFile(strForkCopy, strFork, false) ||
        !mServices.fs.WriteFile(strPatchCopy, strPatch, false))
        return false;
    if (!RunTool(strForkCopy, strPatchCopy, bDecompress, false))
        return false;
    std::string strPatched;
    return mServices.fs.ReadFile(strForkCopy, strPatched) && mServices.fs.WriteResourceFork(strWork, strPatched);
}

// Called after failures too, with bSuccess false, because it also removes the working copy and
// writes the log line. The returned value can turn false here when saving fails.
bool MainController::Finish(bool bSuccess, const std::string& strFile, const Prepared& work,
                            const std::string& strSaveTo, const std::string& strSuccessLine,
                            const std::string& strFailureLine)
{
    // The patched file is written whole under a temporary name beside its
    // destination and renamed over it; only then does the original go.
    std::string strTemp;
    if (bSuccess)
    {
        bSuccess = mFileManager.createDirectoryFromFile(strSaveTo) != 0;
        // The name lies in the destination's own folder so that the rename stays within one file
        // system. Process 42 saving "/A/App" uses "/A/.mendrel-42-App".
        strTemp = JoinPath(DirName(strSaveTo), ".mendrel-" + std::to_string(::getpid()) + "-" + BaseName(strSaveTo));
        if (bSuccess && mServices.fs.Exists(strTemp))
            mServices.fs.Remove(strTemp);
        bSuccess = bSuccess && mServices.fs.Copy(work.strWork, strTemp);
    }
    if (bSuccess)
    {
        // Finder info, mode and time are set before the rename, so the file appears at its
        // destination complete with them. Their results do not decide the outcome.
        FinderInfo info;
        if (mServices.fs.ReadFinderInfo(strFile, info))
            mServices.fs.WriteFinderInfo(strTemp, info);
        mServices.fs.SetMode(strTemp, work.attributes.mode);
        mServices.fs.SetModificationTime(strTemp, work.attributes.mtime);
        bSuccess = mServices.fs.Rename(strTemp, strSaveTo);
        if (!bSuccess)
            mServices.fs.Remove(strTemp);
        else if (mServices.fs.Resolve(strSaveTo) != mServices.fs.Resolve(strFile))
            mServices.fs.Remove(strFile);
    }
    // The name is empty when preparation stopped before choosing one.
    if (!work.strWork.empty() && mServices.fs.Exists(work.strWork))
        mServices.fs.Remove(work.strWork);
    AppendLog(FormatText(bSuccess ? strSuccessLine : strFailureLine, strFile), bSuccess ? Colour::Black : Colour::Red);
    return bSuccess;
}

bool MainController::patchDataForFile(const std::string& strFile, const std::string& strPatch,
                                      const std::string& strSha1, bool bDecompress, bool bCheckSha1,
                                      const std::string& strSaveTo)
{
    Prepared work = PrepareWorkingCopy(strFile);
    bool bOk = work.bOk;
    // The digest is taken from the unpatched copy, so this has to come before the tool runs.
    if (bOk && bCheckSha1 && strSha1 != "0")
        bOk = DigestMatches(work.strWork, strSha1, mbPrebindIt);
    bOk = bOk && RunTool(work.strWork, strPatch, bDecompress, mbPrebindIt);
    if (bOk)
    {
        // The fork is written again from the original after the tool has run, so the result
        // carries it whatever the tool did to the copy.
        std::string strFork;
        mServices.fs.ReadResourceFork(strFile, strFork);
        bOk = mServices.fs.WriteResourceFork(work.strWork, strFork);
    }
    return Finish(bOk, strFile, work, strSaveTo, "Data of file : %@ -> patched\n", "Data of file : %@ can't be patched\n");
}

// The data fork of the copy is never given to the tool. The digest is read through the copy's path
// with kNamedForkSuffix, which names its resource fork, and no unprebinding is asked for.
bool MainController::patchRsrcForFile(const std::string& strFile, const std::string& strPatch,
                                      const std::string& strSha1, bool bDecompress, bool bCheckSha1,
                                      const std::string& strSaveTo)
{
    Prepared work = PrepareWorkingCopy(strFile);
    bool bOk = work.bOk;
    if (bOk && bCheckSha1 && strSha1 != "0")
        bOk = DigestMatches(work.strWork + kNamedForkSuffix, strSha1, false);
    bOk = bOk && PatchForkOnto(strFile, strPatch, bDecompress, work.strWork);
    return Finish(bOk, strFile, work, strSaveTo, "Rsrc of file : %@ -> patched\n", "Rsrc of file : %@ can't be patched\n");
}

bool MainController::patchRsrcAndDataForFile(const std::string& strFile, const std::string& strPatch,
                                             const std::string& strSha1, const std::string& strRsrcSha1,
                                             bool bDecompress, bool bCheckSha1, const std::string& strSaveTo)
{
    Prepared work = PrepareWorkingCopy(strFile);
    // Two patch files lie side by side: "/p/a" for the data and "/p/a__Mendrel" for the fork.
    const std::string strRsrcPatch = strPatch + "__Mendrel";
    // Any value but 0 makes Finish save nothing, even if one fork was patched; the number only
    // selects the failure line. It starts at 3 for a working copy that could not be made.
    int outcome = 3;
    if (work.bOk && bCheckSha1)
    {
        bool bRsrcFailed = true;
        if (DigestMatches(work.strWork + kNamedForkSuffix, strRsrcSha1, false))
            bRsrcFailed = !PatchForkOnto(strFile, strRsrcPatch, bDecompress, work.strWork);
        if (!DigestMatches(work.strWork, strSha1, false))
            outcome = bRsrcFailed ? 3 : 1;
        else
        {
            const bool bDataFailed = !RunTool(work.strWork, strPatch, bDecompress, false);
            outcome = bRsrcFailed ? 3 : bDataFailed ? 1 : 0;
        }
    }
    else if (work.bOk)
    {
        const bool bDataFailed = !RunTool(work.strWork, strPatch, bDecompress, false);
        const bool bRsrcFailed = !PatchForkOnto(strFile, strRsrcPatch, bDecompress, work.strWork);
        outcome = bDataFailed ? 3 : bRsrcFailed ? 2 : 0;
    }
    static const char* const kFailures[] = {"", "Data of file : %@ can't be patched\n", "Rsrc of file : %@ can't be patched\n",
                                            "Data & Rsrc of file : %@ can't be patched\n"};
    // With outcome 0 the failure line is still needed, as saving can fail after both tools
    // succeeded; the line for both forks is used then, and the empty entry 0 is never reached.
    return Finish(outcome == 0, strFile, work, strSaveTo, "Data & Rsrc of file : %@ -> patched\n", kFailures[outcome == 0 ? 3 : outcome]);
}

bool MainController::changePermissionsForFile(const std::string& strPath, const PlistNode& entry)
{
    bool bResult = true;
    int64_t seconds = 0;
    // Each key is optional, and a missing one leaves that attribute alone. The call stands before
    // "&& bResult" so that it is made even after an earlier failure.
    if (entry.DateValue("fileModificationDate", seconds))
        bResult = mServices.fs.SetModificationTime(strPath, seconds) && bResult;
    // A creation date cannot be set on Linux file systems; it is dropped.
    if (entry.Has("filePosixPermissions"))
        bResult = mServices.fs.SetMode(strPath, uint32_t(entry.IntegerValue("filePosixPermissions")) & 07777) && bResult;
    // The mask above drops file type bits: a stored 33188 (0100644) is set as 420 (0644).
    if (!entry.Has("fileOwner"))
        return bResult;
    std::string strOwner = entry.String("fileOwner");
    // This marker stands for whoever is logged in: login "ann" becomes "ann:ann", the login name
    // serving as the group too.
    if (strOwner == kOwnFileOwnerText)
    {
        const std::string strLogin = mServices.identity.LoginName();
        strOwner = strLogin + ":" + strLogin;
    }
    FileStat st;
    // Skips the privileged command when the owner is already right. The comparison is with
    // "user:group", so an entry naming only a user goes on to chown.
    if (mServices.fs.Stat(strPath, st) &&
        strOwner == mServices.identity.UserName(st.uid) + ":" + mServices.identity.GroupName(st.gid))
        return bResult;
    return executeChown(strPath, strOwner);
}

// Works through a folder with everything below it because of "-R". Links in the path are resolved
// first, so the command gets the real location.
bool MainController::executeChown(const std::string& strPath, const std::string& strOwner)
{
    mServices.sleeper.Sleep(1.0);
    // The owner text comes from the package: "--" keeps it from being read
    // as an option.
    return mServices.privileged.Run({"/usr/bin/chown", "-R", "--", strOwner, mServices.fs.Resolve(strPath)});
}
}  // namespace mendrel
