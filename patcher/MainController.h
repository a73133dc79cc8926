// The patcher's controller: patch identification, permission repair, the
// fork patchers and the patch run that drives them.
#pragma once

#include "MEPackage.h"
#include "MEPlist.h"
#include "MEScripts.h"
#include "MEServices.h"
#include "OurFileManager.h"
#include "UnlockController.h"

#include <memory>
#include <string>
#include <vector>

namespace mendrel
{
// The system's texts take the path or name for "%@" and a count for "%d".
std::string FormatText(const std::string& strPattern, const std::string& strName, int count = 0);

// A dropped path starts a run when it is a file, a bundle (a folder that
// holds "Contents"), or any folder when folders are accepted.
bool AcceptsDrop(FileSystem& fs, const std::string& strPath, bool bAcceptFolder);

class MainController
{
public:
    explicit MainController(Services& services);

    // ---- configuration ("main.plist")
    bool loadPrefsOfFile();
    // Why the package cannot be used ("" when it can): read with the
    // configuration, before anything loops over its counts.
    const std::string& packageProblem() const { return mstrPackageProblem; }
    // At start: a refused package is shown in the status line, an alert and the log.
    void reportPackageAtStart();
    int numberOfPatch() const { return mNumberOfPatch; }
    bool displayMenu() const { return mbDisplayMenu; }
    const std::string& theApptoPatchName() const { return mstrTheApptoPatchName; }
    const std::string& windowTitle() const { return mstrWindowTitle; }

    // ---- digests
    std::string md5ForFile(const std::string& strPath, bool bPrebinding, bool bWithRsrc);
    std::string generateSHA1ForFile(const std::string& strPath, bool bUnprebind);

    // ---- identification and permission repair
    int isFileValid(const std::string& strTarget);
    bool verifyPermissionsForFiles(const std::string& strTarget);

    // ---- fork patchers (YES when the file was patched and saved)
    bool patchDataForFile(const std::string& strFile, const std::string& strPatch, const std::string& strSha1,
                          bool bDecompress, bool bCheckSha1, const std::string& strSaveTo);
    bool patchRsrcForFile(const std::string& strFile, const std::string& strPatch, const std::string& strSha1,
                          bool bDecompress, bool bCheckSha1, const std::string& strSaveTo);
    bool patchRsrcAndDataForFile(const std::string& strFile, const std::string& strPatch, const std::string& strSha1,
                                 const std::string& strRsrcSha1, bool bDecompress, bool bCheckSha1,
                                 const std::string& strSaveTo);
    bool changePermissionsForFile(const std::string& strPath, const PlistNode& entry);
    bool executeChown(const std::string& strPath, const std::string& strOwner);

    // ---- the patch run
    // Starts a run for a chosen target: a fresh log and no applied patch.
    // Answers false when a run is already going on.
    bool chooseTarget(const std::string& strTarget);
    void patchLaunch(const std::string& strTarget);
    void patchLoop(const std::string& strTarget, int patchNumber);
    int generateLogForFile(const std::string& strTarget, const std::string& strPatchPlist, int numberOfFile,
                           int numberOfSpecialFile);
    void patchExecuteForFile(const std::string& strTarget, bool bDecompress, const std::string& strPatchPlist,
                             int numberOfFile, int numberOfSpecialFile, bool bCheckSha1);
    bool updateUI(bool bFailed, int count, const std::string& strName);
    bool updateUI_final(bool bFailed, int count, const std::string& strName);
    bool running() const { return mbRunning; }
    // Whether the last run ended with the green success status.
    bool succeeded() const { return mbSucceeded; }

    // ---- state shown by the window
    const Log& errorStr() const { return mErrorStr; }
    const std::vector<std::string>& patchApplied() const { return mPatchApplied; }
    bool prebind_it() const { return mbPrebindIt; }
    const std::string& pathOfApp() const { return mstrPathOfApp; }
    OurFileManager& theFileManager() { return mFileManager; }
    ScriptLauncher& scriptLauncher() { return mScriptLauncher; }
    UnlockController* verifyPermissionObject() { return mVerifyPermissionObject.get(); }

    void AppendLog(const std::string& strText, Colour colour);

private:
    struct Prepared
    {
        std::string strWork;
        FileStat attributes;
        bool bOk = false;
    };
    Prepared PrepareWorkingCopy(const std::string& strFile);
    bool Finish(bool bSuccess, const std::string& strFile, const Prepared& work, const std::string& strSaveTo,
                const std::string& strSuccessLine, const std::string& strFailureLine);
    bool PatchForkOnto(const std::string& strFile, const std::string& strForkPatch, bool bDecompress,
                       const std::string& strWork);
    bool RunTool(const std::string& strFile, const std::string& strPatch, bool bDecompress, bool bUnprebind);
    bool DigestMatches(const std::string& strPath, const std::string& strStored, bool bUnprebind);
    void Status(const std::string& strText, Colour colour);
    void RefusePackage(const std::string& strWhy);
    // A file an entry reads or writes stays in its base (links resolved).
    bool Reachable(const std::string& strBase, const std::string& strPath);
    bool SpecialReachable(const std::string& strTarget, const std::string& strNewPath, const std::string& strDest);

    Services& mServices;
    Package mPackage;
    OurFileManager mFileManager;
    ScriptLauncher mScriptLauncher;
    PrebindingManager mOurPrebindingController;
    std::unique_ptr<UnlockController> mVerifyPermissionObject;

    int mInterfaceStyle = 0;
    int mNumberOfPatch = 0;
    std::string mstrPackageProblem;
    bool mbDisplayMenu = false;
    std::string mstrTheApptoPatchName;
    std::string mstrWindowTitle;

    std::string mstrPathOfApp;
    Log mErrorStr;
    std::vector<std::string> mPatchApplied;
    bool mbPrebindIt = false;
    PlistNode mDictionaryOfFileNonBundle;
    std::vector<bool> mSkipped;  // entries whose examination failed, by index
    bool mbRunning = false;
    bool mbSucceeded = false;
};
}  // namespace mendrel
