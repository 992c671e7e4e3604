/*
 * Answers where the phone's fixed places and the running program's file are, as phone paths. The
 * program's path comes from the first source that has one: a path set by hand, the environment,
 * then the host executable mapped back to a phone path. The hand-set path is shared between
 * threads, so reading and writing it take the same mutex.
 */
#include "platform/os/shell_folders.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <mutex>

#include "platform/os/file.h"
#include "platform/os/path.h"
#include "platform/os/process.h"
#include "platform/os/text.h"

namespace os {

namespace {

constexpr char16_t kStorageCard[] = u"\\Storage Card";

std::mutex& ProgramPathMutex() {
  static std::mutex mutex;
  return mutex;
}

std::u16string& ProgramPathOverride() {
  static std::u16string path;
  return path;
}

}  // namespace

std::u16string SpecialFolderPath(int folder) {
  switch (folder) {
    case kFolderMyDocuments:
      return u"\\My Documents";
    case kFolderStartMenu:
      return u"\\Windows\\Start Menu";
    default:
      return {};
  }
}

std::u16string StorageCardPath() {
  uint32_t attributes = GetFileAttributes(kStorageCard);
  if (attributes == kInvalidAttributes || !(attributes & kAttrDirectory)) return {};
  return std::u16string(kStorageCard) + u'\\';
}

std::u16string ProgramFilePath() {
  {
    std::lock_guard<std::mutex> lock(ProgramPathMutex());
    // The returned copy is made before the lock is released.
    if (!ProgramPathOverride().empty()) return ProgramPathOverride();
  }
  // A phone program's host executable lies outside the phone's files; the
  // phone path it was started by comes with it.
  if (const char* started = std::getenv(kProgramPathVariable); started && *started) {
    std::u16string path = FromUtf8(started);
    // An invalid value is passed over and the host executable is asked instead.
    if (IsValidPhonePath(path)) return path;
  }
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  // readlink adds no terminating zero, so its count must set the string's length.
  if (n <= 0) return {};
  return PhonePathOfHost(std::string(exe, static_cast<size_t>(n)));
}

void SetProgramPathForTesting(std::u16string phonePath) {
  std::lock_guard<std::mutex> lock(ProgramPathMutex());
  ProgramPathOverride() = std::move(phonePath);
}

}  // namespace os
