// The patch run: identification, examination, the user's choice, execution
// entry by entry, the move to the new name and the chain to the next patch.
#include "MainController.h"

#include "MEDigest.h"

#include <algorithm>

namespace mendrel
{
namespace
{
// The name fills %@ and the count fills %d, so callers pass them in that order; updateUI and
// updateUI_final both use this text.
const char* const kSkipped = "%@ has been patched (but %d files were skipped)";

// Maps step i of n + m onto the half of the bar that starts at base: examination passes 0,
// execution 50. With n = 4 and m = 2, step 3 of execution gives 50 + 50 * 3 / 6 = 75. Because i is
// 64 bits wide, the product 50 * i is computed wide as well.
int Progress(int base, int64_t i, int n, int m)
{
    // A patch without entries goes straight to the end of its half; the
    // counts are summed wide, since each may be near the 32-bit limit.
    const int64_t total = int64_t(n) + int64_t(m);
    return total > 0 ? int(base + 50 * i / total) : base + 50;
}
}  // namespace

// A plain file is accepted whatever it is, while a directory needs either bAcceptFolder or a
// "Contents" directory inside it, which marks a bundle. A path that cannot be examined is refused.
bool AcceptsDrop(FileSystem& fs, const std::string& strPath, bool bAcceptFolder)
{
    FileStat st, contents;
    if (!fs.Stat(strPath, st))
        return false;
    return !st.bDirectory || bAcceptFolder || (fs.Stat(JoinPath(strPath, "Contents"), contents) && contents.bDirectory);
}

// Runs the whole chain of patches before it returns. The result tells only whether the run was
// taken up; whether it worked is in mbSucceeded, which stays false unless updateUI_final reports
// success.
bool MainController::chooseTarget(const std::string& strTarget)
{
    // The run turns the main loop while tools work: a second choice waits.
    if (mbRunning)
        return false;
    mbRunning = true;
    mbSucceeded = false;
    mstrPathOfApp = strTarget;
    mErrorStr.clear();
    // The loop check in patchLoop covers one run, so a patch applied to an earlier target must not
    // count against this one.
    mPatchApplied.clear();
    mServices.ui.SetProgressVisible(true);
    patchLaunch(strTarget);
    // Reached however patchLaunch returned: its refusals are plain returns, so the clean-up and
    // the release of mbRunning stay in this one place.
    mServices.EndRun();
    mbRunning = false;
    return true;
}

void MainController::patchLaunch(const std::string& strTarget)
{
    PatcherUi& ui = mServices.ui;
    ui.SetProgress(0.01);
    ui.SetProgressVisible(true);
    Status("", Colour::None);
    ui.SetDropAreaSuccess(false);
    // A package already found unusable is refused before the target's permissions are touched.
    if (!mstrPackageProblem.empty())
    {
        RefusePackage(mstrPackageProblem);
        return;
    }
    if (!verifyPermissionsForFiles(strTarget))
    {
        ui.SetProgressVisible(false);
        return;
    }
    // The result is the number of the patch that fits the target, and 0 means that none does.
    // patchExecuteForFile asks the same question again to find the next link of the chain.
    const int k = isFileValid(strTarget);
    if (k == 0)
    {
        ui.SetProgressVisible(false);
        ui.Alert(AlertStyle::Informational, "You can't apply the Patch on this File !",
                 "You can't apply the Patch on this File !", {"OK"});
        return;
    }
    // The opening call, marked by true, comes once before the first patch. Its counterpart with
    // false comes at the end of patchExecuteForFile, when no further patch follows, so links in
    // the middle of a chain run neither.
    mScriptLauncher.scriptLauncher(strTarget, k, true);
    patchLoop(strTarget, k);
}

// Handles one link of the chain: loop check, package check, examination, then execution.
// patchExecuteForFile calls back here for the next link, so a chain is a recursion whose depth is
// bounded by the distinct patch numbers.
void MainController::patchLoop(const std::string& strTarget, int patchNumber)
{
    PatcherUi& ui = mServices.ui;
    const std::string strNumber = std::to_string(patchNumber);
    // Numbers are compared as text. In a chain 3, 5, 3 the second 3 is found here and the run ends
    // before that patch is examined again.
    if (std::find(mPatchApplied.begin(), mPatchApplied.end(), strNumber) != mPatchApplied.end())
    {
        ui.SetProgressVisible(false);
        ui.SetSeeLogsVisible(true);
        ui.Console("There is a loop in the chain of patches !\n");
        // A chain that comes back to itself has not reached a known end.
        updateUI_final(true, 0, BaseName(strTarget));
        return;
    }
    mPatchApplied.push_back(strNumber);
    PlistNode patch;
    std::string strWhy;
    // Names that would leave the target's folder, or make "Overwrite" or a
    // Delete entry remove the target's folder or the whole target, and counts
    // above the entries present are refused before anything is examined.
    if (mPackage.LoadPlist(Package::PatchListPath(patchNumber), patch, &strWhy))
    {
        strWhy = ExaminePatchList(patch);
        if (!strWhy.empty())
            strWhy = "\"Patch" + std::to_string(patchNumber) + "/patch.plist\": " + strWhy;
    }
    if (!strWhy.empty())
    {
        RefusePackage(strWhy);
        return;
    }
    const bool bCompressed = patch.IsYes("Compression");
    // A negative count is taken as zero; otherwise it would wrap in size_t(n) + 1 when mSkipped is
    // sized and spoil the progress total.
    const int n = std::max(0, patch.IntegerValue("NumberOfFile"));
    const int m = std::max(0, patch.IntegerValue("NumberOfSpecialFile"));

    const std::string strPatchPlist = Package::PatchListPath(patchNumber);
    // The result 1 means every digest matched, 0 that at least one entry failed, and 2 that the
    // user kept the file already standing at the new name. Only 0 leads to the question below.
    const int result = generateLogForFile(strTarget, strPatchPlist, n, m);
    if (result == 1)
    {
        patchExecuteForFile(strTarget, bCompressed, strPatchPlist, n, m, false);
        return;
    }
    ui.SetProgressVisible(false);
    if (result == 2)
    {
        ui.SetSeeLogsVisible(false);
        Status("Nothing has been patched", Colour::Red);
        ui.SetDropAreaSuccess(false);
        return;
    }
    ui.SetSeeLogsVisible(true);
    // The answer is the index of the button: 0 cancels, 1 goes on with bCheckSha1 set so that the
    // marked entries are left out, and 2 shows the log and ends the run without patching.
    const int choice = ui.Alert(AlertStyle::Critical, "Some of the files won't be patched !",
                                "Some of the files won't be patched !", {"Cancel", "Continue (skip some files)", "See Logs"});
    if (choice == 2)
        ui.ShowLogs(mErrorStr);
    else if (choice == 1)
        patchExecuteForFile(strTarget, bCompressed, strPatchPlist, n, m, true);
}

// Compares each numbered entry with its stored digest, writes the log and marks mismatches in
// mSkipped for patchExecuteForFile. Entries are not patched here; the one change on disk is the
// removal of a file at the new name once the user agrees to it.
int MainController::generateLogForFile(const std::string& strTarget, const std::string& strPatchPlist, int numberOfFile,
                                       int numberOfSpecialFile)
{
    PatcherUi& ui = mServices.ui;
    PlistNode patch;
    mPackage.LoadPlist(strPatchPlist, patch);
    const int n = numberOfFile, m = numberOfSpecialFile;
    ui.SetProgressVisible(true);
    const std::string strNewTarget = JoinPath(DirName(strTarget), patch.String("nameOfApp"));
    // When the patch keeps the target's name, both paths are equal and the question is skipped,
    // since the file found there is the target itself. Any answer but "Overwrite" returns 2 with
    // nothing removed.
    if (mServices.fs.Exists(strNewTarget) && strNewTarget != strTarget)
    {
        if (ui.Alert(AlertStyle::Informational,
                     "There is already a file with the name of the patched application in this path !",
                     "Do you want to overwrite it ?", {"Cancel", "Overwrite"}) != 1)
            return 2;
        mFileManager.removeFile(strNewTarget);
    }
    int result = 1;
    // Entries are numbered from 1, so n + 1 places let i serve directly as the index and place 0
    // stays unused. Assigning afresh also drops the marks of the previous patch in the chain.
    mSkipped.assign(size_t(n) + 1, false);
    for (int i = 1; i <= n; ++i)
    {
        ui.SetProgress(Progress(0, i, n, m));
        ui.Pump();
        const PlistNode& entry = patch.Dictionary("File" + std::to_string(i));
        const std::string strType = entry.String("type");
        const std::string strOriginal = entry.String("originalPath");
        // The path "." stands for the target itself. Other paths are appended without a separator,
        // so they must bring their own leading slash: "/A/Foo.app" and "/Contents/x" give
        // "/A/Foo.app/Contents/x".
        std::string strExamined = strOriginal == "." ? strTarget : strTarget + strOriginal;
        if (strType == "RsrcForkCmp")
            strExamined = JoinPath(strExamined, "..namedfork/rsrc");
        else if (strType == "Create")
            strExamined = JoinPath(strExamined, entry.String("newPath"));
        const std::string strShown = strType == "Create" ? entry.String("newPath") : strOriginal;
        const std::string strStored = entry.String("SHA1");
        // A stored "0" means there is no digest to compare, so the entry passes without the file
        // being read.
        if (strStored == "0")
        {
            AppendLog(FormatText("Examining File : %@  -> OK\n", strShown), Colour::Black);
            continue;
        }
        // Unprebinding applies to neither a resource fork nor the target itself; both are digested
        // as they are.
        const bool bUnprebind = mbPrebindIt && strType != "RsrcForkCmp" && strOriginal != ".";
        // A file reached through a link out of the target reads as a mismatch.
        const bool bInside = strExamined == strTarget || Reachable(strTarget, strExamined);
        // The test of bInside comes first, so a file outside the target is not even read.
        if (bInside && generateSHA1ForFile(strExamined, bUnprebind) == getValidSHA1FromSHA1Data(strStored))
            AppendLog(FormatText("Examining File : %@  -> OK\n", strShown), Colour::Black);
        else
        {
            AppendLog(FormatText("Examining File : %@  -> SHA1 Error\n", strOriginal), Colour::Red);
            mSkipped[size_t(i)] = true;
            result = 0;
        }
    }
    // Special files carry no digest to examine. This loop just moves the bar through their share,
    // so that the examination ends at 50.
    for (int j = 1; j <= m; ++j)
        ui.SetProgress(Progress(0, int64_t(n) + j, n, m));
    return result;
}

// Carries out the entries in order, then the special files, then the move to the new name and the
// step to the next patch. A failed entry does not stop the others: it sets bFailed and adds to
// count, and updateUI then ends the chain.
void MainController::patchExecuteForFile(const std::string& strTarget, bool bDecompress, const std::string& strPatchPlist,
                                         int numberOfFile, int numberOfSpecialFile, bool bCheckSha1)
{
    PatcherUi& ui = mServices.ui;
    FileSystem& fs = mServices.fs;
    PlistNode patch;
    mPackage.LoadPlist(strPatchPlist, patch);
    const int n = numberOfFile, m = numberOfSpecialFile;
    const std::string strFolder = mServices.strResources + DirName(strPatchPlist);
    const std::string strDataDir = strFolder + "/Data";
    const std::string strMainDataDir = strFolder + "/MainData/";
    const std::string strTargetFolder = DirName(strTarget);
    const std::string strNewTarget = JoinPath(strTargetFolder, patch.String("nameOfApp"));
    // The kind is read before any entry runs, so the choices after the loops follow what the
    // target was at the start and not what patching made of it.
    const int kind = mFileManager.typeOfFile(strTarget);
    // After a failed examination the log starts again, and the skipped entries are written to it
    // once more below. After a clean one the examination's lines stay in front.
    if (bCheckSha1)
        mErrorStr.clear();

    bool bFailed = false;
    int count = 0;
    for (int i = 1; i <= n; ++i)
    {
        ui.SetProgress(Progress(50, i, n, m));
        ui.Pump();
        const PlistNode& entry = patch.Dictionary("File" + std::to_string(i));
        const std::string strType = entry.String("type");
        const std::string strOriginal = entry.String("originalPath");
        std::string strFile = strTarget + strOriginal;
        std::string strSaveTo = strTarget + entry.String("newPath");
        // Continuing past failed digests never touches what failed them.
        if (bCheckSha1 && size_t(i) < mSkipped.size() && mSkipped[size_t(i)])
        {
            AppendLog(FormatText("Examining File : %@  -> SHA1 Error\n", strOriginal), Colour::Red);
            bFailed = true;
            ++count;
            continue;
        }
        bool bOk = true;
        // Every file an entry touches stays inside the target (its folder for
        // the target itself), links resolved on the way.
        const std::string strBase = strOriginal == "." ? strTargetFolder : strTarget;
        if (strType == "Delete")
        {
            // A link goes alone; what is already gone counts as deleted.
            bOk = fs.ParentInside(strTarget, strFile) && (mFileManager.removeFile(strFile) || !fs.Exists(strFile));
            if (bOk)
                AppendLog(FormatText("File  : %@ has been deleted\n", strFile), Colour::Black);
            else
                AppendLog(FormatText("File  : %@ can't be deleted\n", strFile), Colour::Red);
        }
        else if (strType == "Create")
        {
            // The package's data is copied as files, never as links into the target.
            const std::string strSource = ExpandTilde(strDataDir + entry.String("newPath"));
            // The checks stand before the copy in the chain of &&, so a refused source or
            // destination leaves the disk as it was.
            bOk = !fs.HoldsLink(strSource) && Reachable(strTarget, strSaveTo) &&
                  mFileManager.copyFileDecompress(strSource, strSaveTo, bDecompress);
            AppendLog(FormatText(bOk ? "File  : %@ has been created\n" : "File  : %@ can't be created\n", strSaveTo),
                      Colour::None);
        }
        else if (strType == "DataForkCmp")
        {
            std::string strPatch = strDataDir + strOriginal;
            // For the target itself the patch lies in MainData under the entry's name and the
            // result goes beside the target. With target "/A/Foo" and name "Bar" the output is
            // "/A/Bar". strFile is set again because appending "." would have given "/A/Foo.".
            if (strOriginal == ".")
            {
                strPatch = strMainDataDir + entry.String("name");
                strSaveTo = JoinPath(strTargetFolder, entry.String("name"));
                strFile = strTarget;
            }
            if (!Reachable(strBase, strFile) || !Reachable(strBase, strSaveTo))
            {
                AppendLog(FormatText("Data of file : %@ can't be patched\n", strFile), Colour::Red);
                bOk = false;
            }
            else if (!fs.Exists(strPatch + "__Mendrel"))
                bOk = patchDataForFile(strFile, strPatch, entry.String("SHA1"), bDecompress, bCheckSha1, strSaveTo);
            else if (entry.Has("ResourceForkSHA1"))
                bOk = patchRsrcAndDataForFile(strFile, strPatch, entry.String("SHA1"), entry.String("ResourceForkSHA1"),
                                              bDecompress, bCheckSha1, strSaveTo);
            // Permissions for the target itself wait until the special files are done, so its
            // entry is kept for the call on strNewTarget below. Other files get theirs at once,
            // and a failure there is reported on the console without counting as a skipped file.
            if (strOriginal == ".")
                mDictionaryOfFileNonBundle = entry;
            else if (!changePermissionsForFile(strSaveTo, entry))
                ui.Console("permission error");
        }
        else if (strType == "RsrcForkCmp")
        {
            std::string strDataPatch = strDataDir + strOriginal;
            if (strOriginal == ".")
            {
                strDataPatch = strMainDataDir + entry.String("name");
                strSaveTo = JoinPath(strTargetFolder, entry.String("name"));
                strFile = strTarget;
            }
            // The mirror of the data case: here the resource patch is the main one, and a data
            // patch under the bare name decides whether both forks are handled together.
            const std::string strRsrcPatch = strDataPatch + "__Mendrel";
            if (!Reachable(strBase, strFile) || !Reachable(strBase, strSaveTo))
            {
                AppendLog(FormatText("Rsrc of file : %@ can't be patched\n", strFile), Colour::Red);
                bOk = false;
            }
            else if (!fs.Exists(strDataPatch))
                bOk = patchRsrcForFile(strFile, strRsrcPatch, entry.String("SHA1"), bDecompress, bCheckSha1, strSaveTo);
            else if (entry.Has("DataForkSHA1"))
                bOk = patchRsrcAndDataForFile(strFile, strDataPatch, entry.String("DataForkSHA1"),
                                              entry.String("ResourceForkSHA1"), bDecompress, bCheckSha1, strSaveTo);
        }
        if (!bOk)
        {
            bFailed = true;
            ++count;
        }
    }
    // Special files are copied whole from the package's "Special" folder, without decompression.
    // An existing destination is removed first so that the new copy replaces it.
    for (int j = 1; j <= m; ++j)
    {
        ui.SetProgress(Progress(50, int64_t(n) + j, n, m));
        ui.Pump();
        const std::string strNewPath = patch.Dictionary("Special" + std::to_string(j)).String("newPath");
        const std::string strSource = JoinPath(strFolder + "/Special", strNewPath);
        const std::string strDest = SpecialDestination(strTarget, strNewPath);
        bool bCopied = !fs.HoldsLink(strSource) && SpecialReachable(strTarget, strNewPath, strDest);
        if (bCopied)
        {
            mFileManager.createDirectoryFromFile(strDest);
            if (fs.Exists(strDest))
                fs.Remove(strDest);
            bCopied = fs.Copy(strSource, strDest);
        }
        if (!bCopied)
        {
            AppendLog(FormatText("File  : %@ can't be created\n", strDest), Colour::None);
            bFailed = true;
            ++count;
        }
    }
    // A file with a resource fork is not renamed; it receives the permissions kept from its "."
    // entry at the new name.
    if (kind == kKindFileWithFork)
    {
        if (!changePermissionsForFile(strNewTarget, mDictionaryOfFileNonBundle))
            ui.Console("permission error");
    }
    else if (strNewTarget != strTarget)
    {
        mServices.sleeper.Sleep(1.0);
        // The rename is for a target patched in place. If a "." entry already wrote its result
        // under the new name, that file must not be replaced by the old target.
        if (!fs.Exists(strNewTarget))
            fs.Rename(strTarget, strNewTarget);
    }
    const std::string strName = BaseName(strTarget);
    // Any skipped or failed entry ends the chain here, so a later patch is not tried on a target
    // that is only partly patched.
    if (!updateUI(bCheckSha1 || bFailed, count, strName))
        return;
    // Kinds below kKindBundle are files, whose result bears the name in File1; bundles and folders
    // are found under nameOfApp.
    const std::string strNext = kind < kKindBundle ? JoinPath(strTargetFolder, patch.Dictionary("File1").String("name"))
                                                   : strNewTarget;
    const int next = isFileValid(strNext);
    if (next != 0)
    {
        patchLoop(strNext, next);
        return;
    }
    // Reached only when no patch fits the result. updateUI has already turned failures away, so
    // the call below takes the success branch.
    mScriptLauncher.scriptLauncher(strNewTarget, mNumberOfPatch, false);
    updateUI_final(bCheckSha1 || bFailed, count, strName);
}

// Tells whether the chain may go on. Success leaves the window untouched, because another patch
// may follow and the progress bar should stay.
bool MainController::updateUI(bool bFailed, int count, const std::string& strName)
{
    if (!bFailed)
        return true;
    mServices.ui.SetProgressVisible(false);
    mServices.ui.SetSeeLogsVisible(true);
    Status(FormatText(kSkipped, strName, count), Colour::Red);
    mServices.ui.SetDropAreaSuccess(false);
    return false;
}

// Closes the display for the whole run, unlike updateUI, which speaks between patches. The failure
// branch serves a chain that loops, and the success branch is where mbSucceeded becomes true.
bool MainController::updateUI_final(bool bFailed, int count, const std::string& strName)
{
    mServices.ui.SetProgressVisible(false);
    mServices.ui.SetSeeLogsVisible(true);
    if (bFailed)
    {
        Status(FormatText(kSkipped, strName, count), Colour::Red);
        mServices.ui.SetDropAreaSuccess(false);
        return false;
    }
    Status(FormatText("%@ has been successfully patched", strName), Colour::Green);
    mServices.ui.SetDropAreaSuccess(true);
    mbSucceeded = true;
    return true;
}
}  // namespace mendrel
