// Programs' screens passed to the screen server in shared memory: the
// phone shows what a program presents through it, step after step (and
// the same over the socket, where there is no such memory), and a peer
// that passes memory the server cannot trust, or parts without it, is cut
// off.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>

#include "phone/control_client.h"
#include "phone/screen_server.h"
#include "platform/gfx/canvas.h"
#include "platform/os/unique_fd.h"
#include "platform/ui/display.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/paint_scope.h"
#include "platform/ui/screen.h"
#include "platform/ui/server_display.h"
#include "platform/ui/server_protocol.h"
#include "platform/ui/window.h"
#include "tests/support/memfd.h"
#include "tests/support/served_phone_test.h"
#include "tests/support/temp_phone.h"

namespace {

namespace pr = ui::protocol;

constexpr int kWidth = ui::kScreenWidth;
constexpr int kHeight = ui::kScreenHeight;
constexpr off_t kBytes = off_t{kWidth} * kHeight * 4;
constexpr unsigned kSizeSeals = F_SEAL_SHRINK | F_SEAL_GROW;
constexpr gfx::Color kRed = gfx::Rgb(255, 0, 0);
constexpr gfx::Color kBlue = gfx::Rgb(0, 0, 255);

os::UniqueFd Memfd(off_t size, unsigned seals) {
  return testing_support::Memfd(MFD_ALLOW_SEALING, size, seals);
}

std::vector<uint8_t> Bytes(pr::Writer& writer) {
  return writer.Finish();
}

std::vector<uint8_t> SharedScreenMessage(uint32_t width = kWidth, uint32_t height = kHeight) {
  pr::Writer w(pr::Type::kSharedScreen);
  w.U32(width), w.U32(height);
  return Bytes(w);
}

std::vector<uint8_t> PartsMessage(const std::vector<gfx::Rect>& rects) {
  pr::Writer w(pr::Type::kSharedScreenParts);
  pr::WriteSharedScreenParts(w, rects);
  return Bytes(w);
}

// A program's connection made by hand: it says hello and shows a window,
// and then sends what a case gives it.
class RawProgram {
 public:
  explicit RawProgram(const std::string& socketPath) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    fd_ = os::UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    EXPECT_EQ(::connect(fd_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    pr::Writer hello(pr::Type::kHello);
    hello.U32(pr::kVersion), hello.U8(static_cast<uint8_t>(pr::Role::kProgram)), hello.I32(1);
    Send(Bytes(hello));
    pr::Writer windows(pr::Type::kWindows);
    pr::WriteWindows(windows, {{1, u"Raw", u"Raw", true, u""}});
    Send(Bytes(windows));
  }

  // The message, with the descriptors passed alongside.
  void Send(const std::vector<uint8_t>& message, const std::vector<int>& fds = {}) {
    iovec part{const_cast<uint8_t*>(message.data()), message.size()};
    msghdr header{};
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(4 * sizeof(int))] = {};
    if (!fds.empty()) {
      header.msg_control = control;
      header.msg_controllen = CMSG_SPACE(fds.size() * sizeof(int));
      cmsghdr* rights = CMSG_FIRSTHDR(&header);
      rights->cmsg_level = SOL_SOCKET;
      rights->cmsg_type = SCM_RIGHTS;
      rights->cmsg_len = CMSG_LEN(fds.size() * sizeof(int));
      std::memcpy(CMSG_DATA(rights), fds.data(), fds.size() * sizeof(int));
    }
    EXPECT_EQ(::sendmsg(fd_.get(), &header, MSG_NOSIGNAL), static_cast<ssize_t>(message.size()));
  }

  // Asks the server something and waits for its answer: everything sent
  // before has been handled, and the screen composed before the server
  // reads anything sent after.
  bool RoundTrip() {
    pr::Writer find(pr::Type::kFind);
    find.U64(++request_), find.U8(1), find.Text(u"Nobody"), find.U8(0), find.Text(u"");
    Send(Bytes(find));
    pr::Framer framer(pr::kMaxToClient);
    pr::Packet packet;
    uint8_t buffer[4096];
    while (true) {
      while (framer.Next(packet)) {
        pr::Reader reader(packet.payload.data(), packet.payload.size());
        if (packet.type == pr::Type::kFound && reader.U64() == request_) return true;
      }
      const ssize_t n = ::recv(fd_.get(), buffer, sizeof buffer, 0);
      if (n <= 0) return false;
      framer.Feed(buffer, static_cast<size_t>(n));
    }
  }

  // True once the server closed the connection (what it still sends is
  // read past).
  bool CutOff() {
    uint8_t buffer[4096];
    ssize_t n = 0;
    while ((n = ::recv(fd_.get(), buffer, sizeof buffer, 0)) > 0) {
    }
    return n == 0;
  }

 private:
  os::UniqueFd fd_;
  uint64_t request_ = 0;
};

// The memory a program shares, mapped here for writing.
class Pixels {
 public:
  explicit Pixels(int fd)
      : pixels_(static_cast<gfx::Color*>(
            ::mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0))) {
    EXPECT_NE(pixels_, MAP_FAILED);
  }
  ~Pixels() { ::munmap(pixels_, kBytes); }
  Pixels(const Pixels&) = delete;
  Pixels& operator=(const Pixels&) = delete;

  void Fill(const gfx::Rect& r, gfx::Color c) {
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x) pixels_[y * kWidth + x] = c;
    }
  }

 private:
  gfx::Color* pixels_;
};

class SharedScreenServerTest : public testing_support::ControlledPhoneTest {
 protected:
  std::string SocketPath() const { return phone::SocketPathOf(phone_.root()); }
  void PresentStepByStep(ui::ServerDisplay::ScreenSharing sharing);
  gfx::Bitmap Shot() {
    gfx::Bitmap screen;
    EXPECT_TRUE(control_.Shot(screen)) << control_.error();
    return screen;
  }
};

TEST_F(SharedScreenServerTest, ThePhoneShowsThePartsAProgramNames) {
  RawProgram program(SocketPath());
  const os::UniqueFd memory = Memfd(kBytes, kSizeSeals);
  Pixels pixels(memory.get());
  pixels.Fill({0, 0, kWidth, kHeight}, kRed);
  program.Send(SharedScreenMessage(), {memory.get()});
  ASSERT_TRUE(program.RoundTrip());
  gfx::Bitmap shown = Shot();
  EXPECT_EQ(shown.GetPixel(0, 0), kRed);
  EXPECT_EQ(shown.GetPixel(kWidth - 1, kHeight - 1), kRed);

  // A part named is shown; a part written but not named is not, until a
  // later screen names it.
  pixels.Fill({80, 100, 100, 120}, kBlue);
  pixels.Fill({0, 0, 10, 10}, kBlue);
  program.Send(PartsMessage({{80, 100, 100, 120}}));
  ASSERT_TRUE(program.RoundTrip());
  shown = Shot();
  EXPECT_EQ(shown.GetPixel(80, 100), kBlue);
  EXPECT_EQ(shown.GetPixel(99, 119), kBlue);
  EXPECT_EQ(shown.GetPixel(100, 120), kRed);
  EXPECT_EQ(shown.GetPixel(0, 0), kRed);
  program.Send(PartsMessage({{0, 0, 10, 10}}));
  ASSERT_TRUE(program.RoundTrip());
  EXPECT_EQ(Shot().GetPixel(0, 0), kBlue);
}

TEST_F(SharedScreenServerTest, MemoryThatCouldFaultAndPartsWithoutItCutTheProgramOff) {
  testing_support::TempPhone files;
  files.WriteHostFile("screen.bin", std::string(static_cast<size_t>(kBytes), '\0'));
  const struct {
    const char* what;
    std::function<void(RawProgram&)> send;
  } cases[] = {
      {"memory that may shrink",
       [](RawProgram& p) { p.Send(SharedScreenMessage(), {Memfd(kBytes, 0).get()}); }},
      {"memory of the wrong size",
       [](RawProgram& p) { p.Send(SharedScreenMessage(), {Memfd(kBytes / 2, kSizeSeals).get()}); }},
      {"a file rather than a memfd",
       [&files](RawProgram& p) {
         const os::UniqueFd file(::open(files.Host("screen.bin").c_str(), O_RDONLY | O_CLOEXEC));
         p.Send(SharedScreenMessage(), {file.get()});
       }},
      {"no memory with the message", [](RawProgram& p) { p.Send(SharedScreenMessage()); }},
      {"a screen of another size",
       [](RawProgram& p) {
         p.Send(SharedScreenMessage(10, 10), {Memfd(kBytes, kSizeSeals).get()});
       }},
      {"two descriptors at once",
       [](RawProgram& p) {
         const os::UniqueFd first = Memfd(kBytes, kSizeSeals), second = Memfd(kBytes, kSizeSeals);
         p.Send(SharedScreenMessage(), {first.get(), second.get()});
       }},
      {"parts before the memory",
       [](RawProgram& p) {
         p.Send(PartsMessage({{0, 0, 1, 1}}));
       }},
      {"a part outside the memory",
       [](RawProgram& p) {
         p.Send(SharedScreenMessage(), {Memfd(kBytes, kSizeSeals).get()});
         p.Send(PartsMessage({{0, 0, 1, 1}, {kWidth - 1, 0, kWidth + 1, 1}}));
       }},
      {"a second memory",
       [](RawProgram& p) {
         p.Send(SharedScreenMessage(), {Memfd(kBytes, kSizeSeals).get()});
         p.Send(SharedScreenMessage(), {Memfd(kBytes, kSizeSeals).get()});
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RawProgram program(SocketPath());
    c.send(program);
    EXPECT_TRUE(program.CutOff()) << "the server must close the connection";
  }
  EXPECT_TRUE(control_.Wait(30000));
  EXPECT_EQ(Shot().GetPixel(88, 110), ui::kDesktopColor);
}

// A window of this process whose paint fills it with a colour, with
// stripes of a second colour on every other row when they are on.
class PaintedWindow : public ui::WindowProcedure {
 public:
  gfx::Color fill = gfx::Rgb(10, 200, 30);
  gfx::Color stripes = 0;
  bool striped = false;

  bool OnMessage(const ui::Message& message, ui::LResult& result) override {
    if (message.id != ui::WM_PAINT) return false;
    ui::PaintScope paint(message.window);
    const gfx::Rect client = message.window.ClientRect();
    paint.canvas().FillRect(client, fill);
    for (int y = client.top; striped && y < client.bottom; y += 2) {
      paint.canvas().FillRect({client.left, y, client.right, y + 1}, stripes);
    }
    result = 0;
    return true;
  }
};

// Pumps this thread's windows and presents the screen.
void PumpAndPresent() {
  ui::Message message;
  while (ui::PeekMessage(message)) ui::DispatchMessage(message);
  ui::PresentScreenIfChanged();
}

// This process is the program: what it presents, sent as `sharing` says,
// is what the phone shows after every step.
void SharedScreenServerTest::PresentStepByStep(ui::ServerDisplay::ScreenSharing sharing) {
  std::unique_ptr<ui::ServerDisplay> connected = ui::ServerDisplay::Connect(SocketPath(), sharing);
  ASSERT_NE(connected, nullptr);
  ui::ServerDisplay* server = connected.get();
  ui::SetDisplay(std::move(connected));
  struct Disconnect {
    // Before the server stops, which would end this process with it.
    ~Disconnect() { ui::SetDisplay(nullptr); }
  } disconnect;
  ui::Display& display = ui::CurrentDisplay();
  ASSERT_EQ(&display, server);

  PaintedWindow big, small;
  auto make = [](PaintedWindow& procedure, const gfx::Rect& rect) {
    ui::CreateParams params;
    params.className = u"SharedTest";
    params.text = u"Обои";
    params.style = ui::WS_VISIBLE;
    params.rect = rect;
    params.procedure = &procedure;
    return ui::CreateWindow(params);
  };
  // Apart from each other, so that each is a part of the screen to look at.
  const ui::Window bigWindow = make(big, {0, 20, 176, 140});
  const ui::Window smallWindow = make(small, {20, 150, 160, 200});
  auto sameAsComposed = [&] {
    PumpAndPresent();
    // Found by nobody, but answered only after this program's screen.
    display.FindForeignWindow(u"Nobody", std::nullopt);
    const gfx::Bitmap shown = Shot(), composed = ui::ComposeScreen();
    if (shown.width() != composed.width() || shown.height() != composed.height()) return false;
    for (int y = 0; y < composed.height(); ++y) {
      for (int x = 0; x < composed.width(); ++x) {
        if (shown.GetPixel(x, y) != composed.GetPixel(x, y)) return false;
      }
    }
    return true;
  };
  EXPECT_TRUE(sameAsComposed());
  EXPECT_EQ(server->sharesScreen(), sharing == ui::ServerDisplay::ScreenSharing::kSharedMemory);
  const struct {
    const char* what;
    std::function<void()> change;
  } steps[] = {
      {"more bands than a message names",
       [&] {
         big.striped = small.striped = true;
         big.stripes = small.stripes = gfx::Rgb(1, 2, 3);
         bigWindow.Invalidate(true);
         smallWindow.Invalidate(true);
       }},
      {"a small part painted anew",
       [&] {
         big.fill = gfx::Rgb(200, 10, 30);
         bigWindow.Invalidate({5, 100, 50, 120}, true);
       }},
      {"a whole window anew",
       [&] {
         big.striped = false;
         big.fill = gfx::Rgb(30, 10, 200);
         bigWindow.Invalidate(true);
       }},
      {"a part painted as it was",
       [&] {
         bigWindow.Invalidate({0, 0, 40, 40}, true);
       }},
      {"a new caption", [&] { smallWindow.SetText(u"Темы"); }},
      {"a window gone", [&] { smallWindow.Destroy(); }},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    EXPECT_TRUE(sameAsComposed());
  }
  bigWindow.Destroy();
}

// What the server knows of this program's windows follows every change,
// as another program asking for them finds.
TEST_F(SharedScreenServerTest, TheServerHearsOfEveryChangeOfTheWindows) {
  ui::SetDisplay(ui::ServerDisplay::Connect(SocketPath()));
  struct Disconnect {
    ~Disconnect() { ui::SetDisplay(nullptr); }
  } disconnect;
  std::unique_ptr<ui::ServerDisplay> other = ui::ServerDisplay::Connect(SocketPath());
  ASSERT_NE(other, nullptr);
  PaintedWindow procedure;
  auto make = [&](const char16_t* className, const char16_t* title) {
    ui::CreateParams params;
    params.className = className;
    params.text = title;
    params.style = ui::WS_VISIBLE;
    params.rect = {0, 20, 176, 200};
    params.procedure = &procedure;
    return ui::CreateWindow(params);
  };
  // After presenting: whether the other program finds a window of this
  // class with this title.
  auto finds = [&](const char16_t* className, const char16_t* title) {
    PumpAndPresent();
    return !other->FindForeignWindow(className, title).IsNull();
  };
  const ui::Window first = make(u"First", u"Обои");
  EXPECT_TRUE(finds(u"First", u"Обои"));
  first.SetText(u"Темы");
  EXPECT_FALSE(finds(u"First", u"Обои"));
  EXPECT_TRUE(finds(u"First", u"Темы"));
  // The window list goes with a screen: this one changes nothing else.
  ASSERT_TRUE(ui::SetInstanceTitle(first, u"Второй"));
  first.Invalidate(true);
  EXPECT_TRUE(finds(u"First", u"Второй"));
  const ui::Window second = make(u"Second", u"Звуки");
  EXPECT_TRUE(finds(u"Second", u"Звуки"));
  EXPECT_TRUE(finds(u"First", u"Темы"));
  first.Destroy();
  EXPECT_FALSE(finds(u"First", u"Темы"));
  EXPECT_TRUE(finds(u"Second", u"Звуки"));
  second.Destroy();
  EXPECT_FALSE(finds(u"Second", u"Звуки"));
}

TEST_F(SharedScreenServerTest, ThePhoneShowsWhatAProgramPresentsStepByStep) {
  PresentStepByStep(ui::ServerDisplay::ScreenSharing::kSharedMemory);
}

TEST_F(SharedScreenServerTest, WithoutSharedMemoryTheSameStepsGoOverTheSocket) {
  PresentStepByStep(ui::ServerDisplay::ScreenSharing::kSocket);
}

}  // namespace
