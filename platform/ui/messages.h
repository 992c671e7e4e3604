// Window messages, styles and the small numbers that travel with them, with
// the phone's values: programs and resources use these numbers directly.
#pragma once

#include <cstdint>

namespace ui {

using WParam = uintptr_t;
using LParam = intptr_t;
using LResult = intptr_t;

// Messages.
inline constexpr uint32_t WM_NULL = 0;
inline constexpr uint32_t WM_CREATE = 1;
inline constexpr uint32_t WM_DESTROY = 2;
inline constexpr uint32_t WM_MOVE = 3;
inline constexpr uint32_t WM_SIZE = 5;
inline constexpr uint32_t WM_ACTIVATE = 6;
inline constexpr uint32_t WM_SETFOCUS = 7;
inline constexpr uint32_t WM_KILLFOCUS = 8;
inline constexpr uint32_t WM_ENABLE = 10;
inline constexpr uint32_t WM_SETTEXT = 12;  // lParam: const std::u16string*
inline constexpr uint32_t WM_GETTEXT = 13;  // lParam: std::u16string* to fill
inline constexpr uint32_t WM_GETTEXTLENGTH = 14;
inline constexpr uint32_t WM_PAINT = 15;
inline constexpr uint32_t WM_CLOSE = 16;
inline constexpr uint32_t WM_QUIT = 18;
inline constexpr uint32_t WM_ERASEBKGND = 20;  // wParam: gfx::Canvas*
inline constexpr uint32_t WM_SHOWWINDOW = 24;
inline constexpr uint32_t WM_SETFONT = 48;  // wParam: const gfx::Font*, lParam: redraw
inline constexpr uint32_t WM_GETFONT = 49;
inline constexpr uint32_t WM_NCDESTROY = 130;
inline constexpr uint32_t WM_GETDLGCODE = 135;  // wParam: the key being asked about, or 0
inline constexpr uint32_t WM_KEYDOWN = 256;
inline constexpr uint32_t WM_KEYUP = 257;
inline constexpr uint32_t WM_CHAR = 258;
inline constexpr uint32_t WM_INITDIALOG = 272;  // wParam: focus control, lParam: init value
inline constexpr uint32_t WM_COMMAND = 273;     // wParam: MakeCommand(id, code), lParam: control
inline constexpr uint32_t WM_TIMER = 275;       // wParam: timer id
inline constexpr uint32_t WM_HSCROLL = 276;
inline constexpr uint32_t WM_VSCROLL = 277;
inline constexpr uint32_t WM_INITMENUPOPUP = 279;
inline constexpr uint32_t WM_HOTKEY = 786;
// The first message number free for a program's own messages.
inline constexpr uint32_t WM_USER = 1024;

// WM_ACTIVATE's wParam.
inline constexpr WParam WA_INACTIVE = 0;
inline constexpr WParam WA_ACTIVE = 1;

// Answers to WM_GETDLGCODE: which keys a window wants for itself instead of
// leaving them to the dialog's navigation.
inline constexpr LResult DLGC_WANTARROWS = 0x0001;
inline constexpr LResult DLGC_WANTTAB = 0x0002;
inline constexpr LResult DLGC_WANTALLKEYS = 0x0004;
inline constexpr LResult DLGC_HASSETSEL = 0x0008;
inline constexpr LResult DLGC_DEFPUSHBUTTON = 0x0010;
inline constexpr LResult DLGC_UNDEFPUSHBUTTON = 0x0020;
inline constexpr LResult DLGC_RADIOBUTTON = 0x0040;
inline constexpr LResult DLGC_WANTCHARS = 0x0080;
inline constexpr LResult DLGC_STATIC = 0x0100;
inline constexpr LResult DLGC_BUTTON = 0x2000;

// Command identifiers and dialog results.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Window styles.
inline constexpr uint32_t WS_OVERLAPPED = 0x00000000;
inline constexpr uint32_t WS_POPUP = 0x80000000;
inline constexpr uint32_t WS_CHILD = 0x40000000;
inline constexpr uint32_t WS_VISIBLE = 0x10000000;
inline constexpr uint32_t WS_DISABLED = 0x08000000;
inline constexpr uint32_t WS_CLIPSIBLINGS = 0x04000000;
inline constexpr uint32_t WS_CLIPCHILDREN = 0x02000000;
inline constexpr uint32_t WS_CAPTION = 0x00C00000;
inline constexpr uint32_t WS_BORDER = 0x00800000;
inline constexpr uint32_t WS_VSCROLL = 0x00200000;
inline constexpr uint32_t WS_HSCROLL = 0x00100000;
inline constexpr uint32_t WS_SYSMENU = 0x00080000;
inline constexpr uint32_t WS_GROUP = 0x00020000;
inline constexpr uint32_t WS_TABSTOP = 0x00010000;
// Extended style: a top-level window that never becomes the active window
// (menu bars, pop-up indicators).
inline constexpr uint32_t WS_EX_NOACTIVATE = 0x08000000;

// Dialog template styles.
inline constexpr uint32_t DS_SETFONT = 0x40;
inline constexpr uint32_t DS_MODALFRAME = 0x80;
inline constexpr uint32_t DS_CENTER = 0x0800;

// ShowWindow commands.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;

// Standard cursors.
inline constexpr int IDC_ARROW = 32512;
inline constexpr int IDC_WAIT = 32514;
inline constexpr int IDC_APPSTARTING = 32648;

// WM_COMMAND's wParam: the low word is the command or control id, the high
// word the control's notification code.
constexpr WParam MakeCommand(int id, int code = 0) {
  return (static_cast<WParam>(static_cast<uint16_t>(code)) << 16) | static_cast<uint16_t>(id);
}
constexpr int CommandId(WParam wParam) {
  return static_cast<int>(wParam & 0xFFFF);
}
constexpr int CommandCode(WParam wParam) {
  return static_cast<int>((wParam >> 16) & 0xFFFF);
}
constexpr int LowWord(uintptr_t v) {
  return static_cast<int>(v & 0xFFFF);
}
constexpr int HighWord(uintptr_t v) {
  return static_cast<int>((v >> 16) & 0xFFFF);
}

}  // namespace ui
