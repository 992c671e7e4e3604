#include "phone/installer/package_installer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "common/registry_key.h"
#include "phone/create_phone.h"
#include "phone/installer/cabinet.h"
#include "phone/installer/install_names.h"
#include "phone/installer/setup_script.h"
#include "platform/os/file.h"
#include "platform/os/phone_database.h"
#include "platform/os/phone_root.h"
#include "platform/os/shell.h"
#include "platform/os/text.h"
#include "tests/support/temp_phone.h"
#include "themes/package_writer.h"
#include "themes/setup_document.h"

namespace {

namespace fs = std::filesystem;

int RunTool(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str());
}

void Put(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

struct RawEntry {
  std::string name;  // the stored bytes
  std::string data;
  bool utf8 = false;
};

// An uncompressed single-folder cabinet written byte by byte, so that a test
// can store names no well-behaved tool would write.
std::string RawCabinet(const std::vector<RawEntry>& entries) {
  std::string files, data;
  uint32_t offset = 0;
  for (const RawEntry& entry : entries) {
    Put(files, static_cast<uint32_t>(entry.data.size()), 4);
    Put(files, offset, 4);
    Put(files, 0, 2);       // folder 0
    Put(files, 0x5A21, 2);  // date
    Put(files, 0, 2);       // time
    Put(files, entry.utf8 ? 0xA0 : 0x20, 2);
    files += entry.name;
    files += '\0';
    data += entry.data;
    offset += static_cast<uint32_t>(entry.data.size());
  }
  const uint32_t filesStart = 36 + 8;
  const uint32_t dataStart = filesStart + static_cast<uint32_t>(files.size());
  std::string cab = "MSCF";
  Put(cab, 0, 4);
  Put(cab, dataStart + 8 + static_cast<uint32_t>(data.size()), 4);
  Put(cab, 0, 4);
  Put(cab, filesStart, 4);
  Put(cab, 0, 4);
  cab += '\x03';
  cab += '\x01';
  Put(cab, 1, 2);  // folders
  Put(cab, static_cast<uint32_t>(entries.size()), 2);
  Put(cab, 0, 2);  // flags
  Put(cab, 0, 2);
  Put(cab, 0, 2);
  Put(cab, dataStart, 4);  // folder: its first data block
  Put(cab, 1, 2);
  Put(cab, 0, 2);  // stored
  cab += files;
  Put(cab, 0, 4);  // no checksum
  Put(cab, static_cast<uint32_t>(data.size()), 2);
  Put(cab, static_cast<uint32_t>(data.size()), 2);
  cab += data;
  return cab;
}

// Every file below the phone's root (its state folder aside), relative.
std::set<std::string> PhoneFiles(const std::string& root) {
  std::set<std::string> files;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    std::string relative = fs::relative(it->path(), root).string();
    if (relative.rfind(".phone", 0) == 0) {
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
    for (const char16_t* file : {u"\\windows\\sky.jpg", u"\\windows\\morning.home.xml"}) {
      std::u16string stored = setup.RegisterFile(file);
      ASSERT_TRUE(writer.AddFile(file, stored.c_str()));
    }
    setup.SetSchemeFile(u"\\windows\\morning.home.xml");
    ASSERT_TRUE(setup.Write(u"\\temp\\_setup.xml"));
    ASSERT_TRUE(writer.AddFile(u"\\temp\\_setup.xml", u"_setup.xml"));
    ASSERT_TRUE(writer.WritePackage(packagePath));
  }

  void WriteSetupPackage(const std::string& hostPath, const std::string& setup,
                         std::vector<RawEntry> files = {{"sky~1.000", "sky"}}) {
    files.push_back({"_setup.xml", setup});
    phone_.WriteHostFile(hostPath, RawCabinet(files));
  }

  testing_support::TempPhone phone_;
};

TEST_F(InstallerTest, AThemePackageLandsInTheHomeFolderAndBecomesTheScheme) {
  WriteThemePackage(u"\\My Documents\\Sun.hme", u"Sun & Sea");
  phone::InstallOutcome outcome = phone::InstallPackage(u"\\My Documents\\Sun.hme");
  ASSERT_TRUE(outcome.installed) << os::ToUtf8(outcome.problem);
  EXPECT_EQ(outcome.name, u"Sun & Sea");
  EXPECT_TRUE(outcome.homeApplied);
  EXPECT_EQ(phone_.ReadHostFile("Application Data/Home/sky.jpg"), "JPEG bytes");
  EXPECT_EQ(phone_.ReadHostFile("Application Data/Home/morning.home.xml"), "<home/>");
  EXPECT_EQ(outcome.files,
            (std::vector<std::u16string>{u"\\Application Data\\Home\\sky.jpg",
                                         u"\\Application Data\\Home\\morning.home.xml"}));
  EXPECT_EQ(Scheme(), u"\\Application Data\\Home\\morning.home.xml");
  EXPECT_FALSE(fs::exists(phone_.Host("Application Data/Home/_setup.xml")));
}

TEST_F(InstallerTest, AProgramPackageWithoutSetupGoesWholeIntoItsProgramFolder) {
  const std::string work = phone_.Host("temp");
  phone_.MakeHostFolder("temp/bin");
  phone_.WriteHostFile("temp/bin/tool.dll", std::string(5000, 'x'));
  phone_.WriteHostFile("temp/readme.txt", "read me");
  ASSERT_EQ(RunTool("cd '" + work + "' && gcab -c -z '" + phone_.Host("My Documents/Notes.v2.cab") +
                    "' bin/tool.dll readme.txt"),
            0);
  phone::InstallOutcome outcome = phone::InstallPackage(u"\\My Documents\\Notes.v2.cab");
  ASSERT_TRUE(outcome.installed) << os::ToUtf8(outcome.problem);
  EXPECT_EQ(outcome.name, u"Notes.v2");
  EXPECT_FALSE(outcome.homeApplied);
  EXPECT_EQ(phone_.ReadHostFile("Program Files/Notes.v2/bin/tool.dll"), std::string(5000, 'x'));
  EXPECT_EQ(phone_.ReadHostFile("Program Files/Notes.v2/readme.txt"), "read me");
  EXPECT_EQ(Scheme(), u"");
}

TEST_F(InstallerTest, StoredNamesThatClimbOutAreRefusedAndNothingIsWritten) {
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
    phone_.WriteHostFile("My Documents/p.cab", RawCabinet({{"good.txt", "fine"}, {name, "evil"}}));
    phone::InstallOutcome outcome = phone::InstallPackage(u"\\My Documents\\p.cab");
    EXPECT_FALSE(outcome.installed);
    EXPECT_FALSE(outcome.problem.empty());
    std::set<std::string> after = PhoneFiles(phone_.root());
    after.erase("My Documents/p.cab");
    std::set<std::string> expected = before;
    expected.erase("My Documents/p.cab");
    EXPECT_EQ(after, expected);
  }
}

TEST_F(InstallerTest, UtfNamesAreDecodedStrictly) {
  struct Case {
    std::string stored;
    bool installs;
    std::string hostName;
  };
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
  phone_.WriteHostFile("My Documents/w.cab", RawCabinet({{"\xF4\xE0\xE9\xEB.txt", "cp"}}));
  ASSERT_TRUE(phone::InstallPackage(u"\\My Documents\\w.cab").installed);
  EXPECT_EQ(phone_.ReadHostFile("Program Files/w/" + os::ToUtf8(u"файл.txt")), "cp");
}

TEST_F(InstallerTest, SetupDocumentsAskingForWhatTheInstallerDoesNotDoAreRefusedWhole) {
  const std::string head =
      "<wap-provisioningdoc><characteristic type=\"FileOperation\">"
      "<characteristic type=\"%CE19%\\Home\" translation=\"install\">"
      "<characteristic type=\"MakeDir\" />";
  const std::string file =
      "<characteristic type=\"sky.jpg\" translation=\"install\"><characteristic "
      "type=\"Extract\"><parm name=\"Source\" value=\"sky~1.000\" /></characteristic>"
      "</characteristic>";
  const std::string tail = "</characteristic></characteristic></wap-provisioningdoc>";
  auto folder = [&](const std::string& type, const std::string& inner) {
    return "<wap-provisioningdoc><characteristic type=\"FileOperation\"><characteristic type=\"" +
           type + "\">" + inner + tail;
  };
  auto fileNamed = [&](const std::string& name, const std::string& source = "sky~1.000") {
    return "<characteristic type=\"" + name +
           "\"><characteristic type=\"Extract\"><parm name=\"Source\" value=\"" + source +
           "\" /></characteristic></characteristic>";
  };
  const std::map<std::string, std::string> documents = {
      {"not xml", "<wap-provisioningdoc><characteristic"},
      {"another document", "<html/>"},
      {"unknown characteristic", head + file + tail.substr(0, tail.size() - 22) +
                                     "<characteristic type=\"Shortcut\"/></wap-provisioningdoc>"},
      {"registry settings",
       "<wap-provisioningdoc><characteristic type=\"Registry\"><characteristic "
       "type=\"HKCU\\Software\"><parm name=\"a\" value=\"b\"/></characteristic>"
       "</characteristic></wap-provisioningdoc>"},
      {"folder climbing out", folder("%CE19%\\..\\Windows", file)},
      {"relative folder", folder("Home", file)},
      {"unknown macro", folder("%CE99%\\Home", file)},
      {"open macro", folder("%CE19\\Home", file)},
      {"destination climbing out", folder("%CE19%\\Home", fileNamed("..\\..\\Windows\\x.exe"))},
      {"destination rooted", folder("%CE19%\\Home", fileNamed("\\Windows\\x.exe"))},
      {"missing source", folder("%CE19%\\Home", fileNamed("sky.jpg", "nothere~1.000"))},
      {"setup as source", folder("%CE19%\\Home", fileNamed("sky.jpg", "_setup.xml"))},
      {"copy instead of extract",
       folder("%CE19%\\Home",
              "<characteristic type=\"sky.jpg\"><characteristic type=\"Copy\"/>"
              "</characteristic>")},
      {"home names another key",
       "<wap-provisioningdoc><characteristic type=\"Home\"><characteristic "
       "type=\"HKLM\\Comm\"><parm name=\"Scheme\" value=\"x\"/></characteristic>"
       "</characteristic></wap-provisioningdoc>"},
  };
  for (const auto& [what, document] : documents) {
    SCOPED_TRACE(what);
    const std::set<std::string> before = PhoneFiles(phone_.root());
    WriteSetupPackage("My Documents/s.cab", document);
    phone::InstallOutcome outcome = phone::InstallPackage(u"\\My Documents\\s.cab");
    EXPECT_FALSE(outcome.installed);
    std::set<std::string> after = PhoneFiles(phone_.root());
    after.erase("My Documents/s.cab");
    std::set<std::string> expected = before;
    expected.erase("My Documents/s.cab");
    EXPECT_EQ(after, expected);
    EXPECT_FALSE(fs::exists(phone_.Host("Application Data")));
    EXPECT_EQ(Scheme(), u"");
  }
}

TEST_F(InstallerTest, HomeValuesTheServiceRefusesFailTheInstallation) {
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

  WriteSetupPackage("My Documents/q.cab",
                    "<wap-provisioningdoc><characteristic type=\"Home\"><characteristic "
                    "type=\"HKCU\\ControlPanel\\Home\"><parm name=\"Scheme\" "
                    "value=\"%CE19%\\R&amp;B\\it&apos;s.xml\" translation=\"install\"/>"
                    "</characteristic></characteristic></wap-provisioningdoc>",
                    {});
  phone::InstallOutcome outcome = phone::InstallPackage(u"\\My Documents\\q.cab");
  // Nothing to write is no installation, and nothing is applied then.
  EXPECT_FALSE(outcome.installed);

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
  const std::string good = RawCabinet({{"a.txt", std::string(300, 'a')}, {"b.txt", "bbb"}});
  std::vector<std::pair<std::string, std::string>> damaged = {
      {"empty", ""},
      {"signature only", "MSCF"},
      {"cut in the header", good.substr(0, 20)},
      {"cut in the names", good.substr(0, 60)},
      {"cut in the data", good.substr(0, good.size() - 10)},
  };
  std::string lying = good;
  lying[36 + 8] = '\x7F';  // the first file claims far more than the block holds
  lying[36 + 8 + 1] = '\x7F';
  damaged.emplace_back("a file larger than its data", lying);
  for (const auto& [what, bytes] : damaged) {
    SCOPED_TRACE(what);
    phone_.WriteHostFile("My Documents/d.cab", bytes);
    EXPECT_FALSE(phone::InstallPackage(u"\\My Documents\\d.cab").installed);
    EXPECT_FALSE(fs::exists(phone_.Host("Program Files/d")));
  }
  EXPECT_FALSE(phone::InstallPackage(u"\\My Documents\\none.cab").installed);
}

TEST_F(InstallerTest, TheCorpusOfDamagedCabinetsNeitherCrashesNorWritesOutside) {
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
      if (before.count(file) || file == "My Documents/c.cab") continue;
      EXPECT_EQ(file.rfind("Program Files/c/", 0), 0u) << file;
    }
    EXPECT_EQ(outcome.installed, !outcome.files.empty());
    fs::remove_all(phone_.Host("Program Files/c"));
    ++tried;
  }
  EXPECT_GT(tried, 0);
}

TEST(InstallerOnAPhoneTest, AMadePhoneHasTheInstallerForCabinetsAndThemes) {
  const std::string installer =
      std::string(STYLEKIT_TEST_PROGRAMS) + "/../../phone/installer/installer";
  if (!fs::exists(installer)) GTEST_SKIP() << "the installer is not built";
  testing_support::TempPhone scratch;
  phone::PhoneSources sources;
  sources.buildDir = scratch.Host("build");
  sources.contentDir = scratch.Host("build/demo/content");
  fs::create_directories(sources.buildDir + "/phone/installer");
  fs::copy_file(installer, sources.buildDir + "/phone/installer/installer");
  const std::string root = scratch.Host("made");
  phone::CreateReport report;
  ASSERT_TRUE(phone::CreatePhone(root, sources, report)) << report.error;
  EXPECT_EQ(fs::file_size(root + "/Windows/installer.exe"), fs::file_size(installer));
  os::PhoneDatabase::CloseThreadConnections();
  const std::string previous = os::PhoneRoot();
  os::SetPhoneRoot(root);
  EXPECT_EQ(os::ShellOpenHandler(u".cab"), u"\\Windows\\installer.exe");
  EXPECT_EQ(os::ShellOpenHandler(u".HME"), u"\\Windows\\installer.exe");
  os::PhoneDatabase::CloseThreadConnections();
  os::SetPhoneRoot(previous);
}

TEST(InstallNamesTest, MacrosAndFolders) {
  struct Case {
    std::u16string folder;
    std::u16string path;  // empty: refused
  };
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
    EXPECT_EQ(path, c.path);
  }
  std::u16string relative;
  EXPECT_TRUE(phone::RelativeInstallPath(u"bin/x/tool.dll", relative));
  EXPECT_EQ(relative, u"bin\\x\\tool.dll");
  EXPECT_FALSE(phone::RelativeInstallPath(std::u16string(300, u'a'), relative));
  EXPECT_EQ(phone::JoinPhonePath(u"\\Program Files\\" + std::u16string(250, u'p'), u"tool.dll"),
            u"");
}

}  // namespace
