/*
 * Builds the names of the temporary files that saves write to, recognises such names, and deletes
 * those whose process has ended. SaveTemporaryPath writes the marker, process id and counter that
 * SaverOf later reads back, so the two must change together.
 */
#include "platform/os/save_temporary.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <vector>

#include "platform/os/file.h"
#include "platform/os/path.h"
#include "platform/os/text.h"

namespace os {

namespace {

constexpr std::u16string_view kMarker = u".~";

// The loop body runs once even for 0, giving "0"; an empty number would make SaverOf reject the
// name.
std::u16string Decimal(unsigned long value) {
  std::u16string text;
  do {
    text.insert(text.begin(), static_cast<char16_t>(u'0' + value % 10));
    value /= 10;
  } while (value != 0);
  return text;
}

bool IsDigits(std::u16string_view text) {
  if (text.empty() || text.size() > 10) return false;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return false;
  }
  return true;
}

// The saving process's id in a temporary's name ("a.xml.~123-4" gives 123),
// 0 when `name` is no temporary.
long SaverOf(std::u16string_view name) {
  // The last marker counts, because a file's own name may contain one: "a.~1-2.~3-4" gives 3. A
  // marker at position 0 has no file name before it.
  size_t marker = name.rfind(kMarker);
  if (marker == std::u16string_view::npos || marker == 0) return 0;
  std::u16string_view tail = name.substr(marker + kMarker.size());
  size_t dash = tail.find(u'-');
  if (dash == std::u16string_view::npos) return 0;
  std::u16string_view pid = tail.substr(0, dash);
  if (!IsDigits(pid) || !IsDigits(tail.substr(dash + 1))) return 0;
  long value = 0;
  for (char16_t c : pid) value = value * 10 + (c - u'0');
  return value;
}

// Signal 0 only tests for the process. Other errors, such as EPERM, mean it exists, so only ESRCH
// counts as ended. An id since reused by another process counts as running, and the file is kept.
bool HasEnded(long pid) {
  return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace

std::u16string SaveTemporaryPath(std::u16string_view target) {
  // Atomic, so threads saving at the same moment get different numbers.
  static std::atomic<unsigned long> counter{0};
  std::u16string path = std::u16string(target) + std::u16string(kMarker) +
                        Decimal(static_cast<unsigned long>(getpid())) + u"-" +
                        Decimal(counter.fetch_add(1));
  return IsValidPhonePath(path) ? path : std::u16string();
}

bool IsSaveTemporaryName(std::u16string_view name) {
  return SaverOf(name) > 0;
}

void RemoveStaleSaveTemporaries(std::u16string_view target) {
  size_t slash = target.rfind(u'\\');
  if (!IsValidPhonePath(target) || slash == std::u16string_view::npos) return;
  std::u16string folder(target.substr(0, slash + 1));
  std::u16string prefix = std::u16string(target.substr(slash + 1)) + std::u16string(kMarker);
  std::string host;
  if (!ResolvePhonePath(folder, host)) return;
  DIR* dir = opendir(host.c_str());
  if (!dir) return;
  std::vector<std::u16string> stale;
  std::u16string name;
  while (dirent* entry = readdir(dir)) {
    if (!HostNameToPhoneName(entry->d_name, name)) continue;
    if (name.size() <= prefix.size() ||
        !EqualsNoCase(std::u16string_view(name).substr(0, prefix.size()), prefix)) {
      continue;
    }
    // For target "a" the prefix is "a.~", whose marker is at 1. "a.~1-2.~3-4" starts with it too,
    // but its last marker is at 6, so it belongs to "a.~1-2".
    const long saver = SaverOf(name);
    // Only this file's own temporaries: "a.xml.~1-2" is not one of "a".
    if (saver > 0 && name.rfind(kMarker) == prefix.size() - kMarker.size() && HasEnded(saver)) {
      stale.push_back(folder + name);
    }
  }
  closedir(dir);
  // Deleting waits until the folder has been read, so the listing does not change under readdir.
  for (const std::u16string& path : stale) DeleteFile(path);
}

}  // namespace os
