// The slideshow's setup as Wallpaper.xml keeps it. The size limit is only
// carried along: read, kept and written back unchanged.
#pragma once

#include "platform/gfx/rect.h"

namespace wallpaper {

struct SlideshowSetup {
  bool sizeLimitOn = true;
  int intervalMinutes = 0;
  bool slideshowOn = true;
  gfx::Size sizeLimit{176, 180};

  bool operator==(const SlideshowSetup&) const = default;
};

}  // namespace wallpaper
