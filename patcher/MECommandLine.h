// Mendrel without a window: the same patch run, alerts answered from the
// command line, the log and the final status on standard output.
#pragma once

#include "MEServices.h"
#include "MEUi.h"

#include <deque>
#include <ostream>
#include <string>
#include <vector>

namespace mendrel
{
struct CommandLine
{
    std::string strPackage;  // default: "Resources" beside the program
    std::string strTarget;  // empty: the window opens
    std::vector<std::string> answers;
    std::string strSaveLog;
    bool bValid = true;
    std::string strError;
};

// "--package DIR --target PATH [--answer BUTTON]... [--save-log FILE]".
CommandLine ParseCommandLine(const std::vector<std::string>& args);
// The "Resources" folder beside the running program.
std::string DefaultPackage();
const char* ColourName(Colour colour);

// The button an answer names; with no answer left (or one that names no
// button of the alert) the alert's cancel button.
int AnswerFromQueue(std::deque<std::string>& answers, const std::vector<std::string>& buttons);

// Answers each alert with the next answer given; with none left (or one that
// names no button of the alert) it takes the alert's cancel button.
class ConsoleUi : public PatcherUi
{
public:
    ConsoleUi(std::ostream& out, std::vector<std::string> answers);
    int Alert(AlertStyle style, const std::string& strTitle, const std::string& strMessage,
              const std::vector<std::string>& buttons) override;
    void SetStatus(const std::string& strText, Colour colour) override;
    const std::string& Status() const { return mstrStatus; }
    Colour StatusColour() const { return mStatusColour; }

private:
    std::ostream& mOut;
    std::deque<std::string> mAnswers;
    std::string mstrStatus;
    Colour mStatusColour = Colour::None;
};

void PrintLog(std::ostream& out, const Log& log);
// Writes the log as RTF, atomically; false when it cannot be written.
bool SaveLog(FileSystem& fs, const Log& log, const std::string& strPath);

// One run for the command line's target through the given services (whose
// ui must be a ConsoleUi): 0 for the green success, 1 otherwise.
int RunCommandLine(const CommandLine& command, Services& services, ConsoleUi& ui, std::ostream& out);
// The same with the Linux services.
int RunCommandLine(const CommandLine& command, std::ostream& out);
}  // namespace mendrel
