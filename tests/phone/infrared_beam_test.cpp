// A file beamed from one phone to another: the sender's dialog in this
// process, the other phone's receiver program as a real process.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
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
#include "platform/ui/progress_bar.h"
#include "platform/ui/resources.h"
#include "platform/ui/static_control.h"
#include "platform/ui/test_driver.h"
#include "tests/support/temp_phone.h"

namespace {

namespace fs = std::filesystem;

const std::string kEchoArgs = std::string(STYLEKIT_TEST_PROGRAMS) + "/prog_echo_args";

// Makes `root` the phone that later os calls work on. This thread's database connections are
// closed first; one left open would go on serving the phone being left.
void SwitchPhone(const std::string& root) {
  os::PhoneDatabase::CloseThreadConnections();
  os::SetPhoneRoot(root);
}

// The themes program's form of the sender's dialog.
void AddThemesSenderResources() {
  // The menu bar names its labels by string number, 16 and 17, so both strings belong to the same
  // resource set as the bar.
  auto& resources = ui::Resources::Program();
  resources.AddString(16, u"Стоп");
  resources.AddString(17, u"Выход");
  resources.AddMenuBar(40014, {0, {{3, 16, false, 0}, {2, 17, false, 0}}});
  ui::DialogTemplate t{u"Отправка Темы", 0, {0, 0, 117, 120}, {}};
  const uint32_t text = ui::SS_LEFT;
  // The ids are what tie this template to the dialog: the tests fetch the status, size and
  // progress controls through the constants of infrared_send_dialog.h, and a changed id would
  // leave them without a control.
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
  // One folder serves as the air between the phones. It is set in the environment before the
  // receiver starts, because a child process gets its copy of the environment at its start.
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
  // The handler is registered while the receiving phone is in force, so it is that phone's
  // receiver which finds it when the theme has arrived.
  ASSERT_TRUE(os::SetShellOpenHandler(u".hme", u"\\Windows\\installer.exe"));
  os::Process receiver;
  ASSERT_TRUE(os::ShellOpen({common::kInfraredReceiver, u"", u"open", os::kShowNormal}, &receiver));
  SwitchPhone(sending.root());

  // It is seen once it listens.
  bool listening = false;
  // Asks up to 1000 times, 10 ms apart, so about ten seconds at least before giving up. A new
  // service is made for each round, and exactly one device must show.
  for (int i = 0; i < 1000 && !listening; ++i) {
    os::ObexService service;
    std::vector<os::ObexDevice> devices;
    listening = service.Initialize() && service.EnumDevices(devices) && devices.size() == 1;
    if (!listening) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(listening);

  // The bytes run 7, 38, 69 and so on, reach 255 at index 8 and wrap to 30 at index 9. As 31 is
  // odd, all 256 values occur before the pattern repeats, zero and line ends among them, so a text
  // conversion or a dropped byte would show. The 5000 bytes also give the size label checked
  // below: 5000 / 1024 = 4.88.
  std::string theme(5000, '\0');
  for (size_t i = 0; i < theme.size(); ++i) theme[i] = static_cast<char>(i * 31 + 7);
  sending.WriteHostFile("temp/Blue.hme", theme);
  {
    ui::TestDriver driver;
    AddThemesSenderResources();
    common::InfraredSendDialog dialog(u"\\temp\\Blue.hme", common::kThemesInfraredStyle);
    // The lambda holds the dialog's whole run. Start hands back a number for it, which Finish
    // later trades for the dialog's result.
    const int run = driver.Start([&] { return dialog.Run(); });
    const ui::Window status = dialog.Item(common::kInfraredStatus);
    // Two clocks have to move here: Advance drives the dialog's own time, and the real sleep lets
    // the receiver process work. 4000 rounds are at least four real seconds.
    for (int i = 0; i < 4000 && status.Text() != u"Send file done."; ++i) {
      driver.Advance(50);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // An expectation and not an assertion, so that after a failed beam the dialog is still closed
    // and the resources are still cleared.
    EXPECT_EQ(os::ToUtf8(status.Text()), "Send file done.");
    EXPECT_EQ(dialog.Item(common::kInfraredSize).Text(), u"4.88K");
    driver.Press(ui::VK_TBACK);
    EXPECT_EQ(driver.Finish(run), ui::IDCANCEL);
    ui::Resources::Program().Clear();
  }

  // The receiver ends by itself, having opened what it received.
  bool ended = false;
  // Wait(0) asks without blocking; the loop gives the receiver about twenty seconds to end.
  for (int i = 0; i < 2000 && !ended; ++i) {
    ended = receiver.Wait(0);
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(ended);
  // Starts at a value the receiver is not expected to return, so the 0 below must have come from
  // ExitCode.
  uint32_t code = 99;
  ASSERT_TRUE(receiver.ExitCode(code));
  EXPECT_EQ(code, 0u);
  // The name was taken, so the arriving theme gets "(1)" before its extension and the older file
  // keeps its content.
  EXPECT_EQ(receiving.ReadHostFile("My Documents/Blue(1).hme"), theme);
  EXPECT_EQ(receiving.ReadHostFile("My Documents/Blue.hme"), "older theme");
  std::string started;
  // The installer is a process of its own, so the receiver's end does not mean that it has written
  // its arguments yet.
  for (int i = 0; i < 500 && !fs::exists(receiving.Host("echo_args.txt")); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  started = receiving.ReadHostFile("echo_args.txt");
  EXPECT_EQ(started.substr(0, started.find('\n')),
            "-from infrared \"\\My Documents\\Blue(1).hme\"");
  unsetenv(os::kInfraredFolderVariable);
}

// The receiving phone of the tests below: its receiver program behind
// the shortcut, and a stand-in installer.
class TwoPhones : public testing::Test {
 protected:
  // Leaves the sending phone in force, which the tests and Send rely on. The shared folder is set
  // first so that receivers started later inherit it.
  void SetUp() override {
    setenv(os::kInfraredFolderVariable, sending_.Host("ir").c_str(), 1);
    SwitchPhone(receiving_.root());
    receiving_.InstallProgram("Windows/irrx.exe", STYLEKIT_IRRX_PROGRAM);
    receiving_.InstallProgram("Windows/installer.exe", kEchoArgs);
    receiving_.MakeHostFolder("My Documents");
    SwitchPhone(sending_.root());
    AddThemesSenderResources();
  }
  // The program's resources and the environment belong to the whole test process; left in place
  // they would reach the next test.
  void TearDown() override {
    ui::Resources::Program().Clear();
    unsetenv(os::kInfraredFolderVariable);
  }

  // Starts the receiving phone's receiver and waits until it is seen.
  os::Process StartReceiver() {
    // The program is started while the receiving phone is in force, and the sending phone is put
    // back before the search, so the receiver is looked for from the other side.
    SwitchPhone(receiving_.root());
    os::Process receiver = os::StartProgram(u"\\Windows\\irrx.exe", u"");
    SwitchPhone(sending_.root());
    bool listening = false;
    for (int i = 0; i < 1000 && !listening; ++i) {
      os::ObexService service;
      std::vector<os::ObexDevice> devices;
      listening = service.Initialize() && service.EnumDevices(devices) && devices.size() == 1;
      if (!listening) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // An assertion cannot be used in a function that returns a value, so a receiver that was not
    // seen is recorded here and the test goes on.
    EXPECT_TRUE(listening);
    return receiver;
  }
  // Runs the sender over `path` until its status is `until` or it ends.
  std::u16string Send(std::u16string_view path, const std::function<bool(ui::Window)>& until) {
    ui::TestDriver driver;
    common::InfraredSendDialog dialog(path, common::kThemesInfraredStyle);
    const int run = driver.Start([&] { return dialog.Run(); });
    const ui::Window status = dialog.Item(common::kInfraredStatus);
    // `until` is called before each step with the dialog's window and may act on it as well as
    // look; the killing test ends the receiver from inside it.
    for (int i = 0; i < 8000 && !until(dialog.window()); ++i) {
      driver.Advance(50);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The text is taken before the key closes the dialog and its status control with it.
    std::u16string text = status.Text();
    driver.Press(ui::VK_TBACK);
    EXPECT_EQ(driver.Finish(run), ui::IDCANCEL);
    return text;
  }
  // Lists the host folder directly, so files hidden on the phone are counted too. Sorted, because
  // a directory iterator promises no order.
  std::vector<std::string> Documents() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(receiving_.Host("My Documents"))) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  testing_support::TempPhone receiving_;
  testing_support::TempPhone sending_;
};

TEST_F(TwoPhones, AReceiverKilledMidBeamIsSendFileFailedAndLeavesNoPartialFile) {
  os::Process receiver = StartReceiver();
  // 4 << 20 is 4,194,304 bytes, enough for the beam to be still running when the progress bar
  // reaches 5.
  sending_.WriteHostFile("temp/Big.wav", std::string(4 << 20, 'w'));
  bool killed = false;
  const std::u16string status = Send(u"\\temp\\Big.wav", [&](ui::Window dialog) {
    const std::u16string text = dialog.Child(common::kInfraredStatus).Text();
    // Waiting for some progress puts the kill inside the transfer and not before it. `killed`
    // stays false if Terminate fails, so the next round tries again.
    if (!killed && ui::ProgressBar(dialog.Child(common::kInfraredProgress)).Pos() >= 5) {
      killed = receiver.Terminate(9);
    }
    // Either final text ends the wait, so a beam wrongly reported as done fails at once and not
    // after 8000 rounds.
    return text == u"Send file failed." || text == u"Send file done.";
  });
  EXPECT_TRUE(killed);
  EXPECT_EQ(os::ToUtf8(status), "Send file failed.");
  ASSERT_TRUE(receiver.Wait(5000));
  EXPECT_EQ(Documents().size(), 1u);  // the killed receiver's hidden partial file
  // The next receiver clears what the killed one left.
  os::Process next = StartReceiver();
  // StartReceiver returns once the new receiver is seen, so the clearing has to be done by the
  // time it can be found.
  EXPECT_EQ(Documents(), std::vector<std::string>{});
  // And an empty file arrives as an empty file.
  sending_.WriteHostFile("temp/Empty.wav", "");
  EXPECT_EQ(os::ToUtf8(Send(u"\\temp\\Empty.wav",
                            [](ui::Window dialog) {
                              return dialog.Child(common::kInfraredStatus).Text() ==
                                     u"Send file done.";
                            })),
            "Send file done.");
  for (int i = 0; i < 2000 && !next.Wait(0); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(Documents(), std::vector<std::string>{"Empty.wav"});
  EXPECT_EQ(fs::file_size(receiving_.Host("My Documents/Empty.wav")), 0u);
}

TEST_F(TwoPhones, ExitWhileConnectingToAReceiverThatNeverAnswersClosesTheSenderAtOnce) {
  SwitchPhone(receiving_.root());
  // Made while the receiving phone is in force, so the sender finds a device there. The variable
  // keeps it open through the whole test.
  os::ObexListener silent = os::ObexListener::Listen();  // takes no connection
  SwitchPhone(sending_.root());
  ASSERT_TRUE(silent.valid());
  sending_.WriteHostFile("temp/a.hme", "theme");
  ui::TestDriver driver;
  common::InfraredSendDialog dialog(u"\\temp\\a.hme", common::kThemesInfraredStyle);
  const int run = driver.Start([&] { return dialog.Run(); });
  const ui::Window status = dialog.Item(common::kInfraredStatus);
  for (int i = 0; i < 4000 && status.Text() != u"Connecting..."; ++i) {
    driver.Advance(50);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(os::ToUtf8(status.Text()), "Connecting...");
  const auto pressed = std::chrono::steady_clock::now();
  driver.Press(ui::VK_TSOFT2);  // Выход
  // Advance is not called here, so the driver's clock is not pushed forward to help the dialog
  // close; the messages are pumped and real time passes.
  for (int i = 0; i < 5000 && !driver.Finished(run); ++i) {
    driver.PumpUntilIdle();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(driver.Finished(run));
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - pressed);
  std::printf("exit while connecting: closed after %lld ms\n",
              static_cast<long long>(took.count()));
  // Closed by the stop, not by the connection's time-out.
  EXPECT_LT(took.count(), os::kObexDefaultTimeoutMs);
  // The second soft key carries command 2 of the menu bar and gives the same result as the Back
  // key in the other tests.
  EXPECT_EQ(driver.Finish(run), ui::IDCANCEL);
}

}  // namespace
