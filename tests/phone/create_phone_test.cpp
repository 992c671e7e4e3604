/*
 * Builds whole phones in a scratch folder and compares what CreatePhone put there with a fake
 * build tree and content tree. The fixture prepares both trees but not the phone, so a test can
 * change the sources first, create the phone, and then create it again to see what is updated and
 * what is kept. Results are read in two ways: directly as host files, and through the phone's own
 * file, registry and process calls, for which SetPhoneRoot must first point to the phone. Registry
 * keys and database connections are closed before a phone is made again or removed.
 */
#include "phone/create_phone.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/start_menu_order.h"
#include "phone/home_screen.h"
#include "platform/os/file.h"
#include "platform/os/phone_database.h"
#include "platform/os/phone_root.h"
#include "platform/os/process.h"
#include "platform/os/registry.h"
#include "platform/os/shell.h"
#include "tests/support/temp_phone.h"

namespace {

namespace fs = std::filesystem;

const std::string kEchoArgs = std::string(STYLEKIT_TEST_PROGRAMS) + "/prog_echo_args";

// A file that is missing or cannot be opened reads as an empty string, so a comparison with
// expected text fails rather than the call.
std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// Runs a host program with one argument and no PHONE_ROOT in its
// environment; its exit status.
int RunWithoutPhoneRoot(const std::string& program, const std::string& argument) {
  // posix_spawn takes pointers to non-const characters, hence the casts. Both lists must end with
  // a null pointer.
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(argument.c_str()), nullptr};
  char* envp[] = {nullptr};
  pid_t pid = 0;
  // -1 stands for a program that could not be started or waited for, or that a signal ended; a
  // normal end gives its exit status, 0 to 255.
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Makes the folders above the file as needed and replaces its content. A file that already exists
// keeps its permissions, so a program written again stays executable.
void Write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A scratch host folder with a fake build tree (two of the suite's programs
// built, one of them a real program) and a content tree.
class CreatePhoneTest : public ::testing::Test {
 protected:
  CreatePhoneTest() {
    std::string pattern = fs::temp_directory_path() / "create-phone-XXXXXX";
    scratch_ = mkdtemp(pattern.data());
    sources_.buildDir = scratch_ / "build";
    sources_.contentDir = scratch_ / "build/demo/content";
    fs::create_directories(sources_.buildDir + "/launcher");
    // copy_file carries the permissions over as well, so the launcher can be run.
    fs::copy_file(kEchoArgs, sources_.buildDir + "/launcher/launcher");
    Write(sources_.buildDir + "/sounds/sounds", "#!/bin/sh\n");
    fs::permissions(sources_.buildDir + "/sounds/sounds", fs::perms::owner_all);
    // Written without an execute bit, this file has to count as not built although it exists.
    Write(sources_.buildDir + "/themes/themes", "built without its execute bit");
    Write(sources_.contentDir + "/Program Files/Stylekit/menu.xml", "<menu/>");
    Write(sources_.contentDir + "/My Documents/My Pictures/a.bmp", "BM");
    Write(sources_.contentDir + "/Windows/Alarm1.wav", "RIFF");
    // Not created here: making the folder is part of what CreatePhone is tested for.
    root_ = scratch_ / "phone";
  }
  // The database file is in the tree, so this thread's connections to it are closed before the
  // tree goes.
  ~CreatePhoneTest() override {
    os::PhoneDatabase::CloseThreadConnections();
    testing_support::RemoveTree(scratch_);
  }

  fs::path scratch_;
  fs::path root_;
  phone::PhoneSources sources_;
};

TEST_F(CreatePhoneTest, LaysOutThePhoneWithWhatWasBuilt) {
  phone::CreateReport report;
  ASSERT_TRUE(phone::CreatePhone(root_, sources_, report)) << report.error;
  // Just the two executable files count as built. "themes" is listed as missing, and no themes.exe
  // is laid out for it.
  EXPECT_EQ(report.programs, (std::vector<std::string>{"launcher", "sounds"}));
  EXPECT_EQ(report.missing,
            (std::vector<std::string>{"themes", "wallpaper", "startmenu", "installer", "irrx",
                                      "tmail", "start", "player", "iexplore"}));
  // One file each below Program Files, My Documents and Windows.
  EXPECT_EQ(report.contentFiles, 3);

  for (std::string_view folder : phone::kStandardFolders) {
    EXPECT_TRUE(fs::is_directory(root_ / folder)) << folder;
  }
  EXPECT_TRUE(fs::is_regular_file(root_ / ".phone/phone.db"));
  EXPECT_EQ(Read(root_ / "Program Files/Stylekit/menu.xml"), "<menu/>");
  EXPECT_EQ(Read(root_ / "My Documents/My Pictures/a.bmp"), "BM");
  EXPECT_FALSE(fs::exists(root_ / "Program Files/Stylekit/themes.exe"));

  // The program's file among the phone's files is a read-only system file
  // that never runs: the phone starts the executable it recorded, kept in
  // its state folder, which finds its phone by itself.
  const std::string launcher = root_ / "Program Files/Stylekit/launcher.exe";
  EXPECT_EQ(Read(launcher), Read(kEchoArgs));
  EXPECT_NE(access(launcher.c_str(), X_OK), 0);
  // From here on the os calls resolve phone paths such as "\Windows\Alarm1.wav" inside this phone.
  os::SetPhoneRoot(root_);
  EXPECT_EQ(os::GetFileAttributes(u"\\Program Files\\Stylekit\\launcher.exe"),
            os::kAttrReadOnly | os::kAttrSystem);
  // The path is spelled in the wrong case on purpose. The program still starts, and the path it
  // records has the spelling of the file itself.
  os::Process started = os::StartProgram(u"\\program files\\stylekit\\LAUNCHER.exe", u"hello");
  ASSERT_TRUE(started.valid());
  ASSERT_TRUE(started.Wait(30000));
  EXPECT_EQ(Read(root_ / "echo_args.txt"), "hello\n\\Program Files\\Stylekit\\launcher.exe");
  EXPECT_FALSE(os::StartProgram(u"\\Program Files\\Stylekit\\themes.exe", u"").valid());
  const std::string stored = root_ / ".phone/programs/Program Files/Stylekit/launcher.exe";
  // Started as a host program with an empty environment, the stored copy still writes to this
  // phone's echo_args.txt. The record's second line, the program's phone path, is empty this time.
  ASSERT_EQ(RunWithoutPhoneRoot(stored, "again"), 0);
  EXPECT_EQ(Read(root_ / "echo_args.txt"), "again\n");

  // The phone's own files are system files no package replaces; the
  // user's are not.
  EXPECT_EQ(os::GetFileAttributes(u"\\Windows\\Alarm1.wav"), os::kAttrReadOnly | os::kAttrSystem);
  EXPECT_EQ(os::GetFileAttributes(u"\\My Documents\\My Pictures\\a.bmp"), os::kAttrNormal);
  EXPECT_EQ(os::GetFileAttributes(u"\\Program Files\\Stylekit\\menu.xml"), os::kAttrNormal);

  // The table of shell handlers is there to be filled.
  os::RegKey key;
  // Opening succeeds only if the key exists, so this shows that creation made it.
  EXPECT_EQ(os::RegOpenKey(os::kHkeyLocalMachine, os::kShellOpenKey, key), os::kErrorSuccess);
}

TEST_F(CreatePhoneTest, MakingItAgainUpdatesProgramsAndKeepsTheUsersFiles) {
  phone::CreateReport report;
  ASSERT_TRUE(phone::CreatePhone(root_, sources_, report)) << report.error;
  os::SetPhoneRoot(root_);
  os::RegKey key;
  // Stands for a setting made by the user, which the second creation must keep.
  ASSERT_EQ(os::RegCreateKey(os::kHkeyCurrentUser, u"ControlPanel\\Home", key), os::kErrorSuccess);
  key.Close();
  // The key and the connections are let go before the second creation works on the same database.
  os::PhoneDatabase::CloseThreadConnections();
  Write(root_ / "My Documents/mine.txt", "the user's");
  Write(sources_.contentDir + "/Program Files/Stylekit/menu.xml", "<menu>new</menu>");
  // The file is rewritten, not made anew, so it keeps its execute bit and counts as built again.
  Write(sources_.buildDir + "/sounds/sounds", "#!/bin/sh\nexit 0\n");

  ASSERT_TRUE(phone::CreatePhone(root_, sources_, report)) << report.error;
  EXPECT_EQ(Read(root_ / "Program Files/Stylekit/menu.xml"), "<menu>new</menu>");
  EXPECT_EQ(Read(root_ / "Program Files/Stylekit/sounds.exe"), "#!/bin/sh\nexit 0\n");
  EXPECT_EQ(Read(root_ / "My Documents/mine.txt"), "the user's");
  os::SetPhoneRoot(root_);
  EXPECT_EQ(os::RegOpenKey(os::kHkeyCurrentUser, u"ControlPanel\\Home", key), os::kErrorSuccess);
  // No file ending in .new may be left anywhere in the phone, its state folder included.
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root_)) {
    EXPECT_NE(entry.path().extension(), ".new") << entry.path();
  }
}

TEST_F(CreatePhoneTest, TheContentsSettingsAreThePhonesFirstOnes) {
  // The settings lie beside the content folder, in "content.registry". Fields are parted by tabs:
  // kind, key, value name, then the value or, for "multi", several. The "number" line and the line
  // with too few fields are passed over without spoiling the lines before them or the creation
  // itself.
  Write(sources_.contentDir + ".registry",
        "multi\tSoftware\\Microsoft\\Shell\\StartMenu\tOrder\tb.lnk\tЯ.lnk\n"
        "text\tControlPanel\\Home\tBgImage\t\\Windows\\a.bmp\n"
        "number\tControlPanel\\Home\tCount\t7\n"
        "text\ttoo few\n");
  phone::CreateReport report;
  ASSERT_TRUE(phone::CreatePhone(root_, sources_, report)) << report.error;
  os::SetPhoneRoot(root_);
  EXPECT_EQ(common::ReadStartMenuOrder(), (std::vector<std::u16string>{u"b.lnk", u"Я.lnk"}));
  EXPECT_EQ(phone::CurrentBackgroundPath(), u"\\Windows\\a.bmp");
  os::RegKey key;
  ASSERT_EQ(os::RegOpenKey(os::kHkeyCurrentUser, u"ControlPanel\\Home", key), os::kErrorSuccess);
  uint32_t size = 0;
  // Count came from the "number" line, so it must not exist.
  EXPECT_NE(os::RegQueryValue(key, u"Count", nullptr, nullptr, &size), os::kErrorSuccess);

  // Made again, the phone keeps what its user changed since.
  const std::u16string mine = u"\\Windows\\mine.bmp";
  // The size is in bytes and includes the terminator: 17 characters give (17 + 1) * 2 = 36.
  ASSERT_EQ(os::RegSetValue(key, u"BgImage", os::kRegSz, mine.c_str(),
                            static_cast<uint32_t>((mine.size() + 1) * 2)),
            os::kErrorSuccess);
  key.Close();
  os::PhoneDatabase::CloseThreadConnections();
  // The settings file still names a.bmp, so a second creation that applied it again would
  // overwrite the user's choice.
  ASSERT_TRUE(phone::CreatePhone(root_, sources_, report)) << report.error;
  os::SetPhoneRoot(root_);
  EXPECT_EQ(phone::CurrentBackgroundPath(), mine);
}

TEST_F(CreatePhoneTest, RefusesFoldersThatAreNoPhone) {
  Write(scratch_ / "busy/notes.txt", "someone's files");
  Write(scratch_ / "plain-file", "x");
  // A folder with files but no phone in it, a plain file, and no path at all.
  const fs::path places[] = {scratch_ / "busy", scratch_ / "plain-file", ""};
  for (const fs::path& place : places) {
    phone::CreateReport report;
    EXPECT_FALSE(phone::CreatePhone(place, sources_, report)) << place;
    EXPECT_FALSE(report.error.empty());
  }
  // A refusal must come before anything is written, so the stranger's folder gains neither state
  // nor standard folders.
  EXPECT_FALSE(fs::exists(scratch_ / "busy/.phone"));
  EXPECT_FALSE(fs::exists(scratch_ / "busy/Windows"));

  // An empty folder holds nothing to lose and is accepted, unlike the busy one.
  fs::create_directories(scratch_ / "empty");
  phone::CreateReport report;
  EXPECT_TRUE(phone::CreatePhone(scratch_ / "empty", sources_, report)) << report.error;
}

// The build folder is two levels above the command's own path, and the content is looked for
// inside it.
TEST(PhoneSources, FoundBesideThePhoneCommand) {
  phone::PhoneSources sources = phone::SourcesOfBuild("/work/build/phone/phone");
  EXPECT_EQ(sources.buildDir, "/work/build");
  EXPECT_EQ(sources.contentDir, "/work/build/demo/content");
}

}  // namespace
