/*
 * Writes bitmaps as RGB files through libpng's simplified interface, and reads PNGs from a file or
 * from memory through its row interface. Both loaders fill a Source and share Read, which takes
 * the header first, checks the pixel count, and only then allocates and reads the pixels. The
 * header step must succeed before the image step, because it installs the input and the
 * conversions that fix the row layout.
 */
#include "platform/gfx/png.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace gfx {
namespace {

// Bytes being read: from memory, or from a file.
struct Source {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t at = 0;
  // When set, bytes come from here and the three memory fields are ignored. The opener closes it.
  FILE* file = nullptr;
};

// Called by libpng, which expects all `count` bytes. A short read must not return: png_error jumps
// back to the setjmp of the PngRead method that is running.
void ReadBytes(png_structp png, png_bytep out, png_size_t count) {
  Source* source = static_cast<Source*>(png_get_io_ptr(png));
  if (source->file) {
    if (std::fread(out, 1, count, source->file) != count) png_error(png, "truncated");
    return;
  }
  // Compared with what is left, as `at + count` could overflow; `at` never passes `size`.
  if (count > source->size - source->at) png_error(png, "truncated");
  std::memcpy(out, source->data + source->at, count);
  source->at += count;
}

void NoWarnings(png_structp, png_const_charp) {}

// One read of one PNG with libpng's own interface, so that every sample is
// taken as stored: 16-bit samples are scaled to 8 bits (rounded), never
// converted as if they were linear light; palettes, low bit depths and
// transparency become 8-bit RGBA. libpng reports errors by longjmp, so the
// functions that call it hold nothing with a destructor.
class PngRead {
 public:
  // Either pointer may stay null on failure; ReadHeader tests both before using them.
  explicit PngRead(Source& source) : source_(source) {
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, NoWarnings);
    if (png_) info_ = png_create_info_struct(png_);
  }
  ~PngRead() {
    if (png_) png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr);
  }
  PngRead(const PngRead&) = delete;
  PngRead& operator=(const PngRead&) = delete;

  // Reads the header and sets up the conversions; false on any error.
  bool ReadHeader(png_uint_32& width, png_uint_32& height) {
    if (!png_ || !info_) return false;
    if (setjmp(png_jmpbuf(png_))) return false;
    png_set_read_fn(png_, &source_, ReadBytes);
    // A side above 1,048,576 makes png_read_info fail. The product of the sides is checked later,
    // in Read.
    png_set_user_limits(png_, 1u << 20, 1u << 20);
    png_read_info(png_, info_);
    width = png_get_image_width(png_, info_);
    height = png_get_image_height(png_, info_);
    const int type = png_get_color_type(png_, info_);
    png_set_expand(png_);
    png_set_scale_16(png_);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png_);
    // Adds an opaque fourth byte only where the picture has no alpha after the expansion, so every
    // pixel ends up as four bytes.
    png_set_add_alpha(png_, 0xFF, PNG_FILLER_AFTER);
    // Lets png_read_image run all the passes of an interlaced picture. Like the conversions, it
    // has to be set before png_read_update_info.
    png_set_interlace_handling(png_);
    png_read_update_info(png_, info_);
    // Read spaces its row pointers width × 4 bytes apart, so a longer row would run past its
    // place.
    return png_get_rowbytes(png_, info_) == size_t{width} * 4;
  }

  // Reads the pixels into `rows` (one pointer per row of width × 4 bytes).
  bool ReadImage(png_bytepp rows) {
    // Set again, because the jump target left by ReadHeader died when that method returned.
    if (setjmp(png_jmpbuf(png_))) return false;
    png_read_image(png_, rows);
    // Reads the chunks after the pixels as well, so a file cut off behind its image data also
    // fails.
    png_read_end(png_, nullptr);
    return true;
  }

 private:
  Source& source_;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
};

bool Read(Source& source, Bitmap& bitmap, std::vector<uint8_t>* alpha) {
  bitmap = Bitmap();
  if (alpha) alpha->clear();
  PngRead read(source);
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  if (!read.ReadHeader(width, height)) return false;
  // Multiplied in 64 bits: two sides at the limit give 2^40, too much for 32.
  const int64_t pixels = int64_t{width} * height;
  if (width == 0 || height == 0 || pixels > Bitmap::kMaxPixels) return false;
  std::vector<uint8_t> rgba(static_cast<size_t>(pixels) * 4);
  std::vector<png_bytep> rows(height);
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = rgba.data() + size_t{y} * width * 4;
  if (!read.ReadImage(rows.data())) return false;

  Bitmap result(static_cast<int>(width), static_cast<int>(height));
  if (result.IsEmpty()) return false;
  // Sized only after the last step that can fail, so a failed read leaves it cleared.
  if (alpha) alpha->resize(static_cast<size_t>(pixels));
  const uint8_t* in = rgba.data();
  for (int y = 0; y < result.height(); ++y) {
    Color* out = result.Row(y);
    for (int x = 0; x < result.width(); ++x, in += 4) {
      out[x] = Rgb(in[0], in[1], in[2]);
      if (alpha) (*alpha)[static_cast<size_t>(y) * result.width() + x] = in[3];
    }
  }
  bitmap = std::move(result);
  return true;
}

}  // namespace

bool SavePng(const Bitmap& bitmap, const std::string& hostPath) {
  if (bitmap.IsEmpty()) return false;
  std::vector<uint8_t> rgb(static_cast<size_t>(bitmap.width()) * bitmap.height() * 3);
  uint8_t* out = rgb.data();
  for (int y = 0; y < bitmap.height(); ++y) {
    const Color* in = bitmap.Row(y);
    for (int x = 0; x < bitmap.width(); ++x) {
      *out++ = RedOf(in[x]);
      *out++ = GreenOf(in[x]);
      *out++ = BlueOf(in[x]);
    }
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  // The simplified interface requires a zeroed structure with its version set.
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(bitmap.width());
  image.height = static_cast<png_uint_32>(bitmap.height());
  image.format = PNG_FORMAT_RGB;
  // The zero stride means rows packed without padding, as the loop above wrote them.
  bool ok = png_image_write_to_file(&image, hostPath.c_str(), 0, rgb.data(), 0, nullptr) != 0;
  png_image_free(&image);
  if (!ok) std::remove(hostPath.c_str());
  return ok;
}

bool LoadPng(const std::string& hostPath, Bitmap& bitmap, std::vector<uint8_t>* alpha) {
  Source source;
  source.file = std::fopen(hostPath.c_str(), "rb");
  if (!source.file) {
    // Read, which otherwise clears the outputs, is not reached here.
    bitmap = Bitmap();
    if (alpha) alpha->clear();
    return false;
  }
  const bool ok = Read(source, bitmap, alpha);
  std::fclose(source.file);
  return ok;
}

bool DecodePng(const void* data, size_t size, Bitmap& bitmap, std::vector<uint8_t>* alpha) {
  Source source;
  source.data = static_cast<const uint8_t*>(data);
  // Null data count as empty, so the first read fails as truncated.
  source.size = data ? size : 0;
  return Read(source, bitmap, alpha);
}

}  // namespace gfx
