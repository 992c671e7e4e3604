/*
 * Asks the os lookups for folder and program paths on a temporary phone made anew in each test,
 * and expects an empty string where there is nothing to name.
 */
#include "platform/os/shell_folders.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/support/temp_phone.h"

namespace {

using testing_support::TempPhone;

TEST(ShellFoldersTest, SpecialFoldersByNumberAreNotCreated) {
  TempPhone phone;
  EXPECT_EQ(os::SpecialFolderPath(os::kFolderMyDocuments), u"\\My Documents");
  EXPECT_EQ(os::SpecialFolderPath(os::kFolderStartMenu), u"\\Windows\\Start Menu");
  EXPECT_EQ(os::SpecialFolderPath(99), u"");
  // Asking for the path must not make the folder: it is named, yet absent on the host.
  EXPECT_NE(access(phone.Host("My Documents").c_str(), F_OK), 0);
}

TEST(ShellFoldersTest, StorageCardIsTheCardFolderWhenThereIsOne) {
  TempPhone phone;
  EXPECT_EQ(os::StorageCardPath(), u"");
  // The name alone is not enough; it has to be a folder.
  phone.WriteHostFile("Storage Card", "a file, not a card");
  EXPECT_EQ(os::StorageCardPath(), u"");
}

TEST(ShellFoldersTest, StorageCardFolderIsFoundInAnyLetterCase) {
  TempPhone phone;
  phone.MakeHostFolder("storage card");
  EXPECT_EQ(os::StorageCardPath(), u"\\Storage Card\\");
}

TEST(ShellFoldersTest, ProgramPathOutsideThePhoneIsEmptyUnlessSet) {
  TempPhone phone;
  EXPECT_EQ(os::ProgramFilePath(), u"");
  os::SetProgramPathForTesting(u"\\Program Files\\Stylekit\\themes.exe");
  EXPECT_EQ(os::ProgramFilePath(), u"\\Program Files\\Stylekit\\themes.exe");
  // An empty path takes the setting back, so it does not carry over to later tests in this
  // process.
  os::SetProgramPathForTesting(u"");
  EXPECT_EQ(os::ProgramFilePath(), u"");
}

}  // namespace
