/*
 * Checks the functions that name the phone's standard folders and those that cut a path into root,
 * folder and title. The first two tests need a temporary phone, since they ask for places on the
 * device or look for a card on disk; the other two work on text alone.
 */
#include "common/storage_places.h"

#include <gtest/gtest.h>

#include "platform/os/shell_folders.h"
#include "tests/support/temp_phone.h"

namespace {

using testing_support::TempPhone;

TEST(StoragePlacesTest, PlacesFollowMyDocumentsAndTheProgram) {
  TempPhone phone;
  os::SetProgramPathForTesting(u"\\Program Files\\Stylekit\\themes.exe");
  EXPECT_EQ(common::ProgramFolder(), u"\\Program Files\\Stylekit\\");
  os::SetProgramPathForTesting(u"themes.exe");
  EXPECT_EQ(common::ProgramFolder(), u"\\");
  os::SetProgramPathForTesting(u"");
  EXPECT_EQ(common::DocumentsFolder(), u"\\My Documents\\");
  EXPECT_EQ(common::PersistentStorageRoot(), u"\\");
  EXPECT_EQ(common::ApplicationDataFolder(), u"\\Application Data\\");
  EXPECT_EQ(common::PersistentWindowsFolder(), u"\\Windows\\");
}

TEST(StoragePlacesTest, StorageCardRootIsEmptyWithoutACard) {
  TempPhone phone;
  // Asked before the folder exists, so the second answer shows that the result is not kept from
  // the first call.
  EXPECT_EQ(common::StorageCardRoot(), u"");
  phone.MakeHostFolder("Storage Card/sub");
  EXPECT_EQ(common::StorageCardRoot(), u"\\Storage Card\\");
}

TEST(StoragePlacesTest, CardRootIsTheFirstFolderOfTheCardPath) {
  // The cut comes after the first backslash past the opening character; with none there, only that
  // character is left, so SD gives S.
  struct Case {
    std::u16string cardPath;
    std::u16string root;
  } cases[] = {
      {u"\\Storage Card\\sub\\file.exe", u"\\Storage Card\\"},
      {u"\\Storage Card\\", u"\\Storage Card\\"},
      {u"\\Storage Card", u"\\"},
      {u"SD", u"S"},
      {u"", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(common::CardRootOf(c.cardPath), c.root);
}

TEST(StoragePlacesTest, FileTitleAndFolderOf) {
  struct Case {
    std::u16string path;
    std::u16string title;
    std::u16string folder;
  } cases[] = {
      {u"\\windows\\morning.home.xml", u"morning.home", u"\\windows\\"},
      {u"\\My Documents\\photo", u"photo", u"\\My Documents\\"},
      {u"bare.wav", u"bare", u""},
      {u"bare", u"bare", u""},
      {u"\\", u"", u"\\"},
      {u"", u"", u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(common::FileTitle(c.path), c.title);
    EXPECT_EQ(common::FolderOf(c.path), c.folder);
  }
  // Unlike FolderOf, which returns nothing for a bare name, this falls back to the root.
  EXPECT_EQ(common::FolderUpToLastSlash(u"themes.exe"), u"\\");
  EXPECT_EQ(common::FolderUpToLastSlash(u"\\My Documents"), u"\\");
}

}  // namespace
