// `phone create` puts the infrared receiver and the mail program where the
// suite starts them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "common/mail_infrared_handoff.h"
#include "phone/create_phone.h"
#include "platform/os/phone_database.h"
#include "platform/os/process.h"
#include "tests/support/temp_phone.h"

namespace {

namespace fs = std::filesystem;

// A test program that writes its command line and then its own phone path to echo_args.txt in the
// phone.
const std::string kEchoArgs = std::string(STYLEKIT_TEST_PROGRAMS) + "/prog_echo_args";

// Copies of the echo program stand in for irrx and tmail, so the recorded path shows which phone
// program was really started.
TEST(CreatePhoneInfraredTest, TheReceiverIsReachedThroughItsShortcutAndTheMailProgramByItsPath) {
  // mkdtemp replaces the six X in place, so it needs a string it may write to.
  std::string pattern = fs::temp_directory_path() / "create-phone-ir-XXXXXX";
  const fs::path scratch = mkdtemp(pattern.data());
  phone::PhoneSources sources{(scratch / "build").string(), (scratch / "content").string()};
  for (const char* name : {"irrx", "tmail"}) {
    fs::create_directories(scratch / "build/phone" / name);
    fs::copy_file(kEchoArgs, scratch / "build/phone" / name / name);
  }
  phone::CreateReport report;
  ASSERT_TRUE(phone::CreatePhone((scratch / "phone").string(), sources, report)) << report.error;

  // The receiver's stand-in records its start before it ends.
  common::ReceiveByInfrared();
  // Line one is the command line, line two the program's path. The second run rewrites the same
  // file.
  std::ifstream recorded(scratch / "phone/echo_args.txt");
  std::string line, self;
  std::getline(recorded, line);
  std::getline(recorded, self);
  EXPECT_EQ(self, "\\Windows\\irrx.exe");
  recorded.close();

  os::Process mail = os::StartProgram(common::kMailProgram, common::MailCommandLine(u"\\a.wav"));
  ASSERT_TRUE(mail.valid());
  // The record may be read only once the program has ended.
  EXPECT_TRUE(mail.Wait());
  std::ifstream again(scratch / "phone/echo_args.txt");
  std::getline(again, line);
  std::getline(again, self);
  // The quotes keep a path with blanks together as one argument.
  EXPECT_EQ(line, "-attach \"\\a.wav\"");
  EXPECT_EQ(self, "\\Windows\\tmail.exe");

  // The phone's database lies inside the tree, so its connections are closed before the tree is
  // removed.
  os::PhoneDatabase::CloseThreadConnections();
  testing_support::RemoveTree(scratch.string());
}

}  // namespace
