// A theme downloaded from the themes program's download dialog, end to end
// with real processes: a demo phone made by `phone create`, run headless by
// the `phone` command, a real web server (Python's) on the loopback address
// serving the demo's catalogue, the browser saving the package in
// \My Documents\ and the package installer installing it.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "common/home_layout.h"
#include "platform/os/phone_database.h"
#include "platform/os/phone_root.h"
#include "tests/support/temp_phone.h"

namespace {

namespace fs = std::filesystem;

std::string BuildFile(const std::string& relative) {
  return std::string(STYLEKIT_TEST_PROGRAMS) + "/../../" + relative;
}

int Phone(const std::string& arguments) {
  return std::system((BuildFile("phone/phone") + " " + arguments + " >/dev/null 2>&1").c_str());
}

// A port nothing listens on just now.
int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

bool Answers(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

// python3 -m http.server on the loopback address, stopped with the test.
class WebServer {
 public:
  WebServer(const std::string& folder, int port) {
    std::vector<std::string> args{"python3", "-m",        "http.server", std::to_string(port),
                                  "--bind",  "127.0.0.1", "--directory", folder};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid_, "python3", &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    for (int i = 0; i < 500 && pid_ && !Answers(port); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~WebServer() {
    if (pid_ == 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  bool running() const { return pid_ != 0; }

 private:
  pid_t pid_ = 0;
};

TEST(ThemeDownloadTest, ALinkOfTheDownloadDialogInstallsItsTheme) {
  testing_support::TempPhone scratch;
  const std::string dir = scratch.Host("demo");
  ASSERT_EQ(Phone("create " + dir), 0);
  const int port = FreePort();
  WebServer web(BuildFile("demo/catalogue"), port);
  ASSERT_TRUE(web.running());
  ASSERT_TRUE(Answers(port));
  // The demo's links name the port ./run serves on; this phone's name ours.
  const std::string themeXml = dir + "/Program Files/Stylekit/theme.xml";
  std::string xml;
  {
    std::ifstream in(themeXml);
    xml.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  for (size_t at; (at = xml.find(":8631/")) != std::string::npos;) {
    xml.replace(at, 6, ":" + std::to_string(port) + "/");
  }
  fs::permissions(themeXml, fs::perms::owner_write, fs::perm_options::add);
  std::ofstream(themeXml, std::ios::trunc) << xml;

  ASSERT_EQ(Phone("run " + dir + " --headless --start '\\Program Files\\Stylekit\\themes.exe'"), 0);
  // Menu, "Загрузить Темы"; the links sort as Каталог тем, Ледник, Сумерки:
  // Down to Ледник, then Перейти. The package came from the web: the
  // installer asks first, and Да installs it.
  EXPECT_EQ(Phone("key " + dir + " right-soft 3 down left-soft"), 0);
  const std::string package = dir + "/My Documents/Glacier.hme";
  for (int i = 0; i < 3000 && !fs::exists(package); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(Phone("wait " + dir), 0);
  ASSERT_TRUE(fs::exists(package));
  const std::string layout = dir + "/Application Data/Home/Glacier.home.xml";
  EXPECT_FALSE(fs::exists(layout)) << "installed before the user said yes";
  EXPECT_EQ(Phone("key " + dir + " left-soft"), 0);
  for (int i = 0; i < 3000 && !fs::exists(layout); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(fs::exists(layout));
  // The installer's notice, the browser and the dialog close.
  EXPECT_EQ(Phone("key " + dir + " enter back back"), 0);
  EXPECT_EQ(Phone("stop " + dir), 0);

  // What the theme browser lists it from: the layout loads.
  os::PhoneDatabase::CloseThreadConnections();
  os::SetPhoneRoot(dir);
  common::HomeLayout installed;
  EXPECT_TRUE(installed.Load(u"\\Application Data\\Home\\Glacier.home.xml"));
  os::PhoneDatabase::CloseThreadConnections();
  os::SetPhoneRoot(scratch.root());
}

}  // namespace
