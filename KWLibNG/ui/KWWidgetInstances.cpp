// The widget templates over the engine's renderers, built once here so that
// every instance the game uses compiles with the library.
#include "KWWidgetButton.h"
#include "KWWidgetRendered.h"

template class KWWidgetPicture<KWUIRendererBitmap>;
template class KWWidgetPicture<KWUIRendererShadow>;
template class KWWidgetMultiPicture<KWUIRendererBitmap>;
template class KWWidgetMultiPicture<KWUIRendererShadow>;
template class KWWidgetLabel<KWUIRendererText>;
template class KWWidgetButton<KWUIRendererBitmap>;
template class KWWidgetButton<KWUIRendererShadow>;
template class KWWidgetToggleButton<KWUIRendererBitmap>;
template class KWWidgetToggleButton<KWUIRendererShadow>;
#include "KWUIInputField.h"

template class KWWidgetInputField<KWUIRendererInputField>;
#include "KWWidgetListBox.h"

// Item values of 32 bits (the original's unsigned long) and wide strings.
template class KWWidgetListBox<KWUIRendererListbox, uint32_t>;
template class KWWidgetListBox<KWUIRendererListbox, std::wstring>;
