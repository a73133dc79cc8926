// The platform services one patcher uses, handed to every part of it.
#pragma once

#include "MEPlatform.h"
#include "MEUi.h"

#include <memory>
#include <string>

namespace mendrel
{
struct Services
{
    Services(FileSystem& fs_, ProcessRunner& runner_, PrivilegedRunner& privileged_, FileFlags& flags_,
             Identity& identity_, Sleeper& sleeper_, PatcherUi& ui_, std::string strResources_)
        : fs(fs_), runner(runner_), privileged(privileged_), flags(flags_), identity(identity_), sleeper(sleeper_),
          ui(ui_), strResources(std::move(strResources_))
    {
    }
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

    FileSystem& fs;
    ProcessRunner& runner;
    PrivilegedRunner& privileged;
    FileFlags& flags;
    Identity& identity;
    Sleeper& sleeper;
    PatcherUi& ui;
    std::string strResources;  // the package: "main.plist", "Patch%d", "Scripts", "tools"
    std::string strTempBase;  // where the run's private folder is made ("" = $TMPDIR or /tmp)
    double toolTimeout = 600.0;  // seconds any child process may take

    // A new name in the run's private folder, made on first use.
    std::string NewTempPath()
    {
        if (!mTemp)
            mTemp = std::make_unique<TempFolder>(fs, strTempBase);
        return mTemp->Valid() ? mTemp->NewPath() : std::string();
    }
    // Removes the run's private folder with everything in it.
    void EndRun() { mTemp.reset(); }

private:
    std::unique_ptr<TempFolder> mTemp;
};
}  // namespace mendrel
