// `phone record`: the phone's screen as an animated GIF, for bug reports.
// The screen is looked at ten times a second; a frame is written when the
// screen changed, shown for as long as it stayed.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "phone/commands.h"
#include "phone/control_client.h"
#include "phone/gif_recorder.h"
#include "platform/os/clock.h"

namespace phone {

namespace {

// This is the pause between two looks; the time Shot itself takes comes on top.
constexpr int kLookEveryMs = 100;

// Sizes are compared first, because std::equal reads as many pixels from the row of `b` as `a` is
// wide.
bool SamePicture(const gfx::Bitmap& a, const gfx::Bitmap& b) {
  if (a.width() != b.width() || a.height() != b.height()) return false;
  for (int y = 0; y < a.height(); ++y) {
    if (!std::equal(a.Row(y), a.Row(y) + a.width(), b.Row(y))) return false;
  }
  return true;
}

}  // namespace

// A frame's duration is known only once the next picture differs, so `shown` is held back and
// written when its successor arrives, or after the loop for the last one.
int RecordCommand(std::string dir, const std::string& file, int seconds, int scale) {
  if (!internal::CheckPhoneFolder("record", dir)) return 1;
  ControlClient phone;
  if (!phone.Connect(dir)) return internal::Fail("record", phone.error());
  gfx::Bitmap shown;
  if (!phone.Shot(shown, false)) return internal::Fail("record", phone.error());
  GifRecorder gif;
  if (!gif.Open(file, shown.width() * scale, shown.height() * scale)) {
    return internal::Fail("record", gif.error());
  }
  const int64_t start = os::NowMs();
  const int64_t end = start + int64_t{seconds} * 1000;
  int64_t shownSince = start;
  bool ok = true;
  std::string error;
  while (ok) {
    const int64_t now = os::NowMs();
    if (now >= end) break;
    os::Sleep(static_cast<uint32_t>(std::min<int64_t>(kLookEveryMs, end - now)));
    gfx::Bitmap next;
    if (!phone.Shot(next, false)) {
      error = phone.error();
      ok = false;
      break;
    }
    if (SamePicture(next, shown)) continue;
    const int64_t at = os::NowMs();
    // Durations are handed over in hundredths of a second, the unit of GIF: 250 ms becomes 25.
    ok = gif.Add(internal::Enlarged(shown, scale), static_cast<int>((at - shownSince) / 10));
    if (!ok) error = gif.error();
    shown = std::move(next);
    shownSince = at;
  }
  if (ok) {
    // If the screen never changed, this is the single frame: a recording of 5 seconds gives it
    // 500.
    ok = gif.Add(internal::Enlarged(shown, scale), static_cast<int>((end - shownSince) / 10));
    if (!ok) error = gif.error();
  }
  // Close runs after a failure too, but its own error is reported only if nothing failed earlier.
  if (!gif.Close() && ok) {
    ok = false;
    error = gif.error();
  }
  // A recording that failed is removed, so no partial file is left under the requested name.
  if (!ok) {
    ::unlink(file.c_str());
    return internal::Fail("record", error);
  }
  return 0;
}

}  // namespace phone
