// The phone's standard and common controls as window classes, registered by
// their phone class names so dialog templates can name them: "Static",
// "Button", "Listbox", "msctls_updown32", "msctls_progress32".
#pragma once

#include <cstdint>

#include "platform/gfx/color.h"

namespace ui {

// The classes a program asks for when it initialises the common controls.
inline constexpr uint32_t ICC_LISTVIEW_CLASSES = 0x0001;
inline constexpr uint32_t ICC_TREEVIEW_CLASSES = 0x0002;
inline constexpr uint32_t ICC_UPDOWN_CLASS = 0x0010;
inline constexpr uint32_t ICC_PROGRESS_CLASS = 0x0020;
inline constexpr uint32_t ICC_DATE_CLASSES = 0x0100;

struct InitCommonControlsParams {
  uint32_t size = 8;
  uint32_t classes = 0;
};

// Registers the standard controls (static, button, list box) and the
// common ones asked for. False for a structure size other than 8. Calling it
// again does no harm.
bool InitCommonControlsEx(const InitCommonControlsParams& params);
// Every control class this platform has.
void RegisterControlClasses();

// Text of a disabled control.
inline constexpr gfx::Color kGrayTextColor = gfx::Rgb(128, 128, 128);
// The frame of a list box or progress bar.
inline constexpr gfx::Color kControlFrameColor = gfx::Rgb(96, 96, 96);

}  // namespace ui
