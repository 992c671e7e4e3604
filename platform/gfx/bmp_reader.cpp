/*
 * Decodes a BMP from a stream into a bitmap, keeping every n-th pixel of every n-th row when the
 * limits ask for a smaller picture. ReadBmp runs Decode, which reads the header, checks the size,
 * and then drives a Decoder through the palette, the channel masks and finally the rows or
 * run-length codes. Each read takes up where the last one stopped, so the order of these steps is
 * fixed. The Decoder shares the header and the output bitmap with Decode by reference.
 */
#include "platform/gfx/bmp_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "platform/gfx/image_stream.h"

namespace gfx {

namespace {

constexpr int kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;
// Larger headers than the fifth version are read as far as it goes.
constexpr uint32_t kLargestHeaderRead = 124;
constexpr uint32_t kLargestHeaderAccepted = 4096;

constexpr uint32_t kRgb = 0;
constexpr uint32_t kRle8 = 1;
constexpr uint32_t kRle4 = 2;
constexpr uint32_t kBitFields = 3;
constexpr uint32_t kAlphaBitFields = 6;

// Built byte by byte from little-endian data, so neither the pointer's alignment nor the host's
// byte order matters.
uint16_t U16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// One colour channel of a 16- or 32-bit pixel, scaled to 8 bits.
class Channel {
 public:
  // False for a mask whose bits are not contiguous.
  bool Set(uint32_t mask) {
    mask_ = mask;
    if (mask == 0) return true;
    shift_ = std::countr_zero(mask);
    max_ = mask >> shift_;
    // A contiguous mask shifted down is one less than a power of two: 0x1F & 0x20 is 0, while a
    // mask with a gap such as 5 gives 5 & 6 = 4 and is refused. The sum is 64-bit, so a full
    // 32-bit mask does not wrap to 0.
    return (max_ & (max_ + 1)) == 0;
  }
  uint8_t Of(uint32_t pixel) const {
    // A channel with an empty mask reads as 0, which also avoids dividing by zero below.
    if (max_ == 0) return 0;
    uint64_t v = (pixel & mask_) >> shift_;
    // Scaled to 0..255 and rounded to nearest: with five bits, 16 becomes (16 * 255 + 15) / 31 =
    // 132 and 31 becomes 255.
    return static_cast<uint8_t>((v * 255 + max_ / 2) / max_);
  }

 private:
  uint32_t mask_ = 0;
  int shift_ = 0;
  uint64_t max_ = 0;
};

// The fields of all header kinds brought to one form. The sides are 64-bit so that multiplying
// them by the depth does not overflow.
struct Header {
  int64_t width = 0;
  int64_t height = 0;  // positive; topDown says which way the rows run
  bool topDown = false;
  int bitsPerPixel = 0;
  uint32_t compression = kRgb;
  uint32_t colorsUsed = 0;
  int paletteEntrySize = 4;
  uint32_t masks[3] = {0, 0, 0};
  bool hasMasks = false;
};

// On success the stream stands just after the header and any masks that follow it, which is where
// ReadPalette expects to start.
bool ReadHeader(ImageStream& stream, uint32_t& dataOffset, Header& h) {
  uint8_t file[kFileHeaderSize];
  if (!stream.Read(file, sizeof(file)) || file[0] != 'B' || file[1] != 'M') return false;
  dataOffset = U32(file + 10);

  uint8_t info[kLargestHeaderRead] = {};
  if (!stream.Read(info, 4)) return false;
  const uint32_t size = U32(info);
  if (size < kCoreHeaderSize || size > kLargestHeaderAccepted) return false;
  const uint32_t toRead = std::min(size, kLargestHeaderRead);
  if (!stream.Read(info + 4, toRead - 4) || !stream.Skip(size - toRead)) return false;

  int planes = 0;
  if (size == kCoreHeaderSize) {
    h.width = U16(info + 4);
    h.height = U16(info + 6);
    planes = U16(info + 8);
    h.bitsPerPixel = U16(info + 10);
    h.paletteEntrySize = 3;
  } else {
    // The shortest header that still holds the bit depth, which ends at byte 16; later fields are
    // read only if the size covers them.
    if (size < 16) return false;
    h.width = static_cast<int32_t>(U32(info + 4));
    // Widened before the sign is dropped, so that a height of -2^31 can be negated.
    int64_t height = static_cast<int32_t>(U32(info + 8));
    h.topDown = height < 0;
    h.height = height < 0 ? -height : height;
    planes = U16(info + 12);
    h.bitsPerPixel = U16(info + 14);
    if (size >= 20) h.compression = U32(info + 16);
    if (size >= 36) h.colorsUsed = U32(info + 32);
    // Sizes other than the Windows versions' are the second OS/2 header, whose
    // compressions 3 and 4 are Huffman and 24-bit RLE, which we do not read.
    const bool os2 = size != 40 && size != 52 && size != 56 && size < 108;
    if (os2 && h.compression >= 3) return false;
    if (h.compression == kBitFields || h.compression == kAlphaBitFields) {
      h.hasMasks = true;
      // Headers of 52 bytes and up carry the masks inside, at offset 40. After a 40-byte header
      // they follow separately, and a fourth one, for alpha, is read only to move the stream past
      // it.
      if (size >= 52) {
        for (int i = 0; i < 3; ++i) h.masks[i] = U32(info + 40 + 4 * i);
      } else {
        uint8_t masks[16];
        int count = h.compression == kAlphaBitFields ? 16 : 12;
        if (!stream.Read(masks, count)) return false;
        for (int i = 0; i < 3; ++i) h.masks[i] = U32(masks + 4 * i);
      }
    }
  }
  if (planes != 1) return false;
  switch (h.bitsPerPixel) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      break;
    default:
      return false;
  }
  switch (h.compression) {
    case kRgb:
      return true;
    case kRle8:
      return h.bitsPerPixel == 8;
    case kRle4:
      return h.bitsPerPixel == 4;
    case kBitFields:
    case kAlphaBitFields:
      return h.bitsPerPixel == 16 || h.bitsPerPixel == 32;
    default:
      return false;
  }
}

class Decoder {
 public:
  // Every n-th pixel of every n-th row goes into `out`.
  Decoder(ImageStream& stream, const Header& header, const DecodeLimits& limits, int n, Bitmap& out)
      : stream_(stream), h_(header), limits_(limits), n_(n), out_(out) {
    // A palette index is at most 255, so with 256 slots even an index the file gives no colour for
    // stays inside the array.
    std::fill(std::begin(palette_), std::end(palette_), kBlack);
  }

  bool ReadPalette(uint32_t dataOffset) {
    if (h_.bitsPerPixel > 8) return true;
    // The number of whole entries that fit before the pixel data, which the palette must not run
    // into. With four-byte entries, position 54 and offset 118 leave room for (118 - 54) / 4 = 16,
    // even where the depth allows 256.
    const int64_t room =
        (static_cast<int64_t>(dataOffset) - stream_.position()) / h_.paletteEntrySize;
    const int64_t full = int64_t{1} << h_.bitsPerPixel;
    int64_t count = h_.colorsUsed ? h_.colorsUsed : full;
    count = std::min({count, full, std::max<int64_t>(room, 0)});
    for (int64_t i = 0; i < count; ++i) {
      uint8_t e[4];
      if (!stream_.Read(e, h_.paletteEntrySize)) return false;
      palette_[i] = Rgb(e[2], e[1], e[0]);
    }
    return true;
  }

  // Without masks from the file, a 16-bit pixel is split 5-5-5 and its top bit is ignored. It must
  // run before ReadRows, which uses the channels.
  bool SetMasks() {
    uint32_t r = 0x7C00, g = 0x03E0, b = 0x001F;
    if (h_.bitsPerPixel == 32) r = 0xFF0000, g = 0x00FF00, b = 0x0000FF;
    if (h_.hasMasks) r = h_.masks[0], g = h_.masks[1], b = h_.masks[2];
    return red_.Set(r) && green_.Set(g) && blue_.Set(b);
  }

  bool ReadRows() {
    // Rows are padded to a multiple of four bytes: 5 pixels of 24 bits make 120 bits, so used is
    // 15 and stride is 151 / 32 * 4 = 16.
    const int64_t rowBits = h_.width * h_.bitsPerPixel;
    const int64_t used = (rowBits + 7) / 8;
    const int64_t stride = (rowBits + 31) / 32 * 4;
    std::vector<uint8_t> row(static_cast<size_t>(stride));
    for (int64_t i = 0; i < h_.height; ++i) {
      // The last row's padding may be missing; its pixels may not.
      const bool last = i + 1 == h_.height;
      if (!stream_.Read(row.data(), last ? used : stride)) return false;
      // Rows are chosen by their place in the picture, not by order of arrival. In a bottom-up
      // picture 7 rows high with n 3, the first row read is picture row 6 and lands in output row
      // 2. Rows that are not kept must still be read to move the stream on.
      const int64_t y = RowOf(i);
      if (y % n_ == 0) ConvertRow(row.data(), out_.Row(static_cast<int>(y / n_)));
      limits_.Progress(static_cast<int>(i + 1));
    }
    return true;
  }

  bool ReadRle() {
    const bool four = h_.compression == kRle4;
    int64_t x = 0;
    int64_t y = 0;
    uint8_t pair[2];
    uint8_t run[256];
    for (;;) {
      // Rows here count in file order. Running past the last one ends the picture even without an
      // end code, and this also catches a delta that jumps too far.
      if (y >= h_.height) return true;
      if (!stream_.Read(pair, 2)) return false;
      // A non-zero first byte is a run length. For RLE4 the two halves of the second byte
      // alternate: 5 and 0x3A give the indexes 3, 10, 3, 10, 3.
      if (pair[0] > 0) {
        for (int i = 0; i < pair[0]; ++i)
          Put(x + i, y, four ? (i % 2 ? pair[1] & 0x0F : pair[1] >> 4) : pair[1]);
        x = std::min(x + pair[0], h_.width);
        continue;
      }
      switch (pair[1]) {
        case 0:  // end of line
          x = 0;
          ++y;
          limits_.Progress(static_cast<int>(y));
          break;
        case 1:  // end of picture
          return true;
        case 2: {  // move right and up
          uint8_t delta[2];
          if (!stream_.Read(delta, 2)) return false;
          x = std::min<int64_t>(x + delta[0], h_.width);
          y += delta[1];
          break;
        }
        default: {  // a literal run, padded to a whole 16-bit word
          const int count = pair[1];
          const int bytes = four ? (count + 1) / 2 : count;
          // The longest read is 255 bytes and one of padding, just what the buffer holds. An RLE4
          // count of 5 takes 3 bytes and 1 of padding.
          if (!stream_.Read(run, bytes + (bytes & 1))) return false;
          for (int i = 0; i < count; ++i)
            Put(x + i, y, four ? (i % 2 ? run[i / 2] & 0x0F : run[i / 2] >> 4) : run[i]);
          x = std::min<int64_t>(x + count, h_.width);
          break;
        }
      }
    }
  }

 private:
  int64_t RowOf(int64_t i) const { return h_.topDown ? i : h_.height - 1 - i; }

  void Put(int64_t x, int64_t y, int index) {
    // Runs may go past the right edge, so the bounds are tested here for each pixel before
    // anything is written.
    if (x >= h_.width || y >= h_.height || x % n_ != 0) return;
    const int64_t row = RowOf(y);
    if (row % n_ == 0) out_.Row(static_cast<int>(row / n_))[x / n_] = palette_[index];
  }

  // The kept pixels of one row of the file.
  void ConvertRow(const uint8_t* src, Color* dst) const {
    const int64_t w = h_.width;
    const int64_t n = n_;
    switch (h_.bitsPerPixel) {
      case 1:
      case 2:
      case 4: {
        const int bits = h_.bitsPerPixel;
        const int perByte = 8 / bits;
        const int mask = (1 << bits) - 1;
        for (int64_t x = 0; x < w; x += n) {
          // The leftmost pixel sits in the highest bits: at 4 bits, x 0 has shift 4 and x 1 has
          // shift 0.
          int shift = 8 - bits * (static_cast<int>(x % perByte) + 1);
          *dst++ = palette_[(src[x / perByte] >> shift) & mask];
        }
        break;
      }
      case 8:
        for (int64_t x = 0; x < w; x += n) *dst++ = palette_[src[x]];
        break;
      case 16:
        for (int64_t x = 0; x < w; x += n) *dst++ = FromFields(U16(src + 2 * x));
        break;
      case 24:
        for (int64_t x = 0; x < w; x += n) {
          const uint8_t* p = src + 3 * x;
          *dst++ = Rgb(p[2], p[1], p[0]);
        }
        break;
      case 32:
        if (h_.hasMasks) {
          for (int64_t x = 0; x < w; x += n) *dst++ = FromFields(U32(src + 4 * x));
        } else {
          for (int64_t x = 0; x < w; x += n) {
            const uint8_t* p = src + 4 * x;
            *dst++ = Rgb(p[2], p[1], p[0]);
          }
        }
        break;
    }
  }

  Color FromFields(uint32_t pixel) const {
    return Rgb(red_.Of(pixel), green_.Of(pixel), blue_.Of(pixel));
  }

  ImageStream& stream_;
  const Header& h_;
  const DecodeLimits& limits_;
  const int n_;
  // Bound before Decode allocates the picture; through the reference the rows reach the bitmap
  // assigned later.
  Bitmap& out_;
  Color palette_[256];
  Channel red_, green_, blue_;
};

bool Decode(ImageStream& stream, const DecodeLimits& limits, Bitmap& out, Size& pictureSize) {
  Header header;
  uint32_t dataOffset = 0;
  if (!ReadHeader(stream, dataOffset, header)) return false;
  // The sides come straight from the file and are still 64-bit, so the limits are asked before
  // they are narrowed to int.
  if (!limits.Allows(header.width, header.height)) return false;
  pictureSize = {static_cast<int>(header.width), static_cast<int>(header.height)};
  // The output sides are rounded up to match the pixels kept: of 10 pixels with n 4, pixels 0, 4
  // and 8 stay, and (10 + 3) / 4 is 3.
  const int n = limits.Reduction(header.width, header.height);

  Decoder decoder(stream, header, limits, n, out);
  if (!decoder.ReadPalette(dataOffset) || !decoder.SetMasks()) return false;
  // The pixels start at the offset the file header gives; it cannot point back.
  if (dataOffset < stream.position() || !stream.Skip(dataOffset - stream.position())) return false;

  // Black, so that its memory is taken row by row as the rows arrive.
  out = Bitmap(static_cast<int>((header.width + n - 1) / n),
               static_cast<int>((header.height + n - 1) / n));
  if (out.IsEmpty()) return false;
  if (header.compression == kRle8 || header.compression == kRle4) return decoder.ReadRle();
  return decoder.ReadRows();
}

}  // namespace

bool ReadBmp(ImageStream& stream, const DecodeLimits& limits, Bitmap& out, Size& pictureSize) {
  if (Decode(stream, limits, out, pictureSize)) return true;
  // A failure part way leaves some rows already written, so the bitmap is dropped; pictureSize may
  // have been set by then.
  out = Bitmap();
  return false;
}

}  // namespace gfx
