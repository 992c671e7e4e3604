#include "platform/gfx/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "platform/os/text.h"

namespace gfx {
namespace {

constexpr const char* kDejaVuFolder = "/usr/share/fonts/truetype/dejavu/";
// The phone's system font: a face with the system font's metrics, regular
// and bold, with Cyrillic.
constexpr const char* kSystemFaceRegular = "/usr/share/wine/fonts/tahoma.ttf";
constexpr const char* kSystemFaceBold = "/usr/share/wine/fonts/tahomabd.ttf";
// The size the phone picks for a font asked with height 0.
constexpr int kDefaultEmHeight = 12;
// Beyond this a glyph's mask would be megabytes; nothing on a 176-pixel
// screen needs more.
constexpr int kMaxPixelHeight = 512;
// Faces are shared by every font of the same file and size, and kept after
// the last font goes so that a font made per paint finds its glyphs still
// rendered. Only this many are kept.
constexpr size_t kMaxKeptFaces = 32;
// Slant of a face that has no italic of its own: x += y * 0.2.
constexpr FT_Fixed kObliqueShear = 0x3333;
// Code points below this (Latin and Cyrillic) find their rendered glyph in a
// table read without the face's lock, as every character of a line of text
// is looked up on every paint.
constexpr char32_t kQuickGlyphs = 0x500;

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

struct SystemFaceFiles {
  std::mutex mutex;
  std::string regular = kSystemFaceRegular;
  std::string bold = kSystemFaceBold;
  // Files already reported as unusable, so that each is reported once.
  std::set<std::string> reported;
};

SystemFaceFiles& SystemFaces() {
  static SystemFaceFiles files;
  return files;
}

enum class FaceKind { kSans, kSerif, kMono };

FaceKind KindOf(FontFamily family, std::u16string_view face) {
  std::u16string name = os::ToLowerCase(face);
  auto has = [&](std::u16string_view part) { return name.find(part) != std::u16string::npos; };
  if (has(u"mono") || has(u"courier") || has(u"console")) return FaceKind::kMono;
  if (!name.empty()) {
    return (has(u"serif") || has(u"times") || has(u"roman")) && !has(u"sans") ? FaceKind::kSerif
                                                                              : FaceKind::kSans;
  }
  if (family == FontFamily::kRoman) return FaceKind::kSerif;
  if (family == FontFamily::kModern) return FaceKind::kMono;
  return FaceKind::kSans;
}

std::string DejaVuFile(FaceKind kind, bool bold, bool italic) {
  std::string file = kDejaVuFolder;
  file += kind == FaceKind::kMono    ? "DejaVuSansMono"
          : kind == FaceKind::kSerif ? "DejaVuSerif"
                                     : "DejaVuSans";
  if (bold || italic) file += "-";
  if (bold) file += "Bold";
  if (italic) file += kind == FaceKind::kSerif ? "Italic" : "Oblique";
  return file + ".ttf";
}

// What a font is drawn with: its own face file and the file that supplies
// the characters that face lacks.
struct FaceFiles {
  std::string primary;
  std::string fallback;
  bool synthesiseItalic = false;
  // The system face's bold file has bold pictures at the phone's text sizes
  // only; its outlines are the regular ones, so they are emboldened.
  bool synthesiseBold = false;
};

// What a font asks for, its family and face name reduced to the kind of
// face they pick.
struct FaceRequest {
  FaceKind kind = FaceKind::kSans;
  bool bold = false;
  bool italic = false;
  int height = 0;
  bool operator==(const FaceRequest&) const = default;
};

FaceFiles FilesFor(const FaceRequest& request) {
  const FaceKind kind = request.kind;
  const bool bold = request.bold;
  const bool italic = request.italic;
  FaceFiles files;
  files.fallback = DejaVuFile(kind, bold, italic);
  if (kind == FaceKind::kSans) {
    SystemFaceFiles& system = SystemFaces();
    std::lock_guard<std::mutex> lock(system.mutex);
    files.primary = bold ? system.bold : system.regular;
    // The system face has no italic; its upright glyphs are slanted.
    files.synthesiseItalic = italic;
    files.synthesiseBold = bold;
  } else {
    files.primary = files.fallback;
  }
  return files;
}

// Says once per file that it cannot be used and what draws instead.
void ReportUnusableFace(const std::string& file, const std::string& instead) {
  SystemFaceFiles& system = SystemFaces();
  {
    std::lock_guard<std::mutex> lock(system.mutex);
    if (!system.reported.insert(file).second) return;
  }
  std::fprintf(stderr, "fonts: %s is missing or damaged; text is drawn with %s\n", file.c_str(),
               instead.c_str());
}

// Opens a scalable face; null when the file is missing, damaged or not an
// outline font. The caller holds the library lock.
FT_Face OpenFace(const std::string& file) {
  FT_Library library = Library();
  FT_Face face = nullptr;
  if (!library || FT_New_Face(library, file.c_str(), 0, &face) != 0) return nullptr;
  if (!FT_IS_SCALABLE(face) || face->units_per_EM <= 0) {
    FT_Done_Face(face);
    return nullptr;
  }
  return face;
}

}  // namespace

class FontFace {
 public:
  // height as Font takes it; the face is unusable (ok() false) when neither
  // file loads.
  FontFace(const FaceFiles& files, int height) {
    std::lock_guard<std::mutex> lock(LibraryMutex());
    face_ = OpenFace(files.primary);
    bool swapped = false;
    if (files.fallback != files.primary) fallback_ = OpenFace(files.fallback);
    if (!face_) {
      if (!fallback_) return;
      ReportUnusableFace(files.primary, files.fallback);
      std::swap(face_, fallback_);
      swapped = true;
    }
    const int upem = face_->units_per_EM;
    // A font asked by its character height (negative) sets its lines by the
    // face's typographic ascender, descender and line gap, which for the
    // system face add up to the em: a font of -13 sets lines 13 pixels
    // apart, the dialogs' 13-pixel base unit. A font asked by its cell
    // (positive) fits the face's whole ink, marks over capitals included,
    // into that cell, as the phone does.
    int ascentUnits = face_->ascender;
    int descentUnits = -face_->descender;
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2))) {
      if (height < 0 && os2->sTypoAscender - os2->sTypoDescender > 0) {
        ascentUnits = os2->sTypoAscender + std::max<int>(0, os2->sTypoLineGap);
        descentUnits = -os2->sTypoDescender;
      } else if (height > 0 && os2->usWinAscent + os2->usWinDescent > 0) {
        ascentUnits = os2->usWinAscent;
        descentUnits = os2->usWinDescent;
      }
      averageUnits_ = os2->xAvgCharWidth;
    }
    if (ascentUnits + descentUnits <= 0) {
      DropFaces();
      return;
    }
    // Size in 1/64 pixel: an em of -height, or a cell of height.
    int64_t size64 = height < 0 ? int64_t{-height} * 64
                                : int64_t{height} * 64 * upem / (ascentUnits + descentUnits);
    if (size64 < 64) size64 = 64;
    if (FT_Set_Char_Size(face_, 0, size64, 72, 72) != 0) {
      DropFaces();
      return;
    }
    if (fallback_ && FT_Set_Char_Size(fallback_, 0, size64, 72, 72) != 0) {
      FT_Done_Face(fallback_);
      fallback_ = nullptr;
    }
    emboldenOutlines_ = files.synthesiseBold && !swapped;
    if (files.synthesiseItalic) {
      FT_Matrix shear{0x10000, kObliqueShear, 0, 0x10000};
      FT_Set_Transform(face_, &shear, nullptr);
    }
    double ppem = size64 / 64.0;
    // A line gap sits above the ascender, room for the marks over capitals.
    descent_ = static_cast<int>(std::lround(descentUnits * ppem / upem));
    const int line =
        height > 0 ? height
                   : static_cast<int>(std::lround((ascentUnits + descentUnits) * ppem / upem));
    descent_ = std::min(descent_, line);
    ascent_ = line - descent_;
    averageWidth_ = static_cast<int>(std::lround(averageUnits_ * ppem / upem));
    if (averageWidth_ <= 0) {
      const Glyph* x = Load('x');
      averageWidth_ = x ? x->advance : 0;
    }
  }
  ~FontFace() {
    std::lock_guard<std::mutex> lock(LibraryMutex());
    DropFaces();
  }
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  bool ok() const { return face_ != nullptr; }
  int ascent() const { return ascent_; }
  int descent() const { return descent_; }
  int averageWidth() const { return averageWidth_; }

  const Glyph* Load(char32_t codePoint) {
    if (codePoint < kQuickGlyphs) {
      if (const Glyph* quick = quick_[codePoint].load(std::memory_order_acquire)) return quick;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = glyphs_.find(codePoint);
    if (found != glyphs_.end()) return found->second.get();
    auto glyph = std::make_unique<Glyph>();
    // Control characters take no room and leave no ink.
    if (codePoint >= 0x20 && face_) {
      // A character the face lacks comes from the fallback face, and only
      // when that lacks it too is the face's replacement box drawn.
      FT_Face from = face_;
      if (fallback_ && FT_Get_Char_Index(face_, codePoint) == 0 &&
          FT_Get_Char_Index(fallback_, codePoint) != 0) {
        from = fallback_;
      }
      if (FT_Load_Char(from, codePoint, FT_LOAD_TARGET_LIGHT) == 0) {
        FT_GlyphSlot slot = from->glyph;
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE && from == face_ && emboldenOutlines_) {
          // Thickened to the right only: the bold file's own advances and
          // left edges are the bold face's.
          const FT_Pos strength = from->size->metrics.y_ppem * 64 / 24;
          FT_Outline_EmboldenXY(&slot->outline, strength, 0);
          FT_Outline_Translate(&slot->outline, strength / 2, 0);
        }
        if (slot->format == FT_GLYPH_FORMAT_BITMAP ||
            FT_Render_Glyph(slot, FT_RENDER_MODE_LIGHT) == 0) {
          CopyGlyph(slot, *glyph);
        }
      }
    }
    const Glyph* rendered = glyphs_.emplace(codePoint, std::move(glyph)).first->second.get();
    // Published once complete; the glyph stays where it is for the face's
    // lifetime.
    if (codePoint < kQuickGlyphs) quick_[codePoint].store(rendered, std::memory_order_release);
    return rendered;
  }

 private:
  static void CopyGlyph(FT_GlyphSlot slot, Glyph& glyph) {
    glyph.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    const FT_Bitmap& bits = slot->bitmap;
    const bool gray = bits.pixel_mode == FT_PIXEL_MODE_GRAY;
    // The system face carries hand-made one-bit pictures of its glyphs at
    // the phone's text sizes; they come as fully covered pixels.
    const bool mono = bits.pixel_mode == FT_PIXEL_MODE_MONO;
    if ((!gray && !mono) || bits.width == 0 || bits.rows == 0) return;
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    glyph.width = static_cast<int>(bits.width);
    glyph.height = static_cast<int>(bits.rows);
    glyph.coverage.resize(static_cast<size_t>(glyph.width) * glyph.height);
    // The pitch steps one row down whatever its sign.
    const unsigned char* row =
        bits.pitch >= 0 ? bits.buffer : bits.buffer - int64_t{bits.pitch} * (bits.rows - 1);
    for (int y = 0; y < glyph.height; ++y, row += bits.pitch) {
      uint8_t* out = glyph.coverage.data() + y * glyph.width;
      if (gray) {
        std::copy_n(row, glyph.width, out);
        continue;
      }
      for (int x = 0; x < glyph.width; ++x) out[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
    }
  }

  // The caller holds the library lock.
  void DropFaces() {
    if (face_) FT_Done_Face(face_);
    if (fallback_) FT_Done_Face(fallback_);
    face_ = nullptr;
    fallback_ = nullptr;
  }

  FT_Face face_ = nullptr;
  FT_Face fallback_ = nullptr;
  bool emboldenOutlines_ = false;
  int ascent_ = 0;
  int descent_ = 0;
  int averageUnits_ = 0;
  int averageWidth_ = 0;
  std::mutex mutex_;
  std::unordered_map<char32_t, std::unique_ptr<Glyph>> glyphs_;
  std::array<std::atomic<const Glyph*>, kQuickGlyphs> quick_{};
};

namespace {

// Faces by the request that found them, so that a font of a size, weight
// and family made before (as a dialog makes its font on every paint) costs
// a short search rather than naming its files and looking them up among the
// kept faces. Emptied when the system face files change; the faces
// themselves stay kept by SharedFace.
struct RequestedFaces {
  std::mutex mutex;
  std::vector<std::pair<FaceRequest, std::shared_ptr<FontFace>>> faces;
};

RequestedFaces& Requested() {
  static RequestedFaces requested;
  return requested;
}

std::shared_ptr<FontFace> SharedFace(const FaceFiles& files, int height) {
  static std::mutex mutex;
  static std::map<std::tuple<std::string, std::string, bool, int>, std::shared_ptr<FontFace>> kept;
  std::lock_guard<std::mutex> lock(mutex);
  auto key = std::make_tuple(files.primary, files.fallback, files.synthesiseItalic, height);
  // (synthesiseBold follows from the primary file.)
  auto found = kept.find(key);
  if (found != kept.end()) return found->second;
  auto face = std::make_shared<FontFace>(files, height);
  if (!face->ok()) return nullptr;
  if (kept.size() < kMaxKeptFaces) kept.emplace(key, face);
  return face;
}

}  // namespace

void SetSystemFaceFiles(std::string regular, std::string bold) {
  // The requests found their faces by the old files.
  RequestedFaces& requested = Requested();
  std::lock_guard<std::mutex> requestLock(requested.mutex);
  requested.faces.clear();
  SystemFaceFiles& system = SystemFaces();
  std::lock_guard<std::mutex> lock(system.mutex);
  system.regular = regular.empty() ? kSystemFaceRegular : std::move(regular);
  system.bold = bold.empty() ? kSystemFaceBold : std::move(bold);
}

Font::Font(int height, int weight, FontFamily family, std::u16string_view face, bool italic) {
  if (height == 0) height = -kDefaultEmHeight;
  height = std::clamp(height, -kMaxPixelHeight, kMaxPixelHeight);
  const FaceRequest request{KindOf(family, face), weight >= kFontWeightSemiBold, italic, height};
  RequestedFaces& requested = Requested();
  std::lock_guard<std::mutex> lock(requested.mutex);
  for (const auto& [asked, found] : requested.faces) {
    if (asked == request) {
      face_ = found;
      return;
    }
  }
  face_ = SharedFace(FilesFor(request), height);
  if (face_) {
    if (requested.faces.size() < kMaxKeptFaces) requested.faces.emplace_back(request, face_);
    return;
  }
  // Neither file of the request loads: the plain sans-serif draws, and the
  // request is tried again next time.
  face_ = SharedFace(FilesFor(FaceRequest{FaceKind::kSans, false, false, height}), height);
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
