// Pictures for the decoder tests: small ones encoded here from a bitmap, and
// the corpus of pictures made by others (tests skip when it is absent).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/image_decoder.h"

namespace gfx::testing {

// A picture whose pixels differ from their neighbours in all three channels.
Bitmap Gradient(int width, int height);

struct GifFrame {
  int screenWidth = 0;
  int screenHeight = 0;
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool interlaced = false;
  int transparentIndex = -1;
  int background = 0;
  std::vector<Color> palette;    // 2, 4, … 256 colours
  std::vector<uint8_t> indexes;  // width × height, rows top-down
};
std::string EncodeGif(const GifFrame& frame);

std::string EncodeJpeg(const Bitmap& picture, bool grey, bool progressive, int quality = 90);
// A solid CMYK picture, samples stored as Adobe writes them (255: no ink).
std::string EncodeCmykJpeg(int width, int height, const uint8_t cmyk[4]);
// 24 bits per pixel, bottom-up unless topDown.
std::string EncodeBmp24(const Bitmap& picture, bool topDown = false);

// Decodes bytes held in memory through a 1024-byte buffer, as a caller would.
bool DecodeBytes(const std::string& bytes, Bitmap& out, int maxWidth = 10000,
                 int maxHeight = 10000);

// The corpus folder ("" when absent): STYLEKIT_CORPUS, else ../shared/corpus.
std::string CorpusDir();
std::string ReadHostFile(const std::string& path);
std::vector<std::string> ListFolder(const std::string& path, const std::string& suffix);

// A PNG as 0xAABBGGRR pixels; false when it cannot be read.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};
bool LoadPngRgba(const std::string& path, RgbaImage& image);
// What djpeg makes of a file (-ppm, its defaults), greyscale expanded to RGB.
bool RunDjpeg(const std::string& path, Bitmap& out);

}  // namespace gfx::testing
