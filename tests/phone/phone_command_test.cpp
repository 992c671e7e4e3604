// The `phone` command as scripts use it: its own process, its messages and
// exit codes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <utility>

#include "tests/support/phone_command.h"
#include "tests/support/temp_phone.h"

namespace {

using testing_support::Phone;
using Result = testing_support::PhoneResult;

// Reads in binary pieces of up to 4096 bytes until fread gives 0. A file that cannot be opened
// gives the same empty string as an empty one, so a picture that was never written ends as {0, 0}
// in PngSize and GifSize and fails the size comparison there.
std::string ReadFile(const std::string& path) {
  std::string data;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) data.append(buffer, n);
    std::fclose(f);
  }
  return data;
}

// Width and height from a PNG's header ({0, 0} when it is none).
std::pair<int, int> PngSize(const std::string& path) {
  const std::string data = ReadFile(path);
  // The 24 bytes are the 8-byte signature, the first chunk's length and type (4 bytes each), then
  // width at 16 and height at 20. The size test must come first: it keeps compare and both be32
  // reads inside the data.
  if (data.size() < 24 || data.compare(1, 3, "PNG") != 0) return {0, 0};
  // PNG stores numbers with the highest byte first. The cast matters where char is signed: in 00
  // 00 00 B0 the last byte would otherwise count as -80 and spoil the OR, instead of giving 176.
  auto be32 = [&](size_t at) {
    int v = 0;
    for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<uint8_t>(data[at + i]);
    return v;
  };
  return {be32(16), be32(20)};
}

// Width and height from a GIF's screen descriptor ({0, 0} when it is none).
std::pair<int, int> GifSize(const std::string& path) {
  const std::string data = ReadFile(path);
  // Six bytes of signature and seven of screen descriptor make 13. The older GIF87a signature is
  // refused as well and gives {0, 0}.
  if (data.size() < 13 || data.compare(0, 6, "GIF89a") != 0) return {0, 0};
  // GIF stores the low byte first: 60 01 is 0x60 + 0x01 * 256 = 96 + 256 = 352.
  auto le16 = [&](size_t at) {
    return static_cast<uint8_t>(data[at]) | (static_cast<uint8_t>(data[at + 1]) << 8);
  };
  return {le16(6), le16(8)};
}

// Two different refusals are kept apart: a phone's folder with no server running, and a folder
// that is no phone at all. Only `status` treats the first as a normal answer.
TEST(PhoneCommand, EachCommandSaysSoWhenNoPhoneRuns) {
  testing_support::TempPhone phone;
  for (const char* command :
       {"key %s down", "shot %s a.png", "record %s a.gif", "wait %s", "clock %s +15m",
        "clock %s reset", "start %s \\\\Windows\\\\a.exe", "reg %s get A B", "stop %s"}) {
    char arguments[512];
    // Each format holds exactly one %s, for the phone's folder. The unquoted start path has four
    // backslashes in the source: C++ leaves two, and the shell leaves the single one the command
    // must see.
    std::snprintf(arguments, sizeof arguments, command, phone.root().c_str());
    const Result r = Phone(arguments);
    EXPECT_EQ(r.code, 1) << arguments;
    EXPECT_NE(r.output.find("no phone runs in " + phone.root()), std::string::npos)
        << arguments << ": " << r.output;
  }
  for (const char* command : {"key", "shot", "status", "run", "stop"}) {
    // `key` and `shot` need a second argument. Without it they would end with 2 for a mistake on
    // the command line and never get as far as looking for the phone.
    const std::string extra = std::string(command) == "key"    ? " down"
                              : std::string(command) == "shot" ? " a.png"
                                                               : "";
    const Result notAPhone = Phone(std::string(command) + " /tmp" + extra);
    EXPECT_EQ(notAPhone.code, 1) << command;
    EXPECT_NE(notAPhone.output.find("no phone in /tmp"), std::string::npos) << notAPhone.output;
  }
  // With standard error thrown away, the words have to come from standard output, where a script
  // would read them.
  const Result status = Phone("status " + phone.root(), "2>/dev/null");
  EXPECT_EQ(status.code, 0) << "a phone that is not running has a status too";
  EXPECT_NE(status.output.find("not running"), std::string::npos) << status.output;
}

// Each mistake on the command line is named in one line, with exit code 2,
// before anything reaches a phone.
TEST(PhoneCommand, CommandLineMistakesAreNamedInOneLineWithExitTwo) {
  testing_support::TempPhone phone;
  const std::string& dir = phone.root();
  // `message` is only a part of the expected line, so a case can pin as much of the wording as
  // matters; for a missing --scale value the option's name is enough.
  struct Case {
    std::string arguments;
    std::string message;
  };
  const Case cases[] = {
      {"frobnicate", "unknown command 'frobnicate'"},
      {"", "A subcommand is required"},
      {"run " + dir + " --scale 2x", "--scale: takes a whole number from 1 to 4, not '2x'"},
      {"run " + dir + " --scale 5", "--scale: takes a whole number from 1 to 4, not '5'"},
      {"run " + dir + " --scale", "--scale"},
      {"run " + dir + " --bogus", "unknown option --bogus"},
      {"shot " + dir + " x.jpg", "name it FILE.png, not x.jpg"},
      {"shot " + dir, "FILE is required"},
      {"record " + dir + " x.png", "name it FILE.gif, not x.png"},
      {"record " + dir + " x.gif --seconds 1.5", "--seconds: takes a whole number"},
      {"start " + dir + " /Windows/a.exe", "phone paths use \\, not /"},
      {"run " + dir + " --start Windows\\\\a.exe", "a phone path starts with \\"},
      {"key " + dir + " down sideways", "unknown key 'sideways'"},
      {"key " + dir, "KEY is required"},
      {"clock " + dir + " 15 minutes", "'15' is no time"},
      {"wait " + dir + " --timeout soon", "--timeout: takes a whole number"},
      {"reg " + dir + " set K V 1 --text --number", "excludes"},
      {"status", "DIR is required"},
  };
  for (const Case& c : cases) {
    const Result r = Phone(c.arguments);
    EXPECT_EQ(r.code, 2) << c.arguments << ": " << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << c.arguments << ": " << r.output;
    // The first newline must also be the last character, which rules out a second line and a
    // missing line end. Empty output has to be caught by the message check above, because its
    // size() - 1 wraps round to npos, the same value find returns.
    EXPECT_EQ(r.output.find('\n'), r.output.size() - 1) << "one line: " << r.output;
  }
}

TEST(PhoneCommand, HelpAndVersionGoToStandardOutput) {
  for (const char* arguments :
       {"--help", "run --help", "key --help", "event --help", "reg set --help"}) {
    const Result r = Phone(arguments, "2>/dev/null");
    EXPECT_EQ(r.code, 0) << arguments;
    EXPECT_NE(r.output.find("Usage: phone"), std::string::npos) << arguments << ": " << r.output;
  }
  EXPECT_NE(Phone("key --help", "2>/dev/null").output.find("left-soft right-soft back"),
            std::string::npos);
  const Result version = Phone("--version", "2>/dev/null");
  EXPECT_EQ(version.code, 0);
  // rfind with position 0 can match only at the very start, so this is a starts-with test: 0 on a
  // match, npos otherwise.
  EXPECT_EQ(version.output.rfind("phone ", 0), 0u) << version.output;
}

// One server is carried through the whole test, so the order counts: the refused runs come first,
// then the run that succeeds, then the commands that use it, and `stop` last. The pictures are
// also written into the phone's own temporary folder.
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
  // The same command line as before, with only the file added. Being refused again shows that the
  // file's presence is not what decides.
  ASSERT_EQ(
      Phone("run " + dir + " --headless --start '\\Windows\\w.exe' window W W 00ff00 >/dev/null")
          .code,
      1)
      << "a copied program is refused";
  phone.InstallProgram("Windows/w.exe", program);
  // Again the same command, now after InstallProgram. It returns while the phone goes on running,
  // and the commands below talk to that phone.
  ASSERT_EQ(Phone("run " + dir + " --headless --start '\\Windows\\w.exe' window W W 00ff00").code,
            0);
  EXPECT_EQ(Phone("run " + dir + " --headless").code, 1) << "one server per phone";

  // Count is set without --text and Name with it, yet `get` prints both as 12 and a line end. A
  // value that does not exist is told by exit code 1.
  EXPECT_EQ(Phone("reg " + dir + " set 'ControlPanel\\Home' Count 12").code, 0);
  EXPECT_EQ(Phone("reg " + dir + " set 'ControlPanel\\Home' Name 12 --text").code, 0);
  EXPECT_EQ(Phone("reg " + dir + " get 'ControlPanel\\Home' Count").output, "12\n");
  EXPECT_EQ(Phone("reg " + dir + " get 'ControlPanel\\Home' Name").output, "12\n");
  EXPECT_EQ(Phone("reg " + dir + " get 'ControlPanel\\Home' Missing").code, 1);

  // The offset is read back through `status`, which writes 15 minutes as days, hours and minutes.
  // The reset has to show as "none", not as an offset of zero.
  EXPECT_EQ(Phone("clock " + dir + " +15m").code, 0);
  EXPECT_NE(Phone("status " + dir).output.find("clock offset: +0d 00h 15m"), std::string::npos);
  EXPECT_EQ(Phone("clock " + dir + " reset").code, 0);
  EXPECT_NE(Phone("status " + dir).output.find("clock offset: none"), std::string::npos);
  // Waiting comes before the status and the pictures, since both depend on what the started
  // program has brought to the screen.
  EXPECT_EQ(Phone("wait " + dir).code, 0);

  const Result status = Phone("status " + dir);
  EXPECT_EQ(status.code, 0);
  for (const char* line : {"running\n", "in front: \\Windows\\w.exe, window \"W\"", "sound: off\n",
                           "vibration: off\n"}) {
    EXPECT_NE(status.output.find(line), std::string::npos) << line << " in " << status.output;
  }

  const std::string shot = dir + "/shot.png";
  EXPECT_EQ(Phone("shot " + dir + " " + shot).code, 0);
  EXPECT_EQ(PngSize(shot), std::make_pair(176, 220));
  // Writes over the first picture, so the new size also proves that an existing file is replaced.
  // Scale 2 doubles both sides: 176 x 220 becomes 352 x 440.
  EXPECT_EQ(Phone("shot " + dir + " " + shot + " --scale 2").code, 0);
  EXPECT_EQ(PngSize(shot), std::make_pair(352, 440));
  EXPECT_EQ(Phone("shot " + dir + " " + shot + " --window").code, 1) << "no window when headless";
  // The command line itself is well formed, so this failure ends with 1 and not 2, and the message
  // names the path that could not be written.
  const Result unwritable = Phone("shot " + dir + " " + dir + "/no/such/folder/a.png");
  EXPECT_EQ(unwritable.code, 1);
  EXPECT_NE(unwritable.output.find("cannot write " + dir + "/no/such/folder/a.png"),
            std::string::npos)
      << unwritable.output;

  const std::string gif = dir + "/screen.gif";
  EXPECT_EQ(Phone("record " + dir + " " + gif + " --seconds 1 --scale 2").code, 0);
  EXPECT_EQ(GifSize(gif), std::make_pair(352, 440));
  const Result noGif = Phone("record " + dir + " " + dir + "/no/such/folder/a.gif --seconds 1");
  EXPECT_EQ(noGif.code, 1);
  EXPECT_NE(noGif.output.find("cannot write"), std::string::npos) << noGif.output;

  EXPECT_EQ(Phone("stop " + dir).code, 0);
  // With the server gone, `wait` fails as it does for a phone that never ran.
  EXPECT_EQ(Phone("wait " + dir).code, 1);
}

}  // namespace

namespace {

// A phone made by `phone create` from this build: the suite's own programs.
class BuiltPhone {
 public:
  // Uses EXPECT because gtest's ASSERT macros return from the function, which a constructor does
  // not allow. A failed create therefore shows up again in the first command of the test.
  BuiltPhone() {
    EXPECT_EQ(Phone("create " + temp_.root() + "/phone").code, 0);
    dir_ = temp_.root() + "/phone";
  }
  // Runs before the members are destroyed, so the server is told to stop while temp_ still exists.
  // The exit code is ignored, because tests may have stopped the phone already or never have
  // started it; a test cut short by an ASSERT is covered too.
  ~BuiltPhone() { Phone("stop " + dir_); }
  const std::string& dir() const { return dir_; }

 private:
  testing_support::TempPhone temp_;
  std::string dir_;
};

TEST(PhoneCommand, AKeyRightAfterRunReachesTheLauncher) {
  BuiltPhone phone;
  const std::string& dir = phone.dir();
  // The launcher's fourth action is the sounds program; the key comes as
  // soon as `phone run` returns, every time.
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_EQ(Phone("run " + dir + " --headless").code, 0);
    // There is deliberately no `wait` between `run` and this key: it would hide a `run` that
    // returns before the launcher can take keys. The wait below is for the program the key starts,
    // so that `status` names it and not the launcher.
    ASSERT_EQ(Phone("key " + dir + " 4").code, 0);
    ASSERT_EQ(Phone("wait " + dir).code, 0);
    const Result status = Phone("status " + dir);
    EXPECT_NE(status.output.find("in front: \\Program Files\\Stylekit\\sounds.exe"),
              std::string::npos)
        << status.output;
    EXPECT_EQ(Phone("shot " + dir + " " + dir + "/sounds.png").code, 0);
    EXPECT_EQ(PngSize(dir + "/sounds.png"), std::make_pair(176, 220));
    // Has to succeed before the next round, because a second `run` on a phone that still has its
    // server is refused.
    ASSERT_EQ(Phone("stop " + dir).code, 0);
  }
}

TEST(PhoneCommand, RunFailsWithItsFirstProgramsErrorAndTheLogsPath) {
  BuiltPhone phone;
  const std::string& dir = phone.dir();
  // A program that is no program of this phone cannot start.
  const Result r = Phone("run " + dir + " --headless --start '\\My Documents\\none.exe'");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.output.find("cannot start \\My Documents\\none.exe"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find(dir + "/.phone/run/server.log"), std::string::npos) << r.output;
  // A first program that cannot start must not leave a server behind.
  EXPECT_NE(Phone("status " + dir).output.find("not running"), std::string::npos);
}

TEST(PhoneCommand, ASuiteProgramStartedOutsideAPhoneSaysHowToStartIt) {
  BuiltPhone phone;
  const std::string programs = std::string(STYLEKIT_TEST_PROGRAMS) + "/../..";
  for (const char* name : {"sounds", "themes", "startmenu", "launcher", "wallpaper"}) {
    SCOPED_TRACE(name);
    // The phone exists but does not run; the test's headless permission is
    // taken away, as a user's shell has none.
    const std::string line = "env -u PHONE_HEADLESS PHONE_ROOT=" + phone.dir() + " timeout 20 " +
                             programs + "/" + name + "/" + name + " 2>&1";
    // `timeout 20` puts a limit on a program that stays open instead of refusing; it then ends
    // with 124, which the check for 1 rejects. Standard error is joined to the pipe, so the hint
    // is found on either stream.
    FILE* pipe = ::popen(line.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[1024];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    const int status = ::pclose(pipe);
    // WEXITSTATUS means something only after a normal exit, so WIFEXITED is asked first and a
    // program killed by a signal fails here.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << output;
    // The hint has to be a command that can be pasted into a shell: the single quotes protect the
    // backslashes and the space in "Program Files".
    EXPECT_NE(output.find("phone start " + phone.dir() + " '\\Program Files\\Stylekit\\" + name +
                          ".exe'"),
              std::string::npos)
        << output;
  }
}

}  // namespace
