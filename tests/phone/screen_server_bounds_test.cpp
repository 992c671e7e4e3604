// Peers that hold the screen server's connections without playing their
// part: silent ones, half a hello, programs and control connections that
// say hello and nothing more, many at once from one process or several.
// The phone stays usable through the `phone` command (its own process), a
// connection gets a few seconds for its hello, and a peer refused for want
// of room hears that the phone is busy.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "phone/control_client.h"
#include "phone/screen_server.h"
#include "platform/os/clock.h"
#include "platform/os/process.h"
#include "platform/ui/keys.h"
#include "platform/ui/screen.h"
#include "platform/ui/server_protocol.h"
#include "tests/support/phone_command.h"
#include "tests/support/served_phone_test.h"

namespace {

namespace pr = ui::protocol;

constexpr uint32_t kLong = 30000;
constexpr gfx::Color kGreen = gfx::Rgb(0, 255, 0);

// Runs the `phone` command; its exit code, with its output in `output`.
int Phone(const std::string& arguments, std::string& output) {
  testing_support::PhoneResult result = testing_support::Phone(arguments);
  output = std::move(result.output);
  return result.code;
}

// What a peer sends after connecting, before it falls silent.
enum class Opening { kNothing, kHalfAHello, kProgramHello, kControlHello };

std::string OpeningBytes(Opening opening) {
  if (opening == Opening::kNothing) return {};
  pr::Writer hello(pr::Type::kHello);
  hello.U32(pr::kVersion);
  hello.U8(static_cast<uint8_t>(opening == Opening::kControlHello ? pr::Role::kControl
                                                                  : pr::Role::kProgram));
  hello.I32(0);
  const std::vector<uint8_t>& bytes = hello.Finish();
  std::string text(bytes.begin(), bytes.end());
  if (opening == Opening::kHalfAHello) text.resize(text.size() / 2);
  return text;
}

// A blocking connection to the socket (-1 when it cannot be made). Only
// calls that are safe in a forked child.
int ConnectTo(const sockaddr_un& address, const std::string& opening) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  if (!opening.empty()) ::send(fd, opening.data(), opening.size(), MSG_NOSIGNAL);
  return fd;
}

class ScreenServerBoundsTest : public testing_support::ServedPhoneTest {
 protected:
  void SetUp() override {
    ServedPhoneTest::SetUp();
    if (HasFatalFailure()) return;
    const std::string path = phone::SocketPathOf(phone_.root());
    address_.sun_family = AF_UNIX;
    std::memcpy(address_.sun_path, path.c_str(), path.size() + 1);
    // A program in front whose keys 1 and 2 switch the vibrator on and off.
    window_ = os::StartHostProgram(std::string(STYLEKIT_TEST_PROGRAMS) + "/prog_phone_window",
                                   u"window Vib Vib 00ff00 sound");
    phone::ControlClient control;
    ASSERT_TRUE(control.Connect(phone_.root())) << control.error();
    ASSERT_TRUE(control.Wait(kLong)) << control.error();
  }
  void TearDown() override {
    Release();
    ServedPhoneTest::TearDown();
  }

  // `count` peers, all from this process or spread over child processes,
  // which hold them until Release().
  void Hold(int count, Opening opening, int processes) {
    const std::string bytes = OpeningBytes(opening);
    if (processes == 0) {
      for (int i = 0; i < count; ++i) {
        const int fd = ConnectTo(address_, bytes);
        if (fd >= 0) ownFds_.push_back(fd);
      }
      return;
    }
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    for (int p = 0; p < processes; ++p) {
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        // Connects, says it did, and holds the connections until killed.
        ::close(ready[0]);
        for (int i = 0; i < count / processes; ++i) ConnectTo(address_, bytes);
        const char done = 1;
        [[maybe_unused]] ssize_t n = ::write(ready[1], &done, 1);
        while (true) ::pause();
      }
      children_.push_back(child);
    }
    ::close(ready[1]);
    for (int p = 0; p < processes; ++p) {
      char byte = 0;
      EXPECT_EQ(::read(ready[0], &byte, 1), 1);
    }
    ::close(ready[0]);
  }

  void Release() {
    for (int fd : ownFds_) ::close(fd);
    ownFds_.clear();
    for (pid_t child : children_) {
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
    }
    children_.clear();
  }

  // The vibration indicator reaches `on` within a long while.
  bool VibrationBecomes(bool on) {
    const int64_t deadline = os::NowMs() + kLong;
    while (os::NowMs() < deadline) {
      if (server_.indicators().vibration == on) return true;
      os::Sleep(10);
    }
    return false;
  }

  sockaddr_un address_{};
  os::Process window_;
  std::vector<int> ownFds_;
  std::vector<pid_t> children_;
};

TEST_F(ScreenServerBoundsTest, PhoneCommandWorksWhilePeersHoldConnections) {
  const struct {
    const char* what;
    int count;
    Opening opening;
    int processes;  // 0: this test's own process
  } cases[] = {
      {"64 silent peers of one process", 64, Opening::kNothing, 0},
      {"500 silent peers of one process", 500, Opening::kNothing, 0},
      {"64 silent peers of 8 processes", 64, Opening::kNothing, 8},
      {"64 half hellos of 8 processes", 64, Opening::kHalfAHello, 8},
      {"64 programs of 8 processes that say hello and nothing more", 64, Opening::kProgramHello, 8},
      {"32 control connections of 4 processes that say hello and nothing more", 32,
       Opening::kControlHello, 4},
  };
  const std::string& root = phone_.root();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Hold(c.count, c.opening, c.processes);
    std::string output;
    EXPECT_EQ(Phone("key " + root + " 1", output), 0) << output;
    EXPECT_TRUE(VibrationBecomes(true));
    EXPECT_EQ(Phone("key " + root + " 2", output), 0) << output;
    EXPECT_TRUE(VibrationBecomes(false));
    const std::string shot = root + "/shot.png";
    std::remove(shot.c_str());
    EXPECT_EQ(Phone("shot " + root + " " + shot, output), 0) << output;
    EXPECT_EQ(::access(shot.c_str(), R_OK), 0);
    EXPECT_EQ(server_.CurrentScreen().GetPixel(88, 110), kGreen);
    Release();
  }
}

TEST_F(ScreenServerBoundsTest, RefusedPeerHearsThatThePhoneIsBusy) {
  // One process holds as many connections as it may.
  Hold(40, Opening::kNothing, 0);
  phone::ControlClient refused;
  const bool answered = refused.Connect(phone_.root()) && refused.Key(ui::VK_DOWN);
  EXPECT_FALSE(answered);
  EXPECT_NE(refused.error().find("is busy"), std::string::npos) << refused.error();
  EXPECT_EQ(refused.error().find("no phone runs"), std::string::npos) << refused.error();

  Release();
  phone::ControlClient welcome;
  ASSERT_TRUE(welcome.Connect(phone_.root())) << welcome.error();
  EXPECT_TRUE(welcome.Key(ui::VK_DOWN)) << welcome.error();
}

TEST_F(ScreenServerBoundsTest, ConnectionWithoutAWholeHelloIsCutAfterAFewSeconds) {
  const int silent = ConnectTo(address_, OpeningBytes(Opening::kNothing));
  const int half = ConnectTo(address_, OpeningBytes(Opening::kHalfAHello));
  const int program = ConnectTo(address_, OpeningBytes(Opening::kProgramHello));
  ASSERT_GE(silent, 0);
  ASSERT_GE(half, 0);
  ASSERT_GE(program, 0);
  for (int fd : {silent, half}) {
    // A bound for a broken server; the server cuts within a few seconds.
    timeval patience{30, 0};
    ASSERT_EQ(::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience), 0);
    char byte = 0;
    EXPECT_EQ(::recv(fd, &byte, 1, 0), 0) << "the server must close the connection";
  }
  // A program that said hello may stay silent as long as it likes.
  phone::ControlClient control;
  ASSERT_TRUE(control.Connect(phone_.root())) << control.error();
  ASSERT_TRUE(control.Key(ui::VK_DOWN)) << control.error();
  char byte = 0;
  EXPECT_EQ(::recv(program, &byte, 1, MSG_DONTWAIT), -1);
  EXPECT_EQ(errno, EAGAIN);
  for (int fd : {silent, half, program}) ::close(fd);
}

}  // namespace
