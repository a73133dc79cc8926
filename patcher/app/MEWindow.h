// The window of Mendrel (GTK 3).
#pragma once

#include <string>

namespace mendrel
{
int RunWindow(int argc, char** argv, const std::string& strPackage);
}  // namespace mendrel
