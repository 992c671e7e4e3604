// menu.xml beside the launcher: a background picture and numbered actions,
// each with its place on the screen, its focus picture, a hint and what it
// starts. Read once; the launcher works from this model afterwards.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/rect.h"

namespace launcher {

inline constexpr std::u16string_view kMenuFileName = u"menu.xml";

struct MenuAction {
  int number = 0;
  gfx::Rect rect;
  std::u16string focusImage;  // full path
  std::u16string hint;
  std::u16string param;
};

// "left,top,right,bottom"; with fewer commas the last piece still fills the
// bottom and the missing middle ones are 0 ("10,20" gives 10, 0, 0, 20).
gfx::Rect ParseMenuRect(std::u16string_view text);

class LauncherMenu {
 public:
  // Reads folder + "menu.xml" (`folder` ends with "\"). A missing file, one
  // that does not parse or one without `menu` gives an empty model and false.
  bool Read(std::u16string_view folder);

  // Empty when the menu names no background picture.
  const std::u16string& background() const { return background_; }
  int ActionCount() const { return static_cast<int>(actions_.size()); }
  // `number` from 0 to ActionCount() - 1.
  const MenuAction& Action(int number) const { return actions_[number]; }
  const std::vector<MenuAction>& actions() const { return actions_; }

 private:
  void Clear();

  std::u16string background_;
  std::vector<MenuAction> actions_;
};

}  // namespace launcher
