// Mendrel: with --target the patch run on the command line, else the window.
#include "MECommandLine.h"
#include "MEWindow.h"

#include <iostream>

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    const mendrel::CommandLine command = mendrel::ParseCommandLine(args);
    if (!command.bValid)
    {
        std::cerr << "Mendrel: " << command.strError << "\n"
                  << "usage: Mendrel [--package DIR] [--target PATH [--answer BUTTON]... [--save-log FILE]]\n";
        return 2;
    }
    if (!command.strTarget.empty())
        return mendrel::RunCommandLine(command, std::cout);
    return mendrel::RunWindow(argc, argv, command.strPackage);
}
