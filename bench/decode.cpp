// Decoding a 3000 × 2000 JPEG through the image decoder's 1024-byte reader,
// against djpeg decoding the same file to /dev/null; and the preview case:
// the same picture drawn into a 65 × 66 box (decoded at the smallest scale
// that covers the box, then stretched into it), against djpeg -scale 1/8.
// Medians of a few runs, the two sides alternating.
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
#include "platform/gfx/canvas.h"
#include "platform/gfx/image_decoder.h"

namespace {

// Writes one synthetic JPEG into a temporary folder, then times it four ways in each round: a full
// decode and a preview through gfx::DecodeImage in this process, and a djpeg child process to
// match each. OursOnce and DjpegOnce give seconds or -1, and main gives up at the first negative
// time. The medians are taken once all rounds are done, and the closing ratio is that of the
// preview pair, not of the full decode.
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
  // The defaults depend on in_color_space, so they come after it; they also set a quality of their
  // own, so ours has to follow them.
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
      // Rings around the centre that wrap at 256: in the corner (0, 0) the sum is 3,250,000 / 9000
      // = 361, which the mask turns into 105 when the grain is 0.
      row[3 * x + 2] = static_cast<JSAMPLE>(
          (((x - 1500) * (x - 1500) + (y - 1000) * (y - 1000)) / 9000 + grain) & 0xFF);
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  // Closing flushes what stdio still holds, so its result also catches a write that fails at the
  // very end.
  return std::fclose(file) == 0;
}

// The decoder's reader callback; `fd` is the address of the descriptor that OursOnce puts in
// callerValue. The end of the file and a read error both come back as 0.
int ReadFd(uint8_t* buffer, int count, void* fd) {
  ssize_t n = ::read(*static_cast<int*>(fd), buffer, static_cast<size_t>(count));
  return n > 0 ? static_cast<int>(n) : 0;
}

constexpr gfx::Size kPreviewBox{65, 66};

// The picture decoded through the 1024-byte reader; with a box, decoded for
// it and drawn into it.
double OursOnce(const std::string& path, gfx::Size box) {
  // The clock starts before the file is opened, since djpeg's time includes opening it too.
  const auto start = std::chrono::steady_clock::now();
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return -1;
  uint8_t buffer[1024] = {};
  gfx::Bitmap out;
  gfx::Size size;
  gfx::DecodeRequest request;
  request.buffer = buffer;
  request.bufferSize = sizeof(buffer);
  request.output = &out;
  request.callerValue = &fd;
  request.reader = ReadFd;
  request.fit = box;
  request.pictureSize = &size;
  bool ok = gfx::DecodeImage(request);
  ::close(fd);
  if (ok && box.width > 0) {
    gfx::Bitmap drawn(box.width, box.height);
    gfx::Canvas(drawn).StretchCopy(drawn.Bounds(), out, out.Bounds());
    // The middle pixel, (32, 33) in the 65 x 66 box, must differ from 0xFFFFFFFF or the run counts
    // as failed. The drawing and this check are part of the measured time.
    ok = drawn.GetPixel(box.width / 2, box.height / 2) != 0xFFFFFFFF;
  }
  double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The reported size must be the full 3000 x 2000 for a preview as well, although its bitmap may
  // be smaller.
  return ok && size.width == kWidth && size.height == kHeight ? t : -1;
}

// Times the whole child process, from spawning it to its exit. At 1/8 the picture comes out as 375
// x 250, still larger than the preview box.
double DjpegOnce(const std::string& path, bool eighth) {
  std::vector<std::string> argv = {"djpeg"};
  if (eighth) argv.insert(argv.end(), {"-scale", "1/8"});
  argv.insert(argv.end(), {"-outfile", "/dev/null", path});
  bool ok = true;
  double t = bench::Seconds([&] { ok = bench::RunTool(argv); });
  return ok ? t : -1;
}

}  // namespace

int main() {
  char dir[] = "/tmp/stylekit_bench_decode_XXXXXX";
  if (!mkdtemp(dir)) return 1;
  const std::string path = std::string(dir) + "/picture.jpg";
  if (!WritePicture(path)) return 1;

  std::vector<double> ours, peer, oursPreview, peerPreview;
  for (int i = 0; i < kRuns; ++i) {
    // A braced list is evaluated from left to right, so ours and djpeg take turns in this order.
    const double times[] = {OursOnce(path, {}), DjpegOnce(path, false), OursOnce(path, kPreviewBox),
                            DjpegOnce(path, true)};
    if (*std::min_element(std::begin(times), std::end(times)) < 0) {
      std::fprintf(stderr, "decode failed\n");
      return 1;
    }
    ours.push_back(times[0]);
    peer.push_back(times[1]);
    oursPreview.push_back(times[2]);
    peerPreview.push_back(times[3]);
  }
  ::unlink(path.c_str());
  ::rmdir(dir);
  const double o = bench::Median(ours), p = bench::Median(peer);
  const double po = bench::Median(oursPreview), pp = bench::Median(peerPreview);
  std::printf("decode %dx%d: ours %.1f ms, djpeg %.1f ms (medians of %d): %.2f\n", kWidth, kHeight,
              o * 1000, p * 1000, kRuns, o / p);
  std::printf("into a %dx%d box: ours %.2f ms, djpeg -scale 1/8 %.2f ms\n", kPreviewBox.width,
              kPreviewBox.height, po * 1000, pp * 1000);
  std::printf("ratio decode %.2f\n", po / pp);
  return 0;
}
