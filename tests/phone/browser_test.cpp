// The phone's web browser: links and names first, then the window against
// a small web server of the test on the loopback address, which answers
// each path in its own way (a package, a page, 404, a transfer cut off or
// stalled, redirects without end, a lying size).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "phone/browser/browser_link.h"
#include "phone/browser/browser_window.h"
#include "platform/os/text.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/test_driver.h"
#include "tests/support/temp_phone.h"

namespace {

namespace fs = std::filesystem;

// ParseLink sorts a typed or passed line into web, phone file or refused. phonePath is filled only
// for phone files, and the loop checks that it stays empty for the other two kinds.
TEST(BrowserLinkTest, OnlyWebAndPhoneFileLinksAreTaken) {
  struct Case {
    const char16_t* line;
    phone::LinkKind kind;
    const char16_t* phonePath;
  };
  const Case cases[] = {
      {u"http://127.0.0.1:8631/Glacier.hme", phone::LinkKind::kWeb, u""},
      {u" \"HTTPS://example.org/a b\" ", phone::LinkKind::kWeb, u""},
      {u"file:\\My Documents\\Blue.hme", phone::LinkKind::kFile, u"\\My Documents\\Blue.hme"},
      {u"file:///My%20Documents/Blue.hme", phone::LinkKind::kFile, u"\\My Documents\\Blue.hme"},
      {u"file://host/share/a.hme", phone::LinkKind::kRefused, u""},
      {u"file:///../etc/passwd", phone::LinkKind::kRefused, u""},
      {u"ftp://example.org/a.hme", phone::LinkKind::kRefused, u""},
      {u"javascript:alert(1)", phone::LinkKind::kRefused, u""},
      {u"/etc/passwd", phone::LinkKind::kRefused, u""},
      {u"http://example.org/\nHost: evil", phone::LinkKind::kRefused, u""},
      {u"", phone::LinkKind::kRefused, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(os::ToUtf8(c.line));
    const phone::Link link = phone::ParseLink(c.line);
    EXPECT_EQ(link.kind, c.kind);
    EXPECT_EQ(link.phonePath, c.phonePath);
  }
}

// A name sent by a server is cut to its last part after either kind of slash, the characters ":",
// "*" and "?" become "_", and blanks and dots at both ends go. "  .hidden.cab. " therefore becomes
// "hidden.cab", while ".." leaves nothing and gives an empty name.
TEST(BrowserLinkTest, ServerNamesBecomeOneSafeName) {
  const std::pair<const char*, const char16_t*> names[] = {
      {"Blue.hme", u"Blue.hme"},
      {"../../etc/evil.hme", u"evil.hme"},
      {"..\\..\\Windows\\installer.exe", u"installer.exe"},
      {"a:b*c?.hme", u"a_b_c_.hme"},
      {"..", u""},
      {"  .hidden.cab. ", u"hidden.cab"},
      {"Зима.hme", u"Зима.hme"},
      {"", u""},
  };
  for (const auto& [given, safe] : names) {
    SCOPED_TRACE(given);
    EXPECT_EQ(phone::SafeDownloadName(given), safe);
  }
  EXPECT_EQ(phone::DispositionFileName("attachment; filename=\"Dusk.hme\""), "Dusk.hme");
  // The extended form filename* wins over the plain filename, whatever follows it. Its %D0%97 is
  // decoded to two raw bytes, which are one Cyrillic letter in UTF-8.
  EXPECT_EQ(phone::DispositionFileName("attachment; filename*=UTF-8''%D0%97.hme; filename=x"),
            "\xD0\x97.hme");
  EXPECT_EQ(phone::DispositionFileName("inline"), "");
  // The query and the fragment are cut off before the last part is taken, and %20 becomes a blank.
  // An address with no path has no last part, so the host is not mistaken for a file name.
  EXPECT_EQ(phone::UrlLastPart("http://h/themes/My%20Theme.hme?x=1#top"), "My Theme.hme");
  EXPECT_EQ(phone::UrlLastPart("http://h"), "");
  // Just the last extension counts, in any case, so "a.hme.exe" is not a package.
  EXPECT_TRUE(phone::IsPackageName(u"a.HME"));
  EXPECT_TRUE(phone::IsPackageName(u"a.cab"));
  EXPECT_FALSE(phone::IsPackageName(u"a.hme.exe"));
  // The tag is found in any case, "&amp;" is decoded, and line breaks and runs of blanks shrink to
  // one blank, with none left at the ends.
  EXPECT_EQ(phone::PageTitle("<html><HEAD><Title>\n Themes &amp;  more </title>"), "Themes & more");
  EXPECT_EQ(phone::PageTitle("<html>no title"), "");
}

// A web server of the test on 127.0.0.1: one thread, one request at a time.
class TestWebServer {
 public:
  // The order matters: the port is known only after bind, and the thread starts last, when the
  // socket already listens, so a browser opened right after construction finds the server there.
  TestWebServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The address was bound with port 0, which lets the system choose a free one; getsockname then
    // writes the chosen port back into the same structure.
    socklen_t length = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    ::listen(fd_, 8);
    thread_ = std::thread([this] { Serve(); });
  }
  // stopping_ is set first, so that the accept woken by the shutdown finds it set and Serve leaves
  // its loop; it also ends the waiting answers within about 10 ms.
  ~TestWebServer() {
    stopping_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    // The accepting thread is joined before the answers, because it is the one that adds to
    // answers_. Walking the vector while it still ran could miss a thread or meet a reallocation.
    thread_.join();
    for (std::thread& answer : answers_) answer.join();
  }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  // 3004 bytes: the four letters a cabinet file starts with, then a repeating byte pattern. It
  // includes zero bytes and line breaks, so a download treated as text would not compare equal.
  static std::string Package() {
    std::string bytes = "MSCF";
    for (int i = 0; i < 3000; ++i) bytes += static_cast<char>(i * 7);
    return bytes;
  }

 private:
  // Runs on thread_ until the destructor stops it. Requests are read here one after another, but
  // each is answered on a thread of its own.
  void Serve() {
    while (!stopping_) {
      const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      // A failed accept goes back to the loop's condition, which is how the shutdown in the
      // destructor ends the loop.
      if (client < 0) continue;
      std::string request;
      char buffer[4096];
      // A request may arrive in pieces, so reading goes on until the blank line that ends the
      // headers, or until the client closes or fails.
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, static_cast<size_t>(n));
      }
      // For "GET /page HTTP/1.1" the first blank is at 3 and the next at 9, so five characters
      // from 4 are taken: "/page". A connection closed without a request has no blank; the
      // arithmetic then wraps round to an empty path, which gets the 404.
      const size_t space = request.find(' ');
      const std::string path = request.substr(space + 1, request.find(' ', space + 1) - space - 1);
      // Each answer on a thread of its own: a stalled one holds up no other.
      answers_.emplace_back([this, client, path] {
        Answer(client, path);
        ::close(client);
      });
    }
  }
  // MSG_NOSIGNAL keeps a browser that has already hung up from ending the whole test program with
  // SIGPIPE.
  void Send(int client, const std::string& text) {
    ::send(client, text.data(), text.size(), MSG_NOSIGNAL);
  }
  // Picks the answer by the exact path, query included. It runs on its own thread, so it shares
  // nothing that changes except stopping_.
  void Answer(int client, const std::string& path) {
    const std::string package = Package();
    // Each extra header must bring its own line end, since the text after `headers` is just the
    // blank line that starts the body.
    auto ok = [&](const std::string& headers, const std::string& body) {
      Send(client, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                       "\r\nConnection: close\r\n" + headers + "\r\n" + body);
    };
    if (path == "/Blue.hme") {
      ok("", package);
    } else if (path == "/get?id=7") {
      ok("Content-Disposition: attachment; filename=\"../../Windows/evil.hme\"\r\n", package);
    } else if (path == "/page") {
      ok("Content-Type: text/html\r\n", "<html><head><title>Stylekit themes</title></head>");
    } else if (path == "/cut.hme") {
      // Promises 200000 bytes, sends 3004 and returns, after which the caller closes the
      // connection: the browser sees the end come too early.
      Send(client, "HTTP/1.1 200 OK\r\nContent-Length: 200000\r\n\r\n" + package);
    } else if (path == "/stall.hme" || path == "/slow.hme") {
      // Headers, then nothing (or a trickle to begin with) for a long time.
      Send(client, "HTTP/1.1 200 OK\r\nContent-Length: 200000\r\n\r\n" +
                       (path == "/slow.hme" ? package.substr(0, 10) : ""));
      // At most 3000 waits of 10 ms, about 30 seconds, which is far beyond the one second of
      // silence that Open allows the browser.
      for (int i = 0; i < 3000 && !stopping_; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    } else if (path == "/huge.hme") {
      // The promised 900000000 bytes exceed the limit of 1048576 set in Open, though the body
      // itself would fit.
      Send(client, "HTTP/1.1 200 OK\r\nContent-Length: 900000000\r\n\r\n" + package);
    } else if (path == "/loop") {
      Send(client, "HTTP/1.1 302 Found\r\nLocation: /loop\r\nContent-Length: 0\r\n\r\n");
    } else if (path == "/to-file") {
      Send(client,
           "HTTP/1.1 302 Found\r\nLocation: file:///etc/passwd\r\nContent-Length: 0\r\n\r\n");
    } else {
      Send(client, "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found");
    }
  }

  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  std::vector<std::thread> answers_;
};

// One browser at a time against a fresh phone and server. A test calls Open, looks at the window's
// texts and the phone's files, and hands the number it got to Close before it opens the next.
class BrowserTest : public testing::Test {
 protected:
  void SetUp() override { phone_.MakeHostFolder("My Documents"); }

  // Opens the browser on `link` and lets it run until its transfer is over
  // (or, with `untilDownloading`, until a download is under way).
  int Open(const std::string& link, bool untilDownloading = false) {
    ui::RegisterControlClasses();
    phone::FetchLimits limits;
    // 1 << 20 is 1048576 bytes, the "1 MB" that the message for /huge.hme speaks of. The stall
    // time is short to keep that test case quick.
    limits.maxBytes = 1 << 20;
    limits.connectSeconds = 5;
    limits.stallSeconds = 1;
    limits.totalSeconds = 20;
    // The link and the limits are captured by copy because the browser goes on running after Open
    // has returned. A window that cannot be made ends the run with -1, which Close reports.
    const int run = driver_.Start([link, limits] {
      phone::RegisterBrowserClass(os::FromUtf8(link), limits);
      if (phone::CreateBrowserWindow().IsNull()) return -1;
      return ui::RunMessageLoop();
    });
    window_ = ui::FindWindow(phone::kBrowserWindowClass, std::nullopt);
    // A limit in real time, longer than the 20 seconds a transfer may take, so a browser that
    // never finishes fails the test's checks instead of hanging it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // `rfind(text, 0)` looks at position 0 alone, so it tests for a prefix; the status goes on
    // after "Downloading".
    while ((untilDownloading ? Status().rfind(u"Downloading", 0) != 0 : Busy()) &&
           std::chrono::steady_clock::now() < until) {
      // Each turn moves the driver on by one browser tick and also sleeps for real, since the
      // server's bytes need real time to arrive.
      driver_.Advance(phone::kBrowserTickMs);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return run;
  }
  bool Busy() const {
    const std::u16string status = Status();
    return status == u"Connecting…" || status.rfind(u"Downloading", 0) == 0;
  }
  std::u16string Status() const { return window_.Child(phone::kBrowserStatusId).Text(); }
  std::u16string Address() const { return window_.Child(phone::kBrowserAddressId).Text(); }
  // Sorted because a directory is listed in no fixed order. Partial files are listed too, which
  // the download tests depend on.
  std::vector<std::string> Documents() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(phone_.Host("My Documents"))) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // Back closes the browser, and Finish yields the result of its message loop, expected to be 0.
  void Close(int run) {
    driver_.Press(ui::VK_TBACK);
    EXPECT_EQ(driver_.Finish(run), 0);
  }

  testing_support::TempPhone phone_;
  TestWebServer server_;
  ui::TestDriver driver_;
  ui::Window window_;
};

TEST_F(BrowserTest, APackageIsSavedUnderAFreshNameInMyDocuments) {
  // With the name Blue.hme already taken, the download has to go to Blue(1).hme and leave the
  // older file as it was.
  phone_.WriteHostFile("My Documents/Blue.hme", "an older download");
  const int run = Open(server_.Url("/Blue.hme"));
  EXPECT_EQ(Address(), os::FromUtf8(server_.Url("/Blue.hme")));
  EXPECT_EQ(Status().rfind(u"Saved \\My Documents\\Blue(1).hme", 0), 0u) << os::ToUtf8(Status());
  EXPECT_EQ(phone_.ReadHostFile("My Documents/Blue(1).hme"), TestWebServer::Package());
  EXPECT_EQ(phone_.ReadHostFile("My Documents/Blue.hme"), "an older download");
  Close(run);

  // The server's own name counts, but never outside My Documents.
  const int named = Open(server_.Url("/get?id=7"));
  // "(" sorts before ".", hence Blue(1).hme comes first. Of "../../Windows/evil.hme" only the last
  // part is kept.
  EXPECT_EQ(Documents(), (std::vector<std::string>{"Blue(1).hme", "Blue.hme", "evil.hme"}));
  EXPECT_FALSE(fs::exists(phone_.Host("Windows/evil.hme")));
  Close(named);
}

TEST_F(BrowserTest, APageShowsItsTitleAndAddress) {
  const int run = Open(server_.Url("/page"));
  EXPECT_EQ(Status(), u"Stylekit themes");
  EXPECT_EQ(Address(), os::FromUtf8(server_.Url("/page")));
  EXPECT_EQ(window_.Text(), u"Stylekit themes");
  Close(run);
}

TEST_F(BrowserTest, FailedDownloadsLeaveNoFileAndSayWhy) {
  int refusedPort;
  {
    // This server exists just long enough to be given a port; once the block ends nothing listens
    // there, and a connection to it is refused.
    TestWebServer gone;
    refusedPort = std::stoi(gone.Url("").substr(17));
  }
  // Each link fails at a different stage, and the text beside it is the part of the message that
  // tells the user why.
  const std::pair<std::string, const char16_t*> cases[] = {
      {server_.Url("/missing.hme"), u"the server answered 404"},
      {"http://127.0.0.1:" + std::to_string(refusedPort) + "/Blue.hme", u"connection refused"},
      {server_.Url("/cut.hme"), u"cut off"},
      {server_.Url("/stall.hme"), u"stopped answering"},
      {server_.Url("/huge.hme"), u"larger than the 1 MB"},
      {server_.Url("/loop"), u"round in circles"},
      {server_.Url("/to-file"), u"only http and https"},
  };
  for (const auto& [link, why] : cases) {
    SCOPED_TRACE(link);
    const int run = Open(link);
    EXPECT_EQ(Status().rfind(u"Cannot open the link: ", 0), 0u) << os::ToUtf8(Status());
    EXPECT_NE(Status().find(why), std::u16string::npos) << os::ToUtf8(Status());
    // Checked for every link, as some of them, such as /cut.hme, fail only after part of the body
    // has arrived.
    EXPECT_TRUE(Documents().empty());
    Close(run);
  }
}

TEST_F(BrowserTest, RefusedLinksAndFileLinks) {
  // Turned down by its scheme, so the message differs from the "Cannot open the link" of a failed
  // transfer.
  const int refused = Open("ftp://127.0.0.1/a.hme");
  EXPECT_EQ(Status(), u"This link cannot be opened: only http, https and file links open here.");
  Close(refused);
  // A phone file without a handler is not opened; nothing reaches the host.
  phone_.WriteHostFile("My Documents/notes.txt", "text");
  const int file = Open("file:\\My Documents\\notes.txt");
  // The message names the phone's path, not the host's.
  EXPECT_EQ(Status(), u"Cannot open \\My Documents\\notes.txt");
  Close(file);
}

TEST_F(BrowserTest, BackDuringADownloadRemovesThePartialFile) {
  // The ten bytes that /slow.hme sends start the download, and the silence after them leaves a
  // moment to press Back in.
  const int run = Open(server_.Url("/slow.hme"), true);
  ASSERT_EQ(Status().rfind(u"Downloading slow.hme", 0), 0u) << os::ToUtf8(Status());
  // Without a partial file at this point, the empty folder after Close would prove nothing.
  EXPECT_EQ(Documents().size(), 1u) << "the partial file";
  Close(run);
  EXPECT_TRUE(Documents().empty());
}

}  // namespace
