// A pop-up menu on the screen: a column of items above the soft-key band,
// opened from a soft key (or from an item of another pop-up).
//
// Up and Down move the selection past separators, wrapping around; a digit
// picks the item with that number (1 to 9, 0 for the tenth; separators are
// not counted) as Enter would. Enter on a command closes every open pop-up
// and posts WM_COMMAND (the command, 0) to the menu's target; on a pop-up
// item, as Right, it opens that item's pop-up, telling the target first with
// WM_INITMENUPOPUP (wParam the Menu::Data*, lParam the position). Grayed
// items do nothing. Left and Back close the pop-up they are pressed in (the
// first pop-up's Back closes the menu); a soft key closes every pop-up.
#pragma once

#include <string_view>

#include "platform/ui/menu.h"
#include "platform/ui/window.h"

namespace ui {

inline constexpr std::u16string_view kPopupMenuClass = u"MenuPopup";

enum class PopupSide { kLeft, kRight };

// Opens `menu` as a pop-up owned by `owner` (the dialog: its caption stays
// in the title band), placed against the soft-key band on `side`. Commands
// go to `target`. Null when the menu is empty.
Window OpenPopupMenu(const Menu& menu, Window owner, Window target, PopupSide side);

// The selected position of a pop-up window (-1 none), and its menu.
int PopupSelection(Window popup);
Menu PopupMenuOf(Window popup);

void RegisterPopupMenuClass();

}  // namespace ui
