// What the patcher shows: alerts, console lines, the status line, the
// progress bar and the drop area. The window and the command line each
// implement it; tests record it.
#pragma once

#include <string>
#include <vector>

namespace mendrel
{
enum class Colour { None, Black, Red, Green };

enum class AlertStyle { Informational, Critical };

// One piece of the run's log with its foreground colour.
struct LogPiece
{
    std::string strText;
    Colour colour = Colour::None;
};
using Log = std::vector<LogPiece>;

class PatcherUi
{
public:
    virtual ~PatcherUi() = default;
    // buttons[0] is the default button, [1] the alternate, [2] the other;
    // answers the index of the chosen one.
    virtual int Alert(AlertStyle style, const std::string& strTitle, const std::string& strMessage,
                      const std::vector<std::string>& buttons) = 0;
    // Console messages go to standard error, never into the run's log.
    virtual void Console(const std::string& strText);
    virtual void SetStatus(const std::string& /*strText*/, Colour /*colour*/) {}
    virtual void SetProgress(double /*value*/) {}
    virtual void SetProgressVisible(bool /*bVisible*/) {}
    virtual void SetSeeLogsVisible(bool /*bVisible*/) {}
    virtual void SetDropAreaSuccess(bool /*bSuccess*/) {}
    virtual void ShowLogs(const Log& /*log*/) {}
    // Lets the window draw and take events while the run works.
    virtual void Pump() {}
};
}  // namespace mendrel
