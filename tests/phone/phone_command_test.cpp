// The `phone` command as scripts use it: its own process, its messages and
// exit codes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "tests/support/temp_phone.h"

namespace {

std::string PhoneCommand() {
  return std::string(STYLEKIT_TEST_PROGRAMS) + "/../../phone/phone";
}

struct Result {
  int code = -1;
  std::string output;  // stdout and stderr
};

Result Phone(const std::string& arguments) {
  Result result;
  const std::string line = PhoneCommand() + " " + arguments + " 2>&1";
  FILE* pipe = ::popen(line.c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  const int status = ::pclose(pipe);
  result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

TEST(PhoneCommand, EachCommandSaysSoWhenNoPhoneRuns) {
  testing_support::TempPhone phone;
  for (const char* command : {"key %s down", "shot %s /dev/null", "wait %s", "clock %s +15m",
                              "start %s \\\\Windows\\\\a.exe", "reg %s get A B", "stop %s"}) {
    char arguments[512];
    std::snprintf(arguments, sizeof arguments, command, phone.root().c_str());
    const Result r = Phone(arguments);
    EXPECT_EQ(r.code, 1) << arguments;
    EXPECT_NE(r.output.find("no phone runs in " + phone.root()), std::string::npos)
        << arguments << ": " << r.output;
  }
  const Result notAPhone = Phone("key /tmp down");
  EXPECT_EQ(notAPhone.code, 1);
  EXPECT_NE(notAPhone.output.find("no phone in /tmp"), std::string::npos) << notAPhone.output;
}

TEST(PhoneCommand, HeadlessPhoneIsScriptedAndStopped) {
  testing_support::TempPhone phone;
  const std::string& dir = phone.root();
  // No launcher in this phone: a program of the test is started instead.
  const std::string program = std::string(STYLEKIT_TEST_PROGRAMS) + "/prog_phone_window";
  phone.MakeHostFolder("Windows");
  ASSERT_EQ(
      Phone("run " + dir + " --headless --start '\\Windows\\w.exe' window W W 00ff00 >/dev/null")
          .code,
      1)
      << "a program that is not there is refused";
  // A copy of a program among the phone's files is only data; the phone
  // runs it once it is one of its programs.
  ASSERT_EQ(std::system(("cp " + program + " " + dir + "/Windows/w.exe").c_str()), 0);
  ASSERT_EQ(
      Phone("run " + dir + " --headless --start '\\Windows\\w.exe' window W W 00ff00 >/dev/null")
          .code,
      1)
      << "a copied program is refused";
  phone.InstallProgram("Windows/w.exe", program);
  ASSERT_EQ(Phone("run " + dir + " --headless --start '\\Windows\\w.exe' window W W 00ff00").code,
            0);
  EXPECT_EQ(Phone("run " + dir + " --headless").code, 1) << "one server per phone";

  EXPECT_EQ(Phone("reg " + dir + " set 'ControlPanel\\Home' Count 12").code, 0);
  EXPECT_EQ(Phone("reg " + dir + " set 'ControlPanel\\Home' Name 12 --text").code, 0);
  EXPECT_EQ(Phone("reg " + dir + " get 'ControlPanel\\Home' Count").output, "12\n");
  EXPECT_EQ(Phone("reg " + dir + " get 'ControlPanel\\Home' Name").output, "12\n");
  EXPECT_EQ(Phone("reg " + dir + " get 'ControlPanel\\Home' Missing").code, 1);

  const Result badKey = Phone("key " + dir + " down sideways");
  EXPECT_EQ(badKey.code, 1);
  EXPECT_NE(badKey.output.find("unknown key 'sideways'"), std::string::npos);
  EXPECT_EQ(Phone("clock " + dir + " +15m").code, 0);
  EXPECT_EQ(Phone("clock " + dir + " 15 minutes").code, 1);
  EXPECT_EQ(Phone("wait " + dir).code, 0);
  const std::string shot = dir + "/shot.png";
  EXPECT_EQ(Phone("shot " + dir + " " + shot).code, 0);
  EXPECT_EQ(Phone("shot " + dir + " " + shot + " --window").code, 1) << "no window when headless";
  FILE* png = std::fopen(shot.c_str(), "rb");
  ASSERT_NE(png, nullptr);
  char magic[4] = {};
  EXPECT_EQ(std::fread(magic, 1, 4, png), 4u);
  std::fclose(png);
  EXPECT_EQ(std::string(magic + 1, 3), "PNG");

  EXPECT_EQ(Phone("stop " + dir).code, 0);
  EXPECT_EQ(Phone("wait " + dir).code, 1);
}

}  // namespace
