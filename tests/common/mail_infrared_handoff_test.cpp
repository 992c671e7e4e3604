#include "common/mail_infrared_handoff.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/os/file.h"
#include "platform/os/shortcut.h"
#include "platform/os/text.h"
#include "tests/support/temp_phone.h"

namespace {

const std::string kEchoArgs = std::string(STYLEKIT_TEST_PROGRAMS) + "/prog_echo_args";

class HandOffTest : public testing::Test {
 protected:
  // The phone's program at `relative` records how it was started.
  void InstallEcho(const std::string& relative) const {
    phone_.InstallProgram(relative, kEchoArgs);
  }
  bool Started() const {
    return os::GetFileAttributes(u"\\echo_args.txt") != os::kInvalidAttributes;
  }
  // The command line the program was started with, once it has written it.
  std::string Recorded() const {
    for (int i = 0; i < 500 && !Started(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!Started()) return "(not started)";
    const std::string text = phone_.ReadHostFile("echo_args.txt");
    return text.substr(0, text.find('\n'));
  }

  testing_support::TempPhone phone_;
};

TEST_F(HandOffTest, TheMailProgramGetsThePathAsOneQuotedArgument) {
  InstallEcho("Windows/tmail.exe");
  common::SendByMail(u"\\Storage Card\\My Tunes\\a b.wav", common::EmptyAttachment::kStartNothing);
  EXPECT_EQ(Recorded(), "-attach \"\\Storage Card\\My Tunes\\a b.wav\"");
}

TEST_F(HandOffTest, AnEmptyPathStartsTheMailProgramOnlyWhenAskedTo) {
  InstallEcho("Windows/tmail.exe");
  common::SendByMail(u"", common::EmptyAttachment::kStartNothing);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(Started());
  common::SendByMail(u"", common::EmptyAttachment::kStartMail);
  EXPECT_EQ(Recorded(), "-attach \"\"");
}

TEST_F(HandOffTest, ReceivingWaitsForTheReceiverTheShortcutLeadsTo) {
  InstallEcho("Windows/irrx.exe");
  // Without the shortcut there is nothing to start and nothing to wait for.
  common::ReceiveByInfrared();
  EXPECT_FALSE(Started());
  phone_.WriteHostFile("Windows/irrx.lnk",
                       os::ToUtf8(os::FormatShortcut({u"\\Windows\\irrx.exe", u""})));
  common::ReceiveByInfrared();
  EXPECT_TRUE(Started());  // written before it ended, so there at once
  EXPECT_EQ(Recorded(), "");
}

}  // namespace
