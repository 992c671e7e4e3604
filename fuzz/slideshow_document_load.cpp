// SlideshowDocument::Load of any Wallpaper.xml, then a save of what was read
// into the same file: neither crashes, and a file that loaded and saved
// loads again with the same settings.
#include <cstdint>
#include <cstdlib>

#include "fuzz/scratch_phone.h"
#include "wallpaper/slideshow_document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzzing::ScratchPhone phone(u"\\Program Files\\Stylekit");
  constexpr char16_t kPath[] = u"\\Program Files\\Stylekit\\Wallpaper.xml";
  fuzzing::ScratchPhone::Write(kPath, data, size);
  wallpaper::SlideshowDocument document;
  if (!document.Load(kPath)) return 0;
  if (!document.Save(kPath)) return 0;
  wallpaper::SlideshowDocument reread;
  if (!reread.Load(kPath)) std::abort();
  if (!(reread.Setup() == document.Setup()) || reread.ImageCount() != document.ImageCount()) {
    std::abort();
  }
  for (int i = 0; i < document.ImageCount(); ++i) {
    if (reread.Image(i) != document.Image(i)) std::abort();
  }
  return 0;
}
