// Decoding a 3000 × 2000 JPEG through the image decoder's 1024-byte reader,
// against djpeg decoding the same file to /dev/null; medians of a few runs.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "bench/bench_support.h"
#include "platform/gfx/image_decoder.h"

namespace {

constexpr int kWidth = 3000;
constexpr int kHeight = 2000;
constexpr int kRuns = 7;

// Smooth shapes with grain, roughly what a photograph asks of the decoder.
bool WritePicture(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr errors{};
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, file);
  cinfo.image_width = kWidth;
  cinfo.image_height = kHeight;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 90, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::mt19937 random(1);
  std::vector<JSAMPLE> row(kWidth * 3);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      int grain = static_cast<int>(random() % 24);
      row[3 * x] = static_cast<JSAMPLE>((x / 12 + y / 20 + grain) & 0xFF);
      row[3 * x + 1] = static_cast<JSAMPLE>(((x * y) / 5000 + grain) & 0xFF);
      row[3 * x + 2] = static_cast<JSAMPLE>(
          (((x - 1500) * (x - 1500) + (y - 1000) * (y - 1000)) / 9000 + grain) & 0xFF);
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return std::fclose(file) == 0;
}

int ReadFd(uint8_t* buffer, int count, void* fd) {
  ssize_t n = ::read(*static_cast<int*>(fd), buffer, static_cast<size_t>(count));
  return n > 0 ? static_cast<int>(n) : 0;
}

double OursOnce(const std::string& path) {
  const auto start = std::chrono::steady_clock::now();
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return -1;
  uint8_t buffer[1024] = {};
  gfx::Bitmap out;
  gfx::DecodeRequest request;
  request.buffer = buffer;
  request.bufferSize = sizeof(buffer);
  request.output = &out;
  request.callerValue = &fd;
  request.reader = ReadFd;
  bool ok = gfx::DecodeImage(request);
  ::close(fd);
  double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return ok && out.width() == kWidth && out.height() == kHeight ? t : -1;
}

double DjpegOnce(const std::string& path) {
  bool ok = true;
  double t = bench::Seconds([&] { ok = bench::RunTool({"djpeg", "-outfile", "/dev/null", path}); });
  return ok ? t : -1;
}

}  // namespace

int main() {
  char dir[] = "/tmp/stylekit_bench_decode_XXXXXX";
  if (!mkdtemp(dir)) return 1;
  const std::string path = std::string(dir) + "/picture.jpg";
  if (!WritePicture(path)) return 1;

  std::vector<double> ours, peer;
  for (int i = 0; i < kRuns; ++i) {
    double a = OursOnce(path);
    double b = DjpegOnce(path);
    if (a < 0 || b < 0) {
      std::fprintf(stderr, "decode failed (ours %g, djpeg %g)\n", a, b);
      return 1;
    }
    ours.push_back(a);
    peer.push_back(b);
  }
  ::unlink(path.c_str());
  ::rmdir(dir);
  double o = bench::Median(ours), p = bench::Median(peer);
  std::printf("decode %dx%d: ours %.1f ms, djpeg %.1f ms (medians of %d)\n", kWidth, kHeight,
              o * 1000, p * 1000, kRuns);
  std::printf("ratio decode %.2f\n", o / p);
  return 0;
}
