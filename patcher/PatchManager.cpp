/*
 * Prepares a working copy and applies one patch to it with the system's patch tool. The file is
 * changed in place, by unprebinding, then the line-end rewrite, then the tool, so callers must not
 * pass an original. The outcome is not returned but kept for isFinished and hasError.
 */
#include "PatchManager.h"

#include "MEServices.h"
#include "OurFileManager.h"

namespace mendrel
{
std::string RewriteLineEnds(const std::string& strBytes)
{
    std::string strOut = strBytes;
    size_t i = 0;
    while (i + 1 < strBytes.size())
    {
        // Decisions read strBytes and not strOut, so a line feed just written cannot form a new
        // pair. In CR CR LF the first two bytes are the pair, and the LF then stands alone.
        if (strBytes[i] == '\r' && (strBytes[i + 1] == '\r' || strBytes[i + 1] == '\n'))
        {
            strOut[i] = '\n';
            strOut[i + 1] = '\n';
            i += 2;
        }
        else
            ++i;
    }
    // After a pair at the very end i equals the size, so this looks only at a last byte that no
    // pair has used.
    if (i + 1 == strBytes.size() && strBytes[i] == '\r')
        strOut[i] = '\n';
    return strOut;
}

void PatchManager::patchFile(const std::string& strFile, const std::string& strPatch, bool bDecompress, bool bUnprebind)
{
    if (bUnprebind)
        mPrebinding.unprebindFile(strFile);
    const std::string strTemp = mServices.NewTempPath();
    std::string strBytes;
    if (mServices.fs.ReadFile(strFile, strBytes))
        mServices.fs.WriteFile(strFile, RewriteLineEnds(strBytes), false);
    if (!bDecompress)
    {
        startTask(strFile, strPatch);
        return;
    }
    // A patch that cannot be decompressed leaves the temporary path unwritten,
    // and the tool then fails on it.
    std::string strCompressed;
    if (mServices.fs.ReadFile(strPatch, strCompressed))
    {
        Compress compress(mServices);
        if (std::optional<std::string> patch = compress.decompress(strCompressed))
            mServices.fs.WriteFile(strTemp, *patch, true);
    }
    startTask(strFile, strTemp);
}

void PatchManager::startTask(const std::string& strFile, const std::string& strPatch)
{
    const ProcessResult result = mServices.runner.Run({"/usr/bin/patch", mServices.fs.Resolve(strFile), mServices.fs.Resolve(strPatch)},
                                                      {{"NSUnbufferedIO", "YES"}}, mServices.toolTimeout);
    mbError = ToolFailed(mServices.ui, result, "Error: Patch Task exited with code ");
    // Set after a failed run too: it says that the tool is done, and mbError says how it went.
    mbFinished = true;
}
}  // namespace mendrel
