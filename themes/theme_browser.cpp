/*
 * Keeps the list of layouts with a selected row and a first visible row, and turns keys and menu
 * commands into changes to them or into work for other dialogs. OnDialogMessage is the entry:
 * initialization loads the list through Reload, keys go to OnKey, commands to OnCommand, and
 * painting reads selected_ and top_. Both handlers can lead to Apply, which works on the selected
 * row. Apart from Reload's reset, only Select moves top_.
 */
#include "themes/theme_browser.h"

#include <span>
#include <string>

#include "common/file_finder.h"
#include "common/mail_infrared_handoff.h"
#include "common/storage_places.h"
#include "platform/os/file.h"
#include "platform/os/find_file.h"
#include "platform/ui/keys.h"
#include "platform/ui/messages.h"
#include "platform/ui/screen.h"
#include "themes/download_dialog.h"
#include "themes/install_dialog.h"
#include "themes/pack_theme.h"
#include "themes/resources.h"
#include "themes/theme_application.h"
#include "themes/theme_send_dialog.h"

namespace themes {

namespace {

constexpr uint32_t kWantAllKeys = 4;

}  // namespace

// The listing is joined to the folder by hand, so the folder written here must match the one in
// kSentPackages.
int DeleteSentPackages() {
  int deleted = 0;
  os::FindFile listing(kSentPackages, os::FindDetail::kAttributes);
  os::FindData data;
  while (listing.Next(data)) {
    if (data.attributes & os::kAttrDirectory) continue;
    deleted += os::DeleteFile(u"\\temp\\" + data.name) ? 1 : 0;
  }
  return deleted;
}

ThemeBrowser::ThemeBrowser(int menuBarTemplate) : FullScreenDialog(menuBarTemplate) {}

ThemeBrowser::~ThemeBrowser() {
  DeleteSentPackages();
}

int ThemeBrowser::Run() {
  return FullScreenDialog::Run(kMainDialog);
}

void ThemeBrowser::Reload() {
  const int previousCursor = ui::SetCursor(ui::IDC_WAIT);
  common::FileFinder finder;
  finder.Search(u"\\windows\\*.home.xml", 0);
  finder.Search(common::PersistentStorageRoot() + u"Application Data\\Home\\*.home.xml", 0);

  // Select compares against the old selection and scroll, which belong to the old list, so both
  // are reset before it is called.
  selected_ = 0;
  top_ = 0;
  const int found = finder.ResultCount();
  std::vector<HomeLayout> themes(static_cast<size_t>(found));
  // A file that does not load keeps its row, with an empty model.
  for (int i = 0; i < found; ++i) themes[static_cast<size_t>(i)].Load(finder.Result(i).path);
  themes_ = std::move(themes);

  const int current = FindCurrentTheme(themes_);
  if (current >= 0) Select(current);
  ui::SetCursor(previousCursor);
}

void ThemeBrowser::Select(int index) {
  const int count = this->count();
  if (index < 0) index = 0;
  if (index >= count) index = count - 1;
  if (index == selected_) return;
  if (index < top_) {
    top_ = index;
    // Only with no themes at all (index -1).
    if (index < 0 && selected_ - index != 1) top_ = 0;
  } else if (index - top_ < kVisibleRows) {
    // Still among the visible rows.
  } else if (index - selected_ == 1) {
    // One step down past the last visible row scrolls by a single row: with rows 0 to 3 shown,
    // going from 3 to 4 makes top_ 1.
    top_ = index - (kVisibleRows - 1);
  } else {
    // A longer jump puts the row on top, but keeps the page full at the end: of ten themes, row 8
    // gives top_ 6. Getting here means index is at least four past top_, so count - kVisibleRows
    // is positive.
    top_ = index;
    if (count - index < kVisibleRows) top_ = count - kVisibleRows;
  }
  selected_ = index;
  window().Invalidate(false);
  window().Update();
}

void ThemeBrowser::Apply() {
  ApplySelectedTheme(window(), themes_, selected_);
}

bool ThemeBrowser::OnKey(uint32_t key) {
  switch (key) {
    case ui::VK_BACK:
    case ui::VK_TBACK:
      End(kCommandCancel);
      return true;
    case ui::VK_RETURN:
      Apply();
      return true;
    case ui::VK_UP:
      Select(selected_ - 1);
      return true;
    case ui::VK_DOWN:
      Select(selected_ + 1);
      return true;
    case ui::VK_LEFT:
      if (top_ > 0) Select(top_ - kVisibleRows);
      return true;
    case ui::VK_RIGHT:
      if (top_ < count() - kVisibleRows) Select(top_ + kVisibleRows);
      return true;
    default:
      // Digits count from the first visible row: with top_ 2, key 3 selects row 4. Select clamps a
      // digit beyond the list to the last theme.
      if (key >= ui::VK_0 + 1 && key <= ui::VK_0 + kVisibleRows) {
        Select(top_ + static_cast<int>(key - (ui::VK_0 + 1)));
      }
      // Every other key does nothing, and goes nowhere else either.
      return true;
  }
}

void ThemeBrowser::SendByInfrared(std::u16string_view packagePath) {
  ThemeSendDialog sender(packagePath);
  sender.Run();
}

void ThemeBrowser::InstallThemes() {
  // The flag lives outside the block so that the dialog is destroyed before the list is loaded
  // again.
  bool installed = false;
  {
    InstallDialog dialog;
    dialog.Run();
    installed = dialog.installed();
  }
  if (installed) {
    Reload();
    // Reload does not repaint when no theme is current or when the current one is row 0, as Select
    // then is not called or returns early.
    window().Invalidate(false);
  }
}

bool ThemeBrowser::OnCommand(int command) {
  const bool hasTheme = selected_ >= 0 && selected_ < count();
  switch (command) {
    case kCommandChangeTheme:
      Apply();
      return true;
    case kCommandAccept:
      Apply();
      End(1);
      return true;
    case kCommandInstallTheme:
      InstallThemes();
      return true;
    case kCommandSendByMail:
    case kCommandSendByInfrared: {
      // With no theme there is nothing to pack.
      if (!hasTheme) return true;
      // Packages are built in "\temp\", which a fresh phone may not have yet.
      os::CreateDirectory(u"\\temp");
      const std::u16string package = PackTheme(window(), themes_[static_cast<size_t>(selected_)]);
      if (package.empty()) return true;
      if (command == kCommandSendByMail) {
        common::SendByMail(package, common::EmptyAttachment::kStartNothing);
      } else {
        SendByInfrared(package);
      }
      return true;
    }
    case kCommandReceiveByInfrared:
      common::ReceiveByInfrared();
      return true;
    case kCommandDownload: {
      DownloadDialog dialog;
      dialog.Run();
      return true;
    }
    default:
      return false;  // 2 ends the dialog in the shared handling
  }
}

bool ThemeBrowser::OnDialogMessage(const ui::Message& m, ui::LResult& result) {
  switch (m.id) {
    case ui::WM_INITDIALOG:
      Reload();
      result = 0;
      return true;
    case ui::WM_GETDLGCODE:
      // Makes the dialog manager hand Enter and the arrows to OnKey instead of using them itself.
      result = kWantAllKeys;
      return true;
    case ui::WM_KEYDOWN:
      result = 0;
      return OnKey(static_cast<uint32_t>(m.wParam));
    case ui::WM_PAINT:
      preview_.PaintBrowser(window(), std::span<HomeLayout>(themes_), selected_, top_);
      result = 0;
      return true;
    case ui::WM_COMMAND:
      if (!OnCommand(ui::CommandId(m.wParam))) return false;
      result = 0;
      return true;
    default:
      return false;
  }
}

}  // namespace themes
