// The themes program's main dialog: every home-screen layout installed on
// the phone, the selected one previewed as the home screen would look and
// the others as numbered thumbnails, with the commands to apply a theme, to
// send it packed by mail or infrared, to receive themes by infrared, to
// install theme packages found on the phone and to open download links.
#pragma once

#include <vector>

#include "common/full_screen_dialog.h"
#include "common/home_layout.h"
#include "themes/browser_painter.h"

namespace themes {

// The theme packages built for sending, removed when the browser goes.
inline constexpr std::u16string_view kSentPackages = u"\\temp\\*.hme";

class ThemeBrowser : public common::FullScreenDialog {
 public:
  explicit ThemeBrowser(int menuBarTemplate);
  // Deletes the packages left in "\temp\".
  ~ThemeBrowser() override;

  // Runs from the main dialog template: 1 after Accept, 2 otherwise.
  int Run();

  int count() const { return static_cast<int>(themes_.size()); }
  int selected() const { return selected_; }
  int top() const { return top_; }
  const std::vector<HomeLayout>& themes() const { return themes_; }

  // Finds the layouts again and selects the current scheme's.
  void Reload();
  // Selects theme `index` (clamped), scrolling the four visible rows the
  // way the keys expect, and repaints.
  void Select(int index);

 protected:
  bool OnDialogMessage(const ui::Message& message, ui::LResult& result) override;
  // Runs the infrared sender with a packed theme; a test may stand in.
  virtual void SendByInfrared(std::u16string_view packagePath);

 private:
  bool OnKey(uint32_t key);
  bool OnCommand(int command);
  void Apply();
  void InstallThemes();

  std::vector<HomeLayout> themes_;
  int selected_ = 0;
  int top_ = 0;
  BrowserPainter preview_;
};

// Deletes every file matching kSentPackages; the number deleted.
int DeleteSentPackages();

}  // namespace themes
