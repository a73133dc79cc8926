// Small helpers shared by every test executable.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <dirent.h>
#include <unistd.h>
#include <vector>

namespace tw_test
{
// CTest runs test cases in parallel processes that share one working
// folder; each case that touches files works in a private folder of its own.
class ScratchDir
{
public:
    ScratchDir()
    {
        char szTemplate[] = "/tmp/tw_test_XXXXXX";
        const char* pszDir = ::mkdtemp(szTemplate);
        if (pszDir == nullptr)
            throw std::runtime_error("mkdtemp failed");
        mstrPath = pszDir;
        char szOld[4096];
        if (::getcwd(szOld, sizeof(szOld)) != nullptr)
            mstrOld = szOld;
        if (::chdir(mstrPath.c_str()) != 0)
            throw std::runtime_error("chdir failed");
    }
    ~ScratchDir()
    {
        if (!mstrOld.empty() && ::chdir(mstrOld.c_str()) != 0)
            std::perror("chdir");
        std::string strCommand = "rm -rf '" + mstrPath + "'";
        if (std::system(strCommand.c_str()) != 0)
            std::perror("rm");
    }
    const std::string& Path() const { return mstrPath; }

private:
    std::string mstrPath;
    std::string mstrOld;
};

inline std::string ReadFile(const std::string& strPath)
{
    std::ifstream in(strPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& strPath, const std::string& strBytes)
{
    std::ofstream out(strPath, std::ios::binary);
    out.write(strBytes.data(), static_cast<std::streamsize>(strBytes.size()));
}

// How often a text occurs in another (overlapping occurrences count).
inline size_t Count(const std::string& strText, const std::string& strWhat)
{
    size_t n = 0;
    for (size_t at = strText.find(strWhat); at != std::string::npos; at = strText.find(strWhat, at + 1))
        ++n;
    return n;
}

// The names in a folder, sorted, without "." and "..".
inline std::vector<std::string> ListFolder(const std::string& strFolder)
{
    std::vector<std::string> names;
    if (DIR* pDir = ::opendir(strFolder.c_str()))
    {
        while (dirent* pEntry = ::readdir(pDir))
            if (std::string(pEntry->d_name) != "." && std::string(pEntry->d_name) != "..")
                names.push_back(pEntry->d_name);
        ::closedir(pDir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Runs a Python snippet (the independent writer of fixtures) with the given
// arguments; answers its exit status.
inline int RunPython(const std::string& strScript, const std::vector<std::string>& args = {})
{
    char szName[] = "/tmp/tw_py_XXXXXX";
    int fd = ::mkstemp(szName);
    if (fd < 0)
        return -1;
    ::close(fd);
    WriteFile(szName, strScript);
    std::string strCommand = std::string("python3 '") + szName + "'";
    for (const std::string& arg : args)
        strCommand += " '" + arg + "'";
    int status = std::system(strCommand.c_str());
    ::unlink(szName);
    return status;
}

inline const char* SourceDir()
{
    const char* psz = std::getenv("TW_SOURCE_DIR");
    return psz != nullptr ? psz : ".";
}

inline const char* SupportDir()
{
    static const std::string strDir = std::string(SourceDir()) + "/tests/support";
    return strDir.c_str();
}
}  // namespace tw_test
