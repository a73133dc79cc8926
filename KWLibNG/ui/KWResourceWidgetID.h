// The number of the picture that a widget state draws: a 0-based index into
// the widget resource's picture list. A type of its own, so that asking for
// a state and asking for a picture number are different calls.
#pragma once

#include <cstdint>

enum KWResourceWidgetID : int32_t
{
    KWRWID_NONE = 255,  // draw nothing
};
