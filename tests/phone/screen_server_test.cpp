// The screen server with real phone programs: a server on a thread of the
// test, programs started as processes of the test phone, and the `phone`
// command's own control connection to press keys, wait and take shots.
#include "phone/screen_server.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "phone/control_client.h"
#include "platform/os/clock.h"
#include "platform/os/notifications.h"
#include "platform/os/process.h"
#include "platform/os/registry.h"
#include "platform/os/time.h"
#include "platform/ui/keys.h"
#include "platform/ui/screen.h"
#include "platform/ui/server_protocol.h"
#include "tests/support/served_phone_test.h"

namespace {

namespace pr = ui::protocol;

// Upper bound handed to process waits and control waits alike, so a program that never ends or
// never settles becomes a failed expectation instead of a test that blocks for good.
constexpr uint32_t kLong = 30000;
// A point inside the work area of whatever is in front.
constexpr int kProbeX = 88;
constexpr int kProbeY = 110;

// The test programs are built with a prog_ prefix: "instance_app" becomes <test programs
// folder>/prog_instance_app.
std::string Program(const std::string& name) {
  return std::string(STYLEKIT_TEST_PROGRAMS) + "/prog_" + name;
}

// Climbs two folders up from the test programs, so "launcher/launcher" names a binary elsewhere in
// the same build tree. A change of the depth of that folder breaks this path.
std::string BuildFile(const std::string& relative) {
  return std::string(STYLEKIT_TEST_PROGRAMS) + "/../../" + relative;
}

// Waits for the end first, because a running process has no exit code. The start value 0xFFFF lies
// outside the 8 bits the host keeps, so a failed read cannot pass for a code that a test expects.
uint32_t ExitCodeOf(const os::Process& process) {
  uint32_t code = 0xFFFF;
  EXPECT_TRUE(process.Wait(kLong));
  EXPECT_TRUE(process.ExitCode(code));
  return code;
}

class ScreenServerTest : public testing_support::ControlledPhoneTest {
 protected:
  // Returns as soon as the process exists, without waiting for its window. That suits programs
  // that end by themselves; use ShowWindow when the next step depends on what is on the screen.
  os::Process Start(const std::string& program, std::u16string_view commandLine) {
    os::Process process = os::StartHostProgram(Program(program), commandLine);
    EXPECT_TRUE(process.valid()) << program;
    return process;
  }
  // The program's window in front, idle.
  os::Process ShowWindow(std::u16string_view commandLine) {
    os::Process process = Start("phone_window", commandLine);
    // Without this wait two programs started in a row could show their windows in either order,
    // and the tests rely on the last one shown being in front.
    EXPECT_TRUE(control_.Wait(kLong)) << control_.error();
    return process;
  }
  // The colour of the front program at the probe point. It waits for idle before the shot, so a
  // key press or a program's end just before has already reached the screen.
  gfx::Color Probe() {
    EXPECT_TRUE(control_.Wait(kLong)) << control_.error();
    gfx::Bitmap screen;
    EXPECT_TRUE(control_.Shot(screen)) << control_.error();
    return screen.GetPixel(kProbeX, kProbeY);
  }
};

constexpr gfx::Color kRed = gfx::Rgb(255, 0, 0);
constexpr gfx::Color kBlue = gfx::Rgb(0, 0, 255);

// White is the dialog of instance_app and red the window put over it, so the probe tells which of
// the two is in front. The second start must end with 0 by itself and leave the first one running,
// now in front.
TEST_F(ScreenServerTest, SecondStartBringsTheRunningInstanceForward) {
  os::Process first = Start("instance_app", u"Theme");
  EXPECT_EQ(Probe(), gfx::kWhite);
  os::Process other = ShowWindow(u"window Other Other ff0000");
  EXPECT_EQ(Probe(), kRed);

  os::Process second = Start("instance_app", u"Theme");
  EXPECT_EQ(ExitCodeOf(second), 0u);
  EXPECT_EQ(Probe(), gfx::kWhite);
  uint32_t code = 0;
  EXPECT_FALSE(first.ExitCode(code)) << "the first instance must still run";

  // Back ends the dialog, and the program under it comes to the front.
  ASSERT_TRUE(control_.Key(ui::VK_TBACK));
  // 2 is the code the dialog gives when Back ends it. Waiting for the exit here also makes sure
  // the program is gone before the probe looks for the red window under it.
  EXPECT_EQ(ExitCodeOf(first), 2u);
  EXPECT_EQ(Probe(), kRed);
}

TEST_F(ScreenServerTest, SecondStartFindingOnlyAnotherClassWithTheTitleDoesNothing) {
  // The instance lock is held, but no dialog carries the title: only a
  // window of another class does.
  os::Process lock = Start("hold_mutex", u"SW5zdGFuY2VBcHBUZXN0Lg==");
  // Blue goes below and red on top, so a second start that wrongly raised the window behind would
  // turn the probe blue.
  os::Process behind = ShowWindow(u"window Behind Behind 0000ff");
  os::Process titled = ShowWindow(u"window Other Theme ff0000");
  EXPECT_EQ(Probe(), kRed);

  os::Process second = Start("instance_app", u"Theme");
  EXPECT_EQ(ExitCodeOf(second), 0u);
  EXPECT_EQ(Probe(), kRed);
  // Written only after the probe, since the lock has to stay held for as long as the second start
  // runs; the holder then ends with 0.
  phone_.WriteHostFile("release", "");
  EXPECT_EQ(ExitCodeOf(lock), 0u);
}

TEST_F(ScreenServerTest, UninstallClosesTheRunningLauncher) {
  const std::string launcher = BuildFile("launcher/launcher");
  ASSERT_EQ(::access(launcher.c_str(), X_OK), 0) << launcher;
  os::Process running = os::StartHostProgram(launcher, u"");
  // The running launcher must be up before the same binary starts again with "uninstall", or there
  // might be nothing yet for it to close.
  ASSERT_TRUE(control_.Wait(kLong));
  os::Process uninstall = os::StartHostProgram(launcher, u"uninstall");
  EXPECT_EQ(ExitCodeOf(uninstall), 255u);  // -1, as the host keeps 8 bits
  EXPECT_EQ(ExitCodeOf(running), 0u);
}

TEST_F(ScreenServerTest, BackOnTheLauncherShowsTheHomeScreenWithTheBackground) {
  // A 2 x 2 green BMP as the background.
  std::string bmp = {'B', 'M'};
  // BMP fields are little-endian, so the lowest byte is pushed first.
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) bmp.push_back(static_cast<char>(v >> (8 * i)));
  };
  auto u16 = [&](uint16_t v) {
    bmp.push_back(static_cast<char>(v));
    bmp.push_back(static_cast<char>(v >> 8));
  };
  // File header and info header take 14 + 40 = 54 bytes, which is also the offset of the pixels.
  // The pixels take 16 bytes: two rows of two 3-byte pixels, each row padded from 6 to 8 bytes.
  u32(54 + 16), u32(0), u32(54), u32(40), u32(2), u32(2), u16(1), u16(24), u32(0), u32(16);
  u32(2835), u32(2835), u32(0), u32(0);
  // Pixels are stored blue, green, red, so 00 ff 00 is green, and the last two bytes are the
  // padding. The explicit length 8 is needed because the literal starts with a zero byte and would
  // otherwise give an empty string.
  for (int row = 0; row < 2; ++row) bmp += std::string("\0\xff\0\0\xff\0\0\0", 8);
  phone_.WriteHostFile("My Documents/bg.bmp", bmp);
  os::RegKey key;
  ASSERT_EQ(os::RegCreateKey(os::kHkeyCurrentUser, u"ControlPanel\\Home", key), 0);
  const std::u16string path = u"\\My Documents\\bg.bmp";
  // The size is in bytes and counts the closing zero: 20 characters give (20 + 1) * 2 = 42.
  ASSERT_EQ(os::RegSetValue(key, u"BgImage", os::kRegSz, path.c_str(),
                            static_cast<uint32_t>((path.size() + 1) * 2)),
            0);

  const std::string launcher = BuildFile("launcher/launcher");
  ASSERT_EQ(::access(launcher.c_str(), X_OK), 0) << launcher;
  os::Process running = os::StartHostProgram(launcher, u"");
  // Shows that the launcher covers the home screen, so the green found after Back can only come
  // from the background.
  EXPECT_NE(Probe(), gfx::Rgb(0, 255, 0));
  ASSERT_TRUE(control_.Key(ui::VK_TBACK));
  EXPECT_EQ(ExitCodeOf(running), 0u);
  EXPECT_EQ(Probe(), gfx::Rgb(0, 255, 0));
}

// No program is started and no BgImage is set, so the colour comes from the server's own home
// screen.
TEST_F(ScreenServerTest, HomeScreenWithoutBackgroundIsPlain) {
  EXPECT_EQ(Probe(), ui::kDesktopColor);
}

TEST_F(ScreenServerTest, PostedQuitEndsTheTargetsLoop) {
  os::Process inbox = ShowWindow(u"window Inbox.MainWnd Inbox 00ff00");
  EXPECT_EQ(ExitCodeOf(Start("phone_window", u"post Inbox.MainWnd Inbox 18")), 0u);
  EXPECT_EQ(ExitCodeOf(inbox), 40u);
  // The same post again, after the target has ended: with no such window left to find, the poster
  // reports 1 instead of 0.
  EXPECT_EQ(ExitCodeOf(Start("phone_window", u"post Inbox.MainWnd Inbox 18")), 1u);
}

TEST_F(ScreenServerTest, CrashingProgramGoesAndTheNextComesToTheFront) {
  os::Process below = ShowWindow(u"window Below Below 0000ff");
  os::Process crashing = ShowWindow(u"window Crash Crash ff0000 crash");
  EXPECT_EQ(Probe(), kRed);
  ASSERT_TRUE(control_.Key(ui::VK_DOWN));
  // 40 is the code this program gives when a posted quit ends its loop; any other code shows that
  // it did not end that way.
  EXPECT_NE(ExitCodeOf(crashing), 40u);
  EXPECT_EQ(Probe(), kBlue);
  // Keys go to the new front program: Back is no key it handles, but a
  // posted quit from another program still finds it.
  EXPECT_EQ(ExitCodeOf(Start("phone_window", u"post Below Below 18")), 0u);
  EXPECT_EQ(ExitCodeOf(below), 40u);
}

TEST_F(ScreenServerTest, HangingProgramDoesNotStopTheServerAndGoesWhenKilled) {
  os::Process below = ShowWindow(u"window Below Below 0000ff");
  os::Process hanging = ShowWindow(u"window Hang Hang ff0000 hang");
  ASSERT_TRUE(control_.Key(ui::VK_DOWN));
  // The server still answers while the program does not.
  EXPECT_FALSE(control_.Wait(300));
  // Takes the shot directly rather than through Probe, whose wait for idle would fail while the
  // program hangs. The red expected is what the program last presented.
  gfx::Bitmap screen;
  ASSERT_TRUE(control_.Shot(screen));
  EXPECT_EQ(screen.GetPixel(kProbeX, kProbeY), kRed);
  ASSERT_TRUE(hanging.Terminate(9));
  EXPECT_EQ(Probe(), kBlue);
}

// Raw connections that break the rules: each is cut off, and the server
// goes on serving.
TEST_F(ScreenServerTest, MalformedAndOversizedMessagesDisconnectTheSender) {
  // The 8 bytes before each message, little-endian: length (4), type (2), reserved (2). The length
  // counts only the payload, as in the case below that announces 9 and appends 9 bytes.
  auto header = [](uint32_t length, uint16_t type, uint16_t reserved = 0) {
    std::string h;
    for (int i = 0; i < 4; ++i) h.push_back(static_cast<char>(length >> (8 * i)));
    h.push_back(static_cast<char>(type));
    h.push_back(static_cast<char>(type >> 8));
    h.push_back(static_cast<char>(reserved));
    h.push_back(static_cast<char>(reserved >> 8));
    return h;
  };
  auto hello = [&](uint32_t version, uint8_t role) {
    pr::Writer w(pr::Type::kHello);
    w.U32(version);
    w.U8(role);
    w.I32(1);
    const auto& bytes = w.Finish();
    return std::string(bytes.begin(), bytes.end());
  };
  // A correct greeting, put before the cases whose fault comes later, so that the greeting itself
  // cannot be why the server closes the connection.
  const std::string program = hello(pr::kVersion, 1);
  auto message = [](pr::Writer& w) {
    const auto& bytes = w.Finish();
    return std::string(bytes.begin(), bytes.end());
  };
  // Announces five windows and carries none.
  pr::Writer shortWindows(pr::Type::kWindows);
  shortWindows.U32(5);
  // Consistent in itself, 10 x 10 with its 100 pixels, so only the size differs from the phone's
  // screen.
  pr::Writer smallScreen(pr::Type::kScreen);
  smallScreen.U32(10), smallScreen.U32(10);
  for (int i = 0; i < 100; ++i) smallScreen.U32(0);
  // One part, the rectangle 0, 0, 1, 1 with its single pixel. Its form is right; the fault is that
  // no whole screen came before it.
  pr::Writer partsFirst(pr::Type::kScreenParts);
  partsFirst.U32(1), partsFirst.U32(0), partsFirst.U32(0), partsFirst.U32(1), partsFirst.U32(1);
  partsFirst.U32(0);
  pr::Writer key(pr::Type::kKey);
  key.U64(1), key.U32(ui::VK_DOWN);
  // One window whose title is a single character over the limit, to test the exact boundary.
  pr::Writer longTitle(pr::Type::kWindows);
  longTitle.U32(1), longTitle.U32(1), longTitle.Text(u"Dialog");
  longTitle.Text(std::u16string(pr::kMaxText + 1, u'x')), longTitle.U8(1);

  // The first case sends a header and no payload, so the server has to refuse on the announced
  // length alone; one that waited for the payload would never close the connection.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"a header announcing more than the cap", header(pr::kMaxToServer + 1, 3)},
      {"an unknown type", program + header(0, 999)},
      {"a reserved field that is not zero", header(9, 1, 7) + std::string(9, '\0')},
      {"a message before the greeting", message(shortWindows)},
      {"a greeting of another version", hello(pr::kVersion + 1, 1)},
      {"a greeting with an unknown role", hello(pr::kVersion, 9)},
      {"a program sending a control request", program + message(key)},
      {"a window list shorter than its count", program + message(shortWindows)},
      {"a screen of the wrong size", program + message(smallScreen)},
      {"a part of a screen never sent", program + message(partsFirst)},
      {"a title longer than allowed", program + message(longTitle)},
  };
  const std::string socketPath = phone::SocketPathOf(phone_.root());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise SIGPIPE
    // would end the whole test process.
    ASSERT_EQ(::send(fd, c.bytes.data(), c.bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(c.bytes.size()));
    char byte = 0;
    // Blocks until the server acts. 0 means the end of the stream, while 1 would be an answer and
    // -1 an error, so only a plain close passes.
    EXPECT_EQ(::recv(fd, &byte, 1, 0), 0) << "the server must close the connection";
    ::close(fd);
  }
  EXPECT_TRUE(control_.Wait(kLong));
  // Nothing that the refused connections sent may have reached the screen.
  EXPECT_EQ(Probe(), ui::kDesktopColor);
}

TEST_F(ScreenServerTest, SocketIsReachableOnlyByThePhonesUser) {
  struct stat folder {
  }, socket{};
  ASSERT_EQ(::stat((phone_.root() + "/.phone/run").c_str(), &folder), 0);
  // The folder must be exactly 0700, while for the socket below it is enough that group and others
  // have no bits; the owner's bits are left open.
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(phone::SocketPathOf(phone_.root()).c_str(), &socket), 0);
  EXPECT_TRUE(S_ISSOCK(socket.st_mode));
  EXPECT_EQ(socket.st_mode & 0077, 0u);
}

// The fixture's server already listens for this phone, so the second one must fail in Listen and
// say why.
TEST_F(ScreenServerTest, SecondServerForTheSamePhoneIsRefused) {
  phone::ScreenServer second;
  std::string error;
  EXPECT_FALSE(second.Listen(error));
  EXPECT_NE(error.find("already runs"), std::string::npos) << error;
}

TEST_F(ScreenServerTest, MovingTheClockRunsTheTimedRunsThatFellDue) {
  phone_.InstallProgram("Windows/rec.exe", Program("record_start"));
  os::SystemTime at;
  // Due ten minutes from now. The first advance of 5 minutes stays short of it, and the second
  // brings the total to 15 and passes it, so the log must hold exactly one start.
  ASSERT_TRUE(
      os::FileTimeToSystemTime(os::LocalFileTime() + 10ull * 60 * os::kFileTimePerSecond, at));
  os::NotificationTrigger trigger;
  trigger.application = u"\\Windows\\rec.exe";
  trigger.arguments = u"-T";
  trigger.startTime = at;
  ASSERT_NE(os::SetUserNotification(0, trigger), 0u);

  ASSERT_TRUE(control_.AdvanceClock(5 * 60 * 1000));
  ASSERT_TRUE(control_.Wait(kLong));
  EXPECT_EQ(phone_.ReadHostFile("starts.log"), "");
  ASSERT_TRUE(control_.AdvanceClock(10 * 60 * 1000));
  ASSERT_TRUE(control_.Wait(kLong));
  EXPECT_EQ(phone_.ReadHostFile("starts.log"), "\\Windows\\rec.exe\t-T\n");
  // Starts at 1 so that a call which leaves it untouched fails the check for 0. A run that has
  // taken place must leave no notification behind.
  uint32_t left = 1;
  EXPECT_TRUE(os::GetUserNotificationHandles(nullptr, 0, &left));
  EXPECT_EQ(left, 0u);
  EXPECT_FALSE(control_.AdvanceClock(int64_t{1} << 62)) << "beyond what the phone's clock takes";
}

TEST_F(ScreenServerTest, StartKeyOfTheHomeScreenOpensTheLauncher) {
  const std::string launcher = BuildFile("launcher/launcher");
  ASSERT_EQ(::access(launcher.c_str(), X_OK), 0) << launcher;
  // The key press names no path, so the launcher has to be installed in the phone for the server
  // to open it; the tests above start it straight from the build tree.
  phone_.InstallProgram("Program Files/Stylekit/launcher.exe", launcher);
  EXPECT_EQ(Probe(), ui::kDesktopColor);
  ASSERT_TRUE(control_.Key(ui::VK_TSOFT1));
  EXPECT_NE(Probe(), ui::kDesktopColor);
  // The launcher's own Back goes back home.
  ASSERT_TRUE(control_.Key(ui::VK_TBACK));
  EXPECT_EQ(Probe(), ui::kDesktopColor);
}

TEST_F(ScreenServerTest, IndicatorsFollowTheProgramsSoundAndVibration) {
  // Ten seconds of silence (8 kHz, 8-bit mono): it plays on for all the steps.
  std::string wav = "RIFF";
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) wav.push_back(static_cast<char>(v >> (8 * i)));
  };
  auto u16 = [&](uint16_t v) {
    wav.push_back(static_cast<char>(v));
    wav.push_back(static_cast<char>(v >> 8));
  };
  // The RIFF size leaves out its own 8 bytes: 44 header bytes + 80000 samples - 8 = 36 + 80000.
  u32(36 + 80000);
  wav += "WAVEfmt ";
  // The format chunk: 16 bytes long, PCM, one channel, 8000 samples and 8000 bytes a second, 1
  // byte a frame, 8 bits a sample. At that rate 80000 bytes last ten seconds.
  u32(16), u16(1), u16(1), u32(8000), u32(8000), u16(1), u16(8);
  wav += "data";
  u32(80000);
  // 8-bit WAV samples are unsigned, so silence is the midpoint 0x80, not 0.
  wav += std::string(80000, '\x80');
  phone_.WriteHostFile("Windows/a.wav", wav);
  os::Process program = ShowWindow(u"window Sound Sound 00ff00 sound");

  // Each step builds on the state the previous one left, so the order matters: vibration on, sound
  // on, vibration off, sound off. One indicator changes at a time, and all four combinations
  // occur.
  const struct {
    uint32_t key;
    bool sound;
    bool vibration;
  } steps[] = {{ui::VK_0 + 1, false, true},
               {ui::VK_0 + 3, true, true},
               {ui::VK_0 + 2, true, false},
               {ui::VK_0 + 4, false, false}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.key);
    ASSERT_TRUE(control_.Key(step.key));
    ASSERT_TRUE(control_.Wait(kLong));
    // Read from the server object itself, not over the control connection, so the wait above is
    // what ensures that the key has been dealt with.
    const phone::ScreenServer::Indicators shown = server_.indicators();
    EXPECT_EQ(shown.sound, step.sound);
    EXPECT_EQ(shown.vibration, step.vibration);
  }
}

}  // namespace
