#include "platform/gfx/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>
#include <unordered_map>

#include "platform/os/text.h"

namespace gfx {
namespace {

constexpr const char* kFontFolder = "/usr/share/fonts/truetype/dejavu/";
// The size the phone picks for a font asked with height 0.
constexpr int kDefaultEmHeight = 12;
// Beyond this a glyph's mask would be megabytes; nothing on a 176-pixel
// screen needs more.
constexpr int kMaxPixelHeight = 512;
// Faces are shared by every font of the same file and size, and kept after
// the last font goes so that a font made per paint finds its glyphs still
// rendered. Only this many are kept.
constexpr size_t kMaxKeptFaces = 32;

// FreeType's library object is not thread-safe for creating and destroying
// faces; each face guards its own glyph loading.
std::mutex& LibraryMutex() {
  static std::mutex mutex;
  return mutex;
}

FT_Library Library() {
  static FT_Library library = [] {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
    return lib;
  }();
  return library;
}

std::string FontFile(FontFamily family, std::u16string_view face, bool bold, bool italic) {
  std::u16string name = os::ToLowerCase(face);
  auto has = [&](std::u16string_view part) { return name.find(part) != std::u16string::npos; };
  enum { kSans, kSerif, kMono } kind = kSans;
  if (has(u"mono") || has(u"courier") || has(u"console")) {
    kind = kMono;
  } else if (!name.empty() && (has(u"serif") || has(u"times") || has(u"roman")) && !has(u"sans")) {
    kind = kSerif;
  } else if (name.empty()) {
    if (family == FontFamily::kRoman) kind = kSerif;
    if (family == FontFamily::kModern) kind = kMono;
  }
  std::string file = kFontFolder;
  switch (kind) {
    case kSans:
      file += "DejaVuSans";
      if (bold || italic) file += "-";
      if (bold) file += "Bold";
      if (italic) file += "Oblique";
      break;
    case kMono:
      file += "DejaVuSansMono";
      if (bold || italic) file += "-";
      if (bold) file += "Bold";
      if (italic) file += "Oblique";
      break;
    case kSerif:
      file += "DejaVuSerif";
      if (bold || italic) file += "-";
      if (bold) file += "Bold";
      if (italic) file += "Italic";
      break;
  }
  return file + ".ttf";
}

}  // namespace

class FontFace {
 public:
  // height as Font takes it; the face is unusable (ok() false) when the file
  // does not load.
  FontFace(const std::string& file, int height) {
    std::lock_guard<std::mutex> lock(LibraryMutex());
    FT_Library library = Library();
    if (!library || FT_New_Face(library, file.c_str(), 0, &face_) != 0) {
      face_ = nullptr;
      return;
    }
    if (!FT_IS_SCALABLE(face_)) {
      DropFace();
      return;
    }
    int upem = face_->units_per_EM;
    int ascentUnits = face_->ascender;
    int descentUnits = -face_->descender;
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2))) {
      if (os2->usWinAscent + os2->usWinDescent > 0) {
        ascentUnits = os2->usWinAscent;
        descentUnits = os2->usWinDescent;
      }
      averageUnits_ = os2->xAvgCharWidth;
    }
    if (upem <= 0 || ascentUnits + descentUnits <= 0) {
      DropFace();
      return;
    }
    // Size in 1/64 pixel: an em of -height, or a cell of height.
    int64_t size64 = height < 0 ? int64_t{-height} * 64
                                : int64_t{height} * 64 * upem / (ascentUnits + descentUnits);
    if (size64 < 64) size64 = 64;
    if (FT_Set_Char_Size(face_, 0, size64, 72, 72) != 0) {
      DropFace();
      return;
    }
    double ppem = size64 / 64.0;
    ascent_ = static_cast<int>(std::lround(ascentUnits * ppem / upem));
    if (height > 0) {
      descent_ = std::max(0, height - ascent_);
    } else {
      descent_ = static_cast<int>(std::lround(descentUnits * ppem / upem));
    }
    averageWidth_ = static_cast<int>(std::lround(averageUnits_ * ppem / upem));
    if (averageWidth_ <= 0) {
      const Glyph* x = Load('x');
      averageWidth_ = x ? x->advance : 0;
    }
  }
  ~FontFace() {
    std::lock_guard<std::mutex> lock(LibraryMutex());
    DropFace();
  }
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  bool ok() const { return face_ != nullptr; }
  int ascent() const { return ascent_; }
  int descent() const { return descent_; }
  int averageWidth() const { return averageWidth_; }

  const Glyph* Load(char32_t codePoint) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = glyphs_.find(codePoint);
    if (found != glyphs_.end()) return found->second.get();
    auto glyph = std::make_unique<Glyph>();
    // Control characters take no room and leave no ink.
    if (codePoint >= 0x20 && face_ &&
        FT_Load_Char(face_, codePoint, FT_LOAD_DEFAULT | FT_LOAD_RENDER) == 0) {
      FT_GlyphSlot slot = face_->glyph;
      glyph->advance = static_cast<int>((slot->advance.x + 32) >> 6);
      const FT_Bitmap& bits = slot->bitmap;
      if (bits.pixel_mode == FT_PIXEL_MODE_GRAY && bits.width > 0 && bits.rows > 0) {
        glyph->left = slot->bitmap_left;
        glyph->top = slot->bitmap_top;
        glyph->width = static_cast<int>(bits.width);
        glyph->height = static_cast<int>(bits.rows);
        glyph->coverage.resize(static_cast<size_t>(glyph->width) * glyph->height);
        // The pitch steps one row down whatever its sign.
        const unsigned char* row =
            bits.pitch >= 0 ? bits.buffer : bits.buffer - int64_t{bits.pitch} * (bits.rows - 1);
        for (int y = 0; y < glyph->height; ++y, row += bits.pitch) {
          std::copy_n(row, glyph->width, glyph->coverage.data() + y * glyph->width);
        }
      }
    }
    return glyphs_.emplace(codePoint, std::move(glyph)).first->second.get();
  }

 private:
  // The caller holds the library lock.
  void DropFace() {
    if (face_) FT_Done_Face(face_);
    face_ = nullptr;
  }

  FT_Face face_ = nullptr;
  int ascent_ = 0;
  int descent_ = 0;
  int averageUnits_ = 0;
  int averageWidth_ = 0;
  std::mutex mutex_;
  std::unordered_map<char32_t, std::unique_ptr<Glyph>> glyphs_;
};

namespace {

std::shared_ptr<FontFace> SharedFace(const std::string& file, int height) {
  static std::mutex mutex;
  static std::map<std::tuple<std::string, int>, std::shared_ptr<FontFace>> kept;
  std::lock_guard<std::mutex> lock(mutex);
  auto key = std::make_tuple(file, height);
  auto found = kept.find(key);
  if (found != kept.end()) return found->second;
  auto face = std::make_shared<FontFace>(file, height);
  if (!face->ok()) return nullptr;
  if (kept.size() < kMaxKeptFaces) kept.emplace(key, face);
  return face;
}

}  // namespace

Font::Font(int height, int weight, FontFamily family, std::u16string_view face, bool italic) {
  if (height == 0) height = -kDefaultEmHeight;
  height = std::clamp(height, -kMaxPixelHeight, kMaxPixelHeight);
  bool bold = weight >= kFontWeightSemiBold;
  face_ = SharedFace(FontFile(family, face, bold, italic), height);
  if (!face_) face_ = SharedFace(FontFile(FontFamily::kSwiss, u"", false, false), height);
}

int Font::Ascent() const {
  return face_ ? face_->ascent() : 0;
}
int Font::Descent() const {
  return face_ ? face_->descent() : 0;
}
int Font::Height() const {
  return Ascent() + Descent();
}
int Font::AverageCharWidth() const {
  return face_ ? face_->averageWidth() : 0;
}

const Glyph* Font::GlyphOf(char32_t codePoint) const {
  return face_ ? face_->Load(codePoint) : nullptr;
}

int Font::TextWidth(std::u16string_view text) const {
  if (!face_) return 0;
  int width = 0;
  for (size_t i = 0; i < text.size();) width += face_->Load(NextCodePoint(text, i))->advance;
  return width;
}

char32_t NextCodePoint(std::u16string_view text, size_t& index) {
  char16_t unit = text[index++];
  if (unit >= 0xD800 && unit < 0xDC00 && index < text.size() && text[index] >= 0xDC00 &&
      text[index] < 0xE000) {
    char32_t low = text[index++];
    return 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (low - 0xDC00);
  }
  if (unit >= 0xD800 && unit < 0xE000) return 0xFFFD;
  return unit;
}

}  // namespace gfx
