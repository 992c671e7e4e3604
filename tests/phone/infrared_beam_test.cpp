// A file beamed from one phone to another: the sender's dialog in this
// process, the other phone's receiver program as a real process.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "common/infrared_send_dialog.h"
#include "common/mail_infrared_handoff.h"
#include "platform/os/obex.h"
#include "platform/os/phone_database.h"
#include "platform/os/phone_root.h"
#include "platform/os/process.h"
#include "platform/os/shell.h"
#include "platform/os/shortcut.h"
#include "platform/os/text.h"
#include "platform/ui/keys.h"
#include "platform/ui/resources.h"
#include "platform/ui/static_control.h"
#include "platform/ui/test_driver.h"
#include "tests/support/temp_phone.h"

namespace {

namespace fs = std::filesystem;

const std::string kEchoArgs = std::string(STYLEKIT_TEST_PROGRAMS) + "/prog_echo_args";

void SwitchPhone(const std::string& root) {
  os::PhoneDatabase::CloseThreadConnections();
  os::SetPhoneRoot(root);
}

// The themes program's form of the sender's dialog.
void AddThemesSenderResources() {
  auto& resources = ui::Resources::Program();
  resources.AddString(16, u"Стоп");
  resources.AddString(17, u"Выход");
  resources.AddMenuBar(40014, {0, {{3, 16, false, 0}, {2, 17, false, 0}}});
  ui::DialogTemplate t{u"Отправка Темы", 0, {0, 0, 117, 120}, {}};
  const uint32_t text = ui::SS_LEFT;
  t.items = {
      {1001, u"Static", u"Отправка Темы используя ИК", text, {4, 2, 113, 12}},
      {1008, u"Static", u"Название Темы: ", text, {4, 16, 113, 26}},
      {1005, u"Static", u"XBox", text, {4, 28, 113, 48}},
      {1009, u"Static", u"Размер файла:", text, {4, 50, 60, 60}},
      {1004, u"Static", u"-", text, {62, 50, 113, 60}},
      {1002, u"msctls_progress32", u"", ui::WS_VISIBLE, {4, 64, 113, 72}},
      {1007, u"Static", u"Сканирование устройства...", text, {4, 76, 113, 96}},
  };
  resources.AddDialog(common::kInfraredSendTemplate, t);
}

TEST(InfraredBeamTest, AThemeBeamedToTheOtherPhoneLandsInItsDocumentsAndGoesToItsInstaller) {
  testing_support::TempPhone receiving;
  testing_support::TempPhone sending;
  const std::string folder = sending.Host("ir");
  setenv(os::kInfraredFolderVariable, folder.c_str(), 1);

  // The receiving phone: its receiver behind the shortcut, a stand-in
  // installer for themes, and a theme of the same name already there.
  SwitchPhone(receiving.root());
  receiving.InstallProgram("Windows/irrx.exe", STYLEKIT_IRRX_PROGRAM);
  receiving.InstallProgram("Windows/installer.exe", kEchoArgs);
  receiving.WriteHostFile("Windows/irrx.lnk",
                          os::ToUtf8(os::FormatShortcut({u"\\Windows\\irrx.exe", u""})));
  receiving.WriteHostFile("My Documents/Blue.hme", "older theme");
  ASSERT_TRUE(os::SetShellOpenHandler(u".hme", u"\\Windows\\installer.exe"));
  os::Process receiver;
  ASSERT_TRUE(os::ShellOpen({common::kInfraredReceiver, u"", u"open", os::kShowNormal}, &receiver));
  SwitchPhone(sending.root());

  // It is seen once it listens.
  bool listening = false;
  for (int i = 0; i < 1000 && !listening; ++i) {
    os::ObexService service;
    std::vector<os::ObexDevice> devices;
    listening = service.Initialize() && service.EnumDevices(devices) && devices.size() == 1;
    if (!listening) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(listening);

  std::string theme(5000, '\0');
  for (size_t i = 0; i < theme.size(); ++i) theme[i] = static_cast<char>(i * 31 + 7);
  sending.WriteHostFile("temp/Blue.hme", theme);
  {
    ui::TestDriver driver;
    AddThemesSenderResources();
    common::InfraredSendDialog dialog(u"\\temp\\Blue.hme", common::kThemesInfraredStyle);
    const int run = driver.Start([&] { return dialog.Run(); });
    const ui::Window status = dialog.Item(common::kInfraredStatus);
    for (int i = 0; i < 4000 && status.Text() != u"Send file done."; ++i) {
      driver.Advance(50);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(os::ToUtf8(status.Text()), "Send file done.");
    EXPECT_EQ(dialog.Item(common::kInfraredSize).Text(), u"4.88K");
    driver.Press(ui::VK_TBACK);
    EXPECT_EQ(driver.Finish(run), ui::IDCANCEL);
    ui::Resources::Program().Clear();
  }

  // The receiver ends by itself, having opened what it received.
  bool ended = false;
  for (int i = 0; i < 2000 && !ended; ++i) {
    ended = receiver.Wait(0);
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(ended);
  uint32_t code = 99;
  ASSERT_TRUE(receiver.ExitCode(code));
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(receiving.ReadHostFile("My Documents/Blue(1).hme"), theme);
  EXPECT_EQ(receiving.ReadHostFile("My Documents/Blue.hme"), "older theme");
  std::string started;
  for (int i = 0; i < 500 && !fs::exists(receiving.Host("echo_args.txt")); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  started = receiving.ReadHostFile("echo_args.txt");
  EXPECT_EQ(started.substr(0, started.find('\n')),
            "-from infrared \"\\My Documents\\Blue(1).hme\"");
  unsetenv(os::kInfraredFolderVariable);
}

}  // namespace
