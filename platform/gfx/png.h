// PNG files of bitmaps: screenshots out, reference pictures in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/bitmap.h"

namespace gfx {

// Writes an 8-bit RGB PNG; false when the bitmap is empty or the file cannot
// be written (a partly written file is removed).
bool SavePng(const Bitmap& bitmap, const std::string& hostPath);

// Reads any PNG into `bitmap` (alpha dropped), every sample as stored:
// 16-bit samples are scaled to 8 bits, without any change of gamma. With
// `alpha`, it receives one byte per pixel (row by row, 255 opaque). On failure `bitmap` is left
// empty, `alpha` cleared, and false returned; pictures of more than Bitmap::kMaxPixels pixels are
// refused before anything is allocated.
bool LoadPng(const std::string& hostPath, Bitmap& bitmap, std::vector<uint8_t>* alpha = nullptr);
bool DecodePng(const void* data, size_t size, Bitmap& bitmap,
               std::vector<uint8_t>* alpha = nullptr);

}  // namespace gfx
