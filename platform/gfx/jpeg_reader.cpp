#include "platform/gfx/jpeg_reader.h"

#include <bit>
#include <csetjmp>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

#include "platform/gfx/image_stream.h"

namespace gfx {

namespace {

static_assert(std::endian::native == std::endian::little,
              "RGBX rows are written straight into 0x00BBGGRR pixels");

// How many rows one call to the library hands over at most.
constexpr int kRowsPerCall = 16;

struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

// The library reads through the stream's buffer itself: no copy, no more of
// the picture in memory than the request's buffer holds.
struct SourceManager {
  jpeg_source_mgr pub;
  ImageStream* stream;
  bool truncated;
};

const JOCTET kFakeEnd[2] = {0xFF, JPEG_EOI};

[[noreturn]] void OnError(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

void OnMessage(j_common_ptr) {}

// The entropy data reaching a marker before the picture is complete means a
// picture larger than its data: the library would make up the rest as grey
// (and fill every row it claims), so it is refused as a short file is.
void OnEmit(j_common_ptr cinfo, int level) {
  if (level < 0 && cinfo->err->msg_code == JWRN_HIT_MARKER) OnError(cinfo);
}

void InitSource(j_decompress_ptr) {}

boolean FillInput(j_decompress_ptr cinfo) {
  auto* src = reinterpret_cast<SourceManager*>(cinfo->src);
  if (src->stream->Refill()) {
    src->pub.next_input_byte = src->stream->data();
    src->pub.bytes_in_buffer = static_cast<size_t>(src->stream->available());
    return TRUE;
  }
  // A picture whose data end early is refused: stopped here, rather than
  // let the library finish it with grey, which would fill (and so commit)
  // every row a short file claims.
  src->truncated = true;
  src->pub.next_input_byte = kFakeEnd;
  src->pub.bytes_in_buffer = sizeof(kFakeEnd);
  ERREXIT(cinfo, JERR_INPUT_EOF);
  return FALSE;
}

void SkipInput(j_decompress_ptr cinfo, long count) {
  auto* src = reinterpret_cast<SourceManager*>(cinfo->src);
  if (count <= 0) return;
  while (static_cast<size_t>(count) > src->pub.bytes_in_buffer) {
    count -= static_cast<long>(src->pub.bytes_in_buffer);
    FillInput(cinfo);
    if (src->truncated) return;
  }
  src->pub.next_input_byte += count;
  src->pub.bytes_in_buffer -= static_cast<size_t>(count);
}

void TermSource(j_decompress_ptr) {}

// Adobe writes CMYK inverted: full ink is 0.
void CmykToPixels(const JSAMPLE* cmyk, Color* row, JDIMENSION width) {
  for (JDIMENSION x = 0; x < width; ++x, cmyk += 4) {
    unsigned k = cmyk[3];
    row[x] = Rgb(static_cast<uint8_t>(cmyk[0] * k / 255), static_cast<uint8_t>(cmyk[1] * k / 255),
                 static_cast<uint8_t>(cmyk[2] * k / 255));
  }
}

// Everything the library might jump out of lives in these two records, so the
// jump skips no destructor.
// The library's scaled decoding shrinks by 2, 4 or 8 at little cost: the
// largest of those the fit allows.
unsigned ScaleDenominator(const DecodeLimits& limits, JDIMENSION width, JDIMENSION height) {
  const int reduction = limits.Reduction(width, height);
  return reduction >= 8 ? 8 : reduction >= 4 ? 4 : reduction >= 2 ? 2 : 1;
}

bool Decode(jpeg_decompress_struct& cinfo, ErrorManager& errors, SourceManager& source,
            const DecodeLimits& limits, Bitmap& out, Size& pictureSize) {
  if (setjmp(errors.jump)) return false;
  jpeg_create_decompress(&cinfo);
  cinfo.src = &source.pub;
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) return false;
  if (cinfo.data_precision != 8 || source.truncated) return false;
  if (!limits.Allows(cinfo.image_width, cinfo.image_height)) return false;
  pictureSize = {static_cast<int>(cinfo.image_width), static_cast<int>(cinfo.image_height)};

  bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBX;
  cinfo.scale_num = 1;
  cinfo.scale_denom = ScaleDenominator(limits, cinfo.image_width, cinfo.image_height);
  jpeg_calc_output_dimensions(&cinfo);
  const JDIMENSION outWidth = cinfo.output_width, outHeight = cinfo.output_height;

  out = Bitmap(static_cast<int>(outWidth), static_cast<int>(outHeight));
  if (out.IsEmpty()) return false;
  jpeg_start_decompress(&cinfo);
  if (cinfo.output_width != outWidth || cinfo.output_height != outHeight) return false;
  const JDIMENSION width = cinfo.output_width;
  JSAMPARRAY cmykRows = nullptr;
  if (cmyk)
    cmykRows = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                          width * 4, kRowsPerCall);

  JSAMPROW rows[kRowsPerCall];
  while (cinfo.output_scanline < cinfo.output_height) {
    JDIMENSION first = cinfo.output_scanline;
    JDIMENSION want = cinfo.output_height - first;
    if (want > kRowsPerCall) want = kRowsPerCall;
    for (JDIMENSION i = 0; i < want; ++i)
      rows[i] =
          cmyk ? cmykRows[i] : reinterpret_cast<JSAMPROW>(out.Row(static_cast<int>(first + i)));
    JDIMENSION got = jpeg_read_scanlines(&cinfo, rows, want);
    if (got == 0) return false;
    for (JDIMENSION i = 0; i < got; ++i) {
      Color* row = out.Row(static_cast<int>(first + i));
      if (cmyk) {
        CmykToPixels(cmykRows[i], row, width);
      } else {
        for (JDIMENSION x = 0; x < width; ++x) row[x] &= 0x00FFFFFF;
      }
    }
    limits.Progress(static_cast<int>(cinfo.output_scanline));
  }
  // A picture whose data ran out was finished with grey; it is not the picture.
  return !source.truncated;
}

}  // namespace

bool ReadJpeg(ImageStream& stream, const DecodeLimits& limits, Bitmap& out, Size& pictureSize) {
  jpeg_decompress_struct cinfo{};
  ErrorManager errors{};
  cinfo.err = jpeg_std_error(&errors.pub);
  errors.pub.error_exit = OnError;
  errors.pub.output_message = OnMessage;
  errors.pub.emit_message = OnEmit;

  SourceManager source{};
  source.stream = &stream;
  source.pub.init_source = InitSource;
  source.pub.fill_input_buffer = FillInput;
  source.pub.skip_input_data = SkipInput;
  source.pub.resync_to_restart = jpeg_resync_to_restart;
  source.pub.term_source = TermSource;
  source.pub.next_input_byte = stream.data();
  source.pub.bytes_in_buffer = static_cast<size_t>(stream.available());

  bool ok = Decode(cinfo, errors, source, limits, out, pictureSize);
  // Never finished: that would read the rest of the file for nothing.
  jpeg_destroy_decompress(&cinfo);
  if (!ok) out = Bitmap();
  return ok;
}

}  // namespace gfx
