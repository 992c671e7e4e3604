// Every text of the startmenu program fits its rectangle in the phone's
// font: the chooser, the order editor with a long entry and its notice, the
// installer's notice, its list with a 40-character package, its menu and
// its question.
#include <gtest/gtest.h>

#include <string>

#include "platform/os/text.h"
#include "platform/ui/keys.h"
#include "startmenu/chooser_dialog.h"
#include "startmenu/startmenu_program.h"
#include "tests/startmenu/startmenu_phone.h"
#include "tests/support/text_fit.h"

namespace {

using startmenu_testing::StartmenuTest;

constexpr char16_t kLongEntry[] = u"Навигатор по городу и области, версия 2026";
constexpr char16_t kLongPackage[] = u"Навигатор_по_городу_и_области_версия_2026";

class StartmenuTextFitTest : public StartmenuTest {
 protected:
  void SetUp() override {
    StartmenuTest::SetUp();
    check_.AllowShortened(kLongEntry);
    check_.AllowShortened(kLongPackage);
  }
  void ExpectFits(const std::string& screen) { check_.ExpectFits(driver_, screen); }

  testing_support::TextFitCheck check_;
};

TEST_F(StartmenuTextFitTest, TheChooserTheOrderEditorAndTheInstaller) {
  phone_.WriteHostFile("Windows/Start Menu/" + os::ToUtf8(kLongEntry) + ".lnk",
                       "#\\Windows\\x.exe");
  phone_.WriteHostFile("Windows/Start Menu/Игры", "");
  phone_.MakeHostFolder("Windows/Start Menu/Офис");
  startmenu::ChooserDialog chooser(startmenu::kChooserMenuBar);
  const int run = driver_.Start([&] { return chooser.Run(startmenu::kChooserDialog); });
  ExpectFits("startmenu chooser");

  driver_.Press(ui::VK_0 + 2);
  ExpectFits("startmenu order editor");
  driver_.Press(ui::VK_TSOFT1);
  ExpectFits("startmenu reboot notice");
  Answer(ui::IDOK);

  // No package yet: the installer says so; then one with a long name.
  driver_.Press(ui::VK_0 + 1);
  ExpectFits("startmenu installer notice");
  Answer(ui::IDOK);
  driver_.Press(ui::VK_TBACK);
  phone_.WriteHostFile("My Documents/" + os::ToUtf8(kLongPackage) + ".cab", "cab");
  driver_.Press(ui::VK_0 + 1);
  ExpectFits("startmenu installer");
  driver_.Press(ui::VK_TSOFT2);
  ExpectFits("startmenu installer menu");
  driver_.Press(ui::VK_TBACK);
  driver_.Press(ui::VK_TSOFT1);
  ExpectFits("startmenu install question");
  Answer(ui::IDNO);
  driver_.Press(ui::VK_TBACK);
  driver_.Press(ui::VK_TBACK);
  driver_.Finish(run);
}

}  // namespace
