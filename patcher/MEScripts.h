// The package's scripts and the unprebinding tool.
#pragma once

#include <string>

namespace mendrel
{
struct Services;
struct ProcessResult;
class PatcherUi;
class PlistNode;

// Reports a tool that could not start or that exited with a non-zero
// status on the console (strExitMessage + the status); true in both cases.
bool ToolFailed(PatcherUi& ui, const ProcessResult& result, const std::string& strExitMessage);

// The subroutine a package's script provides; scripts find its name in
// MENDREL_HANDLER and the target path as their only argument.
extern const char* const kScriptHandlerName;

// Strips prebinding from a file in place with the package's
// "tools/redo_prebinding/redo_prebinding"; nothing when the tool is absent.
class Prebinding
{
public:
    explicit Prebinding(Services& services) : mServices(services) {}
    void unprebindFile(const std::string& strPath);
    bool isFinished() const { return mbFinished; }
    bool hasError() const { return mbError; }

private:
    Services& mServices;
    bool mbFinished = false;
    bool mbError = false;
};

class PrebindingManager
{
public:
    explicit PrebindingManager(Services& services) : mServices(services) {}
    // Returns when the tool has ended.
    void unprebindFile(const std::string& strPath);

private:
    Services& mServices;
};

class ScriptLauncher
{
public:
    explicit ScriptLauncher(Services& services) : mServices(services) {}
    // The scripts of patch k, then the package-wide ones, whose timing
    // equals bBefore.
    void scriptLauncher(const std::string& strTarget, int patchNumber, bool bBefore);
    std::string getSHA1FromScript(const std::string& strPath);
    bool getFileTypeFromPath(const std::string& strPath);

private:
    void RunList(const std::string& strFolder, const PlistNode& list, const std::string& strTarget, bool bBefore);
    Services& mServices;
};
}  // namespace mendrel
