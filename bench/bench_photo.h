// A photograph-like JPEG for the benchmarks: smooth shapes with grain,
// tinted by `tint`, so that it compresses and decodes like a real photo.
#pragma once

#include <jpeglib.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace bench {

// Draws an RGB picture one row at a time and returns it as a quality 85 JPEG built in memory, with
// no file involved. The grain generator is seeded with `tint`, so equal arguments give equal
// pixels. libjpeg's standard error handler ends the process on a fatal error, so callers get no
// failure value to test.
inline std::string Photo(int width, int height, int tint) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr errors{};
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char* data = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &data, &size);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 85, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::mt19937 random(static_cast<unsigned>(tint));
  std::vector<JSAMPLE> row(static_cast<size_t>(width) * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int grain = static_cast<int>(random() % 16);
      row[3 * x] = static_cast<JSAMPLE>((x / 12 + y / 20 + grain + tint) & 0xFF);
      row[3 * x + 1] = static_cast<JSAMPLE>(((x * y) / 5000 + grain) & 0xFF);
      row[3 * x + 2] = static_cast<JSAMPLE>((y / 9 + grain + 3 * tint) & 0xFF);
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  // The compressor settles `data` and `size` only when it finishes, and leaves the malloc'ed
  // buffer to the caller: copy first, then free.
  std::string picture(reinterpret_cast<const char*>(data), size);
  std::free(data);
  return picture;
}

}  // namespace bench
