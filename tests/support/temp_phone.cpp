/*
 * Builds a throwaway phone root on the host, makes it the current root and deletes it on
 * destruction. The file helpers work on host paths below that root, while installing a program
 * also records it with the phone.
 */
#include "tests/support/temp_phone.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "platform/os/phone_database.h"
#include "platform/os/phone_programs.h"
#include "platform/os/phone_root.h"

namespace testing_support {

namespace {

// A nonzero result from remove stops the nftw walk, leaving the remaining entries in place.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  return ::remove(path);
}

void MakeFolders(const std::string& path) {
  for (size_t i = 1; i <= path.size(); ++i) {
    // Makes each prefix in turn: "/tmp/a/b" gives "/tmp", "/tmp/a", "/tmp/a/b". mkdir fails
    // harmlessly on those that exist.
    if (i == path.size() || path[i] == '/') mkdir(path.substr(0, i).c_str(), 0755);
  }
}

}  // namespace

void RemoveTree(const std::string& path) {
  // FTW_DEPTH visits a folder after its contents, as remove needs it empty.
  nftw(path.c_str(), RemoveEntry, 32, FTW_DEPTH | FTW_PHYS);
}

TempPhone::TempPhone() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/phone-XXXXXX";
  // mkdtemp writes the unique name over the X's, so pattern holds the real path afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  // Done before the root changes, so that no connection to an earlier root is carried over.
  os::PhoneDatabase::CloseThreadConnections();
  os::SetPhoneRoot(pattern);
  root_ = os::PhoneRoot();
  mkdir((root_ + "/.phone").c_str(), 0700);
}

TempPhone::~TempPhone() {
  os::PhoneDatabase::CloseThreadConnections();
  RemoveTree(root_);
}

void TempPhone::InstallProgram(const std::string& relative, const std::string& hostProgram) const {
  std::ifstream in(hostProgram, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  WriteHostFile(relative, bytes.str());
  std::u16string phonePath = u"\\";
  // "Windows/rec.exe" becomes "\Windows\rec.exe".
  for (char c : relative) phonePath += c == '/' ? u'\\' : static_cast<char16_t>(c);
  ASSERT_TRUE(os::RecordPhoneProgram(phonePath, hostProgram))
      << relative << " from " << hostProgram;
}

std::string TempPhone::Host(const std::string& relative) const {
  return root_ + "/" + relative;
}

void TempPhone::WriteHostFile(const std::string& relative, const std::string& content) const {
  std::string path = Host(relative);
  size_t slash = path.rfind('/');
  // ofstream creates no folders, so the parent must exist first.
  MakeFolders(path.substr(0, slash));
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

std::string TempPhone::ReadHostFile(const std::string& relative) const {
  // A file that cannot be opened reads as an empty string.
  std::ifstream in(Host(relative), std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

void TempPhone::MakeHostFolder(const std::string& relative) const {
  MakeFolders(Host(relative));
}

}  // namespace testing_support
