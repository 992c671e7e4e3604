// The launcher's main window: the menu's background picture over the whole
// client area and, on top of it, the focus picture of the focused action.
// Up and Down move the focus, Enter starts the focused action, the digits 1
// to 9 focus and start an action at once, Back ends the program.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/decoded_image.h"
#include "launcher/launcher_menu.h"
#include "platform/gfx/rect.h"
#include "platform/ui/window.h"

namespace launcher {

// The instance lock's name and the main window's class.
inline constexpr std::u16string_view kInstanceName = u"U3R5bGVraXRMYXVuY2hlcg==";
inline constexpr std::u16string_view kWindowName = u"Quicksets";

// The phone's message that sets a window's icons (wParam: which, lParam: the
// picture).
inline constexpr uint32_t kMessageSetIcon = 128;
inline constexpr ui::WParam kIconSmall = 0;
inline constexpr ui::WParam kIconBig = 1;

// The folder of the running program, up to and including its last "\";
// "\" when the path has none.
std::u16string LauncherFolder(std::u16string_view programPath);

// The phone path an action's parameter opens: "" when it starts nothing (it
// does not begin with a capital "R"). What follows the first ":" (the whole
// parameter without one) is the target, absolute when it begins with "\",
// else in `folder`.
std::u16string ActionTarget(std::u16string_view param, std::u16string_view folder);

class LauncherWindow : public ui::WindowProcedure {
 public:
  // Registers the window class (named kInstanceName).
  static bool RegisterWindowClass();

  bool OnMessage(const ui::Message& message, ui::LResult& result) override;

  int focused() const { return focused_; }
  int ActionCount() const { return static_cast<int>(rects_.size()); }

 private:
  bool OnCreate(ui::Window window);
  void OnPaint(ui::Window window);
  void OnKeyDown(ui::Window window, uint32_t key);
  void OnDestroy();
  void Focus(ui::Window window, int index);
  void Start(int index) const;

  std::u16string folder_;
  std::vector<MenuAction> actions_;
  common::DecodedImage background_;
  std::vector<common::DecodedImage> pictures_;
  std::vector<gfx::Rect> rects_;
  common::DecodedImage icon_;
  int focused_ = 0;
  ui::Window menuBar_;
};

}  // namespace launcher
