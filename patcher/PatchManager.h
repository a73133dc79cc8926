// One run of GNU patch on a working copy, after the line-end rewrite.
#pragma once

#include "MEScripts.h"

#include <string>

namespace mendrel
{
struct Services;

// CR CR and CR LF become LF LF, a final CR becomes LF; any other CR stays.
// The length never changes.
std::string RewriteLineEnds(const std::string& strBytes);

class PatchManager
{
public:
    explicit PatchManager(Services& services) : mServices(services), mPrebinding(services) {}
    // Runs the tool to its end (or its time-out).
    void patchFile(const std::string& strFile, const std::string& strPatch, bool bDecompress, bool bUnprebind);
    void startTask(const std::string& strFile, const std::string& strPatch);
    bool isFinished() const { return mbFinished; }
    bool hasError() const { return mbError; }

private:
    Services& mServices;
    PrebindingManager mPrebinding;
    bool mbFinished = false;
    bool mbError = false;
};
}  // namespace mendrel
