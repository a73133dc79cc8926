/*
 * Runs the helper programs around a patch: the prebinding tool on a file, and the scripts listed
 * in the patch and in the main list. scriptLauncher loads both lists and hands each to RunList,
 * which picks the entries for the wanted moment, checks name, file type and checksum, and only
 * then starts the script. The programs go through the shared runner with the same time-out.
 */
#include "MEScripts.h"

#include "MEDigest.h"
#include "MEPackage.h"
#include "MEPlist.h"
#include "MEServices.h"

#include <unistd.h>

namespace mendrel
{
const char* const kScriptHandlerName = "hbqapoqzvnxfpxpaqu";

namespace
{
const uint32_t kTypeCompiledScript = 0x6f736173;  // 'osas'

}  // namespace

// True means failure. A child that could not be spawned is reported as failed without a console
// line; a non-zero exit prints the message with the status appended.
bool ToolFailed(PatcherUi& ui, const ProcessResult& result, const std::string& strExitMessage)
{
    if (!result.Started())
    {
        if (result.start == ProcessResult::Start::OutputPipe)
            ui.Console("ERROR : NSPipe outputPipe not Launched !\n");
        else if (result.start == ProcessResult::Start::InputPipe)
            ui.Console("ERROR : NSPipe inputPipe not Launched !\n");
        return true;
    }
    if (result.exitStatus != 0)
    {
        ui.Console(strExitMessage + std::to_string(result.exitStatus));
        return true;
    }
    return false;
}

void Prebinding::unprebindFile(const std::string& strPath)
{
    const std::string strTool = JoinPath(mServices.strResources, "tools/redo_prebinding/redo_prebinding");
    FileStat st;
    // A missing or non-executable tool is not treated as an error: the step counts as finished and
    // mbError is left as it was.
    if (!mServices.fs.Stat(strTool, st) || st.bDirectory || !mServices.fs.Access(strTool, X_OK))
    {
        mbFinished = true;
        return;
    }
    const ProcessResult result = mServices.runner.Run({mServices.fs.Resolve(strTool), "-i", "-u", strPath},
                                                      {{"NSUnbufferedIO", "YES"}}, mServices.toolTimeout);
    mbError = ToolFailed(mServices.ui, result, "Error: Task exited with code ");
    mbFinished = true;
}

void PrebindingManager::unprebindFile(const std::string& strPath)
{
    Prebinding prebinding(mServices);
    prebinding.unprebindFile(strPath);
}

std::string ScriptLauncher::getSHA1FromScript(const std::string& strPath)
{
    std::string strBytes;
    mServices.fs.ReadFile(strPath, strBytes);
    return Sha1Bracketed(strBytes);
}

bool ScriptLauncher::getFileTypeFromPath(const std::string& strPath)
{
    FinderInfo info;
    if (!mServices.fs.ReadFinderInfo(strPath, info))
        return true;
    // A file without Finder information or with type 0 passes as well; only a different, non-zero
    // type is turned down.
    return info.type == kTypeCompiledScript || info.type == 0;
}

void ScriptLauncher::RunList(const std::string& strFolder, const PlistNode& list, const std::string& strTarget,
                             bool bBefore)
{
    // A missing count reads as 0, so an absent or empty list runs nothing.
    const int count = list.IntegerValue("NumberOfScripts");
    for (int i = 1; i <= count; ++i)
    {
        // A missing entry reads as an empty dictionary with timing 0 and so belongs to the pass
        // after patching. In one byte 257 becomes 1 and 256 becomes 0, while 2 fits neither pass.
        const PlistNode& entry = list.Dictionary("Script" + std::to_string(i));
        // The timing is kept in a one-byte flag.
        if (int8_t(entry.IntegerValue("shouldBeLaunchBeforePatching")) != (bBefore ? 1 : 0))
            continue;
        const std::string strName = entry.String("Name");
        // The path is only built here. The tests below run left to right, so the file is not
        // touched until its name has passed.
        const std::string strScript = JoinPath(strFolder, strName);
        // The name goes through a 255-byte UTF-16 buffer: longer names never
        // reach a script.
        // The name is one file inside the scripts folder, never a path out of it.
        if (!IsSafeName(strName) || strName.size() > 127 || !getFileTypeFromPath(strScript) ||
            getSHA1FromScript(strScript) != entry.String("Checksum"))
        {
            mServices.ui.Console("Invalid Script !\n");
            // Skips this entry only; later scripts still get their turn.
            continue;
        }
        // The result is not looked at, so a failing script does not stop the rest. The target is
        // the script's only argument.
        mServices.runner.Run({mServices.fs.Resolve(strScript), strTarget}, {{"MENDREL_HANDLER", kScriptHandlerName}},
                             mServices.toolTimeout);
    }
}

// One call covers one moment, so running both kinds takes a call with bBefore true and another
// with false. The patch's own scripts run before those of the main list.
void ScriptLauncher::scriptLauncher(const std::string& strTarget, int patchNumber, bool bBefore)
{
    Package package(mServices.fs, mServices.strResources);
    PlistNode patchList;
    package.LoadPatch(patchNumber, patchList);
    RunList(JoinPath(mServices.strResources, "Patch" + std::to_string(patchNumber) + "/Scripts/"), patchList, strTarget,
            bBefore);
    PlistNode mainList;
    package.LoadMain(mainList);
    RunList(JoinPath(mServices.strResources, "Scripts/"), mainList.Dictionary("Scripts"), strTarget, bBefore);
}
}  // namespace mendrel
