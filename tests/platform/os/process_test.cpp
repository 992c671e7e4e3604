/*
 * Starts real helper programs and checks what reaches them and what comes back: the command line,
 * the program's own phone path, exit codes, timed waits and termination. Helpers are started by
 * host path, or by phone path once InstallProgram has put them on the phone. Each test keeps a
 * TempPhone alive while its children run, and the echo helper leaves its findings there in a file
 * that may be read only after the child has ended. An exit code is likewise available only once
 * the process is over.
 */
#include "platform/os/process.h"

#include "platform/os/phone_programs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/os/text.h"
#include "tests/support/temp_phone.h"

namespace {

const std::string kPrograms = STYLEKIT_TEST_PROGRAMS;
// Built from kPrograms, which must stay above it: globals of one source file are initialized from
// top to bottom.
const std::string kEchoArgs = kPrograms + "/prog_echo_args";
const std::string kExitWith = kPrograms + "/prog_exit_with";

// What prog_echo_args saw: its command line and its own phone path.
struct Echo {
  std::u16string commandLine;
  std::u16string programPath;
};

// Takes the process by value, so the handle is owned here until the echo has been read. The wait
// comes first because the child writes the file.
Echo RunEcho(const testing_support::TempPhone& phone, os::Process process) {
  EXPECT_TRUE(process.valid());
  EXPECT_TRUE(process.Wait());
  // A value no helper is expected to return, so the zero below must have been written by ExitCode.
  uint32_t code = 0xDEAD;
  EXPECT_TRUE(process.ExitCode(code));
  EXPECT_EQ(code, 0u);
  std::string text = phone.ReadHostFile("echo_args.txt");
  // The first newline separates the command line from the program path, so command lines given to
  // this helper must not contain one. Without any newline both fields stay empty.
  size_t newline = text.find('\n');
  if (newline == std::string::npos) return {};
  return {os::FromUtf8(text.substr(0, newline)), os::FromUtf8(text.substr(newline + 1))};
}

void CopyExecutable(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  out << in.rdbuf();
  // Closing flushes the bytes and ends the writing before the file becomes executable. Linux
  // refuses to run a file that is still open for writing.
  out.close();
  chmod(to.c_str(), 0755);
}

TEST(Process, CommandLineArrivesUnchanged) {
  const std::u16string lines[] = {
      u"",
      u"-T",
      u"uninstall",
      u"  two  spaces and a tab\t",
      u"\"quoted \\\" text\" 'single' $HOME `id` ; | > out *",
      u"Тема «Осень» \\Windows\\Темы\\осень.hme",
      u"emoji \U0001F600 and \u00e9",
  };
  for (const std::u16string& line : lines) {
    // A new phone for each line, so an echo file left by an earlier round cannot pass for this
    // one's.
    testing_support::TempPhone phone;
    Echo echo = RunEcho(phone, os::StartHostProgram(kEchoArgs, line));
    EXPECT_EQ(echo.commandLine, line) << os::ToUtf8(line);
  }
}

TEST(Process, CommandLineEndsAtZeroCharacter) {
  testing_support::TempPhone phone;
  // The explicit length, 2 + 1 + 4 = 7, carries the zero and the text behind it into the string.
  // Without it the literal would already end at "-T" and the test would prove nothing.
  Echo echo = RunEcho(phone, os::StartHostProgram(kEchoArgs, std::u16string(u"-T\0rest", 7)));
  EXPECT_EQ(echo.commandLine, u"-T");
}

TEST(Process, StartedByPhonePathOnItsPhone) {
  testing_support::TempPhone phone;
  phone.InstallProgram("Windows/Echo.exe", kEchoArgs);
  // Phone paths ignore letter case.
  Echo echo = RunEcho(phone, os::StartProgram(u"\\WINDOWS\\echo.EXE", u"uninstall"));
  EXPECT_EQ(echo.commandLine, u"uninstall");
  // The program sees the spelling stored on disk, not the one it was started by.
  EXPECT_EQ(echo.programPath, u"\\Windows\\Echo.exe");
}

TEST(Process, PathsThatLeadToNoProgramFail) {
  testing_support::TempPhone phone;
  phone.WriteHostFile("Windows/readme.txt", "not a program");
  // A program's bytes with the execute bit, brought into the phone (by a
  // package, say): data all the same, since the phone was not made with it.
  CopyExecutable(kEchoArgs, phone.Host("echo.exe"));
  phone.InstallProgram("Windows/gone.exe", kEchoArgs);
  std::remove(phone.Host("Windows/gone.exe").c_str());
  const std::u16string paths[] = {
      u"",
      u"\\echo.exe",
      u"\\Windows\\gone.exe",  // recorded, but its phone file is gone
      u"echo.exe",             // relative
      u"\\missing.exe",
      u"\\Windows",              // a folder
      u"\\Windows\\readme.txt",  // not executable
      u"\\Windows\\..\\echo.exe",
      u"\\" + std::u16string(300, u'a') + u".exe",
      u"\\ech?.exe",
  };
  for (const std::u16string& path : paths) {
    os::Process process = os::StartProgram(path, u"");
    EXPECT_FALSE(process.valid()) << os::ToUtf8(path);
    // Waiting on a process that never started reports failure at once.
    EXPECT_FALSE(process.Wait(0));
  }
  EXPECT_FALSE(os::StartHostProgram(phone.Host("nothing"), u"").valid());
  // Nor does a phone file run when asked for by its host path.
  EXPECT_FALSE(os::StartHostProgram(phone.Host("echo.exe"), u"").valid());
  // Recording must refuse it too, or a file brought in later could turn itself into a program.
  EXPECT_FALSE(os::RecordPhoneProgram(u"\\echo.exe", phone.Host("echo.exe")));
}

TEST(Process, ExitCodes) {
  struct Case {
    std::u16string commandLine;
    uint32_t code;
  };
  // The host keeps 8 bits of an exit status: -1 reads as 255.
  const Case cases[] = {{u"0", 0}, {u"2", 2}, {u"183", 183}, {u"-1", 255}};
  testing_support::TempPhone phone;
  for (const Case& c : cases) {
    os::Process process = os::StartHostProgram(kExitWith, c.commandLine);
    ASSERT_TRUE(process.Wait());
    uint32_t code = 0xDEAD;
    ASSERT_TRUE(process.ExitCode(code));
    EXPECT_EQ(code, c.code) << os::ToUtf8(c.commandLine);
  }
}

TEST(Process, TimedWaitRunsOutOnTheClockAndTerminateEnds) {
  testing_support::TempPhone phone;
  // Stands in for real time, so the two seconds below pass only when the test advances the clock.
  os::ManualClock clock;
  os::Process process = os::StartHostProgram(kExitWith, u"hang");
  ASSERT_TRUE(process.valid());
  EXPECT_GT(process.id(), 0);

  // -1 means that the thread has not stored anything yet; the wait's answer turns into 0 or 1.
  std::atomic<int> result{-1};
  std::thread waiter([&] { result = process.Wait(2000); });
  // Advancing before the thread has begun to wait could count the deadline from the later time,
  // and the join would then hang.
  ASSERT_TRUE(clock.WaitForWaiters(1));
  clock.Advance(2000);
  waiter.join();
  EXPECT_EQ(result, 0);
  uint32_t code = 0;
  // The timeout leaves the child running, so there is no exit code yet.
  EXPECT_FALSE(process.ExitCode(code));

  ASSERT_TRUE(process.Terminate(0xFFFFFFFF));
  ASSERT_TRUE(process.Wait());
  ASSERT_TRUE(process.ExitCode(code));
  // All 32 bits come back, although a host exit status keeps only 8, so this code cannot have
  // travelled through that status.
  EXPECT_EQ(code, 0xFFFFFFFFu);
  // A process that has ended cannot be terminated again, and its code stays as it was.
  EXPECT_FALSE(process.Terminate(1));
}

TEST(Process, MovedHandleKeepsTheProcess) {
  testing_support::TempPhone phone;
  os::Process first = os::StartHostProgram(kExitWith, u"2");
  os::Process second = std::move(first);
  EXPECT_FALSE(first.valid());  // NOLINT(bugprone-use-after-move): the moved-from process
  ASSERT_TRUE(second.Wait());
  uint32_t code = 0;
  ASSERT_TRUE(second.ExitCode(code));
  EXPECT_EQ(code, 2u);
}

}  // namespace
