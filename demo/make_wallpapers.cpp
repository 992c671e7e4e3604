// Draws the demo phone's wallpapers — GIF, JPEG and BMP pictures of our own
// making in the places the wallpaper browser searches — and writes the list
// of phone attributes the content's files carry (one system file).
//
//   make_wallpapers CONTENT_DIR ATTRIBUTES_FILE
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
// jpeglib.h needs FILE declared first.
#include <gif_lib.h>
#include <jpeglib.h>
#include <functional>
#include <string>
#include <vector>

#include "platform/gfx/bmp_writer.h"

namespace {

struct Pixel {
  uint8_t r, g, b;
};

using Painter = std::function<Pixel(int x, int y, int width, int height)>;

// One wallpaper to draw. The extension of `path` also picks the encoder in Write, and `paint` gets
// whole pixel coordinates together with the picture's size, so a scene can scale itself to any of
// the sizes in Pictures.
struct Picture {
  std::string path;  // content-relative, "/" separated
  int width, height;
  Painter paint;
};

// Bounds the value before the cast, since converting an out-of-range double to uint8_t is
// undefined. The fraction is dropped: 127.5 becomes 127.
uint8_t Clamp(double v) {
  return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// `t` is not limited here: 0 gives `a`, 1 gives `b`, and a value outside that range extrapolates
// until Clamp stops each channel at 0 or 255.
Pixel Mix(Pixel a, Pixel b, double t) {
  return {Clamp(a.r + (b.r - a.r) * t), Clamp(a.g + (b.g - a.g) * t), Clamp(a.b + (b.b - a.b) * t)};
}

// Calls the painter once per pixel and stores the rows top to bottom without padding. The three
// writers index the result with the same y * width + x, so they must be given the same width.
std::vector<Pixel> Render(const Picture& picture) {
  std::vector<Pixel> pixels(static_cast<size_t>(picture.width * picture.height));
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      pixels[y * picture.width + x] = picture.paint(x, y, picture.width, picture.height);
    }
  }
  return pixels;
}

// Creates each folder above the last slash; what follows it is taken as the file name and left
// alone. The search starts at 1 so that an absolute path does not yield an empty first folder.
// Results of mkdir are ignored because a folder that already exists also fails; a folder that is
// really absent shows up when the writer opens its file.
void MakeFolders(const std::string& path) {
  for (size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    mkdir(path.substr(0, slash).c_str(), 0755);
  }
}

bool WriteBmp(const std::string& path, int width, int height, const std::vector<Pixel>& pixels) {
  gfx::Bitmap picture(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Pixel& p = pixels[y * width + x];
      picture.SetPixel(x, y, gfx::Rgb(p.r, p.g, p.b));
    }
  }
  const std::vector<uint8_t> out = gfx::EncodeBmp(picture);
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool ok = std::fwrite(out.data(), 1, out.size(), file) == out.size();
  // The close comes first in the condition so that it runs even after a short write, and it counts
  // because buffered bytes may only reach the disk here.
  return std::fclose(file) == 0 && ok;
}

bool WriteJpeg(const std::string& path, int width, int height, const std::vector<Pixel>& pixels) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  // The error handler has to be in place before the compressor is created, as creation can already
  // report through it. The standard handler ends the program on a fatal error, so the return value
  // covers only opening and closing the file.
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // Derives its settings from the input colour space, which therefore has to be set beforehand;
  // the quality then adjusts the tables made here.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 85, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<JSAMPLE> row(static_cast<size_t>(width) * 3);
  // jpeg_write_scanlines advances next_scanline, which is what ends this loop.
  while (info.next_scanline < info.image_height) {
    const int y = static_cast<int>(info.next_scanline);
    for (int x = 0; x < width; ++x) {
      const Pixel& p = pixels[y * width + x];
      row[x * 3] = p.r;
      row[x * 3 + 1] = p.g;
      row[x * 3 + 2] = p.b;
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return std::fclose(file) == 0;
}

// A 6 × 6 × 6 colour cube: enough for drawn pictures.
bool WriteGif(const std::string& path, int width, int height, const std::vector<Pixel>& pixels) {
  // 216 entries are used, but giflib wants a colour map whose size is a power of two, so the table
  // has 256 and the rest stay black.
  std::vector<GifColorType> colours(256, GifColorType{0, 0, 0});
  for (int i = 0; i < 216; ++i) {
    colours[i] = {static_cast<GifByteType>(i / 36 * 51), static_cast<GifByteType>(i / 6 % 6 * 51),
                  static_cast<GifByteType>(i % 6 * 51)};
  }
  int error = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
  if (!gif) return false;
  ColorMapObject* map = GifMakeMapObject(256, colours.data());
  bool ok = map && EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_OK &&
            EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
  std::vector<GifPixelType> line(static_cast<size_t>(width));
  // Rounds a channel to the nearest of the six levels 0, 51, ... 255. For {255, 200, 60} the
  // levels are 5, 4 and 1, so the index is 180 + 24 + 1 = 205, which the table above holds as
  // {255, 204, 51}. The highest index is 215.
  auto level = [](uint8_t v) { return (v + 25) / 51; };
  for (int y = 0; ok && y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Pixel& p = pixels[y * width + x];
      line[x] = static_cast<GifPixelType>(level(p.r) * 36 + level(p.g) * 6 + level(p.b));
    }
    ok = EGifPutLine(gif, line.data(), width) == GIF_OK;
  }
  // The screen descriptor took its own copy of the map, so this one is ours to free. Closing also
  // releases the GIF handle, and so runs whether or not the lines were written.
  GifFreeMapObject(map);
  return EGifCloseFile(gif, &error) == GIF_OK && ok;
}

bool Write(const std::string& root, const Picture& picture) {
  const std::string path = root + "/" + picture.path;
  MakeFolders(path);
  const std::vector<Pixel> pixels = Render(picture);
  const std::string extension = picture.path.substr(picture.path.rfind('.') + 1);
  if (extension == "bmp") return WriteBmp(path, picture.width, picture.height, pixels);
  if (extension == "jpg") return WriteJpeg(path, picture.width, picture.height, pixels);
  // Any extension other than bmp and jpg ends up here.
  return WriteGif(path, picture.width, picture.height, pixels);
}

// The scenes.
Pixel Sky(int, int y, int, int h, Pixel top, Pixel bottom) {
  return Mix(top, bottom, static_cast<double>(y) / h);
}

// On a 176 x 180 picture the horizon is row 108 and the sun a disc of radius 22 around (114.4,
// 75.6), clear of the water. The waves carry at most 40% of the sun's colour, and fade with
// distance below the horizon. The sky is given the horizon as its height, so its gradient is
// complete where the sea starts.
Pixel SunOverSea(int x, int y, int w, int h, Pixel top, Pixel bottom, Pixel sun, Pixel sea) {
  const int horizon = h * 3 / 5;
  const double dx = x - w * 0.65, dy = y - horizon * 0.7;
  if (y >= horizon) {
    const double wave = std::sin(x * 0.15 + y * 0.6) * 0.5 + 0.5;
    return Mix(sea, Mix(sea, sun, 0.4), wave * (1.0 - static_cast<double>(y - horizon) / h));
  }
  if (dx * dx + dy * dy < (w / 8.0) * (w / 8.0)) return sun;
  return Sky(x, y, w, horizon, top, bottom);
}

// The far ridge stays between 0.42 and 0.58 of the height and the near one between 0.6 and 0.8, so
// they do not cross; the near one is tested first because it covers the far one.
Pixel Hills(int x, int y, int w, int h, Pixel sky, Pixel near, Pixel far) {
  const double farLine = h * (0.5 + 0.08 * std::sin(x * 6.28 / w * 1.5));
  const double nearLine = h * (0.7 + 0.1 * std::sin(x * 6.28 / w + 1.0));
  if (y > nearLine) return Mix(near, Pixel{20, 60, 20}, (y - nearLine) / h);
  if (y > farLine) return far;
  return Mix(sky, Pixel{255, 255, 255}, static_cast<double>(y) / h);
}

// Bands 12 pixels wide around the centre: odd ones are plain `a`, even ones shift between `a` and
// `b` with the cosine.
Pixel Rings(int x, int y, int w, int h, Pixel a, Pixel b) {
  const double d = std::hypot(x - w / 2.0, y - h / 2.0);
  return static_cast<int>(d / 12) % 2 ? a : Mix(a, b, 0.5 + 0.5 * std::cos(d / 20));
}

Pixel Stripes(int x, int y, int, int, Pixel a, Pixel b) {
  return ((x + y) / 14) % 2 ? a : b;
}

Pixel Tiles(int x, int y, int, int, Pixel a, Pixel b) {
  const bool dark = ((x / 22) + (y / 22)) % 2;
  const bool edge = x % 22 == 0 || y % 22 == 0;
  return edge ? Pixel{240, 240, 240} : dark ? a : b;
}

// One dot per 10 x 10 cell, centred on its pixel (5, 5). The offset (3, 0) gives 9 and is inside,
// (3, 1) gives 10 and is not.
Pixel Dots(int x, int y, int, int, Pixel a, Pixel b) {
  const int cx = x % 10 - 5, cy = y % 10 - 5;
  return cx * cx + cy * cy < 10 ? a : b;
}

Pixel Night(int x, int y, int w, int h) {
  // Unsigned arithmetic wraps, so the hash is well defined and puts the stars in the same places
  // on every run.
  const uint32_t hash = static_cast<uint32_t>(x * 73856093u ^ y * 19349663u);
  if (hash % 97 == 0 && y < h * 2 / 3) return {255, 255, 220};
  const double dx = x - w * 0.25, dy = y - h * 0.25;
  // A crescent: a disc of radius 16 less a slightly smaller one centred 6 pixels to its left.
  if (dx * dx + dy * dy < 256 && (dx + 6) * (dx + 6) + dy * dy >= 200) return {250, 240, 180};
  // Roofs 20 pixels wide stand 15 rows above the gaps of 17 between them.
  if (y > h * 4 / 5 - (x % 37 < 20 ? 15 : 0)) return {10, 10, 20};
  return Mix({5, 10, 40}, {40, 30, 90}, static_cast<double>(y) / h);
}

Pixel Snow(int x, int y, int w, int h) {
  // Dividing by 3 gives each 3 x 3 block one hash, so flakes are blocks rather than single pixels.
  // They are tested first and fall in front of trees and ground.
  const uint32_t hash = static_cast<uint32_t>((x / 3) * 2654435761u ^ (y / 3) * 40503u);
  if (hash % 53 == 0) return {255, 255, 255};
  if (y > h * 3 / 4) return {235, 240, 250};
  // Distance from the trunk line of a tree repeated every 44 pixels. The tree widens by a pixel on
  // each side every three rows: at height 180 the tip is near row 60, and from row 129
  // neighbouring trees touch.
  const int tree = std::abs(x % 44 - 22);
  if (y > h / 3 && tree < (y - h / 3) / 3 && y < h * 3 / 4) return {30, 90, 50};
  return Sky(x, y, w, h, {150, 180, 220}, {220, 230, 245});
}

// The painters run after this function has returned, so the lambdas capture the colours by value;
// std::bind likewise stores copies.
std::vector<Picture> Pictures() {
  using namespace std::placeholders;
  const Pixel gold{255, 200, 60}, rose{240, 120, 140}, navy{20, 40, 110}, teal{20, 130, 140};
  return {
      {"Application Data/Home/dawn.gif", 176, 180,
       [=](int x, int y, int w, int h) {
         return SunOverSea(x, y, w, h, {120, 90, 160}, {250, 170, 120}, gold, {60, 80, 150});
       }},
      {"Application Data/Home/dusk.jpg", 176, 180,
       [=](int x, int y, int w, int h) {
         return SunOverSea(x, y, w, h, {30, 30, 80}, rose, {255, 120, 60}, {30, 40, 90});
       }},
      {"Application Data/Home/tiles.bmp", 176, 180,
       std::bind(Tiles, _1, _2, _3, _4, teal, Pixel{200, 230, 225})},
      {"Storage Card/sea.jpg", 320, 240,
       [=](int x, int y, int w, int h) {
         return SunOverSea(x, y, w, h, {90, 160, 230}, {200, 230, 250}, {255, 250, 210}, teal);
       }},
      {"Storage Card/meadow.gif", 176, 180,
       [=](int x, int y, int w, int h) {
         return Hills(x, y, w, h, {120, 180, 240}, {60, 160, 60}, {110, 170, 120});
       }},
      {"Storage Card/Pictures/stripes.bmp", 176, 180,
       std::bind(Stripes, _1, _2, _3, _4, navy, gold)},
      {"Storage Card/Pictures/rings.jpg", 240, 320, std::bind(Rings, _1, _2, _3, _4, navy, rose)},
      {"Storage Card/Pictures/dots.gif", 60, 40,
       std::bind(Dots, _1, _2, _3, _4, rose, Pixel{255, 250, 235})},
      {"Storage Card/Pictures/Holiday/beach.jpg", 176, 180,
       [=](int x, int y, int w, int h) {
         // The remainder is taken before the division, giving ripples in the sand that repeat
         // every 7 rows. The sand starts below the horizon, leaving a strip of sea above it.
         if (y > h * 3 / 4) return Mix(Pixel{240, 220, 160}, Pixel{220, 190, 130}, y % 7 / 7.0);
         return SunOverSea(x, y, w, h, {60, 150, 230}, {180, 220, 250}, {255, 255, 200}, teal);
       }},
      {"Storage Card/Pictures/Holiday/hills.bmp", 200, 100,
       [=](int x, int y, int w, int h) {
         return Hills(x, y, w, h, {250, 200, 150}, {120, 90, 60}, {170, 120, 90});
       }},
      {"Storage Card/Photos/night.jpg", 176, 180, Night},
      {"Storage Card/Photos/2026/snow.gif", 176, 180, Snow},
      // The phone's own picture: it carries the system attribute and is not
      // offered as a wallpaper.
      {"Windows/system_backdrop.bmp", 176, 180,
       std::bind(Stripes, _1, _2, _3, _4, Pixel{90, 90, 90}, Pixel{110, 110, 110})},
  };
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_wallpapers CONTENT_DIR ATTRIBUTES_FILE\n");
    return 2;
  }
  const std::string root = argv[1];
  bool ok = true;
  // A picture that fails is reported and the rest are still drawn; the failure is kept for the
  // exit code.
  for (const Picture& picture : Pictures()) {
    if (!Write(root, picture)) {
      std::fprintf(stderr, "make_wallpapers: cannot write %s\n", picture.path.c_str());
      ok = false;
    }
  }
  FILE* attributes = std::fopen(argv[2], "wb");
  // `ok` stands last so that the line is written even after a failed picture. The path has to
  // match the system_backdrop.bmp entry in Pictures, spelled as a phone path.
  ok = attributes && std::fputs("4 \\Windows\\system_backdrop.bmp\n", attributes) >= 0 && ok;
  if (attributes) ok = std::fclose(attributes) == 0 && ok;
  return ok ? 0 : 1;
}
