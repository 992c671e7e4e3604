/*
 * Makes sample pictures for the decoder tests, feeds them to the decoder and loads references to
 * compare with. Gradient or a GifFrame supplies the pixels; the encoders turn them into GIF, JPEG
 * or BMP bytes held in a string, and DecodeBytes runs DecodeImage over such a string through a
 * small memory reader. For references, LoadPngRgba reads a PNG and RunDjpeg runs an external
 * program and parses its output. CorpusDir, ReadHostFile and ListFolder find and read files on the
 * host.
 */
#include "tests/platform/gfx/picture_samples.h"

#include <dirent.h>
#include <gif_lib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include <jpeglib.h>

#include "platform/gfx/png.h"

namespace gfx::testing {

// The colour depends only on the position, so a test can call this again to get the expected
// pixel. The casts wrap modulo 256: at (40, 0) red is 280 - 256 = 24, which puts sharp edges into
// the otherwise smooth ramps.
Bitmap Gradient(int width, int height) {
  Bitmap b(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      b.SetPixel(x, y,
                 Rgb(static_cast<uint8_t>(x * 7 + y), static_cast<uint8_t>(y * 5 + 3 * x),
                     static_cast<uint8_t>(x * y + 40)));
  return b;
}

namespace {

// UserData is the string given to EGifOpen. giflib takes any return value other than the requested
// count for a write error.
int GifOutput(GifFileType* gif, const GifByteType* data, int count) {
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), count);
  return count;
}

}  // namespace

// Follows the order giflib needs: version, screen, optional transparency, frame description, rows,
// close. The frame's indexes must hold width * height entries. An empty string is returned when
// the encoder cannot be opened.
std::string EncodeGif(const GifFrame& f) {
  std::string bytes;
  int error = 0;
  GifFileType* gif = EGifOpen(&bytes, GifOutput, &error);
  if (!gif) return {};
  // GifMakeMapObject accepts only powers of two, so the palette is rounded up: 4 colours need 2
  // bits, 5 need 3, leaving three black entries at the end. Even a single colour gets a map of
  // two.
  int bits = 1;
  while ((1 << bits) < static_cast<int>(f.palette.size())) ++bits;
  std::vector<GifColorType> colors(1u << bits);
  for (size_t i = 0; i < f.palette.size(); ++i)
    colors[i] = {RedOf(f.palette[i]), GreenOf(f.palette[i]), BlueOf(f.palette[i])};
  ColorMapObject* map = GifMakeMapObject(1 << bits, colors.data());
  // This must come before the screen description, since that call writes the signature with the
  // version; the transparency extension belongs to GIF89a.
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, f.screenWidth, f.screenHeight, bits, f.background, map);
  // A negative index means no transparency. The extension applies to the image that follows it, so
  // it has to be written before the frame description.
  if (f.transparentIndex >= 0) {
    GraphicsControlBlock gcb{};
    gcb.TransparentColor = f.transparentIndex;
    GifByteType ext[4];
    size_t n = EGifGCBToExtension(&gcb, ext);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), ext);
  }
  EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, f.interlaced, nullptr);
  std::vector<GifPixelType> line(f.width);
  auto put = [&](int row) {
    // EGifPutLine takes a pointer to pixels it may modify, so the row is copied out of the const
    // frame first.
    std::copy_n(f.indexes.begin() + row * f.width, f.width, line.begin());
    EGifPutLine(gif, line.data(), f.width);
  };
  if (f.interlaced) {
    // giflib writes rows in the order it gets them, so the interlaced order is produced here. For
    // a height of 9 the passes send rows 0, 8, then 4, then 2, 6, then 1, 3, 5, 7.
    const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (int row = start[pass]; row < f.height; row += step[pass]) put(row);
  } else {
    for (int row = 0; row < f.height; ++row) put(row);
  }
  // Closing writes the end of the file into bytes, so it must happen before the string is
  // returned. The screen description made its own copy of the map, so ours is freed separately.
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return bytes;
}

std::string EncodeJpeg(const Bitmap& picture, bool grey, bool progressive, int quality) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr errors{};
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // With a null buffer libjpeg allocates the memory itself and enlarges it as needed. The pointer
  // and size are final only after jpeg_finish_compress, and the caller has to free the memory.
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = picture.width();
  cinfo.image_height = picture.height();
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  // The defaults are derived from the input colour space, so that is set first. Grey has to follow
  // because the defaults would choose YCbCr, and the progressive scan script comes after it
  // because it depends on the number of components.
  jpeg_set_defaults(&cinfo);
  if (grey) jpeg_set_colorspace(&cinfo, JCS_GRAYSCALE);
  jpeg_set_quality(&cinfo, quality, TRUE);
  if (progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<JSAMPLE> row(picture.width() * 3);
  // jpeg_write_scanlines advances next_scanline, which is what ends this loop.
  while (cinfo.next_scanline < cinfo.image_height) {
    const Color* src = picture.Row(static_cast<int>(cinfo.next_scanline));
    for (int x = 0; x < picture.width(); ++x) {
      row[3 * x] = RedOf(src[x]);
      row[3 * x + 1] = GreenOf(src[x]);
      row[3 * x + 2] = BlueOf(src[x]);
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  // The bytes are copied before the buffer is released; jpeg_destroy_compress does not free it.
  std::string bytes(reinterpret_cast<char*>(buffer), size);
  std::free(buffer);
  return bytes;
}

// Encodes a flat picture of one CMYK value. The four samples are stored as given, without
// inversion, so it is up to the caller to choose values in the sense the decoder expects.
std::string EncodeCmykJpeg(int width, int height, const uint8_t cmyk[4]) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr errors{};
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 100, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<JSAMPLE> row(width * 4);
  // All rows are alike, so the row is filled once and written again and again.
  for (int x = 0; x < width; ++x) std::copy_n(cmyk, 4, row.begin() + 4 * x);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::string bytes(reinterpret_cast<char*>(buffer), size);
  std::free(buffer);
  return bytes;
}

namespace {

// Low byte first, as BMP fields are stored; Put32 builds on it, so 54 becomes 36 00 00 00 in hex.
void Put16(std::string& s, uint32_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

}  // namespace

std::string EncodeBmp24(const Bitmap& picture, bool topDown) {
  const int w = picture.width(), h = picture.height();
  // Rows are padded to a multiple of four bytes. A width of 3 gives 9 bytes and a stride of 12; a
  // width of 50 gives 150 bytes and a stride of 152.
  const int stride = (w * 3 + 3) / 4 * 4;
  std::string s = "BM";
  // The pixels start at byte 54: 14 bytes of file header and 40 of picture header. A negative
  // height marks rows stored from the top down.
  Put32(s, 54 + stride * h);
  Put32(s, 0);
  Put32(s, 54);
  Put32(s, 40);
  Put32(s, w);
  Put32(s, static_cast<uint32_t>(topDown ? -h : h));
  Put16(s, 1);
  Put16(s, 24);
  // The zeros fill the rest of the 40-byte header; the first of them says that the pixels are not
  // compressed.
  for (int i = 0; i < 6; ++i) Put32(s, 0);
  for (int i = 0; i < h; ++i) {
    // The loop counts rows in file order, so without topDown the first one written is the bottom
    // row, h - 1.
    const Color* row = picture.Row(topDown ? i : h - 1 - i);
    for (int x = 0; x < w; ++x) {
      s.push_back(static_cast<char>(BlueOf(row[x])));
      s.push_back(static_cast<char>(GreenOf(row[x])));
      s.push_back(static_cast<char>(RedOf(row[x])));
    }
    s.append(stride - w * 3, '\0');
  }
  return s;
}

namespace {

struct Memory {
  const std::string* bytes;
  size_t pos;
};

int ReadMemory(uint8_t* buffer, int count, void* state) {
  auto* m = static_cast<Memory*>(state);
  // Since pos never exceeds the size, the subtraction cannot wrap; at the end of the string the
  // result is 0.
  size_t n = std::min<size_t>(count, m->bytes->size() - m->pos);
  std::memcpy(buffer, m->bytes->data() + m->pos, n);
  m->pos += n;
  return static_cast<int>(n);
}

}  // namespace

// The buffer, the read position and the request live on this stack frame and are used only during
// the DecodeImage call. With 1024 bytes of buffer, larger files arrive in several reads.
bool DecodeBytes(const std::string& bytes, Bitmap& out, int maxWidth, int maxHeight) {
  uint8_t buffer[1024] = {};
  Memory memory{&bytes, 0};
  DecodeRequest request;
  request.buffer = buffer;
  request.bufferSize = sizeof(buffer);
  request.output = &out;
  request.callerValue = &memory;
  request.reader = ReadMemory;
  request.maxWidth = maxWidth;
  request.maxHeight = maxHeight;
  return DecodeImage(request);
}

std::string CorpusDir() {
  const char* env = std::getenv("STYLEKIT_CORPUS");
  // A variable that is set but empty counts as unset. The fallback is relative to the working
  // directory of the test process.
  std::string dir = env && *env ? env : "../shared/corpus";
  struct stat st {};
  // An empty result tells the tests that there is no corpus, and they skip themselves.
  return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? dir : std::string();
}

std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration. A file that
  // cannot be opened yields an empty string.
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> ListFolder(const std::string& path, const std::string& suffix) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(path.c_str())) {
    while (dirent* e = readdir(dir)) {
      std::string name = e->d_name;
      // A name equal to the suffix is left out, so callers can cut the suffix off and still have a
      // stem.
      if (name.size() > suffix.size() && name.ends_with(suffix)) names.push_back(name);
    }
    closedir(dir);
  }
  // readdir gives no particular order; sorting keeps the order of the tests the same on every
  // machine.
  std::sort(names.begin(), names.end());
  return names;
}

bool LoadPngRgba(const std::string& path, RgbaImage& image) {
  // The phone's own reader: it takes 16-bit samples as stored (scaled to 8
  // bits), where libpng's simplified interface would read them as linear
  // light and re-encode them.
  Bitmap bitmap;
  std::vector<uint8_t> alpha;
  if (!LoadPng(path, bitmap, &alpha)) return false;
  image.width = bitmap.width();
  image.height = bitmap.height();
  // Pixels and alpha share one row-major index, y * width + x, so this relies on LoadPng giving
  // one alpha value per pixel.
  image.pixels.resize(alpha.size());
  for (int y = 0; y < bitmap.height(); ++y) {
    for (int x = 0; x < bitmap.width(); ++x) {
      const size_t at = static_cast<size_t>(y) * bitmap.width() + x;
      image.pixels[at] = (bitmap.GetPixel(x, y) & 0xFFFFFF) | (uint32_t{alpha[at]} << 24);
    }
  }
  return true;
}

bool RunDjpeg(const std::string& path, Bitmap& out) {
  // The path is put between single quotes in a shell command, so a path containing one would end
  // the quoting early.
  if (path.find('\'') != std::string::npos) return false;
  std::string command = "djpeg -ppm '" + path + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return false;
  std::string data;
  char chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof(chunk), pipe)) > 0) data.append(chunk, n);
  // The output is read to its end before pclose waits for djpeg. A nonzero exit status, as when
  // the program is not found, counts as failure.
  if (pclose(pipe) != 0) return false;
  // "P6" or "P5", width, height, maximum, one white-space byte, then samples.
  int fields[3] = {0, 0, 0};
  // Parsing starts after the two-letter signature. "P6\n33 17\n255\n" gives 33, 17 and 255 and
  // leaves pos on the final line break.
  size_t pos = 2;
  for (int& field : fields) {
    while (pos < data.size() && std::isspace(static_cast<unsigned char>(data[pos]))) ++pos;
    while (pos < data.size() && std::isdigit(static_cast<unsigned char>(data[pos])))
      field = field * 10 + (data[pos++] - '0');
  }
  // Exactly one byte is skipped, not a run of white space, because the first sample may itself
  // have the value 10 or 32.
  ++pos;
  const bool grey = data.compare(0, 2, "P5") == 0;
  const int channels = grey ? 1 : 3;
  // The remaining bytes must match the size exactly: 33 × 17 in colour needs 33 * 17 * 3 = 1683.
  // This is what lets the copy loop below run without checks of its own.
  if (fields[2] != 255 ||
      data.size() - pos != static_cast<size_t>(fields[0]) * fields[1] * channels)
    return false;
  out = Bitmap(fields[0], fields[1]);
  const auto* p = reinterpret_cast<const uint8_t*>(data.data() + pos);
  for (int y = 0; y < fields[1]; ++y)
    for (int x = 0; x < fields[0]; ++x, p += channels)
      out.Row(y)[x] = grey ? Rgb(p[0], p[0], p[0]) : Rgb(p[0], p[1], p[2]);
  return true;
}

}  // namespace gfx::testing
