/*
 * Opens programs, shortcuts and documents through os::ShellOpen on a temporary phone and checks
 * what really ran. The fixture installs one echo program under two paths; a started copy records
 * its command line and phone path in echo_args.txt, which Ran reads back and NothingRan expects to
 * be empty. Runs share that one record, so the loops that start programs delete it between cases.
 * Shortcut text is also parsed and formatted on its own, without a phone.
 */
#include "platform/os/shell.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <vector>

#include "platform/os/shortcut.h"
#include "platform/os/text.h"
#include "tests/support/temp_phone.h"

namespace {

const std::string kEchoArgs = std::string(STYLEKIT_TEST_PROGRAMS) + "/prog_echo_args";

// What prog_echo_args saw: its command line and its own phone path.
struct Echo {
  std::u16string commandLine;
  std::u16string programPath;
};

// A text as a UTF-16 file with its byte-order mark.
std::string Utf16Bytes(std::u16string_view text) {
  std::string bytes = "\xFF\xFE";
  for (char16_t c : text) {
    // Low byte first, to agree with the FF FE mark: '9' (0x0039) becomes the bytes 39 00.
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    phone_.MakeHostFolder("Windows");
    phone_.MakeHostFolder("Program Files/Tools");
    InstallEcho("Windows/echo.exe");
    // The blanks in this path make shortcuts quote their target, which the first program does not
    // need.
    InstallEcho("Program Files/Tools/echo tool.exe");
  }

  // Installing matters: the same bytes put in place with WriteHostFile are refused, as
  // FilesThePhoneWasNotMadeWithNeverRun shows.
  void InstallEcho(const std::string& relative) const {
    phone_.InstallProgram(relative, kEchoArgs);
  }

  // Waits for the started program and reads what it recorded.
  Echo Ran(os::Process& process) const {
    EXPECT_TRUE(process.valid());
    // The record is read only after the program has ended, otherwise it could be absent or half
    // written.
    EXPECT_TRUE(process.Wait());
    std::string text = phone_.ReadHostFile("echo_args.txt");
    // The first line is the command line and all that follows is the path, so a command line with
    // a line break in it would be split wrongly. A record without a newline gives two empty
    // strings, which do not meet the expectations of the tests that call this.
    size_t newline = text.find('\n');
    if (newline == std::string::npos) return {};
    return {os::FromUtf8(text.substr(0, newline)), os::FromUtf8(text.substr(newline + 1))};
  }

  // Tells about the whole test so far, not just the last open: a record left by an earlier run
  // makes it false.
  bool NothingRan() const { return phone_.ReadHostFile("echo_args.txt").empty(); }

  testing_support::TempPhone phone_;
};

TEST_F(ShellTest, ProgramRunsWithTheParametersAsItsCommandLine) {
  os::Process process;
  ASSERT_TRUE(os::ShellOpen(u"\\WINDOWS\\Echo.EXE", u"-to \"a b\"", &process));
  Echo echo = Ran(process);
  EXPECT_EQ(echo.commandLine, u"-to \"a b\"");
  // The program sees its path in the spelling it was installed with, not the one used to open it.
  EXPECT_EQ(echo.programPath, u"\\Windows\\echo.exe");
  // Starts at 1 so that the 0 below must have come from ExitCode.
  uint32_t code = 1;
  ASSERT_TRUE(process.ExitCode(code));
  EXPECT_EQ(code, 0u);
}

TEST_F(ShellTest, VerbsAndShowModes) {
  struct Case {
    std::u16string_view verb;
    int show;
    bool opens;
  };
  // An empty verb means open, and the verb's letter case does not matter. Other verbs are refused
  // even for a program that could run.
  const Case cases[] = {
      {u"", os::kShowNormal, true},      {u"open", os::kShowMinimized, true},
      {u"Open", os::kShowNormal, true},  {u"print", os::kShowNormal, false},
      {u"edit", os::kShowNormal, false},
  };
  for (const Case& c : cases) {
    os::ShellOpenRequest request;
    request.file = u"\\Windows\\echo.exe";
    request.parameters = u"v";
    request.verb = c.verb;
    request.show = c.show;
    os::Process process;
    EXPECT_EQ(os::ShellOpen(request, &process), c.opens) << os::ToUtf8(c.verb);
    if (c.opens) {
      EXPECT_EQ(Ran(process).commandLine, u"v");
    }
    // Without this, a later case whose program recorded nothing would read the record of the case
    // before it.
    std::remove(phone_.Host("echo_args.txt").c_str());
  }
  EXPECT_TRUE(NothingRan());
}

TEST_F(ShellTest, ShortcutsLeadToTheirTargetWithTheirArguments) {
  struct Case {
    std::string bytes;            // the shortcut file
    std::u16string_view extra;    // parameters given to the open
    std::u16string_view program;  // what ran
    // The shortcut's own arguments come first and those of the open follow after one blank: "one"
    // and "two" give "one two".
    std::u16string_view commandLine;
  };
  // A shortcut is a number, '#', a target (quoted if it has blanks) and arguments, all on the
  // first line. Blanks and line ends at the end are dropped but those inside stay: "-x  y \r\n"
  // gives "-x  y". The same Cyrillic word is expected from UTF-8 after a byte-order mark and from
  // single Windows-1251 bytes, which are not valid UTF-8.
  const Case cases[] = {
      {"22#\\Windows\\echo.exe -to", u"", u"\\Windows\\echo.exe", u"-to"},
      {"40#\"\\Program Files\\Tools\\echo tool.exe\" -x  y \r\n", u"",
       u"\\Program Files\\Tools\\echo tool.exe", u"-x  y"},
      {"1#\\windows\\ECHO.exe", u"", u"\\Windows\\echo.exe", u""},
      // The length is never trusted, however wrong.
      {"999#\\Windows\\echo.exe one", u"two", u"\\Windows\\echo.exe", u"one two"},
      {"5#\\Windows\\echo.exe\nsecond line is ignored", u"", u"\\Windows\\echo.exe", u""},
      {"\xEF\xBB\xBF"
       "9#\\Windows\\echo.exe \xD0\xA2\xD0\xB5\xD0\xBC\xD1\x8B",
       u"", u"\\Windows\\echo.exe", u"Темы"},
      {"9#\\Windows\\echo.exe \xD2\xE5\xEC\xFB", u"", u"\\Windows\\echo.exe", u"Темы"},
      {Utf16Bytes(u"9#\\Windows\\echo.exe u"), u"", u"\\Windows\\echo.exe", u"u"},
      {"20#\\Windows\\next.lnk -a", u"-b", u"\\Windows\\echo.exe", u"-n -a -b"},
  };
  // One shortcut leading to another: arguments nearest the program come first, so -n from here
  // precedes -a from go.lnk and -b from the caller.
  phone_.WriteHostFile("Windows/next.lnk", "20#\\Windows\\echo.exe -n");
  for (const Case& c : cases) {
    phone_.WriteHostFile("My Documents/go.lnk", c.bytes);
    os::Process process;
    ASSERT_TRUE(os::ShellOpen(u"\\My Documents\\go.lnk", c.extra, &process)) << c.bytes;
    Echo echo = Ran(process);
    EXPECT_EQ(echo.programPath, c.program) << c.bytes;
    EXPECT_EQ(echo.commandLine, c.commandLine) << c.bytes;
    std::remove(phone_.Host("echo_args.txt").c_str());
  }
}

TEST_F(ShellTest, MalformedShortcutsStartNothing) {
  // The number must be there, touch the '#' and not run to ten digits, though a wrong value such
  // as 999 is accepted above. The target must be a full path to an existing program, with no "..",
  // wildcard or unclosed quote, and a blank must separate a closing quote from the arguments. A
  // leading newline leaves the first line empty. The padded case is longer than kMaxShortcutBytes,
  // whatever that limit is.
  const std::string cases[] = {
      "",
      "\\Windows\\echo.exe",
      "#\\Windows\\echo.exe",
      "12 #\\Windows\\echo.exe",
      "1234567890#\\Windows\\echo.exe",
      "12#",
      "12#   ",
      "12#\"\"",
      "12#\"\\Windows\\echo.exe",
      "12#\"\\Windows\\echo.exe\"-x",
      "12#Windows\\echo.exe",
      "12#echo.exe",
      "12#\\Windows\\..\\Windows\\echo.exe",
      "12#\\Windows\\",
      "12#\\Win*\\echo.exe",
      "12#\\Windows\\missing.exe",
      "12#\\Windows",
      "\n12#\\Windows\\echo.exe",
      "12#\\Windows\\echo.exe" + std::string(os::kMaxShortcutBytes, ' '),
      "12#\\" + std::string(300, 'a') + ".exe",
      "12#\\Windows\\self.lnk",
  };
  // A shortcut to itself has no end, so the open must give up and return false instead of
  // following it forever.
  phone_.WriteHostFile("Windows/self.lnk", "20#\\Windows\\self.lnk");
  for (const std::string& bytes : cases) {
    phone_.WriteHostFile("bad.lnk", bytes);
    os::Process process;
    // Cuts the message short, since one case is longer than kMaxShortcutBytes.
    EXPECT_FALSE(os::ShellOpen(u"\\bad.lnk", u"", &process)) << bytes.substr(0, 60);
    EXPECT_FALSE(process.valid());
  }
  // The loop deletes no record, so a single program started by one of the cases would show here.
  EXPECT_TRUE(NothingRan());
}

TEST_F(ShellTest, DocumentsGoToTheHandlerRegisteredForTheirExtension) {
  phone_.WriteHostFile("My Documents/Theme One.hme", "package");
  phone_.WriteHostFile("My Documents/tune.WAV", "RIFF");
  // Extensions match in any letter case, both when registered and when looked up: .HME answers for
  // .hme, and .wav for tune.WAV.
  ASSERT_TRUE(os::SetShellOpenHandler(u".HME", u"\\Windows\\echo.exe"));
  ASSERT_TRUE(os::SetShellOpenHandler(u".wav", u"\\Program Files\\Tools\\echo tool.exe"));
  EXPECT_EQ(os::ShellOpenHandler(u".hme"), u"\\Windows\\echo.exe");

  os::Process process;
  // The parameters of the open do not reach the handler. Its whole command line is the document's
  // path as the caller spelled it, without quotes despite the blank.
  ASSERT_TRUE(os::ShellOpen(u"\\my documents\\theme one.hme", u"ignored", &process));
  Echo echo = Ran(process);
  EXPECT_EQ(echo.programPath, u"\\Windows\\echo.exe");
  EXPECT_EQ(echo.commandLine, u"\\my documents\\theme one.hme");

  // The first record is still there, so the checks below pass only if the second program replaced
  // it.
  ASSERT_TRUE(os::ShellOpen(u"\\My Documents\\tune.WAV", u"", &process));
  echo = Ran(process);
  EXPECT_EQ(echo.programPath, u"\\Program Files\\Tools\\echo tool.exe");
  EXPECT_EQ(echo.commandLine, u"\\My Documents\\tune.WAV");
}

TEST_F(ShellTest, FilesThatCannotBeOpenedStartNothing) {
  phone_.WriteHostFile("My Documents/notes.txt", "text");
  phone_.WriteHostFile("My Documents/README", "no extension");
  phone_.WriteHostFile("My Documents/fake.exe", "not a program");
  phone_.WriteHostFile("My Documents/a.cab", "MSCF");
  phone_.WriteHostFile("My Documents/a.mid", "MThd");
  phone_.MakeHostFolder("My Documents/folder.exe");
  // Registering does not look at the handler, so both calls succeed; the refusal comes when a
  // document is opened.
  ASSERT_TRUE(os::SetShellOpenHandler(u".cab", u"\\Windows\\installer.exe"));  // missing
  ASSERT_TRUE(os::SetShellOpenHandler(u".mid", u"\\Windows\\player.txt"));     // no program
  // A bare "echo.exe" is not searched for in \Windows, and a path with ".." is refused even though
  // it would lead to an installed program.
  const std::u16string_view files[] = {
      u"",
      u"echo.exe",
      u"\\Windows\\missing.exe",
      u"\\Windows\\..\\Windows\\echo.exe",
      u"\\My Documents\\notes.txt",
      u"\\My Documents\\README",
      u"\\My Documents\\fake.exe",
      u"\\My Documents\\folder.exe",
      u"\\My Documents\\a.cab",
      u"\\My Documents\\a.mid",
      u"\\My Documents\\missing.lnk",
  };
  for (std::u16string_view file : files) {
    os::Process process;
    EXPECT_FALSE(os::ShellOpen(file, u"", &process)) << os::ToUtf8(file);
    EXPECT_FALSE(process.valid());
  }
  // An extension needs its dot and at least one character after it.
  EXPECT_FALSE(os::SetShellOpenHandler(u"cab", u"\\Windows\\echo.exe"));
  EXPECT_FALSE(os::SetShellOpenHandler(u".", u"\\Windows\\echo.exe"));
  EXPECT_EQ(os::ShellOpenHandler(u".txt"), u"");
  EXPECT_TRUE(NothingRan());
}

TEST(Shortcut, ParsesWhatItFormats) {
  const os::Shortcut shortcuts[] = {
      {u"\\Windows\\tmail.exe", u"-to"},
      {u"\\Program Files\\Stylekit\\themes.exe", u""},
      {u"\\a b\\c.lnk", u"\"quoted arg\" x"},
      {u"\\Windows\\Темы.exe", u"тема"},
  };
  for (const os::Shortcut& shortcut : shortcuts) {
    std::u16string text = os::FormatShortcut(shortcut);
    os::Shortcut parsed;
    ASSERT_TRUE(os::ParseShortcut(text, parsed)) << os::ToUtf8(text);
    EXPECT_EQ(parsed.target, shortcut.target);
    EXPECT_EQ(parsed.arguments, shortcut.arguments);
  }
  // The number counts the characters after '#', quotes included: 18 for the target, a blank and
  // "-to" make 22. Below, a target of 10 with two quotes makes 12, and empty arguments add no
  // blank.
  EXPECT_EQ(os::FormatShortcut({u"\\Windows\\tmail.exe", u"-to"}), u"22#\\Windows\\tmail.exe -to");
  EXPECT_EQ(os::FormatShortcut({u"\\a b\\c.exe", u""}), u"12#\"\\a b\\c.exe\"");
}

// What the shell told the user it would not run.
std::vector<std::u16string>& Refused() {
  static std::vector<std::u16string> refused;
  return refused;
}

void NoteRefusal(std::u16string_view program) {
  // Stores a copy, because the view need not outlive the call.
  Refused().emplace_back(program);
}

// A program's bytes that came into the phone from outside (a package or a
// beam put them there, execute bit and all) are data: opening them directly,
// through a shortcut or as the handler of a document runs nothing, and the
// user is told which program cannot run.
TEST_F(ShellTest, FilesThePhoneWasNotMadeWithNeverRun) {
  for (const char* relative : {"Windows/wallpaper.exe", "My Documents/Beamed.EXE"}) {
    // Byte for byte the program that runs elsewhere in these tests, and executable below, so
    // neither content nor permissions can explain the refusal.
    phone_.WriteHostFile(relative, phone_.ReadHostFile("Windows/echo.exe"));
    chmod(phone_.Host(relative).c_str(), 0755);
  }
  phone_.WriteHostFile("Windows/Start Menu/Обои.lnk", "21#\\Windows\\wallpaper.exe -x");
  phone_.WriteHostFile("My Documents/chain.lnk", "25#\"\\Windows\\Start Menu\\Обои.lnk\"");
  phone_.WriteHostFile("My Documents/a.bee", "a document");
  ASSERT_TRUE(os::SetShellOpenHandler(u".bee", u"\\My Documents\\Beamed.EXE"));
  struct Case {
    std::u16string_view file;
    // Names the program at the end of the way, not the file opened, in the spelling that led to
    // it: the caller's, the shortcut's or the handler's.
    std::u16string_view refused;
  };
  const Case cases[] = {
      {u"\\Windows\\wallpaper.exe", u"\\Windows\\wallpaper.exe"},
      {u"\\my documents\\beamed.exe", u"\\my documents\\beamed.exe"},
      {u"\\Windows\\Start Menu\\Обои.lnk", u"\\Windows\\wallpaper.exe"},
      {u"\\My Documents\\chain.lnk", u"\\Windows\\wallpaper.exe"},
      {u"\\My Documents\\a.bee", u"\\My Documents\\Beamed.EXE"},
  };
  os::SetCannotRunNotice(&NoteRefusal);
  for (const Case& c : cases) {
    Refused().clear();
    os::Process process;
    EXPECT_FALSE(os::ShellOpen(c.file, u"", &process)) << os::ToUtf8(c.file);
    EXPECT_FALSE(process.valid());
    // Exactly one notice for each open, even when two shortcuts lie on the way.
    EXPECT_EQ(Refused(), std::vector<std::u16string>{std::u16string(c.refused)})
        << os::ToUtf8(c.file);
  }
  // The notice is set outside the fixture, so it would otherwise stay in force for later tests.
  os::SetCannotRunNotice(nullptr);
  EXPECT_TRUE(NothingRan());
  EXPECT_FALSE(os::IsPhoneProgram(u"\\Windows\\wallpaper.exe"));
  EXPECT_TRUE(os::IsPhoneProgram(u"\\Windows\\ECHO.exe"));
}

}  // namespace
