#include "MECommandLine.h"

#include "MERtf.h"
#include "MainController.h"

#include <climits>
#include <iostream>
#include <cstdlib>
#include <unistd.h>

namespace mendrel
{
CommandLine ParseCommandLine(const std::vector<std::string>& args)
{
    CommandLine command;
    for (size_t i = 0; i < args.size(); ++i)
    {
        const std::string& strArg = args[i];
        const bool bHasValue = i + 1 < args.size();
        if ((strArg == "--package" || strArg == "--target" || strArg == "--answer" || strArg == "--save-log") && !bHasValue)
        {
            command.bValid = false;
            command.strError = strArg + " needs a value";
            return command;
        }
        // An empty path is no path: it never opens the window instead.
        if ((strArg == "--package" || strArg == "--target" || strArg == "--save-log") && args[i + 1].empty())
        {
            command.bValid = false;
            command.strError = strArg + " needs a value";
            return command;
        }
        if (strArg == "--package")
            command.strPackage = args[++i];
        else if (strArg == "--target")
            command.strTarget = args[++i];
        else if (strArg == "--answer")
            command.answers.push_back(args[++i]);
        else if (strArg == "--save-log")
            command.strSaveLog = args[++i];
        else
        {
            command.bValid = false;
            command.strError = "unknown argument " + strArg;
            return command;
        }
    }
    if (command.strTarget.empty() && (!command.answers.empty() || !command.strSaveLog.empty()))
    {
        command.bValid = false;
        command.strError = "--answer and --save-log need --target";
    }
    if (command.strPackage.empty())
        command.strPackage = DefaultPackage();
    return command;
}

std::string DefaultPackage()
{
    char sz[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", sz, sizeof(sz) - 1);
    if (n <= 0)
        return "Resources";
    sz[n] = '\0';
    return JoinPath(DirName(sz), "Resources");
}

const char* ColourName(Colour colour)
{
    switch (colour)
    {
    case Colour::Black:
        return "black";
    case Colour::Red:
        return "red";
    case Colour::Green:
        return "green";
    default:
        return "none";
    }
}

ConsoleUi::ConsoleUi(std::ostream& out, std::vector<std::string> answers)
    : mOut(out), mAnswers(answers.begin(), answers.end())
{
}

int AnswerFromQueue(std::deque<std::string>& answers, const std::vector<std::string>& buttons)
{
    int choice = 0;
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i] == "Cancel")
            choice = int(i);
    if (answers.empty())
        return choice;
    const std::string strAnswer = answers.front();
    answers.pop_front();
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i] == strAnswer)
            choice = int(i);
    return choice;
}

int ConsoleUi::Alert(AlertStyle, const std::string& strTitle, const std::string& strMessage,
                     const std::vector<std::string>& buttons)
{
    const int choice = AnswerFromQueue(mAnswers, buttons);
    mOut << "alert: " << strTitle << "\n";
    if (strMessage != strTitle)
        mOut << "  " << strMessage << "\n";
    mOut << "  -> " << (buttons.empty() ? std::string() : buttons[size_t(choice)]) << "\n";
    return choice;
}

void ConsoleUi::SetStatus(const std::string& strText, Colour colour)
{
    mstrStatus = strText;
    mStatusColour = colour;
}

void PrintLog(std::ostream& out, const Log& log)
{
    for (const LogPiece& piece : log)
    {
        std::string strText = piece.strText;
        while (!strText.empty() && strText.back() == '\n')
            strText.pop_back();
        out << "log " << ColourName(piece.colour) << ": " << strText << "\n";
    }
}

bool SaveLog(FileSystem& fs, const Log& log, const std::string& strPath)
{
    return fs.WriteFile(strPath, LogToRtf(log), true);
}

int RunCommandLine(const CommandLine& command, Services& services, ConsoleUi& ui, std::ostream& out)
{
    MainController controller(services);
    controller.loadPrefsOfFile();
    controller.chooseTarget(command.strTarget);
    PrintLog(out, controller.errorStr());
    out << "status " << ColourName(ui.StatusColour()) << ": " << ui.Status() << "\n";
    if (!command.strSaveLog.empty() && !SaveLog(services.fs, controller.errorStr(), command.strSaveLog))
        std::cerr << "The log could not be saved to " << command.strSaveLog << "\n";
    return controller.succeeded() ? 0 : 1;
}

int RunCommandLine(const CommandLine& command, std::ostream& out)
{
    FileSystem fs;
    ProcessRunner runner;
    PrivilegedRunner privileged(runner);
    FileFlags flags;
    Identity identity;
    Sleeper sleeper;
    ConsoleUi ui(out, command.answers);
    Services services(fs, runner, privileged, flags, identity, sleeper, ui, command.strPackage);
    return RunCommandLine(command, services, ui, out);
}
}  // namespace mendrel
