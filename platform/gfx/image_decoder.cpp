/*
 * Checks a decode request, tells the format from the first bytes and hands the stream to the
 * matching reader. Detection only looks at buffered bytes and takes none, so each reader starts at
 * the signature. The picture is built in a local bitmap and moved to the caller's output only on
 * success.
 */
#include "platform/gfx/image_decoder.h"

#include <cstring>

#include "platform/gfx/bmp_reader.h"
#include "platform/gfx/gif_reader.h"
#include "platform/gfx/image_stream.h"
#include "platform/gfx/jpeg_reader.h"

namespace gfx {

namespace {

// Enough for every signature and for the stream to move a few bytes around.
constexpr int kMinBufferSize = 16;
constexpr int kSignatureSize = 6;

}  // namespace

ImageFormat DetectImageFormat(const uint8_t* data, int size) {
  if (size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0))
    return ImageFormat::kGif;
  if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return ImageFormat::kJpeg;
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') return ImageFormat::kBmp;
  return ImageFormat::kUnknown;
}

bool DecodeImage(const DecodeRequest& request) {
  if (!request.output) return false;
  *request.output = Bitmap();
  if (request.size != static_cast<int>(sizeof(DecodeRequest))) return false;
  if (!request.buffer || request.bufferSize < kMinBufferSize || !request.reader) return false;
  if (request.scale != 100 || request.maxWidth <= 0 || request.maxHeight <= 0) return false;

  ImageStream stream(request);
  // Data shorter than the longest signature are refused here, even where two or three bytes would
  // name the format.
  if (!stream.Ensure(kSignatureSize)) return false;
  DecodeLimits limits{request.maxWidth, request.maxHeight, request.transparentColor,
                      request.progress, request.fit};
  Size size;
  Bitmap picture;
  bool ok = false;
  switch (DetectImageFormat(stream.data(), stream.available())) {
    case ImageFormat::kGif:
      ok = ReadGif(stream, limits, picture, size);
      break;
    case ImageFormat::kJpeg:
      ok = ReadJpeg(stream, limits, picture, size);
      break;
    case ImageFormat::kBmp:
      ok = ReadBmp(stream, limits, picture, size);
      break;
    case ImageFormat::kUnknown:
      break;
  }
  if (!ok || picture.IsEmpty()) return false;
  *request.output = std::move(picture);
  // Written only on success. With a fit it can exceed the bitmap: a 1000 × 600 GIF with a fit of
  // 300 × 200 is shrunk 3 times to 334 × 200, yet reports 1000 × 600.
  if (request.pictureSize) *request.pictureSize = size;
  return true;
}

}  // namespace gfx
