/*
 * Writes text to standard error, adding a final newline only when it lacks one.
 */
#include "MEUi.h"

#include <cstdio>

namespace mendrel
{
void PatcherUi::Console(const std::string& strText)
{
    std::fputs(strText.c_str(), stderr);
    if (strText.empty() || strText.back() != '\n')
        std::fputc('\n', stderr);
}
}  // namespace mendrel
