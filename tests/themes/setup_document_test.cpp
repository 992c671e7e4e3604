/*
 * Checks the install document that goes into a theme package, from the short names it gives files
 * to its exact bytes on disk. A document collects an application name, numbered file entries and a
 * scheme file, and Write then puts them out together, so the setters come first. The tests write
 * to a temporary phone and read the text back, and also check that a document without entries,
 * without a name or without a target folder is refused.
 */
#include "themes/setup_document.h"

#include <gtest/gtest.h>

#include "platform/os/file.h"
#include "tests/support/temp_phone.h"

namespace {

using themes::SetupDocument;

TEST(SetupDocumentTest, StoredNamesFitEightDotThree) {
  struct Case {
    std::u16string destination;
    int n;
    std::u16string stored;
  };
  // The base is cut at the first dot, the extension is the number's last three digits, and the
  // digits after the tilde are its thousands plus one. For 12345 that is ~13 and .345, so the base
  // shrinks to five letters to keep eight in all. A name that starts with a dot has an empty base.
  const Case cases[] = {
      {u"wallpaper.jpg", 0, u"wallpa~1.000"},
      {u"morning.home.xml", 2, u"mornin~1.002"},
      {u"a.gif", 1000, u"a~2.000"},
      {u"sky", 0, u"sky~1.000"},
      {u"verylongname.png", 12345, u"veryl~13.345"},
      {u".hidden", 7, u"~1.007"},
      {u"Обои.jpg", 1, u"Обои~1.001"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SetupDocument::StoredName(c.destination, c.n), c.stored) << c.n;
  }
}

TEST(SetupDocumentTest, RegisterFileNumbersEntriesAndRefusesNull) {
  SetupDocument doc;
  EXPECT_EQ(doc.RegisterFile(u"\\Windows\\wallpaper.jpg"), u"wallpa~1.000");
  EXPECT_EQ(doc.RegisterFile(u"bare.gif"), u"bare~1.001");
  // A null path gets an empty name and no number, so the count stays at 2.
  EXPECT_EQ(doc.RegisterFile(nullptr), u"");
  EXPECT_EQ(doc.FileCount(), 2);
  EXPECT_EQ(doc.DestinationFolder(), u"%CE19%\\Home");
}

TEST(SetupDocumentTest, WritesTheExactInstallDocument) {
  testing_support::TempPhone phone;
  phone.MakeHostFolder("temp");
  SetupDocument doc;
  ASSERT_TRUE(doc.SetApplicationName(u"Sun & Sea"));
  doc.RegisterFile(u"\\Windows\\sky.jpg");
  doc.RegisterFile(u"\\Windows\\morning.home.xml");
  // Repeats the path of a registered layout. In the document it appears as the bare file name
  // under the destination folder.
  doc.SetSchemeFile(u"\\Windows\\morning.home.xml");
  ASSERT_TRUE(doc.Write(u"\\temp\\_setup.xml"));

  // Compared byte for byte, line ends included. Lines end in CR LF, except that the three parms of
  // the Home section follow one another without a break.
  const std::string expected =
      "<wap-provisioningdoc>\r\n"
      "<characteristic type=\"Install\">\r\n"
      "<parm name=\"InstallPhase\" value=\"install\" />\r\n"
      "<parm name=\"AppName\" value=\"Sun &amp; Sea\" />\r\n"
      "<parm name=\"NumDirs\" value=\"1\" />\r\n"
      "<parm name=\"NumFiles\" value=\"2\" />\r\n"
      "<parm name=\"NumRegKeys\" value=\"0\" />\r\n"
      "<parm name=\"NumRegVals\" value=\"0\" />\r\n"
      "<parm name=\"NumShortcuts\" value=\"0\" />\r\n"
      "</characteristic>\r\n"
      "<characteristic type=\"FileOperation\">\r\n"
      "<characteristic type=\"%CE19%\\Home\" translation=\"install\">\r\n"
      "<characteristic type=\"MakeDir\" />\r\n"
      "<characteristic type=\"sky.jpg\" translation=\"install\">\r\n"
      "<characteristic type=\"Extract\">\r\n"
      "<parm name=\"Source\" value=\"sky~1.000\" />\r\n"
      "</characteristic>\r\n"
      "</characteristic>\r\n"
      "<characteristic type=\"morning.home.xml\" translation=\"install\">\r\n"
      "<characteristic type=\"Extract\">\r\n"
      "<parm name=\"Source\" value=\"mornin~1.001\" />\r\n"
      "</characteristic>\r\n"
      "</characteristic>\r\n"
      "</characteristic>\r\n"
      "</characteristic>\r\n"
      "<characteristic type=\"Registry\">\r\n"
      "</characteristic>\r\n"
      "<characteristic type=\"Home\">\r\n"
      "<characteristic type=\"HKCU\\ControlPanel\\Home\">\r\n"
      "<parm name=\"Scheme\" value=\"%CE19%\\Home\\morning.home.xml\" translation=\"install\"/>"
      "<parm name=\"ColorScheme\" value=\"\" translation=\"install\"/>"
      "<parm name=\"BgImage\" value=\"\" translation=\"install\"/></characteristic>\r\n"
      "</characteristic>\r\n"
      "</wap-provisioningdoc>\r\n";
  EXPECT_EQ(phone.ReadHostFile("temp/_setup.xml"), expected);
}

TEST(SetupDocumentTest, EscapesValuesAndWritesThemInTheEightBitSet) {
  testing_support::TempPhone phone;
  phone.MakeHostFolder("temp");
  SetupDocument doc;
  doc.SetApplicationName(u"<Тема \"1\" & 'b'>");
  doc.RegisterFile(u"\\Windows\\a&b.jpg");
  ASSERT_TRUE(doc.Write(u"\\temp\\_setup.xml"));
  std::string text = phone.ReadHostFile("temp/_setup.xml");
  // The four Cyrillic letters become one byte each, and the five characters special to XML become
  // entities.
  EXPECT_NE(text.find("value=\"&lt;\xD2\xE5\xEC\xE0 &quot;1&quot; &amp; &apos;b&apos;&gt;\""),
            std::string::npos);
  EXPECT_NE(text.find("<characteristic type=\"a&amp;b.jpg\" translation=\"install\">"),
            std::string::npos);
}

TEST(SetupDocumentTest, WritesNothingWithoutEntriesNameOrFolder) {
  testing_support::TempPhone phone;
  phone.MakeHostFolder("temp");
  SetupDocument noEntries;
  noEntries.SetApplicationName(u"x");
  // Has a name but no files; the next document has a file but no name.
  EXPECT_FALSE(noEntries.Write(u"\\temp\\a.xml"));

  SetupDocument noName;
  noName.RegisterFile(u"\\Windows\\a.jpg");
  EXPECT_FALSE(noName.Write(u"\\temp\\b.xml"));
  EXPECT_FALSE(noName.SetApplicationName(nullptr));
  EXPECT_EQ(os::GetFileAttributes(u"\\temp\\a.xml"), os::kInvalidAttributes);
  EXPECT_EQ(os::GetFileAttributes(u"\\temp\\b.xml"), os::kInvalidAttributes);

  SetupDocument noFolder;
  noFolder.SetApplicationName(u"x");
  noFolder.RegisterFile(u"a.jpg");
  // Name and entry are both present, so the missing folder is what makes this fail.
  EXPECT_FALSE(noFolder.Write(u"\\missing\\_setup.xml"));
}

}  // namespace
