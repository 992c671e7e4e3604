/*
 * Installs packages on a temporary phone and checks what reaches its files, registry and
 * shortcuts, and that a refused package leaves them as they were. The packages come from the
 * themes program's own writer, from gcab, or from RawCabinet, which lays the bytes out by hand. A
 * fixture test puts a cabinet on the phone by its host path, gives InstallPackage its phone path
 * and compares the outcome, often with PhoneFiles listings taken before and after. Table tests use
 * one phone for their whole table, so they remove or discount what an earlier case left. The
 * remaining tests cover the steps around an installation: the command line, the opening of arrived
 * files, the handlers of a newly made phone and the path rules.
 */
#include "phone/installer/package_installer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "common/registry_key.h"
#include "phone/create_phone.h"
#include "phone/installer/cabinet.h"
#include "phone/installer/install_names.h"
#include "phone/installer/installer_command.h"
#include "phone/installer/open_arrived.h"
#include "phone/installer/setup_script.h"
#include "platform/os/file.h"
#include "platform/os/phone_database.h"
#include "platform/os/phone_root.h"
#include "platform/os/registry.h"
#include "platform/os/shell.h"
#include "platform/os/shortcut.h"
#include "platform/os/text.h"
#include "tests/support/temp_phone.h"
#include "themes/package_writer.h"
#include "themes/setup_document.h"

namespace {

namespace fs = std::filesystem;

// Returns the raw status of std::system, so 0 is the one value that means success; a missing tool
// gives another. In a chain such as "cd x && gcab y" the redirection covers the last command
// alone.
int RunTool(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str());
}

// Appends the low `bytes` bytes of `value`, lowest first, as cabinet fields are stored: 0x5A21 in
// two bytes becomes 21 5A. `bytes` may be at most 4, as a shift by 32 or more is undefined for
// this type.
void Put(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The tests fill this by position, as in {c.stored, "data", true}, so the order of the fields
// matters.
struct RawEntry {
  std::string name;  // the stored bytes
  std::string data;
  // Says how the name's bytes are to be read: true marks them as UTF-8 in the cabinet, false
  // leaves them to the phone's character set.
  bool utf8 = false;
};

// An uncompressed single-folder cabinet written byte by byte, so that a test
// can store names no well-behaved tool would write.
std::string RawCabinet(const std::vector<RawEntry>& entries) {
  // The file records and the contents are gathered first, because the header in front of them
  // needs their sizes.
  std::string files, data;
  uint32_t offset = 0;
  for (const RawEntry& entry : entries) {
    Put(files, static_cast<uint32_t>(entry.data.size()), 4);
    // Where the file begins in the folder's unpacked data. For "fine" followed by "evil" the two
    // offsets are 0 and 4.
    Put(files, offset, 4);
    Put(files, 0, 2);       // folder 0
    Put(files, 0x5A21, 2);  // date
    Put(files, 0, 2);       // time
    // 0x20 is the archive attribute; 0xA0 adds 0x80, the cabinet format's mark for a UTF-8 name.
    Put(files, entry.utf8 ? 0xA0 : 0x20, 2);
    files += entry.name;
    files += '\0';
    data += entry.data;
    offset += static_cast<uint32_t>(entry.data.size());
  }
  // The fixed header takes 36 bytes and the single folder record 8, so the file records begin at
  // 44.
  const uint32_t filesStart = 36 + 8;
  const uint32_t dataStart = filesStart + static_cast<uint32_t>(files.size());
  std::string cab = "MSCF";
  Put(cab, 0, 4);
  // The size of the whole cabinet, with 8 for the data block's own header. One file "a.txt"
  // holding "x" has a record of 16 + 6 = 22 bytes, so the data block starts at 66 and the total is
  // 66 + 8 + 1 = 75.
  Put(cab, dataStart + 8 + static_cast<uint32_t>(data.size()), 4);
  Put(cab, 0, 4);
  Put(cab, filesStart, 4);
  Put(cab, 0, 4);
  // The version is stored with its minor part first, so these two bytes read as 1.3.
  cab += '\x03';
  cab += '\x01';
  Put(cab, 1, 2);  // folders
  Put(cab, static_cast<uint32_t>(entries.size()), 2);
  Put(cab, 0, 2);  // flags
  Put(cab, 0, 2);
  Put(cab, 0, 2);
  Put(cab, dataStart, 4);  // folder: its first data block
  // One data block holds everything. The format allows a block 32,768 unpacked bytes, so the
  // entries together must not exceed that.
  Put(cab, 1, 2);
  Put(cab, 0, 2);  // stored
  cab += files;
  Put(cab, 0, 4);  // no checksum
  // The packed and the unpacked size are the same, as the data is stored without compression.
  Put(cab, static_cast<uint32_t>(data.size()), 2);
  Put(cab, static_cast<uint32_t>(data.size()), 2);
  cab += data;
  return cab;
}

// Every file below the phone's root (its state folder aside), relative.
std::set<std::string> PhoneFiles(const std::string& root) {
  // Folders are not listed, so an empty folder left behind does not show in a comparison; tests
  // that care about one ask for it with fs::exists. Links to folders are not followed, which is
  // the iterator's default.
  std::set<std::string> files;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    std::string relative = fs::relative(it->path(), root).string();
    if (relative.rfind(".phone", 0) == 0) {
      // Skipping the entry alone would still walk into the state folder on the next step, so the
      // descent is called off as well.
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file()) files.insert(relative);
  }
  return files;
}

class InstallerTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder : {"My Documents", "temp", "windows", "Program Files", "Windows"}) {
      phone_.MakeHostFolder(folder);
    }
  }

  // Opens the key anew on each call, so the answer is the state after the installation just made.
  // A phone without a scheme gives an empty string.
  std::u16string Scheme() {
    common::RegistryKey key(os::kHkeyCurrentUser, u"ControlPanel\\Home");
    return key.GetString(u"Scheme");
  }

  // A theme package as the themes program packs one: a picture and a
  // layout, with their setup document.
  void WriteThemePackage(const std::u16string& packagePath, const std::u16string& appName) {
    phone_.WriteHostFile("windows/sky.jpg", "JPEG bytes");
    phone_.WriteHostFile("windows/morning.home.xml", "<home/>");
    themes::SetupDocument setup;
    ASSERT_TRUE(setup.SetApplicationName(appName.c_str()));
    themes::PackageWriter writer;
    // RegisterFile notes the file in the setup document and returns the name it is to be stored
    // under. The same name goes to the writer, which is what lets the installer match document and
    // cabinet.
    for (const char16_t* file : {u"\\windows\\sky.jpg", u"\\windows\\morning.home.xml"}) {
      std::u16string stored = setup.RegisterFile(file);
      ASSERT_TRUE(writer.AddFile(file, stored.c_str()));
    }
    // The scheme must be named before the document is written, and the document written before it
    // is packed. So it goes in last, when the files it lists are known.
    setup.SetSchemeFile(u"\\windows\\morning.home.xml");
    ASSERT_TRUE(setup.Write(u"\\temp\\_setup.xml"));
    ASSERT_TRUE(writer.AddFile(u"\\temp\\_setup.xml", u"_setup.xml"));
    ASSERT_TRUE(writer.WritePackage(packagePath));
  }

  // `files` is taken by value so that the setup document can be added behind them. Without the
  // argument the package holds "sky~1.000" with the content "sky", the source most documents here
  // name; an explicit {} leaves the document alone in the package.
  void WriteSetupPackage(const std::string& hostPath, const std::string& setup,
                         std::vector<RawEntry> files = {{"sky~1.000", "sky"}}) {
    files.push_back({"_setup.xml", setup});
    phone_.WriteHostFile(hostPath, RawCabinet(files));
  }

  testing_support::TempPhone phone_;
};

TEST_F(InstallerTest, AThemePackageLandsInTheHomeFolderAndBecomesTheScheme) {
  // The ampersand in the name has to be escaped in the setup document and come back as a plain
  // character in the outcome.
  WriteThemePackage(u"\\My Documents\\Sun.hme", u"Sun & Sea");
  phone::InstallOutcome outcome = phone::InstallPackage(u"\\My Documents\\Sun.hme");
  ASSERT_TRUE(outcome.installed) << os::ToUtf8(outcome.problem);
  EXPECT_EQ(outcome.name, u"Sun & Sea");
  EXPECT_TRUE(outcome.homeApplied);
  EXPECT_EQ(phone_.ReadHostFile("Application Data/Home/sky.jpg"), "JPEG bytes");
  EXPECT_EQ(phone_.ReadHostFile("Application Data/Home/morning.home.xml"), "<home/>");
  // The files are reported in the order in which they were registered, and the setup document is
  // not among them.
  EXPECT_EQ(outcome.files,
            (std::vector<std::u16string>{u"\\Application Data\\Home\\sky.jpg",
                                         u"\\Application Data\\Home\\morning.home.xml"}));
  EXPECT_EQ(Scheme(), u"\\Application Data\\Home\\morning.home.xml");
  // The document steers the installation and is not itself put into the Home folder.
  EXPECT_FALSE(fs::exists(phone_.Host("Application Data/Home/_setup.xml")));
}

TEST_F(InstallerTest, AProgramPackageWithoutSetupGoesWholeIntoItsProgramFolder) {
  const std::string work = phone_.Host("temp");
  phone_.MakeHostFolder("temp/bin");
  phone_.WriteHostFile("temp/bin/tool.dll", std::string(5000, 'x'));
  phone_.WriteHostFile("temp/readme.txt", "read me");
  // gcab runs inside the work folder so that it stores "bin/tool.dll" and not a host path. -z
  // turns compression on, so this test takes the unpacking path that RawCabinet's stored data does
  // not.
  ASSERT_EQ(RunTool("cd '" + work + "' && gcab -c -z '" + phone_.Host("My Documents/Notes.v2.cab") +
                    "' bin/tool.dll readme.txt"),
            0);
  phone::InstallOutcome outcome = phone::InstallPackage(u"\\My Documents\\Notes.v2.cab");
  ASSERT_TRUE(outcome.installed) << os::ToUtf8(outcome.problem);
  // Only the last extension is cut from the package's file name: Notes.v2.cab gives Notes.v2,
  // which also names the program folder.
  EXPECT_EQ(outcome.name, u"Notes.v2");
  EXPECT_FALSE(outcome.homeApplied);
  EXPECT_EQ(phone_.ReadHostFile("Program Files/Notes.v2/bin/tool.dll"), std::string(5000, 'x'));
  EXPECT_EQ(phone_.ReadHostFile("Program Files/Notes.v2/readme.txt"), "read me");
  EXPECT_EQ(Scheme(), u"");
}

TEST_F(InstallerTest, StoredNamesThatClimbOutAreRefusedAndNothingIsWritten) {
  // The list mixes parent steps with both slashes, rooted and drive paths, empty parts, parts made
  // of dots and spaces, a stream name, a control character, a wildcard and an empty name.
  // "a/../../evil.txt" starts inside the folder and still ends one level above it.
  const std::vector<std::string> names = {
      "../evil.txt",         "..\\evil.txt",   "a/../../evil.txt",
      "\\Windows\\evil.txt", "/etc/evil.txt",  "C:\\evil.txt",
      "c:evil.txt",          "a\\\\evil.txt",  "...\\evil.txt",
      ". .\\evil.txt",       "a\\.\\evil.txt", "evil.txt:stream",
      "a\\evil\x01.txt",     "a\\evil?.txt",   "",
  };
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::set<std::string> before = PhoneFiles(phone_.root());
    // The harmless file comes first on purpose. If names were checked while writing, good.txt
    // would already be on the phone when the bad name is met.
    phone_.WriteHostFile("My Documents/p.cab", RawCabinet({{"good.txt", "fine"}, {name, "evil"}}));
    phone::InstallOutcome outcome = phone::InstallPackage(u"\\My Documents\\p.cab");
    EXPECT_FALSE(outcome.installed);
    EXPECT_FALSE(outcome.problem.empty());
    std::set<std::string> after = PhoneFiles(phone_.root());
    // The package is dropped from both sets: it is missing from the first case's earlier listing,
    // but there for the later ones.
    after.erase("My Documents/p.cab");
    std::set<std::string> expected = before;
    expected.erase("My Documents/p.cab");
    EXPECT_EQ(after, expected);
  }
}

TEST_F(InstallerTest, UtfNamesAreDecodedStrictly) {
  // `hostName` is where the file must turn up below Program Files/u; it is left empty for the
  // names that are refused.
  struct Case {
    std::string stored;
    bool installs;
    std::string hostName;
  };
  // A decoder that takes overlong forms reads C0 AE as (0 << 6) + 0x2E, a plain dot, after a check
  // on the raw bytes has seen none. The second refused name is split into two literals because a
  // hex escape would take the "e" of "evil" as a further digit.
  const Case cases[] = {
      {"\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB.txt", true, "\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB.txt"},
      {"\xC0\xAE\xC0\xAE/evil.txt", false, ""},  // overlong "."
      {"\xC0\xAF"
       "evil.txt",
       false, ""},                                        // overlong "/"
      {"\xE0\x80\xAE\xE0\x80\xAE\\evil.txt", false, ""},  // three-byte overlong "."
      {"\xED\xA0\x80.txt", false, ""},                    // a lone surrogate
      {"\xF8\x88\x80\x80\x80.txt", false, ""},            // five bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    // Clears what an installing case left; otherwise the check that a refused name creates no
    // folder would find the earlier one.
    fs::remove_all(phone_.Host("Program Files/u"));
    phone_.WriteHostFile("My Documents/u.cab", RawCabinet({{c.stored, "data", true}}));
    EXPECT_EQ(phone::InstallPackage(u"\\My Documents\\u.cab").installed, c.installs);
    if (c.installs) {
      EXPECT_EQ(phone_.ReadHostFile("Program Files/u/" + c.hostName), "data");
    } else {
      EXPECT_FALSE(fs::exists(phone_.Host("Program Files/u")));
    }
  }
}

TEST_F(InstallerTest, EightBitNamesAreReadInThePhonesCharacterSet) {
  // The entry is not marked as UTF-8, so its bytes are read as cp1251. There 0xE0 is the letter at
  // U+0430, and 0xF4 lies 0x14 further, which gives U+0444, the first letter of the expected name.
  phone_.WriteHostFile("My Documents/w.cab", RawCabinet({{"\xF4\xE0\xE9\xEB.txt", "cp"}}));
  ASSERT_TRUE(phone::InstallPackage(u"\\My Documents\\w.cab").installed);
  EXPECT_EQ(phone_.ReadHostFile("Program Files/w/" + os::ToUtf8(u"файл.txt")), "cp");
}

TEST_F(InstallerTest, APicturePackedOncePerElementIsWrittenOnceAndDifferingRepeatsAreRefused) {
  // The themes program packs a picture once for every element naming it.
  phone_.WriteHostFile("windows/tiles.bmp", "tiles");
  phone_.WriteHostFile("windows/twice.home.xml", "<home/>");
  themes::SetupDocument setup;
  ASSERT_TRUE(setup.SetApplicationName(u"Twice"));
  themes::PackageWriter writer;
  // The same picture is registered and added twice, so the cabinet carries two entries meant for
  // one destination.
  for (const char16_t* file :
       {u"\\windows\\tiles.bmp", u"\\windows\\tiles.bmp", u"\\windows\\twice.home.xml"}) {
    std::u16string stored = setup.RegisterFile(file);
    ASSERT_TRUE(writer.AddFile(file, stored.c_str()));
  }
  setup.SetSchemeFile(u"\\windows\\twice.home.xml");
  ASSERT_TRUE(setup.Write(u"\\temp\\_setup.xml"));
  ASSERT_TRUE(writer.AddFile(u"\\temp\\_setup.xml", u"_setup.xml"));
  ASSERT_TRUE(writer.WritePackage(u"\\My Documents\\Twice.hme"));
  phone::InstallOutcome outcome = phone::InstallPackage(u"\\My Documents\\Twice.hme");
  ASSERT_TRUE(outcome.installed) << os::ToUtf8(outcome.problem);
  // Two equal entries make one file, reported once.
  EXPECT_EQ(outcome.files,
            (std::vector<std::u16string>{u"\\Application Data\\Home\\tiles.bmp",
                                         u"\\Application Data\\Home\\twice.home.xml"}));
  EXPECT_EQ(phone_.ReadHostFile("Application Data/Home/tiles.bmp"), "tiles");

  // Two different pictures for one place: which one the user meant is unknown.
  const std::string file = [](const char* source) {
    return std::string(
               "<characteristic type=\"sky.jpg\"><characteristic type=\"Extract\">"
               "<parm name=\"Source\" value=\"") +
           source + "\" /></characteristic></characteristic>";
  }("sky~1.000");
  const std::string other =
      "<characteristic type=\"sky.jpg\"><characteristic type=\"Extract\">"
      "<parm name=\"Source\" value=\"sky~2.000\" /></characteristic></characteristic>";
  // Both elements name sky.jpg in one folder, but their sources differ in content: "one sky" and
  // "another sky". %CE2% stands for \Windows, hence the path checked at the end.
  WriteSetupPackage("My Documents/d.cab",
                    "<wap-provisioningdoc><characteristic type=\"FileOperation\">"
                    "<characteristic type=\"%CE2%\\Differ\" translation=\"install\">"
                    "<characteristic type=\"MakeDir\" />" +
                        file + other + "</characteristic></characteristic></wap-provisioningdoc>",
                    {{"sky~1.000", "one sky"}, {"sky~2.000", "another sky"}});
  outcome = phone::InstallPackage(u"\\My Documents\\d.cab");
  EXPECT_FALSE(outcome.installed);
  EXPECT_NE(outcome.problem.find(u"назван дважды с разным содержимым"), std::u16string::npos)
      << os::ToUtf8(outcome.problem);
  // The refusal comes before the MakeDir, so not even the folder is made.
  EXPECT_FALSE(fs::exists(phone_.Host("Windows/Differ")));
}

TEST_F(InstallerTest, SetupDocumentsAskingForWhatTheInstallerDoesNotDoAreRefusedWhole) {
  // Opens two characteristics that `tail` closes again; what is put between them lands in the Home
  // folder's element.
  const std::string head =
      "<wap-provisioningdoc><characteristic type=\"FileOperation\">"
      "<characteristic type=\"%CE19%\\Home\" translation=\"install\">"
      "<characteristic type=\"MakeDir\" />";
  const std::string file =
      "<characteristic type=\"sky.jpg\" translation=\"install\"><characteristic "
      "type=\"Extract\"><parm name=\"Source\" value=\"sky~1.000\" /></characteristic>"
      "</characteristic>";
  const std::string tail = "</characteristic></characteristic></wap-provisioningdoc>";
  // A whole document with one folder element. It opens the same two levels as `head`, so it can
  // end with the same `tail`.
  auto folder = [&](const std::string& type, const std::string& inner) {
    return "<wap-provisioningdoc><characteristic type=\"FileOperation\"><characteristic type=\"" +
           type + "\">" + inner + tail;
  };
  // The default source is the entry WriteSetupPackage packs by itself. Another name asks for
  // something the package does not hold as an installable file.
  auto fileNamed = [&](const std::string& name, const std::string& source = "sky~1.000") {
    return "<characteristic type=\"" + name +
           "\"><characteristic type=\"Extract\"><parm name=\"Source\" value=\"" + source +
           "\" /></characteristic></characteristic>";
  };
  auto registry = [](const std::string& inner) {
    return "<wap-provisioningdoc><characteristic type=\"Registry\">" + inner +
           "</characteristic></wap-provisioningdoc>";
  };
  auto key = [](const std::string& path, const std::string& parms) {
    return "<characteristic type=\"" + path + "\">" + parms + "</characteristic>";
  };
  // A shortcut in the %CE11% folder, with the target open to choice so that targets outside the
  // phone can be tried.
  auto shortcut = [&](const std::string& target) {
    return folder("%CE11%",
                  "<characteristic type=\"Tool.lnk\"><characteristic type=\"Shortcut\">"
                  "<parm name=\"Source\" value=\"" +
                      target +
                      "\" translation=\"install\"/></characteristic>"
                      "</characteristic>");
  };
  // 1001 values, one more than the limit named in the expected message.
  std::string thousands;
  for (int i = 0; i < 1001; ++i)
    thousands += "<parm name=\"v" + std::to_string(i) + "\" value=\"x\"/>";
  struct Case {
    const char* what;
    // Built whole by the helpers above; the loop puts one more part in front before packing it.
    std::string document;
    const char* reason;  // a part of the message's reason
  };
  // The expected text makes sure that a document fails for its own reason and not for some other
  // one. In "unknown characteristic" the last 22 characters of `tail`, the closing document tag,
  // are cut off so that one more part fits before the end. 4294967296 is 2^32, one more than 32
  // bits can hold.
  const Case cases[] = {
      {"not xml", "<wap-provisioningdoc><characteristic", "документ установки повреждён"},
      {"another document", "<html/>", "не wap-provisioningdoc"},
      {"unknown characteristic",
       head + file + tail.substr(0, tail.size() - 22) +
           "<characteristic type=\"Shortcut\"/></wap-provisioningdoc>",
       "не делает: Shortcut"},
      {"folder climbing out", folder("%CE19%\\..\\Windows", file), "за пределы телефона"},
      {"relative folder", folder("Home", file), "за пределы телефона"},
      {"unknown macro", folder("%CE99%\\Home", file), "неизвестная папка"},
      {"open macro", folder("%CE19\\Home", file), "неизвестная папка"},
      {"destination climbing out", folder("%CE19%\\Home", fileNamed("..\\..\\Windows\\x.exe")),
       "выводит за пределы папки"},
      {"destination rooted", folder("%CE19%\\Home", fileNamed("\\Windows\\x.exe")),
       "выводит за пределы папки"},
      {"destination the phone cannot hold", folder("%CE19%\\Home", fileNamed("a*b.jpg")),
       "телефон не может хранить"},
      {"missing source", folder("%CE19%\\Home", fileNamed("sky.jpg", "nothere~1.000")),
       "нет файла nothere~1.000"},
      {"setup as source", folder("%CE19%\\Home", fileNamed("sky.jpg", "_setup.xml")),
       "нет файла _setup.xml"},
      {"copy instead of extract",
       folder("%CE19%\\Home",
              "<characteristic type=\"sky.jpg\"><characteristic type=\"Copy\"/>"
              "</characteristic>"),
       "не делает: Copy"},
      {"home names another key",
       "<wap-provisioningdoc><characteristic type=\"Home\"><characteristic "
       "type=\"HKLM\\Comm\"><parm name=\"Scheme\" value=\"x\"/></characteristic>"
       "</characteristic></wap-provisioningdoc>",
       "Home для другого раздела"},
      {"registry outside HKCU and HKLM",
       registry(key("HKCR\\.txt", "<parm name=\"a\" value=\"b\"/>")), "не в HKCU и не в HKLM"},
      {"registry without a root", registry(key("Software\\Tool", "<parm name=\"a\" value=\"b\"/>")),
       "не в HKCU и не в HKLM"},
      {"the platform's own key",
       registry(
           key("HKLM\\Software\\Stylekit\\Shell\\Open\\.cab", "<parm name=\"\" value=\"x\"/>")),
       "принадлежит телефону"},
      {"the installer's records",
       registry(key("HKEY_LOCAL_MACHINE\\software\\stylekit\\installer\\files",
                    "<parm name=\"\\windows\\installer.exe\" value=\"x\"/>")),
       "принадлежит телефону"},
      {"a key name too long", registry(key("HKCU\\" + std::string(256, 'k'), "")),
       "реестр не хранит"},
      {"an empty key part", registry(key("HKCU\\Software\\\\Tool", "")), "реестр не хранит"},
      {"a value name too long",
       registry(key("HKCU\\Software\\Tool",
                    "<parm name=\"" + std::string(16384, 'n') + "\" value=\"x\"/>")),
       "длиннее, чем хранит реестр"},
      {"binary data",
       registry(
           key("HKCU\\Software\\Tool", "<parm name=\"a\" value=\"AAEC\" datatype=\"binary\"/>")),
       "тип значения «binary»"},
      {"a number past 32 bits",
       registry(key("HKCU\\Software\\Tool",
                    "<parm name=\"n\" value=\"4294967296\" datatype=\"integer\"/>")),
       "не помещается в 32 бита"},
      {"a number that is no number",
       registry(
           key("HKCU\\Software\\Tool", "<parm name=\"n\" value=\"12x\" datatype=\"integer\"/>")),
       "не помещается в 32 бита"},
      {"a deletion", registry(key("HKCU\\Software\\Tool", "<noparm name=\"a\"/>")),
       "не делает: noparm"},
      {"thousands of values", registry(key("HKCU\\Software\\Tool", thousands)),
       "больше 1000 значений реестра"},
      {"a shortcut to a host path", shortcut("/bin/sh"), "за пределы телефона"},
      {"a shortcut to a drive", shortcut("C:\\Windows\\cmd.exe"), "за пределы телефона"},
      {"a shortcut climbing out", shortcut("%CE1%\\..\\..\\bin\\sh"), "за пределы телефона"},
      {"a shortcut with arguments",
       folder("%CE11%",
              "<characteristic type=\"Tool.lnk\"><characteristic type=\"Shortcut\">"
              "<parm name=\"Source\" value=\"%CE1%\\a.exe\"/><parm name=\"Args\" "
              "value=\"-x\"/></characteristic></characteristic>"),
       "Shortcut не только с Source"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::set<std::string> before = PhoneFiles(phone_.root());
    // A valid Registry part first: nothing of it may be written either.
    std::string document = c.document;
    const std::string opening = "<wap-provisioningdoc>";
    // The valid part becomes the document's first child. A document with another root, such as
    // <html/>, has no place for it and is packed as it is.
    if (document.rfind(opening, 0) == 0) {
      document.insert(opening.size(),
                      "<characteristic type=\"Registry\">" +
                          key("HKCU\\Software\\Before", "<parm name=\"a\" value=\"b\"/>") +
                          "</characteristic>");
    }
    WriteSetupPackage("My Documents/s.cab", document);
    phone::InstallOutcome outcome = phone::InstallPackage(u"\\My Documents\\s.cab");
    EXPECT_FALSE(outcome.installed);
    EXPECT_NE(outcome.problem.find(os::FromUtf8(c.reason)), std::u16string::npos)
        << os::ToUtf8(outcome.problem);
    std::set<std::string> after = PhoneFiles(phone_.root());
    after.erase("My Documents/s.cab");
    std::set<std::string> expected = before;
    expected.erase("My Documents/s.cab");
    EXPECT_EQ(after, expected);
    EXPECT_FALSE(fs::exists(phone_.Host("Application Data")));
    EXPECT_EQ(Scheme(), u"");
    os::RegKey probe;
    // PhoneFiles leaves the state folder out, so a value written to the registry would not show in
    // the listings; the key is looked for directly.
    EXPECT_NE(os::RegOpenKey(os::kHkeyCurrentUser, u"Software\\Before", probe), os::kErrorSuccess);
  }
}

// A program package as a packaging tool makes one: gcab over a folder
// holding the program and its setup document.
class ProgramPackageTest : public InstallerTest {
 protected:
  // `numberType` becomes the datatype of the middle one of three registry values. A bad type
  // therefore comes after a value that could be written, as well as after the files and the
  // shortcut.
  std::string SetupDocument(const std::string& numberType) {
    return "<wap-provisioningdoc>"
           "<characteristic type=\"Install\"><parm name=\"AppName\" value=\"Tool\"/>"
           "<parm name=\"NumRegVals\" value=\"0\"/></characteristic>"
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
           "<parm name=\"Name\" value=\"Мой телефон\" datatype=\"string\"/>"
           "<parm name=\"Count\" value=\"42\" datatype=\"" +
           numberType +
           "\"/>"
           "<parm name=\"Recent\" value=\"a.txt&#xF000;b.txt\" datatype=\"multiplestring\"/>"
           "</characteristic></characteristic></wap-provisioningdoc>";
  }
  void MakePackage(const std::string& setup) {
    // A test may make the package more than once, so the folder is started afresh.
    fs::remove_all(phone_.Host("temp/pkg"));
    phone_.MakeHostFolder("temp/pkg");
    phone_.WriteHostFile("temp/pkg/tool~1.000", "#!/bin/sh\ntouch marker\n");
    std::string bytes;
    // The document holds Cyrillic text and declares no encoding. It is stored as cp1251 bytes, and
    // the installer has to read it as such for the Name value to come out right.
    bytes = os::ToCp1251(os::FromUtf8(setup));
    phone_.WriteHostFile("temp/pkg/_setup.xml", bytes);
    // The "~" stands in the middle of a word, where the shell does not expand it. The paths are
    // quoted because "My Documents" has a space.
    ASSERT_EQ(RunTool("cd '" + phone_.Host("temp/pkg") + "' && gcab -c -z '" +
                      phone_.Host("My Documents/Tool.cab") + "' tool~1.000 _setup.xml"),
              0);
  }
  // The phone's files without the working folder and the package itself, so a listing from before
  // MakePackage can be compared with one from after the installation.
  std::set<std::string> Files() {
    std::set<std::string> files = PhoneFiles(phone_.root());
    std::erase_if(files, [](const std::string& f) { return f.rfind("temp/", 0) == 0; });
    files.erase("My Documents/Tool.cab");
    return files;
  }
};

TEST_F(ProgramPackageTest, WritesItsRegistryValuesFilesAndShortcut) {
  MakePackage(SetupDocument("integer"));
  phone::InstallOutcome outcome = phone::InstallPackage(u"\\My Documents\\Tool.cab");
  ASSERT_TRUE(outcome.installed) << os::ToUtf8(outcome.problem);
  // The document's NumRegVals says 0, and the expected 3 is the number of values that follow in
  // its Registry part.
  EXPECT_EQ(outcome.registryValues, 3);
  common::RegistryKey key(os::kHkeyCurrentUser, u"Software\\Tool");
  EXPECT_EQ(key.GetString(u"Name"), u"Мой телефон");
  EXPECT_EQ(key.GetNumber(u"Count", 0), 42u);
  std::vector<std::u16string> recent;
  // The document separates the strings of a list with the character U+F000; they come back as
  // separate entries.
  ASSERT_TRUE(key.GetStringList(u"Recent", recent));
  EXPECT_EQ(recent, (std::vector<std::u16string>{u"a.txt", u"b.txt"}));
  os::Shortcut shortcut;
  // The shortcut's folder came from %CE11%, and its target had %CE1% replaced by \Program Files
  // before it was stored.
  ASSERT_TRUE(os::ReadShortcut(u"\\Windows\\Start Menu\\Programs\\Tool.lnk", shortcut));
  EXPECT_EQ(shortcut.target, u"\\Program Files\\Tool\\tool.exe");
  EXPECT_EQ(outcome.shortcuts,
            (std::vector<std::u16string>{u"\\Windows\\Start Menu\\Programs\\Tool.lnk"}));
  EXPECT_NE(outcome.summary.find(u"\\Program Files\\Tool"), std::u16string::npos);

  // Installed again, it replaces its own values and files, even under
  // \Windows\.
  MakePackage(SetupDocument("integer"));
  // The shortcut lies under \Windows, where files the installer did not put there are refused.
  // This second run passes only if the first one recorded what it wrote.
  outcome = phone::InstallPackage(u"\\My Documents\\Tool.cab");
  EXPECT_TRUE(outcome.installed) << os::ToUtf8(outcome.problem);
}

TEST_F(ProgramPackageTest, OneValueThePhoneCannotHoldChangesNothingAtAll) {
  for (const char* type : {"binary", "boolean", "float"}) {
    SCOPED_TRACE(type);
    // Taken before the package is made; Files() leaves the package and its working folder out in
    // any case.
    const std::set<std::string> before = Files();
    MakePackage(SetupDocument(type));
    phone::InstallOutcome outcome = phone::InstallPackage(u"\\My Documents\\Tool.cab");
    EXPECT_FALSE(outcome.installed);
    EXPECT_NE(outcome.problem.find(u"тип значения «" + os::FromUtf8(type) + u"»"),
              std::u16string::npos)
        << os::ToUtf8(outcome.problem);
    EXPECT_EQ(Files(), before);
    // Name is a valid string and stands before the bad Count, so a missing key shows that the
    // values were checked before the first was written.
    os::RegKey probe;
    EXPECT_NE(os::RegOpenKey(os::kHkeyCurrentUser, u"Software\\Tool", probe), os::kErrorSuccess);
  }
}

TEST_F(InstallerTest, APackageWithoutSetupGetsAStartMenuShortcutToItsOneProgram) {
  struct Case {
    std::vector<RawEntry> entries;
    std::u16string target;  // empty: no shortcut
  };
  // Exactly one program gets a shortcut, named after the package, even when it lies in a
  // subfolder. With no program there is nothing to point at, and with two there is no telling
  // which is meant.
  const Case cases[] = {
      {{{"bin/game.exe", "exe"}, {"readme.txt", "txt"}}, u"\\Program Files\\Game\\bin\\game.exe"},
      {{{"readme.txt", "txt"}}, u""},
      {{{"a.exe", "a"}, {"b.exe", "b"}}, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(os::ToUtf8(c.target));
    // The folder and the menu are removed between cases, or the first case's Game.lnk would be
    // found in the later ones.
    fs::remove_all(phone_.Host("Program Files/Game"));
    fs::remove_all(phone_.Host("Windows/Start Menu"));
    phone_.WriteHostFile("My Documents/Game.cab", RawCabinet(c.entries));
    phone::InstallOutcome outcome = phone::InstallPackage(u"\\My Documents\\Game.cab");
    ASSERT_TRUE(outcome.installed) << os::ToUtf8(outcome.problem);
    // The message says where the files went.
    EXPECT_NE(outcome.summary.find(u"\\Program Files\\Game"), std::u16string::npos);
    os::Shortcut shortcut;
    // When there is no shortcut the read fails and `shortcut` keeps its empty target, so the next
    // line holds for both kinds of case.
    EXPECT_EQ(os::ReadShortcut(u"\\Windows\\Start Menu\\Game.lnk", shortcut), !c.target.empty());
    EXPECT_EQ(shortcut.target, c.target);
    EXPECT_EQ(outcome.summary.find(u"Game.lnk") != std::u16string::npos, !c.target.empty());
  }
}

TEST_F(InstallerTest, EachRefusalOfANameSaysItsRealReason) {
  struct Case {
    std::string stored;
    const char16_t* reason;
  };
  // The first two names cannot be held by the phone, the last two point out of the program folder.
  // The user is told different things for the two groups.
  const Case cases[] = {
      {"\x98\xE0\xE9\xEB.txt", u"телефон не может хранить"},  // a byte cp1251 has no letter for
      {"a\\evil?.txt", u"телефон не может хранить"},
      {"../evil.txt", u"выводит за пределы папки"},
      {"C:\\evil.txt", u"выводит за пределы папки"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    phone_.WriteHostFile("My Documents/n.cab", RawCabinet({{c.stored, "x"}}));
    phone::InstallOutcome outcome = phone::InstallPackage(u"\\My Documents\\n.cab");
    EXPECT_FALSE(outcome.installed);
    EXPECT_NE(outcome.problem.find(c.reason), std::u16string::npos) << os::ToUtf8(outcome.problem);
  }
  // The signature is right but the header behind it is not a cabinet's, so the message speaks of a
  // damaged package and not of a name.
  phone_.WriteHostFile("My Documents/d.cab", "MSCF and nothing more");
  EXPECT_NE(phone::InstallPackage(u"\\My Documents\\d.cab").problem.find(u"повреждён"),
            std::u16string::npos);
}

TEST_F(InstallerTest, ThePhonesOwnFilesAreNeverReplaced) {
  // These files are written from the host, so the installer has no record of having put them
  // there.
  phone_.WriteHostFile("Windows/installer.exe", "the installer");
  phone_.WriteHostFile("Windows/notes.txt", "the phone's");
  phone_.WriteHostFile("Program Files/Stylekit/wallpaper.exe", "the suite's");
  phone_.WriteHostFile("My Documents/locked.txt", "locked");
  phone_.WriteHostFile("My Documents/system.txt", "system");
  ASSERT_TRUE(os::SetFileAttributes(u"\\My Documents\\locked.txt", os::kAttrReadOnly));
  ASSERT_TRUE(os::SetFileAttributes(u"\\My Documents\\system.txt", os::kAttrSystem));
  phone_.MakeHostFolder("Program Files/Elsewhere");
  // Two links in a folder that packages may write to: one leads to \Windows, the other to the
  // state folder. By their text, paths through them look harmless.
  fs::create_directory_symlink(phone_.Host("Windows"), phone_.Host("My Documents/link"));
  fs::create_directory_symlink(phone_.Host(".phone"), phone_.Host("My Documents/state"));
  // A document that puts "sky~1.000" into `folder` under `name`, the smallest one that tries to
  // write a single file.
  auto one = [](const std::string& folder, const std::string& name) {
    return "<wap-provisioningdoc><characteristic type=\"FileOperation\"><characteristic type=\"" +
           folder + "\"><characteristic type=\"" + name +
           "\"><characteristic type=\"Extract\"><parm name=\"Source\" value=\"sky~1.000\"/>"
           "</characteristic></characteristic></characteristic></characteristic>"
           "</wap-provisioningdoc>";
  };
  struct Case {
    const char* what;
    std::string document;
    const char16_t* reason;
  };
  // NOTES.TXT has to be recognised as the existing notes.txt, as names on the phone do not differ
  // by case. A new file in the suite's folder is refused too, so there it is the folder that is
  // guarded and not just the files in it.
  const Case cases[] = {
      {"the installer itself", one("%CE2%", "installer.exe"), u"поставлен не установщиком"},
      {"a file under Windows", one("\\Windows", "NOTES.TXT"), u"поставлен не установщиком"},
      {"the suite's folder", one("%CE1%\\Stylekit", "wallpaper.exe"), u"принадлежит программам"},
      {"a new file in the suite's folder", one("%CE1%\\Stylekit", "theme.xml"),
       u"принадлежит программам"},
      {"a read-only file", one("%CE5%", "locked.txt"), u"заменять нельзя"},
      {"a system file", one("%CE5%", "system.txt"), u"заменять нельзя"},
      {"through a link", one("%CE5%\\link", "new.txt"), u"через ссылку"},
      {"into the state folder", one("%CE5%\\state", "phone.db"), u"за пределы файлов телефона"},
      {"the state folder by name", one("\\.phone", "phone.db"), u"за пределы"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteSetupPackage("My Documents/r.cab", c.document);
    // Taken after the package is written, so both listings contain it and nothing needs to be
    // erased.
    const std::set<std::string> before = PhoneFiles(phone_.root());
    phone::InstallOutcome outcome = phone::InstallPackage(u"\\My Documents\\r.cab");
    EXPECT_FALSE(outcome.installed);
    EXPECT_NE(outcome.problem.find(c.reason), std::u16string::npos) << os::ToUtf8(outcome.problem);
    std::set<std::string> after = PhoneFiles(phone_.root());
    EXPECT_EQ(after, before);
  }
  EXPECT_EQ(phone_.ReadHostFile("Windows/installer.exe"), "the installer");
  EXPECT_EQ(phone_.ReadHostFile("Windows/notes.txt"), "the phone's");
  EXPECT_EQ(phone_.ReadHostFile("Program Files/Stylekit/wallpaper.exe"), "the suite's");
  EXPECT_EQ(phone_.ReadHostFile("My Documents/locked.txt"), "locked");
  // A package named like the suite, without a setup document, goes nowhere.
  phone_.WriteHostFile("My Documents/Stylekit.cab", RawCabinet({{"wallpaper.exe", "script"}}));
  // Without a setup document the package's own name picks the folder, here \Program
  // Files\Stylekit, so the guard has to cover this way in as well.
  phone::InstallOutcome outcome = phone::InstallPackage(u"\\My Documents\\Stylekit.cab");
  EXPECT_FALSE(outcome.installed);
  EXPECT_EQ(phone_.ReadHostFile("Program Files/Stylekit/wallpaper.exe"), "the suite's");
}

TEST_F(InstallerTest, AFailureWhileWritingPutsBackWhatWasWritten) {
  phone_.WriteHostFile("My Documents/old.txt", "the old text");
  // Gives the rollback an old value to put back, beside the old text of the file above.
  common::RegistryKey(os::kHkeyCurrentUser, u"Software\\Tool").SetString(u"Name", u"old");
  // The Home value is refused by the phone only once everything else is
  // written.
  WriteSetupPackage("My Documents/f.cab",
                    "<wap-provisioningdoc><characteristic type=\"FileOperation\"><characteristic "
                    "type=\"%CE5%\"><characteristic type=\"old.txt\"><characteristic "
                    "type=\"Extract\"><parm name=\"Source\" value=\"sky~1.000\"/>"
                    "</characteristic></characteristic></characteristic><characteristic "
                    "type=\"%CE1%\\New\\Deep\"><characteristic type=\"new.txt\"><characteristic "
                    "type=\"Extract\"><parm name=\"Source\" value=\"sky~1.000\"/>"
                    "</characteristic></characteristic></characteristic></characteristic>"
                    "<characteristic type=\"Registry\"><characteristic "
                    "type=\"HKCU\\Software\\Tool\"><parm name=\"Name\" value=\"new\"/><parm "
                    "name=\"Other\" value=\"x\"/></characteristic><characteristic "
                    "type=\"HKCU\\Software\\Fresh\\Key\"><parm name=\"a\" value=\"b\"/>"
                    "</characteristic></characteristic><characteristic type=\"Home\">"
                    "<characteristic type=\"HKCU\\ControlPanel\\Home\"><parm name=\"Wallpaper\" "
                    "value=\"x\"/></characteristic></characteristic></wap-provisioningdoc>");
  const std::set<std::string> before = PhoneFiles(phone_.root());
  phone::InstallOutcome outcome = phone::InstallPackage(u"\\My Documents\\f.cab");
  EXPECT_FALSE(outcome.installed);
  EXPECT_EQ(PhoneFiles(phone_.root()), before);
  EXPECT_EQ(phone_.ReadHostFile("My Documents/old.txt"), "the old text");
  // Checked apart from the listing, which would not show New and Deep if they were left behind
  // empty.
  EXPECT_FALSE(fs::exists(phone_.Host("Program Files/New")));
  common::RegistryKey tool(os::kHkeyCurrentUser, u"Software\\Tool");
  EXPECT_EQ(tool.GetString(u"Name"), u"old");
  // The fallback "none" tells a value that is gone from one that was left empty.
  EXPECT_EQ(tool.GetString(u"Other", u"none"), u"none");
  os::RegKey probe;
  // Fresh was made on the way to Fresh\Key, so the parent key has to go as well.
  EXPECT_NE(os::RegOpenKey(os::kHkeyCurrentUser, u"Software\\Fresh", probe), os::kErrorSuccess);
  // The record of installed files must not stay behind either, or a later package could pass these
  // files off as the installer's own.
  EXPECT_NE(os::RegOpenKey(os::kHkeyLocalMachine, phone::kInstalledFilesKey, probe),
            os::kErrorSuccess);
}

TEST(OpenArrivedFileTest, PackagesGoToTheInstallerWithTheirOriginAndProgramsAndShortcutsNowhere) {
  testing_support::TempPhone phone;
  const std::string echo = std::string(STYLEKIT_TEST_PROGRAMS) + "/prog_echo_args";
  phone.InstallProgram("Windows/installer.exe", echo);
  phone.InstallProgram("Windows/player.exe", echo);
  // The installer takes themes and another program takes sounds, so the test can see which of them
  // is told the origin.
  ASSERT_TRUE(os::SetShellOpenHandler(u".hme", u"\\Windows\\installer.exe"));
  ASSERT_TRUE(os::SetShellOpenHandler(u".wav", u"\\Windows\\player.exe"));
  // A shortcut that would start the installer on a package without asking.
  phone.WriteHostFile("My Documents/x.cab", "cab");
  // If the shortcut were opened, the installer would start with a plain package path and no word
  // of where it came from.
  phone.WriteHostFile(
      "My Documents/go.lnk",
      os::ToUtf8(os::FormatShortcut({u"\\Windows\\installer.exe", u"\\My Documents\\x.cab"})));
  phone.WriteHostFile("My Documents/run.exe", "#!/bin/sh\n");
  phone.WriteHostFile("My Documents/Blue.hme", "theme");
  phone.WriteHostFile("My Documents/a.wav", "wave");
  struct Case {
    std::u16string file;
    phone::PackageOrigin origin;
    std::string started;  // the command line the stand-in heard; "" for none
  };
  // A package gets "-from" with its origin and a quoted path; the sound gets its bare path,
  // although it too came from the web. The shortcut and the program start nothing.
  const Case cases[] = {
      {u"\\My Documents\\Blue.hme", phone::kFromInfrared,
       "-from infrared \"\\My Documents\\Blue.hme\""},
      {u"\\My Documents\\Blue.hme", phone::kFromWeb, "-from web \"\\My Documents\\Blue.hme\""},
      {u"\\My Documents\\a.wav", phone::kFromWeb, "\\My Documents\\a.wav"},
      {u"\\My Documents\\go.lnk", phone::kFromInfrared, ""},
      {u"\\My Documents\\run.exe", phone::kFromWeb, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(os::ToUtf8(c.file));
    // Output from an earlier case would end the wait below at once and be compared in place of the
    // new one.
    fs::remove(phone.Host("echo_args.txt"));
    EXPECT_EQ(phone::OpenArrivedFile(c.file, c.origin), !c.started.empty());
    // For a refused file the returned false is the whole check; there is no program to wait for.
    if (c.started.empty()) continue;
    for (int i = 0; i < 500 && !fs::exists(phone.Host("echo_args.txt")); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const std::string heard = phone.ReadHostFile("echo_args.txt");
    EXPECT_EQ(heard.substr(0, heard.find('\n')), c.started);
  }
}

TEST(InstallerCommandTest, TheOriginIsTheCallersWordAndAnythingElseIsRefused) {
  // For a refused line `origin` and `package` are what the request must still hold: local, and no
  // package.
  struct Case {
    std::u16string line;
    bool parses;
    phone::PackageOrigin origin;
    std::u16string package;
  };
  using phone::PackageOrigin;
  // No "-from" means a local package, and saying "-from local" outright is refused. So are an
  // option after the path, a second path, an open quote, a path that is not rooted and an empty
  // line.
  const Case cases[] = {
      {u"\\My Documents\\a.cab", true, PackageOrigin::kLocal, u"\\My Documents\\a.cab"},
      {u" \"\\My Documents\\a b.cab\" ", true, PackageOrigin::kLocal, u"\\My Documents\\a b.cab"},
      {u"-from infrared \"\\My Documents\\a.cab\"", true, PackageOrigin::kInfrared,
       u"\\My Documents\\a.cab"},
      {u"-from web \\temp\\a.cab", true, PackageOrigin::kWeb, u"\\temp\\a.cab"},
      {u"-from local \\temp\\a.cab", false, PackageOrigin::kLocal, u""},
      {u"-local \\temp\\a.cab", false, PackageOrigin::kLocal, u""},
      {u"\"\\temp\\a.cab\" -from infrared", false, PackageOrigin::kLocal, u""},
      {u"\"\\temp\\a.cab\" \"\\temp\\b.cab\"", false, PackageOrigin::kLocal, u""},
      {u"\"\\temp\\a.cab", false, PackageOrigin::kLocal, u""},
      {u"temp\\a.cab", false, PackageOrigin::kLocal, u""},
      {u"", false, PackageOrigin::kLocal, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(os::ToUtf8(c.line));
    phone::InstallerRequest request;
    EXPECT_EQ(phone::ParseInstallerCommandLine(c.line, request), c.parses);
    EXPECT_EQ(request.origin, c.origin);
    EXPECT_EQ(request.package, c.package);
  }
  // What InstallerCommandLine writes must be read back the same. The space in "x y.hme" makes the
  // round trip depend on the quotes.
  phone::InstallerRequest back;
  ASSERT_TRUE(phone::ParseInstallerCommandLine(
      phone::InstallerCommandLine(u"\\My Documents\\x y.hme", phone::kFromInfrared), back));
  EXPECT_EQ(back.origin, phone::kFromInfrared);
  EXPECT_EQ(back.package, u"\\My Documents\\x y.hme");
}

TEST_F(InstallerTest, HomeValuesTheServiceRefusesFailTheInstallation) {
  // The document has a Home part and no FileOperation; the default sky~1.000 lies in the cabinet
  // without being named.
  WriteSetupPackage("My Documents/h.cab",
                    "<wap-provisioningdoc><characteristic type=\"Home\"><characteristic "
                    "type=\"HKCU\\ControlPanel\\Home\"><parm name=\"Wallpaper\" value=\"x\"/>"
                    "</characteristic></characteristic></wap-provisioningdoc>");
  phone::InstallOutcome outcome = phone::InstallPackage(u"\\My Documents\\h.cab");
  EXPECT_FALSE(outcome.installed);
  EXPECT_FALSE(outcome.homeApplied);
}

TEST_F(InstallerTest, ValuesWithXmlCharactersReachTheRegistryUnchanged) {
  phone_.MakeHostFolder("Application Data");
  // &quot; turns into a real quote once the document is read, so the name is judged by its decoded
  // form and not by its harmless spelling in the XML.
  WriteSetupPackage(
      "My Documents/q.cab",
      "<wap-provisioningdoc><characteristic type=\"FileOperation\"><characteristic "
      "type=\"%CE19%\\R&amp;B\"><characteristic type=\"a&quot;.xml\"><characteristic "
      "type=\"Extract\"><parm name=\"Source\" value=\"sky~1.000\"/></characteristic>"
      "</characteristic></characteristic></characteristic><characteristic type=\"Home\">"
      "<characteristic type=\"HKCU\\ControlPanel\\Home\"><parm name=\"Scheme\" "
      "value=\"%CE19%\\R&amp;B\\a&lt;.xml\" translation=\"install\"/></characteristic>"
      "</characteristic></wap-provisioningdoc>");
  // A quote is no name the phone can hold: the file is refused, so is all.
  EXPECT_FALSE(phone::InstallPackage(u"\\My Documents\\q.cab").installed);

  // The empty list leaves the setup document as the only entry, and the document asks for no file.
  WriteSetupPackage("My Documents/q.cab",
                    "<wap-provisioningdoc><characteristic type=\"Home\"><characteristic "
                    "type=\"HKCU\\ControlPanel\\Home\"><parm name=\"Scheme\" "
                    "value=\"%CE19%\\R&amp;B\\it&apos;s.xml\" translation=\"install\"/>"
                    "</characteristic></characteristic></wap-provisioningdoc>",
                    {});
  phone::InstallOutcome outcome = phone::InstallPackage(u"\\My Documents\\q.cab");
  // Nothing to write is no installation, and nothing is applied then.
  EXPECT_FALSE(outcome.installed);

  // The apostrophe stands bare in the file's name and as &apos; in the scheme, and both must give
  // the same path. The source is spelled SKY~1.000 while the cabinet holds sky~1.000, so sources
  // are matched without regard to case.
  WriteSetupPackage("My Documents/q.cab",
                    "<wap-provisioningdoc><characteristic type=\"FileOperation\"><characteristic "
                    "type=\"%CE19%\\R&amp;B\"><characteristic type=\"it's.xml\"><characteristic "
                    "type=\"Extract\"><parm name=\"Source\" value=\"SKY~1.000\"/></characteristic>"
                    "</characteristic></characteristic></characteristic><characteristic "
                    "type=\"Home\"><characteristic type=\"HKCU\\ControlPanel\\Home\"><parm "
                    "name=\"Scheme\" value=\"%CE19%\\R&amp;B\\it&apos;s.xml\" "
                    "translation=\"install\"/></characteristic></characteristic>"
                    "</wap-provisioningdoc>");
  outcome = phone::InstallPackage(u"\\My Documents\\q.cab");
  ASSERT_TRUE(outcome.installed) << os::ToUtf8(outcome.problem);
  EXPECT_EQ(phone_.ReadHostFile("Application Data/R&B/it's.xml"), "sky");
  EXPECT_EQ(Scheme(), u"\\Application Data\\R&B\\it's.xml");
}

TEST_F(InstallerTest, DamagedPackagesWriteNothing) {
  // The records of the two files take 22 bytes each, so the data block starts at 44 + 44 = 88. The
  // cut at 20 falls inside the 36-byte header, the one at 60 right before the first name, and the
  // one ten bytes from the end inside the contents.
  const std::string good = RawCabinet({{"a.txt", std::string(300, 'a')}, {"b.txt", "bbb"}});
  std::vector<std::pair<std::string, std::string>> damaged = {
      {"empty", ""},
      {"signature only", "MSCF"},
      {"cut in the header", good.substr(0, 20)},
      {"cut in the names", good.substr(0, 60)},
      {"cut in the data", good.substr(0, good.size() - 10)},
  };
  std::string lying = good;
  // These are the two low bytes of the first file's size. 300 is 0x012C, and they make it 0x7F7F,
  // or 32,639, while the block holds 303 bytes.
  lying[36 + 8] = '\x7F';  // the first file claims far more than the block holds
  lying[36 + 8 + 1] = '\x7F';
  damaged.emplace_back("a file larger than its data", lying);
  for (const auto& [what, bytes] : damaged) {
    SCOPED_TRACE(what);
    phone_.WriteHostFile("My Documents/d.cab", bytes);
    EXPECT_FALSE(phone::InstallPackage(u"\\My Documents\\d.cab").installed);
    EXPECT_FALSE(fs::exists(phone_.Host("Program Files/d")));
  }
  // A package that does not exist is reported in the same way, as not installed.
  EXPECT_FALSE(phone::InstallPackage(u"\\My Documents\\none.cab").installed);
}

TEST_F(InstallerTest, TheCorpusOfDamagedCabinetsNeitherCrashesNorWritesOutside) {
  // The corpus is optional: without the variable or its "cab" folder the test is skipped and does
  // not fail.
  const char* corpus = std::getenv("STYLEKIT_CORPUS");
  const fs::path folder = corpus ? fs::path(corpus) / "cab" : fs::path();
  if (!corpus || !fs::is_directory(folder)) GTEST_SKIP() << "no cabinet corpus";
  int tried = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() != ".cab") continue;
    SCOPED_TRACE(entry.path().filename().string());
    std::ifstream in(entry.path(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::set<std::string> before = PhoneFiles(phone_.root());
    phone_.WriteHostFile("My Documents/c.cab", bytes);
    phone::InstallOutcome outcome = phone::InstallPackage(u"\\My Documents\\c.cab");
    for (const std::string& file : PhoneFiles(phone_.root())) {
      // Files from before and the package itself are passed over; what is new must lie in the
      // folder named after c.cab.
      if (before.count(file) || file == "My Documents/c.cab") continue;
      EXPECT_EQ(file.rfind("Program Files/c/", 0), 0u) << file;
    }
    // Some of these cabinets may still install, so success is not judged as such. It has to agree
    // with the list of written files.
    EXPECT_EQ(outcome.installed, !outcome.files.empty());
    // The next cabinet uses the same folder, and what this one left would count as already there.
    fs::remove_all(phone_.Host("Program Files/c"));
    ++tried;
  }
  // A folder without a single cabinet would otherwise pass with nothing tried.
  EXPECT_GT(tried, 0);
}

TEST(InstallerOnAPhoneTest, AMadePhoneHasTheInstallerForCabinetsAndThemes) {
  const std::string installer =
      std::string(STYLEKIT_TEST_PROGRAMS) + "/../../phone/installer/installer";
  if (!fs::exists(installer)) GTEST_SKIP() << "the installer is not built";
  testing_support::TempPhone scratch;
  phone::PhoneSources sources;
  // The sources point into the scratch phone's folder, and only the installer is copied there. So
  // CreatePhone has to manage with a build folder that holds nothing else.
  sources.buildDir = scratch.Host("build");
  sources.contentDir = scratch.Host("build/demo/content");
  fs::create_directories(sources.buildDir + "/phone/installer");
  fs::copy_file(installer, sources.buildDir + "/phone/installer/installer");
  const std::string root = scratch.Host("made");
  phone::CreateReport report;
  ASSERT_TRUE(phone::CreatePhone(root, sources, report)) << report.error;
  EXPECT_EQ(fs::file_size(root + "/Windows/installer.exe"), fs::file_size(installer));
  // The connections are closed before each change of root, here and on the way back, so that the
  // handlers are read from the made phone and later tests do not go on using it.
  os::PhoneDatabase::CloseThreadConnections();
  const std::string previous = os::PhoneRoot();
  os::SetPhoneRoot(root);
  EXPECT_EQ(os::ShellOpenHandler(u".cab"), u"\\Windows\\installer.exe");
  // The extension is asked for in capitals to show that handlers are found without regard to case.
  EXPECT_EQ(os::ShellOpenHandler(u".HME"), u"\\Windows\\installer.exe");
  os::PhoneDatabase::CloseThreadConnections();
  os::SetPhoneRoot(previous);
}

TEST(InstallNamesTest, MacrosAndFolders) {
  struct Case {
    std::u16string folder;
    std::u16string path;  // empty: refused
  };
  // Macros are read in either case, and a closing backslash is dropped. Refused are parts made of
  // dots, with or without a space before them, unknown, empty or unclosed macros, drives, colons
  // and paths that are not rooted.
  const Case cases[] = {
      {u"%CE19%\\Home", u"\\Application Data\\Home"},
      {u"%ce19%\\Home\\", u"\\Application Data\\Home"},
      {u"%CE1%\\Tool", u"\\Program Files\\Tool"},
      {u"%CE2%", u"\\Windows"},
      {u"\\My Documents\\x", u"\\My Documents\\x"},
      {u"%CE19%\\..\\Windows", u""},
      {u"%CE19%\\.\\Home", u""},
      {u"%CE19%\\ ..\\Home", u""},
      {u"Home", u""},
      {u"%CE77%\\Home", u""},
      {u"%%\\Home", u""},
      {u"%CE19", u""},
      {u"C:\\Home", u""},
      {u"%CE19%\\a:b", u""},
      {u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(os::ToUtf8(c.folder));
    std::u16string path;
    EXPECT_EQ(phone::InstallFolderPath(c.folder, path), !c.path.empty());
    // A refused folder must leave `path` empty, so a caller that overlooks the result has no
    // half-built path in hand.
    EXPECT_EQ(path, c.path);
  }
  std::u16string relative;
  EXPECT_TRUE(phone::RelativeInstallPath(u"bin/x/tool.dll", relative));
  EXPECT_EQ(relative, u"bin\\x\\tool.dll");
  // The names below are plain but too long: 300 characters for a relative path, and a folder of 15
  // + 250 = 265 before the file name is added. JoinPhonePath reports this with an empty string.
  EXPECT_FALSE(phone::RelativeInstallPath(std::u16string(300, u'a'), relative));
  EXPECT_EQ(phone::JoinPhonePath(u"\\Program Files\\" + std::u16string(250, u'p'), u"tool.dll"),
            u"");
}

}  // namespace
