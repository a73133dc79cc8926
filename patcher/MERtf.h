// The log saved as "Logs.rtf" (colour table black, red, green), and the
// text of "Description.rtfd".
#pragma once

#include "MEUi.h"

#include <string>

namespace mendrel
{
std::string LogToRtf(const Log& log);
// The plain text of an RTF document: groups of fonts, colours, styles,
// information and pictures are dropped; \par and \line become line ends.
std::string RtfToText(const std::string& strRtf);
}  // namespace mendrel
