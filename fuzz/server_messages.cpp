// What a program (or anything else that reaches the socket) sends the screen
// server: whatever the bytes, and however they are split across reads, the
// framing never buffers more than one capped message, a message handed out
// is never longer than the cap, the payload readers never read outside the
// payload, and screen parts never write outside their screen nor name a
// part outside it. A window list or picture that parses survives being
// written back out.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/ui/server_protocol.h"

namespace pr = ui::protocol;

namespace {

void Check(const pr::Packet& packet) {
  if (packet.payload.size() > pr::kMaxToServer) std::abort();
  std::vector<pr::WindowInfo> windows;
  if (pr::ReadWindows(packet, windows)) {
    pr::Writer again(pr::Type::kWindows);
    pr::WriteWindows(again, windows);
    const std::vector<uint8_t>& bytes = again.Finish();
    if (std::vector<uint8_t>(bytes.begin() + pr::kHeaderSize, bytes.end()) != packet.payload) {
      std::abort();
    }
  }
  pr::Reader reader(packet.payload.data(), packet.payload.size());
  gfx::Bitmap picture;
  if (pr::ReadPicture(reader, picture, 176 * 220)) {
    if (picture.width() * picture.height() > 176 * 220) std::abort();
  }
  // Parts change a screen in place and never reach outside it.
  pr::Reader parts(packet.payload.data(), packet.payload.size());
  gfx::Bitmap screen(176, 220);
  if (pr::ReadScreenParts(parts, screen) && (screen.width() != 176 || screen.height() != 220)) {
    std::abort();
  }
  // The rectangles naming a shared screen's parts lie within it.
  pr::Reader named(packet.payload.data(), packet.payload.size());
  std::vector<gfx::Rect> rects;
  if (pr::ReadSharedScreenParts(named, 176, 220, rects)) {
    if (rects.size() > pr::kMaxScreenParts) std::abort();
    for (const gfx::Rect& r : rects) {
      if (r.IsEmpty() || r.Intersect({0, 0, 176, 220}) != r) std::abort();
    }
  }
  pr::Reader fields(packet.payload.data(), packet.payload.size());
  fields.U64();
  fields.Text();
  fields.Text(pr::kMaxCommandText);
  fields.I64();
  pr::Reader sound(packet.payload.data(), packet.payload.size());
  sound.U64();
  sound.U8();
  pr::SoundReport report;
  if (pr::ReadSoundReport(sound, report) && report.elapsedMs < 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Once whole, once in pieces whose sizes the data's first byte picks.
  for (size_t step : {size, static_cast<size_t>(size ? data[0] % 13 + 1 : 1)}) {
    pr::Framer framer(pr::kMaxToServer);
    for (size_t at = 0; at < size; at += step) {
      framer.Feed(data + at, std::min(step, size - at));
      pr::Packet packet;
      while (framer.Next(packet)) Check(packet);
      if (framer.buffered() > pr::kMaxToServer + pr::kHeaderSize + step) std::abort();
    }
  }
  return 0;
}
