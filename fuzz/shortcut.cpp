// Shortcut files from outside (packages, beamed files): whatever their bytes,
// reading one never crashes, the file and its decoded text read the same, and
// a shortcut that parses survives being written back out.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/scratch_phone.h"
#include "platform/os/shortcut.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzzing::ScratchPhone phone(u"\\Windows");
  std::string_view bytes(reinterpret_cast<const char*>(data), size);

  os::Shortcut fromText;
  bool parsed = os::ParseShortcut(os::DecodeShortcutBytes(bytes), fromText);
  if (parsed && (fromText.target.empty() || fromText.target.front() != u'\\')) std::abort();

  fuzzing::ScratchPhone::Write(u"\\Windows\\fuzz.lnk", data, size);
  os::Shortcut fromFile;
  bool read = os::ReadShortcut(u"\\Windows\\fuzz.lnk", fromFile);
  if (read != (parsed && size <= os::kMaxShortcutBytes)) std::abort();
  if (read && (fromFile.target != fromText.target || fromFile.arguments != fromText.arguments)) {
    std::abort();
  }

  if (parsed) {
    os::Shortcut again;
    if (!os::ParseShortcut(os::FormatShortcut(fromText), again)) std::abort();
    if (again.target != fromText.target || again.arguments != fromText.arguments) std::abort();
  }
  return 0;
}
