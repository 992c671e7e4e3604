// HomeLayout::Load of any layout file: never crashes, and whatever it makes
// of the file, the plug-ins it places stay within what the model promises.
#include <cstdint>
#include <cstdlib>

#include "common/home_layout.h"
#include "fuzz/scratch_phone.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzzing::ScratchPhone phone(u"\\Windows");
  constexpr char16_t kPath[] = u"\\Windows\\fuzz.home.xml";
  fuzzing::ScratchPhone::Write(kPath, data, size);
  common::HomeLayout layout;
  if (layout.Load(kPath, 0x0419)) {
    if (layout.path() != kPath) std::abort();
    for (const common::PluginLayout& plugin : layout.plugins()) {
      if (plugin.scale != common::HomeLayout::kPreviewScale) std::abort();
    }
  } else if (!layout.path().empty() || !layout.plugins().empty()) {
    std::abort();
  }
  return 0;
}
