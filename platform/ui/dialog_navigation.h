// Keyboard navigation inside a dialog on a small screen: the focus moves
// between tab-stop controls, and a dialog whose controls reach below its
// client area scrolls so that the focused control is in view.
#pragma once

#include "platform/ui/window.h"

namespace ui {

// Moves the focus to the next (or previous) tab-stop control of `dialog`,
// wrapping around, and scrolls it into view. The control that has the focus
// now, or null when the dialog has no tab stop.
Window MoveDialogFocus(Window dialog, bool forward);

// Scrolls the parent of `control` vertically (moving all its children
// together) so that the control lies inside the parent's client area; a
// control taller than the area shows its top. Returns the distance moved
// (positive moves the children down).
int ScrollIntoView(Window control);

}  // namespace ui
