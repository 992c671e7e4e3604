// A throw-away phone root for fuzz targets whose reader takes a phone path:
// made once per process, removed at exit. Each input is written to one file.
#pragma once

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/os/file.h"
#include "platform/os/phone_root.h"

namespace fuzzing {

class ScratchPhone {
 public:
  // The phone folder `folder` ("\Windows") is made inside the root.
  explicit ScratchPhone(std::u16string_view folder) {
    const char* tmp = std::getenv("TMPDIR");
    root_ = std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz-phone-XXXXXX";
    if (!mkdtemp(root_.data())) std::abort();
    mkdir((root_ + "/.phone").c_str(), 0700);
    os::SetPhoneRoot(root_);
    for (size_t i = 1; i <= folder.size(); ++i) {
      if (i == folder.size() || folder[i] == u'\\') os::CreateDirectory(folder.substr(0, i));
    }
  }
  // Runs at exit, after the thread's database connections were closed.
  ~ScratchPhone() { nftw(root_.c_str(), Remove, 16, FTW_DEPTH | FTW_PHYS); }

  // Replaces the phone file `path` with the input's bytes.
  static void Write(std::u16string_view path, const uint8_t* data, size_t size) {
    os::File file = os::File::CreateForWrite(path);
    if (!file.IsOpen() || !file.Write(data, size) || !file.Close()) std::abort();
  }

 private:
  static int Remove(const char* path, const struct stat*, int, struct FTW*) {
    return ::remove(path);
  }

  std::string root_;
};

}  // namespace fuzzing
