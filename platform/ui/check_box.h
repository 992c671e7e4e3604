// The button control (class "Button"), used by the suite as a check box:
// a box with a tick and its label. Enter on a focused check box clicks it:
// an automatic check box (BS_AUTOCHECKBOX) toggles itself, and every button
// tells its parent with WM_COMMAND (its id, BN_CLICKED; lParam its window).
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/ui/window.h"

namespace ui {

inline constexpr std::u16string_view kButtonClass = u"Button";

inline constexpr uint32_t BS_PUSHBUTTON = 0x0000;
inline constexpr uint32_t BS_DEFPUSHBUTTON = 0x0001;
inline constexpr uint32_t BS_CHECKBOX = 0x0002;
inline constexpr uint32_t BS_AUTOCHECKBOX = 0x0003;
inline constexpr uint32_t BS_TYPEMASK = 0x000F;

inline constexpr uint32_t BM_GETCHECK = 0x00F0;
inline constexpr uint32_t BM_SETCHECK = 0x00F1;
inline constexpr uint32_t BM_CLICK = 0x00F5;
inline constexpr WParam BST_UNCHECKED = 0;
inline constexpr WParam BST_CHECKED = 1;
inline constexpr int BN_CLICKED = 0;

class CheckBox {
 public:
  explicit CheckBox(Window window) : window_(window) {}
  Window window() const { return window_; }
  bool IsChecked() const { return window_.Send(BM_GETCHECK) == BST_CHECKED; }
  void SetCheck(bool checked) const {
    window_.Send(BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED);
  }
  // As the user pressing it: toggles an automatic box and notifies the parent.
  void Click() const { window_.Send(BM_CLICK); }

 private:
  Window window_;
};

void RegisterButtonClass();

}  // namespace ui
