// Fonts as the phone makes them: a pixel height, a weight and a family, with
// no face name meaning the phone's sans-serif. The sans-serif is the phone's
// system face (Tahoma metrics, regular and bold); serif and monospaced fonts,
// and every character the system face lacks, come from DejaVu. Glyphs are
// rendered with FreeType into 8-bit coverage masks and cached, so a screen of
// text drawn again costs no rendering. A font that cannot load is a valid,
// empty font: its metrics are zero and its text draws nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace gfx {

// Weights as the phone numbers them; anything from kSemiBold up is bold.
constexpr int kFontWeightNormal = 400;
constexpr int kFontWeightSemiBold = 600;
constexpr int kFontWeightBold = 700;

// Pitch-and-family values as the phone numbers them (the family is the high
// nibble).
enum class FontFamily : uint8_t {
  kDontCare = 0x00,
  kRoman = 0x10,
  kSwiss = 0x20,
  kModern = 0x30,
  kScript = 0x40,
  kDecorative = 0x50,
};

// One rendered character: an 8-bit coverage mask placed relative to the pen
// position on the baseline.
struct Glyph {
  int left = 0;  // from the pen position to the mask's first column
  int top = 0;   // from the baseline up to the mask's first row
  int width = 0;
  int height = 0;
  int advance = 0;                // whole pixels to the next pen position
  std::vector<uint8_t> coverage;  // width * height, rows top-down
};

class FontFace;

class Font {
 public:
  Font() = default;
  // height < 0: the character (em) height is -height pixels, and lines of
  // the phone's faces are as far apart (Font(-13) sets 13-pixel lines);
  // height > 0: the cell (ascent + descent) is height pixels; 0 picks the
  // phone's default size. `face` empty or unknown picks by family.
  Font(int height, int weight = kFontWeightNormal, FontFamily family = FontFamily::kSwiss,
       std::u16string_view face = u"", bool italic = false);
  Font(Font&&) noexcept = default;
  Font& operator=(Font&&) noexcept = default;
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;
  ~Font() = default;

  bool IsValid() const { return face_ != nullptr; }
  int Ascent() const;
  int Descent() const;
  // Cell height: ascent + descent, the distance between two lines of text.
  int Height() const;
  int AverageCharWidth() const;

  // The glyph of a code point (a missing character gives the face's
  // replacement glyph); null for an empty font. The pointer stays valid for
  // the font's lifetime.
  const Glyph* GlyphOf(char32_t codePoint) const;
  // Width in pixels of a run of text on one line.
  int TextWidth(std::u16string_view text) const;

 private:
  std::shared_ptr<FontFace> face_;
};

// The files of the system face, regular and bold; empty strings put back
// the phone's own. Fonts made afterwards use them. A file that is missing or
// damaged is reported once on stderr and DejaVu Sans draws instead.
void SetSystemFaceFiles(std::string regular, std::string bold);

// UTF-16 to code points for text layout; an unpaired surrogate becomes U+FFFD.
char32_t NextCodePoint(std::u16string_view text, size_t& index);

}  // namespace gfx
