// Fixture files for a benchmark, from one of the independent writers in
// tests/support, in a scratch folder of their own.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

// Runs the writer with python3 on a new scratch folder and the given
// arguments; answers the folder. Without its files the benchmark cannot run.
inline std::string WriteBenchFixtures(const char* pszWriter, const char* pszArguments)
{
    char szTemplate[] = "/tmp/tw_bench_XXXXXX";
    const std::string strPath = ::mkdtemp(szTemplate);
    const std::string strCommand = std::string("python3 '") + pszWriter + "' '" + strPath + "' " + pszArguments;
    if (std::system(strCommand.c_str()) != 0)
        std::abort();
    return strPath;
}
