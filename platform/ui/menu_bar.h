// Menu bars: the two soft keys of a top-level window, drawn in the screen's
// soft-key band while that window is in front. A soft key issues a command
// (posted to the owner as WM_COMMAND (command, 0)) or opens a pop-up of a
// menu (see popup_menu.h), the owner being told first with
// WM_INITMENUPOPUP. F1 is the left key, F2 the right.
//
// A menu-bar template of the program's resources names the menu its pop-ups
// come from and, per key, the string that labels it. The menu bar keeps its
// own copy of that menu, so the marks the program sets on a pop-up it
// reaches through its soft key (MenuBar::SubMenu) show whenever it opens.
#pragma once

#include <string>
#include <string_view>

#include "platform/ui/menu.h"
#include "platform/ui/window.h"

namespace ui {

inline constexpr std::u16string_view kMenuBarClass = u"MenuBar";

// wParam the soft key (0 left, 1 right); the Menu::Data* of its pop-up, or 0.
inline constexpr uint32_t SHCMBM_GETSUBMENU = WM_USER + 401;
// The Menu::Data* of the menu the pop-ups come from, or 0.
inline constexpr uint32_t SHCMBM_GETMENU = WM_USER + 402;
// wParam the soft key, lParam std::u16string* to fill with its label.
inline constexpr uint32_t MBM_GETLABEL = WM_USER + 420;
// wParam the soft key; the command it issues (0 for a pop-up or none).
inline constexpr uint32_t MBM_GETCOMMAND = WM_USER + 421;
// The pop-up the menu bar has open, or 0.
inline constexpr uint32_t MBM_GETOPENPOPUP = WM_USER + 422;

struct SoftKey {
  std::u16string label;
  int command = 0;
  Menu popup;  // when not null, the key opens it instead of issuing a command
};

struct MenuBarKeys {
  SoftKey left;
  SoftKey right;
  Menu menu;  // the menu the pop-ups belong to, if any
};

// Makes the menu bar of `owner` from menu-bar template `templateId`. Null
// when the owner is not a valid top-level window, when there is no such
// template, or when a pop-up key names a menu or an item that is not there
// (or is not a pop-up).
Window CreateMenuBar(Window owner, int templateId);
Window CreateMenuBar(Window owner, const MenuBarKeys& keys);

// A program's visible top-level window of class `className` over the work
// area, captioned `title`, with the soft keys `keys`. Null, and nothing left
// behind, when either cannot be made.
Window CreateWindowWithSoftKeys(std::u16string_view className, std::u16string_view title,
                                const MenuBarKeys& keys);

class MenuBar {
 public:
  explicit MenuBar(Window window) : window_(window) {}
  Window window() const { return window_; }
  // The pop-up of soft key 0 (left) or 1 (right); null when it has none.
  Menu SubMenu(int softKey) const;
  Menu MainMenu() const;
  std::u16string Label(int softKey) const;
  int Command(int softKey) const;
  Window OpenPopup() const;

 private:
  Window window_;
};

void RegisterMenuBarClass();

}  // namespace ui
