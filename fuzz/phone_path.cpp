// Phone paths and listing patterns from outside (package contents, XML files,
// menus): whatever they say, resolution stays inside the phone root and out
// of its state folder, even through links back to the root, listings show
// only names the phone can hold and never the state folder or a save's
// temporary, and nothing crashes. Input: a phone path, a newline, a listing
// pattern (UTF-8).
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/os/file.h"
#include "platform/os/find_file.h"
#include "platform/os/path.h"
#include "platform/os/phone_root.h"
#include "platform/os/save_temporary.h"
#include "platform/os/text.h"

namespace {

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  return ::remove(path);
}

class Phone {
 public:
  Phone() {
    const char* tmp = std::getenv("TMPDIR");
    root_ = std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz-paths-XXXXXX";
    if (!mkdtemp(root_.data())) std::abort();
    mkdir((root_ + "/.phone").c_str(), 0700);
    os::SetPhoneRoot(root_);
    root_ = os::PhoneRoot();
    mkdir((root_ + "/Windows").c_str(), 0755);
    if (FILE* f = std::fopen((root_ + "/Windows/Alarm1.wav").c_str(), "w")) std::fclose(f);
    if (symlink("/", (root_ + "/out").c_str()) != 0) std::abort();
    if (symlink("..", (root_ + "/Windows/up").c_str()) != 0) std::abort();
    if (symlink(root_.c_str(), (root_ + "/alias").c_str()) != 0) std::abort();
    if (FILE* f = std::fopen((root_ + "/.phone/phone.db").c_str(), "w")) std::fclose(f);
    if (FILE* f = std::fopen((root_ + "/Windows/a.xml.~1-1").c_str(), "w")) std::fclose(f);
  }
  ~Phone() { nftw(root_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS); }
  const std::string& root() const { return root_; }

 private:
  std::string root_;
};

bool Inside(const std::string& host, const std::string& root) {
  return host == root || (host.compare(0, root.size() + 1, root + "/") == 0);
}

// Inside the root and out of its state folder, once links are resolved.
bool AmongPhoneFiles(const std::string& real, const std::string& root) {
  return Inside(real, root) && !Inside(real, root + "/.phone");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Phone phone;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  size_t newline = input.find('\n');
  std::u16string path = os::FromUtf8(input.substr(0, newline));
  std::u16string pattern =
      newline == std::string_view::npos ? path : os::FromUtf8(input.substr(newline + 1));

  std::string host;
  if (os::ResolvePhonePath(path, host)) {
    if (!Inside(host, phone.root())) std::abort();
    // The part that exists must not lead out either.
    std::string existing = host;
    char real[PATH_MAX];
    while (!realpath(existing.c_str(), real)) existing.resize(existing.rfind('/'));
    if (!AmongPhoneFiles(real, phone.root())) std::abort();
  } else if (!host.empty()) {
    std::abort();
  }
  os::FileInfo info;
  os::GetFileInfo(path, info);
  os::File file = os::File::OpenForRead(path);
  if (file.IsOpen()) {
    char buffer[64];
    file.Read(buffer, sizeof buffer);
  }

  os::FindFile find(pattern);
  os::FindData entry;
  while (find.Next(entry)) {
    if (!os::IsValidPhoneName(entry.name) || os::IsSaveTemporaryName(entry.name)) std::abort();
    if (os::EqualsNoCase(entry.name, u".phone")) std::abort();
  }
  os::MatchesWildcard(pattern, path);
  return 0;
}
