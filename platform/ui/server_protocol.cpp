/*
 * Turns typed values into length-prefixed binary messages and back, with integers stored lowest
 * byte first whatever the host's byte order. Outgoing data is appended through a Writer, whose
 * Finish fills in the length; incoming socket bytes collect in a Framer, which cuts them into
 * packets, and a Reader then walks a packet's payload. The Write and Read functions come in pairs
 * that must handle the same fields in the same order. Reader and Framer both remember a failure,
 * so nothing more comes out of either after bad input. ChangedParts stands apart from the wire
 * format: it compares two screens to find the rectangles worth sending.
 */
#include "platform/ui/server_protocol.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/ui/keys.h"

namespace ui::protocol {

// Leaves room for the header at the front and fills in only the type. The last two header bytes
// stay zero, which Framer::Next insists on, and the length stays zero until Finish.
Writer::Writer(Type type) {
  bytes_.resize(kHeaderSize, 0);
  const auto t = static_cast<uint16_t>(type);
  bytes_[4] = static_cast<uint8_t>(t);
  bytes_[5] = static_cast<uint8_t>(t >> 8);
}

void Writer::U8(uint8_t v) {
  bytes_.push_back(v);
}

void Writer::U16(uint16_t v) {
  bytes_.push_back(static_cast<uint8_t>(v));
  bytes_.push_back(static_cast<uint8_t>(v >> 8));
}

void Writer::U32(uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void Writer::U64(uint64_t v) {
  for (int i = 0; i < 8; ++i) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The count is in UTF-16 units, not bytes, and no terminator is written: "ab" becomes 2 0 0 0, 'a'
// 0, 'b' 0.
void Writer::Text(std::u16string_view text) {
  U32(static_cast<uint32_t>(text.size()));
  for (char16_t c : text) U16(static_cast<uint16_t>(c));
}

void Writer::Bytes(const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  bytes_.insert(bytes_.end(), p, p + size);
}

// Appends `size` zero bytes for the caller to fill in directly. The pointer goes stale at the next
// write, since appending may move the buffer.
uint8_t* Writer::Extend(size_t size) {
  const size_t at = bytes_.size();
  bytes_.resize(at + size);
  return bytes_.data() + at;
}

// The length leaves the header out: a message holding a single U32 starts with 4 0 0 0. The
// returned reference is to the Writer's own buffer, so it changes with further writes and ends
// with the Writer.
const std::vector<uint8_t>& Writer::Finish() {
  const auto length = static_cast<uint32_t>(bytes_.size() - kHeaderSize);
  for (int i = 0; i < 4; ++i) bytes_[i] = static_cast<uint8_t>(length >> (8 * i));
  return bytes_;
}

// Checks that `n` bytes are left but does not consume them; the callers advance position_
// themselves. Comparing against the remainder, not adding `n` to position_, keeps a huge `n` from
// wrapping. One failure makes every later read fail too, so a caller can read several fields,
// getting zeros, and test ok() once at the end.
bool Reader::Take(size_t n) {
  if (!ok_ || size_ - position_ < n) {
    ok_ = false;
    return false;
  }
  return true;
}

uint8_t Reader::U8() {
  if (!Take(1)) return 0;
  return data_[position_++];
}

uint16_t Reader::U16() {
  if (!Take(2)) return 0;
  const uint16_t v = static_cast<uint16_t>(data_[position_] | (data_[position_ + 1] << 8));
  position_ += 2;
  return v;
}

uint32_t Reader::U32() {
  if (!Take(4)) return 0;
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(data_[position_ + i]) << (8 * i);
  position_ += 4;
  return v;
}

uint64_t Reader::U64() {
  if (!Take(8)) return 0;
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(data_[position_ + i]) << (8 * i);
  position_ += 8;
  return v;
}

std::u16string Reader::Text(uint32_t maxUnits) {
  const uint32_t count = U32();
  if (!ok_) return {};
  // The limit is tested before the string is allocated, so a false count cannot ask for a huge
  // buffer. Widening before doubling keeps the byte count from wrapping at 32 bits where size_t is
  // wider. After this check none of the U16 calls below can run short.
  if (count > maxUnits || !Take(static_cast<size_t>(count) * 2)) {
    ok_ = false;
    return {};
  }
  std::u16string text(count, u'\0');
  for (uint32_t i = 0; i < count; ++i) text[i] = static_cast<char16_t>(U16());
  return text;
}

// Hands out a pointer into the message itself, not a copy, so it is good only as long as the
// payload the Reader was made on. Null when fewer than `size` bytes are left.
const uint8_t* Reader::Bytes(size_t size) {
  if (!Take(size)) return nullptr;
  const uint8_t* p = data_ + position_;
  position_ += size;
  return p;
}

// A new message type has to be listed here as well: Framer::Next treats an unlisted one as a
// broken stream, not as a message to skip.
bool IsKnownType(uint16_t type) {
  switch (static_cast<Type>(type)) {
    case Type::kHello:
    case Type::kWindows:
    case Type::kScreen:
    case Type::kIdle:
    case Type::kFind:
    case Type::kRaise:
    case Type::kClose:
    case Type::kPost:
    case Type::kIndicator:
    case Type::kSoundPlay:
    case Type::kSoundStop:
    case Type::kVibrate:
    case Type::kSoundQuery:
    case Type::kScreenParts:
    case Type::kSharedScreen:
    case Type::kSharedScreenParts:
    case Type::kEvent:
    case Type::kSoundState:
    case Type::kKey:
    case Type::kShot:
    case Type::kWait:
    case Type::kStart:
    case Type::kStop:
    case Type::kClock:
    case Type::kStatus:
    case Type::kFound:
    case Type::kResult:
    case Type::kPicture:
    case Type::kKeyEvent:
    case Type::kRaiseLocal:
    case Type::kDestroyLocal:
    case Type::kPostLocal:
    case Type::kPing:
    case Type::kShutdown:
    case Type::kBusy:
    case Type::kStatusReport:
      return true;
  }
  return false;
}

// Returns room for `size` more bytes behind the unread ones; the caller fills some of it and tells
// Commit how many. The pointer is good until the next call, which may move or grow the buffer.
// Unread bytes are moved to the front only once more than 64 KiB before them is used up, so that
// small messages don't cost a move each.
uint8_t* Framer::Space(size_t size) {
  // Drop what was handed out before growing the buffer.
  if (start_ == end_) {
    start_ = end_ = 0;
  } else if (start_ > (64u << 10)) {
    std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
    end_ -= start_;
    start_ = 0;
  }
  // The vector's size is the room available, while end_ marks how much of it holds data. It is
  // grown here but not shrunk, so later reads reuse the room.
  if (buffer_.size() < end_ + size) buffer_.resize(end_ + size);
  return buffer_.data() + end_;
}

// Takes the count actually received: after Space(4096) and a read of 100 bytes, Commit(100). The
// count is capped at the room that exists, so end_ stays inside the buffer.
void Framer::Commit(size_t size) {
  if (failed_) return;
  end_ += std::min(size, buffer_.size() - end_);
}

void Framer::Feed(const uint8_t* data, size_t size) {
  if (failed_) return;
  std::memcpy(Space(size), data, size);
  Commit(size);
}

// False means either that a whole message hasn't arrived yet or that the stream has failed. Call
// it repeatedly after each Feed or Commit, since one read may bring several messages.
bool Framer::Next(Packet& message) {
  if (failed_) return false;
  const size_t available = end_ - start_;
  if (available < kHeaderSize) return false;
  const uint8_t* h = buffer_.data() + start_;
  const uint32_t length = static_cast<uint32_t>(h[0]) | (static_cast<uint32_t>(h[1]) << 8) |
                          (static_cast<uint32_t>(h[2]) << 16) | (static_cast<uint32_t>(h[3]) << 24);
  const uint16_t type = static_cast<uint16_t>(h[4] | (h[5] << 8));
  // Refused on the header alone, before any of the payload is buffered.
  if (length > maxPayload_ || !IsKnownType(type) || h[6] != 0 || h[7] != 0) {
    // The failure is final: with a bad header there is no telling where the next message starts.
    // The memory is released at once, and later Commit and Feed calls do nothing.
    failed_ = true;
    buffer_.clear();
    buffer_.shrink_to_fit();
    start_ = end_ = 0;
    return false;
  }
  // Nothing is consumed yet, so the same header is parsed again once more bytes are in.
  if (available - kHeaderSize < length) return false;
  message.type = static_cast<Type>(type);
  // The payload is copied out because `h` points into the buffer, which the next Space call may
  // move.
  message.payload.assign(h + kHeaderSize, h + kHeaderSize + length);
  start_ += kHeaderSize + length;
  return true;
}

bool ReadWindows(const Packet& message, std::vector<WindowInfo>& windows) {
  windows.clear();
  Reader reader(message.payload.data(), message.payload.size());
  const uint32_t count = reader.U32();
  if (!reader.ok() || count > kMaxWindows) return false;
  for (uint32_t i = 0; i < count && reader.ok(); ++i) {
    WindowInfo info;
    info.id = reader.U32();
    info.className = reader.Text();
    info.title = reader.Text();
    const uint8_t visible = reader.U8();
    // Zero is not a valid id, and it is also what the Reader gives after running short, so a
    // message cut off before the id ends here as well.
    if (visible > 1 || info.id == 0) return false;
    info.visible = visible == 1;
    info.instanceTitle = reader.Text();
    windows.push_back(std::move(info));
  }
  if (!reader.Done()) {
    windows.clear();
    return false;
  }
  return true;
}

// Long texts are cut to kMaxText units, but the number of windows is not cut: ReadWindows refuses
// a list of more than kMaxWindows.
void WriteWindows(Writer& writer, const std::vector<WindowInfo>& windows) {
  writer.U32(static_cast<uint32_t>(windows.size()));
  for (const WindowInfo& w : windows) {
    writer.U32(w.id);
    writer.Text(w.className.substr(0, kMaxText));
    writer.Text(w.title.substr(0, kMaxText));
    writer.U8(w.visible ? 1 : 0);
    writer.Text(w.instanceTitle.substr(0, kMaxText));
  }
}

bool ReadPicture(Reader& reader, gfx::Bitmap& picture, uint64_t maxPixels) {
  const uint32_t width = reader.U32();
  const uint32_t height = reader.U32();
  // The product is taken in 64 bits, as 65536 x 65536 would come out as 0 in 32 and pass the
  // limit. `picture` is still untouched when this or the next check fails.
  if (!reader.ok() || width == 0 || height == 0 ||
      static_cast<uint64_t>(width) * height > maxPixels) {
    return false;
  }
  const uint8_t* pixels = reader.Bytes(static_cast<size_t>(width) * height * 4);
  if (!pixels) return false;
  // A picture of the same size is overwritten in place (a program's screens
  // all have one size).
  gfx::Bitmap bitmap;
  if (picture.width() == static_cast<int>(width) && picture.height() == static_cast<int>(height)) {
    bitmap = std::move(picture);
  } else {
    bitmap = gfx::Bitmap(static_cast<int>(width), static_cast<int>(height));
  }
  if (bitmap.IsEmpty()) return false;
  // On the wire a pixel is the colour's bytes from the lowest up: red,
  // green, blue, zero. A little-endian host holds gfx::Color the same way.
  for (uint32_t y = 0; y < height; ++y) {
    gfx::Color* row = bitmap.Row(static_cast<int>(y));
    const uint8_t* in = pixels + static_cast<size_t>(y) * width * 4;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(row, in, static_cast<size_t>(width) * 4);
      // The fourth byte is cleared here whatever the sender put in it, so colours compare equal by
      // value.
      for (uint32_t x = 0; x < width; ++x) row[x] &= 0x00FFFFFFu;
    } else {
      for (uint32_t x = 0; x < width; ++x, in += 4) {
        row[x] = static_cast<gfx::Color>(in[0]) | (static_cast<gfx::Color>(in[1]) << 8) |
                 (static_cast<gfx::Color>(in[2]) << 16);
      }
    }
  }
  picture = std::move(bitmap);
  return true;
}

// Builds the whole message, header included, without a Writer, so that `out` can be kept between
// calls and its memory reused. The payload is the width, the height and four bytes a pixel, as
// ReadPicture expects: 240 x 320 gives 8 + 960 * 320 = 307208 bytes.
void BuildPictureMessage(Type type, const gfx::Bitmap& picture, std::vector<uint8_t>& out) {
  const size_t rowBytes = static_cast<size_t>(picture.width()) * 4;
  const size_t payload = 8 + rowBytes * static_cast<size_t>(picture.height());
  out.resize(kHeaderSize + payload);
  uint8_t* p = out.data();
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) *p++ = static_cast<uint8_t>(v >> (8 * i));
  };
  put32(static_cast<uint32_t>(payload));
  *p++ = static_cast<uint8_t>(static_cast<uint16_t>(type));
  *p++ = static_cast<uint8_t>(static_cast<uint16_t>(type) >> 8);
  *p++ = 0;
  *p++ = 0;
  put32(static_cast<uint32_t>(picture.width()));
  put32(static_cast<uint32_t>(picture.height()));
  for (int y = 0; y < picture.height(); ++y, p += rowBytes) {
    const gfx::Color* in = picture.Row(y);
    for (int x = 0; x < picture.width(); ++x) {
      const uint32_t c = in[x] & 0x00FFFFFFu;
      if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p + x * 4, &c, 4);
      } else {
        p[x * 4] = static_cast<uint8_t>(c);
        p[x * 4 + 1] = static_cast<uint8_t>(c >> 8);
        p[x * 4 + 2] = static_cast<uint8_t>(c >> 16);
        p[x * 4 + 3] = 0;
      }
    }
  }
}

namespace {

// Wire pixels into colours: red, green, blue, zero from the lowest byte up,
// as a little-endian host holds gfx::Color; the top byte is dropped.
void PixelsFromWire(const uint8_t* in, gfx::Color* out, size_t count) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, in, count * 4);
    for (size_t x = 0; x < count; ++x) out[x] &= 0x00FFFFFFu;
  } else {
    for (size_t x = 0; x < count; ++x, in += 4) {
      out[x] = static_cast<gfx::Color>(in[0]) | (static_cast<gfx::Color>(in[1]) << 8) |
               (static_cast<gfx::Color>(in[2]) << 16);
    }
  }
}

// The shifts give the same bytes on hosts of either byte order, and the colour's top byte is sent
// as zero.
void PixelsToWire(const gfx::Color* in, uint8_t* out, size_t count) {
  for (size_t x = 0; x < count; ++x, out += 4) {
    const gfx::Color c = in[x];
    out[0] = static_cast<uint8_t>(c);
    out[1] = static_cast<uint8_t>(c >> 8);
    out[2] = static_cast<uint8_t>(c >> 16);
    out[3] = 0;
  }
}

// A part's rectangle at the reader's position: u32 left, u32 top, u32
// width, u32 height; false when it is empty or reaches outside a screen of
// `screenWidth` x `screenHeight`.
bool ReadPartRect(Reader& reader, int screenWidth, int screenHeight, gfx::Rect& rect) {
  // Held in 64 bits so that the sums below cannot wrap: in 32 bits, left 0xFFFFFFFF plus width 2
  // would be 1 and look inside the screen. On a screen 240 wide, left 200 with width 40 just fits
  // and width 41 is refused. Passing the check also means that all four values fit an int.
  const uint64_t left = reader.U32(), top = reader.U32();
  const uint64_t width = reader.U32(), height = reader.U32();
  if (!reader.ok() || width == 0 || height == 0 ||
      left + width > static_cast<uint64_t>(screenWidth) ||
      top + height > static_cast<uint64_t>(screenHeight)) {
    return false;
  }
  rect = gfx::Rect::FromSize(static_cast<int>(left), static_cast<int>(top), static_cast<int>(width),
                             static_cast<int>(height));
  return true;
}

// Does no clipping. A negative left or top turns into a huge unsigned number, which ReadPartRect
// refuses.
void WritePartRect(Writer& writer, const gfx::Rect& r) {
  writer.U32(static_cast<uint32_t>(r.left));
  writer.U32(static_cast<uint32_t>(r.top));
  writer.U32(static_cast<uint32_t>(r.Width()));
  writer.U32(static_cast<uint32_t>(r.Height()));
}

}  // namespace

// Bitmaps of different sizes give an empty list, the same answer as for equal pictures, so a
// caller that may see a size change has to test for it first.
std::vector<gfx::Rect> ChangedParts(const gfx::Bitmap& previous, const gfx::Bitmap& next,
                                    const gfx::Rect& within, size_t maxParts) {
  if (previous.width() != next.width() || previous.height() != next.height()) return {};
  return ChangedParts(previous.Row(0), next, within, maxParts);
}

// Finds the rows that differ, top to bottom, and joins neighbouring ones into bands. `previous`
// must hold next.width() * next.height() pixels with no gap between rows. An empty result means no
// difference inside `within`, or a `maxParts` of 0.
std::vector<gfx::Rect> ChangedParts(const gfx::Color* previous, const gfx::Bitmap& next,
                                    const gfx::Rect& within, size_t maxParts) {
  std::vector<gfx::Rect> bands;
  if (maxParts == 0) return bands;
  const gfx::Rect area = within.Intersect({0, 0, next.width(), next.height()});
  const size_t rowBytes = static_cast<size_t>(area.Width()) * sizeof(gfx::Color);
  for (int y = area.top; y < area.bottom; ++y) {
    const gfx::Color* before = previous + static_cast<size_t>(y) * next.width();
    const gfx::Color* after = next.Row(y);
    // Equal rows are dismissed with one compare. Past this line at least one pixel in the range
    // differs, and that pixel is what stops the two pixel loops below, which have no bounds test
    // of their own.
    if (std::memcmp(before + area.left, after + area.left, rowBytes) == 0) continue;
    // The row differs within [left, right): the ends close in on it a
    // block of pixels at a time while whole blocks are the same, then pixel
    // by pixel.
    int left = area.left, right = area.right;
    constexpr int kBlock = 16;
    constexpr size_t kBlockBytes = kBlock * sizeof(gfx::Color);
    // With pixels 37 to 60 changed in a row of 100, left jumps to 16 and 32, then steps to 37;
    // right jumps from 100 to 84 and 68, then steps down to 61, giving [37, 61).
    while (right - left > kBlock && std::memcmp(before + left, after + left, kBlockBytes) == 0) {
      left += kBlock;
    }
    while (before[left] == after[left]) ++left;
    while (right - left > kBlock &&
           std::memcmp(before + right - kBlock, after + right - kBlock, kBlockBytes) == 0) {
      right -= kBlock;
    }
    while (before[right - 1] == after[right - 1]) --right;
    // A band that ends exactly at this row is extended and widened to cover both; a row after an
    // unchanged gap starts a new band.
    if (!bands.empty() && bands.back().bottom == y) {
      gfx::Rect& band = bands.back();
      band.left = std::min(band.left, left);
      band.right = std::max(band.right, right);
      band.bottom = y + 1;
    } else {
      bands.push_back({left, y, right, y + 1});
    }
  }
  // Too many bands: the two with the fewest unchanged rows between them are joined until the limit
  // is met, which keeps the extra rows sent few. With rows [0, 2), [10, 12) and [13, 20) and a
  // limit of 2, the gaps are 8 and 1, so the last two become [10, 20). Bands are in order from the
  // top, so the joined one ends at second.bottom.
  while (bands.size() > maxParts) {
    size_t closest = 0;
    for (size_t i = 1; i + 1 < bands.size(); ++i) {
      if (bands[i + 1].top - bands[i].bottom < bands[closest + 1].top - bands[closest].bottom) {
        closest = i;
      }
    }
    gfx::Rect& first = bands[closest];
    const gfx::Rect& second = bands[closest + 1];
    first = {std::min(first.left, second.left), first.top, std::max(first.right, second.right),
             second.bottom};
    bands.erase(bands.begin() + static_cast<std::ptrdiff_t>(closest) + 1);
  }
  return bands;
}

// Each rectangle must lie inside `picture`, as rows are read without clipping. A part of 10 x 2
// pixels takes 16 bytes for its rectangle and 80 for its pixels.
void WriteScreenParts(Writer& writer, const gfx::Bitmap& picture,
                      const std::vector<gfx::Rect>& rects) {
  writer.U32(static_cast<uint32_t>(rects.size()));
  for (const gfx::Rect& r : rects) {
    WritePartRect(writer, r);
    const size_t rowBytes = static_cast<size_t>(r.Width()) * 4;
    uint8_t* out = writer.Extend(rowBytes * static_cast<size_t>(r.Height()));
    for (int y = r.top; y < r.bottom; ++y, out += rowBytes) {
      PixelsToWire(picture.Row(y) + r.left, out, static_cast<size_t>(r.Width()));
    }
  }
}

// Draws each part as it is read, so when a later part is malformed the earlier ones are already on
// `screen` and in `changed`. `changed` may be null, and it is added to, not cleared.
bool ReadScreenParts(Reader& reader, gfx::Bitmap& screen, std::vector<gfx::Rect>* changed) {
  const uint32_t count = reader.U32();
  if (!reader.ok() || count > kMaxScreenParts || screen.IsEmpty()) return false;
  for (uint32_t i = 0; i < count; ++i) {
    gfx::Rect r;
    if (!ReadPartRect(reader, screen.width(), screen.height(), r)) return false;
    const auto width = static_cast<size_t>(r.Width());
    const uint8_t* pixels = reader.Bytes(width * static_cast<size_t>(r.Height()) * 4);
    if (!pixels) return false;
    for (int y = r.top; y < r.bottom; ++y, pixels += width * 4) {
      PixelsFromWire(pixels, screen.Row(y) + r.left, width);
    }
    if (changed) changed->push_back(r);
  }
  return true;
}

// Sends the rectangles alone, without pixels, for a screen whose pixels the receiver can already
// see in shared memory.
void WriteSharedScreenParts(Writer& writer, const std::vector<gfx::Rect>& rects) {
  writer.U32(static_cast<uint32_t>(rects.size()));
  for (const gfx::Rect& r : rects) WritePartRect(writer, r);
}

// The size comes from the caller, as there is no bitmap here to take it from. All or nothing: one
// bad rectangle empties the list.
bool ReadSharedScreenParts(Reader& reader, int width, int height, std::vector<gfx::Rect>& rects) {
  rects.clear();
  const uint32_t count = reader.U32();
  if (!reader.ok() || count > kMaxScreenParts) return false;
  for (uint32_t i = 0; i < count; ++i) {
    gfx::Rect r;
    if (!ReadPartRect(reader, width, height, r)) {
      rects.clear();
      return false;
    }
    rects.push_back(r);
  }
  return true;
}

// Adds the same payload as BuildPictureMessage, but to a message under way, so other fields can
// stand before or after the picture.
void WritePicture(Writer& writer, const gfx::Bitmap& picture) {
  writer.U32(static_cast<uint32_t>(picture.width()));
  writer.U32(static_cast<uint32_t>(picture.height()));
  const size_t rowBytes = static_cast<size_t>(picture.width()) * 4;
  uint8_t* out = writer.Extend(rowBytes * static_cast<size_t>(picture.height()));
  for (int y = 0; y < picture.height(); ++y, out += rowBytes) {
    const gfx::Color* in = picture.Row(y);
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(out, in, rowBytes);
      // The copy brings each colour's top byte along, and the wire format wants it zero.
      for (int x = 0; x < picture.width(); ++x) out[x * 4 + 3] = 0;
    } else {
      for (int x = 0; x < picture.width(); ++x) {
        const gfx::Color c = in[x];
        out[x * 4] = static_cast<uint8_t>(c);
        out[x * 4 + 1] = static_cast<uint8_t>(c >> 8);
        out[x * 4 + 2] = static_cast<uint8_t>(c >> 16);
        out[x * 4 + 3] = 0;
      }
    }
  }
}

// Names must match exactly, case included. A single digit is counted up from VK_0, so "7" gives
// VK_0 + 7, while "10" and the empty string give -1.
int KeyCodeFromName(std::string_view name) {
  struct Named {
    std::string_view name;
    uint32_t key;
  };
  static constexpr Named kKeys[] = {
      {"left-soft", VK_TSOFT1}, {"right-soft", VK_TSOFT2},
      {"back", VK_TBACK},       {"up", VK_UP},
      {"down", VK_DOWN},        {"left", VK_LEFT},
      {"right", VK_RIGHT},      {"enter", VK_RETURN},
      {"star", VK_TSTAR},       {"pound", VK_TPOUND},
  };
  for (const Named& k : kKeys) {
    if (k.name == name) return static_cast<int>(k.key);
  }
  if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') {
    return static_cast<int>(VK_0 + (name[0] - '0'));
  }
  return -1;
}

void WriteSoundReport(Writer& writer, const SoundReport& report) {
  writer.U8(report.playing ? 1 : 0);
  writer.Text(report.file);
  writer.I64(report.elapsedMs);
  writer.I64(report.durationMs);
  writer.U8(report.toDevice ? 1 : 0);
  writer.U8(report.vibrating ? 1 : 0);
  writer.I64(report.vibratingForMs);
}

// Any nonzero flag byte counts as true. The two running times must not be negative, while
// durationMs may be. `report` is overwritten even when the result is false, so use it only after
// true.
bool ReadSoundReport(Reader& reader, SoundReport& report) {
  report.playing = reader.U8() != 0;
  report.file = reader.Text(kMaxCommandText);
  report.elapsedMs = reader.I64();
  report.durationMs = reader.I64();
  report.toDevice = reader.U8() != 0;
  report.vibrating = reader.U8() != 0;
  report.vibratingForMs = reader.I64();
  return reader.ok() && report.elapsedMs >= 0 && report.vibratingForMs >= 0;
}

}  // namespace ui::protocol
