/*
 * Converts phone text between UTF-16, UTF-8 and Windows-1251, folds letter case, reads numbers
 * from text and formats printf-style strings. The two UTF conversions copy a leading ASCII run
 * unit by unit and decode only what follows it; both Windows-1251 directions work from one table
 * plus a fixed offset for the main Cyrillic block. The case-blind comparisons rest on the same
 * lowercase folding. FormatList parses a conversion, takes the next argument and renders numbers
 * into a narrow buffer that is then widened. The code keeps no state between calls, so they may
 * come in any order.
 */
#include "platform/os/text.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <type_traits>

namespace os {

namespace {

// Windows-1251 bytes 0x80..0xBF; 0 marks the one unassigned byte (0x98).
constexpr char16_t kCp1251High[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409,
    0x2039, 0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0,
    0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB,
    0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6,
    0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

// The Windows-1251 byte of a character, or -1.
int Cp1251Byte(char16_t c) {
  if (c < 0x80) return c;
  // The block U+0410..U+044F lies in the same order at 0xC0..0xFF, so an offset is enough: U+0430
  // gives 0xC0 + 0x20 = 0xE0. Other characters are searched in the table, where the index is the
  // byte less 0x80: U+20AC is entry 8, so its byte is 0x88.
  if (c >= 0x0410 && c <= 0x044F) return 0xC0 + (c - 0x0410);
  for (int i = 0; i < 64; ++i) {
    if (kCp1251High[i] == c && c != 0) return 0x80 + i;
  }
  return -1;
}

// The lead byte carries the sequence length in its top bits, and the following bytes carry six
// bits apiece: U+20AC becomes E2 82 AC. Surrogates are not checked here; ToUtf8 replaces lone ones
// before it calls.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
  } else {
    // The 20 bits left after the subtraction are split into two halves of ten: U+1F600 leaves
    // 0xF600, which gives D83D and DE00.
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  }
}

// Most text is ASCII: the length of its leading ASCII run, copied as is.
template <typename Unit>
size_t AsciiRun(const Unit* text, size_t size) {
  // The comparison is made unsigned because plain char may be signed: a byte from 0x80 up would
  // then be negative and pass for ASCII.
  size_t i = 0;
  while (i < size && static_cast<std::make_unsigned_t<Unit>>(text[i]) < 0x80) ++i;
  return i;
}

}  // namespace

std::string ToUtf8(std::u16string_view text) {
  std::string out;
  const size_t ascii = AsciiRun(text.data(), text.size());
  out.resize(ascii);
  for (size_t i = 0; i < ascii; ++i) out[i] = static_cast<char>(text[i]);
  if (ascii == text.size()) return out;
  out.reserve(text.size() + 8);
  for (size_t i = ascii; i < text.size(); ++i) {
    char32_t c = text[i];
    // A high surrogate counts only with a low one right after it; the pair then becomes one code
    // point and the extra step skips its second half. Any other surrogate is replaced, which keeps
    // the output valid UTF-8.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;  // a lone surrogate
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::u16string FromUtf8(std::string_view text) {
  std::u16string out;
  size_t i = AsciiRun(text.data(), text.size());
  out.resize(i);
  for (size_t k = 0; k < i; ++k) out[k] = static_cast<unsigned char>(text[k]);
  if (i == text.size()) return out;
  out.reserve(text.size());
  while (i < text.size()) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    // The number of continuation bytes is read from the lead byte's top bits; -1 marks a byte that
    // cannot start a sequence, such as a stray continuation byte.
    int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    // A sequence cut off by the end of the text is refused before its bytes are read. Only one
    // byte is skipped, so decoding resumes at the very next one: a final E2 82 gives two U+FFFD.
    if (extra < 0 || i + extra >= text.size()) {
      out += u'\uFFFD';
      ++i;
      continue;
    }
    // The mask keeps the lead byte's payload: five, four or three bits for one, two or three
    // continuation bytes.
    char32_t cp = extra == 0 ? b : (b & (0x3F >> extra));
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      unsigned char cont = static_cast<unsigned char>(text[i + k]);
      if ((cont & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (cont & 0x3F);
    }
    static constexpr char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
    // The minimum for the length refuses overlong forms: C0 80 decodes to 0, below 0x80. Encoded
    // surrogates and values past U+10FFFF are refused too.
    if (!ok || cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out += u'\uFFFD';
      ++i;
      continue;
    }
    AppendUtf16(out, cp);
    i += extra + 1;
  }
  return out;
}

std::string ToCp1251(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    // Units are converted one at a time, so the result has as many bytes as the text has units,
    // and a surrogate pair becomes two question marks.
    int b = Cp1251Byte(c);
    out += static_cast<char>(b < 0 ? '?' : b);
  }
  return out;
}

std::u16string FromCp1251(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char ch : text) {
    unsigned char b = static_cast<unsigned char>(ch);
    if (b < 0x80) {
      out += static_cast<char16_t>(b);
    } else if (b >= 0xC0) {
      out += static_cast<char16_t>(0x0410 + (b - 0xC0));
    } else {
      char16_t c = kCp1251High[b - 0x80];
      out += c ? c : u'\uFFFD';
    }
  }
  return out;
}

bool FitsCp1251(std::u16string_view text) {
  for (char16_t c : text) {
    if (Cp1251Byte(c) < 0) return false;
  }
  return true;
}

char16_t ToUpper(char16_t c) {
  if (c >= u'a' && c <= u'z') return c - 0x20;
  if (c < 0x80) return c;
  // 0xF7 is the division sign, not a letter, and 0xFF is left alone because its capital lies
  // outside Latin-1.
  if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 0x20;
  if (c >= 0x0430 && c <= 0x044F) return c - 0x20;
  // These letters stand 0x50 from their capitals, not 0x20: U+0451 becomes U+0401.
  if (c >= 0x0450 && c <= 0x045F) return c - 0x50;
  if (c == 0x0491) return 0x0490;
  return c;
}

char16_t ToLower(char16_t c) {
  if (c >= u'A' && c <= u'Z') return c + 0x20;
  if (c < 0x80) return c;
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
  if (c >= 0x0410 && c <= 0x042F) return c + 0x20;
  if (c >= 0x0400 && c <= 0x040F) return c + 0x50;
  if (c == 0x0490) return 0x0491;
  return c;
}

std::u16string ToLowerCase(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) c = ToLower(c);
  return out;
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && ToLower(a[i]) != ToLower(b[i])) return false;
  }
  return true;
}

// The order is that of the lowercased code units, not of an alphabet: U+0451 sorts after U+044F.
// When one text is the start of the other, the shorter comes first.
int CompareNoCase(std::u16string_view a, std::u16string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    char16_t x = ToLower(a[i]);
    char16_t y = ToLower(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

namespace {

bool IsSpace(char16_t c) {
  return c == u' ' || (c >= u'\t' && c <= u'\r');
}

}  // namespace

long ParseDecimal(std::u16string_view text) {
  size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  // Accumulate unsigned so that overflow wraps instead of being undefined,
  // as the phone's 32-bit arithmetic did.
  unsigned long value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + static_cast<unsigned long>(text[i] - u'0');
  }
  // Negating while still unsigned keeps the most negative value from overflowing.
  return static_cast<long>(negative ? 0UL - value : value);
}

unsigned long ParseHex(std::u16string_view text) {
  size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  // The prefix is skipped only when both its characters are there; a lone "0" is read as a digit.
  // "0x1Fg" gives 31.
  if (i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
    i += 2;
  }
  unsigned long value = 0;
  for (; i < text.size(); ++i) {
    char16_t c = text[i];
    int digit = c >= u'0' && c <= u'9'   ? c - u'0'
                : c >= u'a' && c <= u'f' ? c - u'a' + 10
                : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                         : -1;
    if (digit < 0) break;
    value = value * 16 + digit;
  }
  return value;
}

int64_t FormatArg::AsInt() const {
  return kind_ == kInt ? int_ : kind_ == kDouble ? static_cast<int64_t>(double_) : 0;
}

double FormatArg::AsDouble() const {
  return kind_ == kDouble ? double_ : kind_ == kInt ? static_cast<double>(int_) : 0.0;
}

namespace {

// One "%[-0][width][.precision][l|h]type" conversion of a format string.
struct Conversion {
  bool left = false;
  bool zero = false;
  int width = 0;
  // -1 means no precision was given, which differs from 0: "%.0s" prints no text at all.
  int precision = -1;
  char16_t type = 0;

  // Widths and precisions beyond this are taken as this: no resource string
  // pads a field wider than the screen.
  static constexpr int kMaxField = 256;

  // No flag, width or precision.
  bool IsPlain() const { return !left && !zero && width == 0 && precision < 0; }

  // The printf form of the flags, width and precision, before the type.
  std::string Flags() const {
    std::string out = "%";
    if (left) out += '-';
    if (zero) out += '0';
    if (width > 0) out += std::to_string(width);
    if (precision >= 0) out += "." + std::to_string(precision);
    return out;
  }
};

int ReadField(std::u16string_view format, size_t& j) {
  int value = 0;
  while (j < format.size() && format[j] >= u'0' && format[j] <= u'9') {
    // Clamping at every digit keeps the sum from overflowing, however long the number: 99999 goes
    // 9, 99, 256, 256, 256. The digits are still consumed, so `j` ends on the first character
    // after them.
    value = std::min(Conversion::kMaxField, value * 10 + (format[j++] - u'0'));
  }
  return value;
}

// Parses the conversion after the "%" at `i`; false when the text ends first.
bool ParseConversion(std::u16string_view format, size_t& j, Conversion& c) {
  // Zeros are taken as flags before the width is read, so "%05d" means zero padding and width 5.
  // The length letters are skipped later, since FormatList supplies its own to match the type it
  // passes.
  for (; j < format.size() && (format[j] == u'-' || format[j] == u'0'); ++j) {
    (format[j] == u'-' ? c.left : c.zero) = true;
  }
  c.width = ReadField(format, j);
  if (j < format.size() && format[j] == u'.') c.precision = ReadField(format, ++j);
  while (j < format.size() && (format[j] == u'l' || format[j] == u'h')) ++j;
  if (j >= format.size()) return false;
  c.type = format[j];
  return true;
}

std::u16string PaddedText(std::u16string_view text, const Conversion& c) {
  // Precision cuts the text first, then the width pads it with spaces: "%-5.2s" of "abc" gives
  // "ab" and three spaces. Text longer than the width is kept whole.
  std::u16string piece(text.substr(0, c.precision >= 0 ? size_t(c.precision) : text.size()));
  std::u16string pad(piece.size() < size_t(c.width) ? c.width - piece.size() : 0, u' ');
  return c.left ? piece + pad : pad + piece;
}

}  // namespace

std::u16string FormatList(std::u16string_view format, std::initializer_list<FormatArg> args) {
  std::u16string out;
  auto next = args.begin();
  // Running out of arguments yields null, which the cases below turn into empty text or 0; surplus
  // arguments are ignored.
  auto take = [&]() -> const FormatArg* { return next == args.end() ? nullptr : &*next++; };
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != u'%') {
      out += format[i];
      continue;
    }
    size_t j = i + 1;
    Conversion c;
    if (!ParseConversion(format, j, c)) {
      // An unfinished conversion is copied as it stands, so "50%" stays "50%".
      out += format.substr(i);
      break;
    }
    // `j` is on the type character, and the loop's own increment steps past it.
    i = j;
    char buffer[512];
    const FormatArg* arg = nullptr;
    switch (c.type) {
      case u'%':
        out += u'%';
        break;
      case u's':
        arg = take();
        out += PaddedText(arg ? arg->AsText() : std::u16string_view(), c);
        break;
      case u'c':
        arg = take();
        out += static_cast<char16_t>(arg ? arg->AsInt() : 0);
        break;
      case u'd':
      case u'i': {
        arg = take();
        const auto value = static_cast<long long>(arg ? arg->AsInt() : 0);
        if (c.IsPlain()) {
          // The common "%d": written straight, as printf would.
          const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
          out.append(buffer, end);
          break;
        }
        // kMaxField bounds width and precision, so an integer needs at most 257 characters here.
        // The "lld" must match the long long passed.
        std::snprintf(buffer, sizeof buffer, (c.Flags() + "lld").c_str(), value);
        out += FromUtf8(buffer);
        break;
      }
      case u'u':
      case u'x':
      case u'X': {
        arg = take();
        // Numbers are 32-bit on the phone: -1 prints as ffffffff.
        unsigned long long v = static_cast<uint32_t>(arg ? arg->AsInt() : 0);
        std::snprintf(buffer, sizeof buffer, (c.Flags() + "ll" + char(c.type)).c_str(), v);
        out += FromUtf8(buffer);
        break;
      }
      case u'f':
      case u'g':
      case u'e':
        arg = take();
        std::snprintf(buffer, sizeof buffer, (c.Flags() + char(c.type)).c_str(),
                      arg ? arg->AsDouble() : 0.0);
        out += FromUtf8(buffer);
        break;
      default:
        // An unknown type is echoed without its flags or width and takes no argument: "%5q" prints
        // "%q".
        out += u'%';
        out += c.type;
        break;
    }
  }
  return out;
}

}  // namespace os
