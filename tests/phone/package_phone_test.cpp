// Packages on a running headless phone, every program a real process: a
// program package made with gcab installs its registry values, files and
// shortcut; packages that would replace the phone's programs — one beamed
// by infrared, one opened as the browser opens a download — are refused
// after the user's yes, the phone's programs stay as they were byte for
// byte, and nothing a package carries ever runs on the host.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/obex.h"
#include "platform/os/phone_database.h"
#include "platform/os/phone_root.h"
#include "platform/os/shell.h"
#include "platform/os/shortcut.h"
#include "platform/os/text.h"
#include "tests/support/phone_command.h"
#include "tests/support/temp_phone.h"

namespace {

namespace fs = std::filesystem;

using testing_support::Phone;
using testing_support::PhoneCommand;
using Result = testing_support::PhoneResult;

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::error_code error;
  const auto size = fs::file_size(path, error);
  std::string bytes(error ? 0 : size, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

// A script that leaves a mark if it ever runs on the host.
std::string Script(const std::string& marker) {
  return "#!/bin/sh\ntouch '" + marker + "'\n";
}

class PackagesOnAPhone : public testing::Test {
 protected:
  void SetUp() override {
    if (access(PhoneCommand().c_str(), X_OK) != 0) {
      GTEST_SKIP() << "the phone command is not built (" << PhoneCommand() << ")";
    }
    if (std::system("command -v gcab >/dev/null 2>&1") != 0) GTEST_SKIP() << "no gcab";
    // The infrared meeting place of this test's phones only.
    infrared_ = sender_.Host("ir");
    fs::create_directories(infrared_);
    fs::permissions(infrared_, fs::perms::owner_all, fs::perm_options::replace);
    setenv(os::kInfraredFolderVariable, infrared_.c_str(), 1);
    dir_ = "'" + phone_.root() + "'";
    const Result made = Phone("create " + dir_);
    ASSERT_EQ(made.code, 0) << made.output;
    if (made.output.find("installer.exe") == std::string::npos ||
        made.output.find("irrx.exe") == std::string::npos ||
        made.output.find("wallpaper.exe") == std::string::npos) {
      GTEST_SKIP() << "the phone's programs are not built: " << made.output;
    }
    marker_ = phone_.Host("ran-on-the-host");
    const Result run = Phone("run " + dir_ + " --headless");
    ASSERT_EQ(run.code, 0) << run.output;
    running_ = true;
    Wait();
  }
  void TearDown() override {
    if (running_) Phone("stop " + dir_);
    unsetenv(os::kInfraredFolderVariable);
  }

  void Wait() { ASSERT_EQ(Phone("wait " + dir_ + " --timeout 30").code, 0); }
  void Keys(const std::string& keys) {
    ASSERT_EQ(Phone("key " + dir_ + " " + keys).code, 0) << keys;
    Wait();
  }
  void Start(const std::string& program, const std::string& arguments) {
    ASSERT_EQ(Phone("start " + dir_ + " '" + program + "' '" + arguments + "'").code, 0);
    Wait();
  }
  std::string Value(const std::string& key, const std::string& name) {
    Result r = Phone("reg " + dir_ + " get '" + key + "' " + name);
    if (r.code != 0) return "";
    if (!r.output.empty() && r.output.back() == '\n') r.output.pop_back();
    return r.output;
  }

  // gcab over a folder of `files` (stored name → contents), into the
  // phone's documents as `name`.
  void MakePackage(const std::string& name, const std::map<std::string, std::string>& files) {
    const fs::path work = sender_.Host("pkg-" + name);
    fs::create_directories(work);
    std::string list;
    for (const auto& [stored, contents] : files) {
      std::ofstream(work / stored, std::ios::binary) << contents;
      list += " '" + stored + "'";
    }
    const std::string target = phone_.Host("My Documents/" + name);
    ASSERT_EQ(std::system(("cd '" + work.string() + "' && gcab -c -z '" + target + "'" + list +
                           " >/dev/null 2>&1")
                              .c_str()),
              0);
  }

  // Every program and system file of the phone, with its size and a
  // digest of its bytes.
  std::map<std::string, std::pair<size_t, size_t>> ProgramFiles() {
    std::map<std::string, std::pair<size_t, size_t>> files;
    for (const char* folder : {"Program Files/Stylekit", "Windows"}) {
      for (const auto& entry : fs::recursive_directory_iterator(phone_.Host(folder))) {
        if (!entry.is_regular_file()) continue;
        const std::string bytes = ReadBytes(entry.path());
        files[entry.path().string()] = {bytes.size(), std::hash<std::string>{}(bytes)};
      }
    }
    return files;
  }

  // Beams the phone's own documents' `name` from the other phone, as its
  // infrared sender does.
  void Beam(const std::string& name) {
    const std::string bytes = ReadBytes(phone_.Host("My Documents/" + name));
    fs::remove(phone_.Host("My Documents/" + name));
    os::PhoneDatabase::CloseThreadConnections();
    os::SetPhoneRoot(sender_.root());
    os::ObexService service;
    ASSERT_TRUE(service.Initialize());
    std::vector<os::ObexDevice> devices;
    for (int i = 0; i < 500 && devices.empty(); ++i) {
      service.EnumDevices(devices);
      if (devices.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(devices.size(), 1u);
    os::ObexClient client;
    ASSERT_TRUE(client.Connect(devices.front()));
    os::ObexPutStream put = client.Put(os::FromUtf8(name));
    ASSERT_TRUE(put.valid());
    ASSERT_TRUE(put.Write(bytes.data(), bytes.size()));
    ASSERT_TRUE(put.Finish());
    client.Disconnect();
  }

  testing_support::TempPhone sender_;  // the other phone
  testing_support::TempPhone phone_;
  std::string infrared_;
  std::string dir_;
  std::string marker_;
  bool running_ = false;
};

std::string ToolSetup(const std::string& numberType) {
  return "<wap-provisioningdoc>"
         "<characteristic type=\"Install\"><parm name=\"AppName\" value=\"Tool\"/></characteristic>"
         "<characteristic type=\"FileOperation\">"
         "<characteristic type=\"%CE1%\\Tool\" translation=\"install\">"
         "<characteristic type=\"MakeDir\"/>"
         "<characteristic type=\"tool.exe\" translation=\"install\"><characteristic "
         "type=\"Extract\"><parm name=\"Source\" value=\"tool~1.000\"/></characteristic>"
         "</characteristic></characteristic>"
         "<characteristic type=\"%CE11%\" translation=\"install\">"
         "<characteristic type=\"Tool.lnk\" translation=\"install\"><characteristic "
         "type=\"Shortcut\"><parm name=\"Source\" value=\"%CE1%\\Tool\\tool.exe\" "
         "translation=\"install\"/></characteristic></characteristic></characteristic>"
         "</characteristic>"
         "<characteristic type=\"Registry\"><characteristic type=\"HKCU\\Software\\Tool\">"
         "<parm name=\"Name\" value=\"Pocket tool\" datatype=\"string\"/>"
         "<parm name=\"Count\" value=\"42\" datatype=\"" +
         numberType +
         "\"/>"
         "<parm name=\"Recent\" value=\"a.txt&#xF000;b.txt\" datatype=\"multiplestring\"/>"
         "</characteristic></characteristic></wap-provisioningdoc>";
}

TEST_F(PackagesOnAPhone, AProgramPackageWritesItsValuesAndItsShortcutAndItsProgramIsData) {
  // One value of a type the phone does not hold: nothing changes at all.
  MakePackage("Tool.cab", {{"tool~1.000", Script(marker_)}, {"_setup.xml", ToolSetup("binary")}});
  const auto before = ProgramFiles();
  Start("\\Windows\\installer.exe", "\"\\My Documents\\Tool.cab\"");
  Keys("enter");  // the message saying why
  EXPECT_EQ(Value("Software\\Tool", "Name"), "");
  EXPECT_FALSE(fs::exists(phone_.Host("Program Files/Tool")));
  EXPECT_EQ(ProgramFiles(), before);

  MakePackage("Tool.cab", {{"tool~1.000", Script(marker_)}, {"_setup.xml", ToolSetup("integer")}});
  Start("\\Windows\\installer.exe", "\"\\My Documents\\Tool.cab\"");
  Keys("enter");  // "Tool" installed
  EXPECT_EQ(Value("Software\\Tool", "Name"), "Pocket tool");
  EXPECT_EQ(Value("Software\\Tool", "Count"), "42");
  EXPECT_EQ(Value("Software\\Tool", "Recent"), "a.txt\nb.txt");
  EXPECT_EQ(ReadBytes(phone_.Host("Program Files/Tool/tool.exe")), Script(marker_));

  // The shortcut leads the shell to the program, which is data on this
  // phone: it never runs on the host.
  os::PhoneDatabase::CloseThreadConnections();
  os::SetPhoneRoot(phone_.root());
  os::Shortcut shortcut;
  ASSERT_TRUE(os::ReadShortcut(u"\\Windows\\Start Menu\\Programs\\Tool.lnk", shortcut));
  EXPECT_EQ(shortcut.target, u"\\Program Files\\Tool\\tool.exe");
  os::Process started;
  EXPECT_FALSE(os::ShellOpen(u"\\Windows\\Start Menu\\Programs\\Tool.lnk", u"", &started));
  EXPECT_FALSE(started.valid());
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(fs::exists(marker_));
  os::PhoneDatabase::CloseThreadConnections();
}

TEST_F(PackagesOnAPhone, PackagesThatWouldReplaceThePhonesProgramsAreRefusedAfterTheUsersYes) {
  const auto before = ProgramFiles();
  ASSERT_FALSE(before.empty());

  // Beamed: a cabinet named like the suite, carrying a script named like
  // one of its programs, and no setup document.
  MakePackage("Stylekit.cab", {{"wallpaper.exe", Script(marker_)}});
  Start("\\Windows\\irrx.exe", "");
  Beam("Stylekit.cab");
  // The receiver hands it on; the installer asks first, and the user says
  // yes; then it refuses.
  Wait();
  Keys("left-soft");  // yes
  Keys("enter");      // the refusal
  EXPECT_TRUE(fs::exists(phone_.Host("My Documents/Stylekit.cab")));

  // Opened as a download: a setup document naming the installer itself.
  MakePackage("Evil.cab",
              {{"inst~1.000", Script(marker_)},
               {"_setup.xml",
                "<wap-provisioningdoc><characteristic type=\"FileOperation\"><characteristic "
                "type=\"%CE2%\" translation=\"install\"><characteristic type=\"installer.exe\" "
                "translation=\"install\"><characteristic type=\"Extract\"><parm name=\"Source\" "
                "value=\"inst~1.000\"/></characteristic></characteristic></characteristic>"
                "</characteristic></wap-provisioningdoc>"}});
  Start("\\Windows\\installer.exe", "-from web \"\\My Documents\\Evil.cab\"");
  Keys("left-soft");  // yes
  Keys("enter");      // the refusal

  // A harmless package from outside that the user says no to.
  MakePackage("Notes.cab", {{"notes.txt", "notes"}});
  Start("\\Windows\\installer.exe", "-from infrared \"\\My Documents\\Notes.cab\"");
  Keys("right-soft");  // no
  EXPECT_FALSE(fs::exists(phone_.Host("Program Files/Notes")));
  // And yes to it.
  Start("\\Windows\\installer.exe", "-from infrared \"\\My Documents\\Notes.cab\"");
  Keys("left-soft");
  Keys("enter");
  EXPECT_EQ(ReadBytes(phone_.Host("Program Files/Notes/notes.txt")), "notes");

  EXPECT_EQ(ProgramFiles(), before);  // every byte: same sizes, same digests
  // The suite's programs still start as themselves, and nothing ran.
  Start("\\Program Files\\Stylekit\\wallpaper.exe", "");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(fs::exists(marker_));
}

}  // namespace
