/*
 * Runs the launcher's main window from creation to quit. Creation reads the menu in the program's
 * folder and fills actions_, pictures_ and rects_, parallel lists in which one index, such as
 * focused_, means the same action. Keys move focused_ and repaint, or hand the action's target to
 * the shell. Destruction empties the lists and posts the quit message that ends the message loop.
 */
#include "launcher/launcher_window.h"

#include <cstdint>
#include <cstdlib>

#include "launcher/about_dialog.h"
#include "launcher/resources.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/os/shell.h"
#include "platform/os/shell_folders.h"
#include "platform/ui/keys.h"
#include "platform/ui/menu_bar.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/paint_scope.h"
#include "platform/ui/resources.h"
#include "platform/ui/screen.h"

namespace launcher {

namespace {

// Places further out than this are no place on a 176-pixel screen; keeping
// within it keeps every sum of coordinates inside an int.
constexpr int64_t kFarthest = int64_t{1} << 20;

// Widens to 64 bits before subtracting, because menu coordinates may be any int: left -2000000000
// and right 2000000000 give a width of 4000000000, which overflows an int but is simply rejected
// here. Empty and reversed places fail too: the menu text "10,20" becomes 10, 0, 0, 20, whose
// width is -10.
bool IsDrawable(const gfx::Rect& rect) {
  int64_t width = int64_t{rect.right} - rect.left;
  int64_t height = int64_t{rect.bottom} - rect.top;
  return width > 0 && height > 0 && std::llabs(rect.left) <= kFarthest &&
         std::llabs(rect.top) <= kFarthest && width <= kFarthest && height <= kFarthest;
}

}  // namespace

std::u16string LauncherFolder(std::u16string_view programPath) {
  size_t slash = programPath.rfind(u'\\');
  if (slash == std::u16string_view::npos) return u"\\";
  // The backslash is kept so that a file name can be appended directly.
  return std::u16string(programPath.substr(0, slash + 1));
}

// With folder "\Apps\", "R:calc.exe" gives "\Apps\calc.exe", "R:\Windows\calc.exe" gives
// "\Windows\calc.exe", and "R" alone gives "\Apps\R". Only the first colon splits, so later ones
// stay in the target.
std::u16string ActionTarget(std::u16string_view param, std::u16string_view folder) {
  if (param.empty() || param.front() != u'R') return {};
  size_t colon = param.find(u':');
  std::u16string_view text = colon == std::u16string_view::npos ? param : param.substr(colon + 1);
  if (!text.empty() && text.front() == u'\\') return std::u16string(text);
  return std::u16string(folder) + std::u16string(text);
}

bool LauncherWindow::RegisterWindowClass() {
  return ui::RegisterClass(
      kInstanceName, [] { return std::make_unique<LauncherWindow>(); }, ui::kWindowColor);
}

bool LauncherWindow::OnMessage(const ui::Message& message, ui::LResult& result) {
  switch (message.id) {
    case ui::WM_CREATE:
      // As on Windows, -1 refuses the window, and RunLauncher then exits for want of one.
      result = OnCreate(message.window) ? 0 : -1;
      return true;
    case ui::WM_PAINT:
      OnPaint(message.window);
      result = 0;
      return true;
    case ui::WM_ERASEBKGND:
      // The paint covers the client area.
      result = 1;
      return true;
    case ui::WM_KEYDOWN:
      OnKeyDown(message.window, static_cast<uint32_t>(message.wParam));
      result = 0;
      return true;
    case ui::WM_COMMAND:
      switch (ui::CommandId(message.wParam)) {
        case kCommandExit:
          message.window.Destroy();
          break;
        case kCommandAbout: {
          AboutDialog about;
          about.RunModal(kAboutDialog, message.window);
          break;
        }
        default:
          return false;
      }
      result = 0;
      return true;
    case ui::WM_DESTROY:
      OnDestroy();
      ui::PostQuitMessage(0);
      result = 0;
      return true;
    default:
      return false;
  }
}

bool LauncherWindow::OnCreate(ui::Window window) {
  menuBar_ = ui::CreateMenuBar(window, kMainMenuBar);
  if (menuBar_.IsNull()) return false;

  // Pictures are decoded for the screen's canvas; any canvas stands for it.
  gfx::Bitmap screenLike(1, 1);
  gfx::Canvas dc(screenLike);
  std::span<const uint8_t> icon = ui::Resources::Program().Icon(kIconName);
  if (icon_.LoadResource(dc, {reinterpret_cast<const char*>(icon.data()), icon.size()})) {
    auto picture = reinterpret_cast<ui::LParam>(&icon_.bitmap());
    // The message carries the address of icon_'s bitmap, so the picture has to be a member that
    // lives on after this method; OnDestroy leaves it alone.
    window.Send(kMessageSetIcon, kIconSmall, picture);
    window.Send(kMessageSetIcon, kIconBig, picture);
  }
  window.SetText(ui::LoadString(kTitleString));

  folder_ = LauncherFolder(os::ProgramFilePath());
  LauncherMenu menu;
  // A failed read leaves the menu empty, and the window still opens, with no background and no
  // actions.
  menu.Read(folder_);
  actions_ = menu.actions();
  // Each picture is drawn stretched into its place: decoded no larger than that.
  const gfx::Rect client = window.ClientRect();
  if (!menu.background().empty())
    background_.LoadFile(dc, menu.background(), {client.Width(), client.Height()});
  pictures_.resize(actions_.size());
  rects_.reserve(actions_.size());
  for (size_t i = 0; i < actions_.size(); ++i) {
    const gfx::Rect& r = actions_[i].rect;
    // An undrawable place asks for an empty size, so no negative or huge one reaches the decoder;
    // OnPaint skips such a picture anyway.
    const gfx::Size place = IsDrawable(r) ? gfx::Size{r.Width(), r.Height()} : gfx::Size{};
    if (!actions_[i].focusImage.empty()) pictures_[i].LoadFile(dc, actions_[i].focusImage, place);
    // Added for undrawable places as well, to keep the indexes aligned and because ActionCount()
    // is the size of this list.
    rects_.push_back(actions_[i].rect);
  }
  focused_ = 0;
  return true;
}

void LauncherWindow::OnPaint(ui::Window window) {
  ui::PaintScope paint(window);
  gfx::Canvas& canvas = paint.canvas();
  gfx::Rect client = window.ClientRect();
  if (background_.HasBitmap()) {
    background_.Draw(canvas, client.left, client.top, client.Width(), client.Height());
  }
  // The count check matters when the menu is empty: focused_ is 0 then, but there is no picture 0.
  if (focused_ < ActionCount() && pictures_[focused_].HasBitmap()) {
    const gfx::Rect& r = rects_[focused_];
    if (IsDrawable(r)) pictures_[focused_].Draw(canvas, r.left, r.top, r.Width(), r.Height());
  }
}

void LauncherWindow::OnKeyDown(ui::Window window, uint32_t key) {
  switch (key) {
    case ui::VK_RETURN:
      Start(focused_);
      return;
    case ui::VK_TBACK:
      window.Destroy();
      return;
    case ui::VK_UP:
      if (focused_ > 0) Focus(window, focused_ - 1);
      return;
    case ui::VK_DOWN:
      // Focus stops at both ends instead of wrapping. With no actions the limit is -1, so Down
      // does nothing.
      if (focused_ < ActionCount() - 1) Focus(window, focused_ + 1);
      return;
    default:
      break;
  }
  // Digit 1 is index 0 and digit 9 is index 8; 0 is ignored, as are digits beyond the last action.
  if (key >= ui::VK_0 + 1 && key <= ui::VK_9) {
    int index = static_cast<int>(key - (ui::VK_0 + 1));
    if (index < ActionCount()) {
      Focus(window, index);
      Start(index);
    }
  }
}

void LauncherWindow::Focus(ui::Window window, int index) {
  focused_ = index;
  window.Invalidate();
  // Repaints now instead of waiting for the message loop, so a digit key shows the new focus
  // before Start opens the target.
  window.Update();
}

void LauncherWindow::Start(int index) const {
  // Enter passes focused_ unchecked, which is 0 even when the menu has no actions.
  if (index < 0 || index >= ActionCount()) return;
  std::u16string target = ActionTarget(actions_[index].param, folder_);
  if (target.empty()) return;
  int previous = ui::SetCursor(ui::IDC_WAIT);
  os::ShellOpenRequest request;
  request.file = target;
  request.show = os::kShowNormal;
  os::ShellOpen(request);
  ui::SetCursor(previous);
}

void LauncherWindow::OnDestroy() {
  // Once the lists are empty ActionCount() is 0, so a late paint draws no focus picture and Start
  // returns at once.
  actions_.clear();
  pictures_.clear();
  rects_.clear();
  background_ = common::DecodedImage();
}

}  // namespace launcher
