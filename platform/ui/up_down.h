// The up-down control (class "msctls_updown32"): two arrows that step a
// position through a range, or — bound to a list box, as the phone's
// spinner — step the list box's selection through its rows.
//
// UDS_AUTOBUDDY binds it to the control made just before it; UDS_ALIGNRIGHT
// then places it inside the right edge of that control, which gives up the
// room. With UDS_HORZ the arrows are Left (back) and Right (on), else Up (on)
// and Down (back); while the buddy list box has the focus it hands these
// keys over. UDS_WRAP steps past either end to the other. Each step is told
// to the parent as WM_HSCROLL (or WM_VSCROLL) with SB_THUMBPOSITION and the
// new position in the high word, lParam the up-down; a step of a list box
// also as the list box's own LBN_SELCHANGE when it has LBS_NOTIFY.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/ui/window.h"

namespace ui {

inline constexpr std::u16string_view kUpDownClass = u"msctls_updown32";

inline constexpr uint32_t UDS_WRAP = 0x0001;
inline constexpr uint32_t UDS_SETBUDDYINT = 0x0002;
inline constexpr uint32_t UDS_ALIGNRIGHT = 0x0004;
inline constexpr uint32_t UDS_ALIGNLEFT = 0x0008;
inline constexpr uint32_t UDS_AUTOBUDDY = 0x0010;
inline constexpr uint32_t UDS_ARROWKEYS = 0x0020;
inline constexpr uint32_t UDS_HORZ = 0x0040;
inline constexpr uint32_t UDS_NOTHOUSANDS = 0x0080;
inline constexpr uint32_t UDS_EXPANDABLE = 0x0200;

inline constexpr uint32_t UDM_SETBUDDY = WM_USER + 105;  // wParam the buddy's id; the old one
inline constexpr uint32_t UDM_GETBUDDY = WM_USER + 106;
inline constexpr uint32_t UDM_SETRANGE32 = WM_USER + 111;  // wParam low, lParam high
inline constexpr uint32_t UDM_GETRANGE32 = WM_USER + 112;  // wParam int* low, lParam int* high
inline constexpr uint32_t UDM_SETPOS32 = WM_USER + 113;    // lParam the position; the old one
inline constexpr uint32_t UDM_GETPOS32 = WM_USER + 114;
inline constexpr int SB_THUMBPOSITION = 4;

class UpDown {
 public:
  explicit UpDown(Window window) : window_(window) {}
  Window window() const { return window_; }
  Window Buddy() const { return Window(static_cast<uint32_t>(window_.Send(UDM_GETBUDDY))); }
  Window SetBuddy(Window buddy) const {
    return Window(static_cast<uint32_t>(window_.Send(UDM_SETBUDDY, buddy.id())));
  }
  void SetRange(int low, int high) const {
    window_.Send(UDM_SETRANGE32, static_cast<WParam>(low), high);
  }
  // The position; for a list box buddy, its selection.
  int Pos() const { return static_cast<int>(window_.Send(UDM_GETPOS32)); }
  int SetPos(int pos) const { return static_cast<int>(window_.Send(UDM_SETPOS32, 0, pos)); }

 private:
  Window window_;
};

// The up-down bound to `buddy`, or null.
Window UpDownOfBuddy(Window buddy);

void RegisterUpDownClass();

}  // namespace ui
