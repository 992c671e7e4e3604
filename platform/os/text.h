// Wide text helpers: the phone's text is UTF-16 (std::u16string); the host
// wants UTF-8 and theme packages want the phone's 8-bit set (Windows-1251).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace os {

std::string ToUtf8(std::u16string_view text);
// Malformed UTF-8 sequences become U+FFFD.
std::u16string FromUtf8(std::string_view text);

// A character Windows-1251 cannot hold becomes "?".
std::string ToCp1251(std::u16string_view text);
std::u16string FromCp1251(std::string_view text);
// True when every character of the text has a Windows-1251 form.
bool FitsCp1251(std::u16string_view text);

// Letter case of Latin, Latin-1 and Cyrillic letters.
char16_t ToUpper(char16_t c);
char16_t ToLower(char16_t c);
std::u16string ToLowerCase(std::u16string_view text);
bool EqualsNoCase(std::u16string_view a, std::u16string_view b);
// <0, 0, >0 like strcmp, comparing letters without regard to case.
int CompareNoCase(std::u16string_view a, std::u16string_view b);

// Decimal and hexadecimal text to numbers, as the phone's C library reads
// them: leading spaces and a sign are accepted, reading stops at the first
// character that is not a digit; no digits give 0.
long ParseDecimal(std::u16string_view text);
unsigned long ParseHex(std::u16string_view text);

// One argument of Format: a number, a double or a text.
class FormatArg {
 public:
  FormatArg(int v) : kind_(kInt), int_(v) {}
  FormatArg(unsigned v) : kind_(kInt), int_(v) {}
  FormatArg(long v) : kind_(kInt), int_(v) {}
  FormatArg(unsigned long v) : kind_(kInt), int_(static_cast<int64_t>(v)) {}
  FormatArg(long long v) : kind_(kInt), int_(v) {}
  FormatArg(double v) : kind_(kDouble), double_(v) {}
  FormatArg(std::u16string_view v) : kind_(kText), text_(v) {}
  FormatArg(const std::u16string& v) : kind_(kText), text_(v) {}
  FormatArg(const char16_t* v) : kind_(kText), text_(v ? v : u"") {}

  enum Kind { kInt, kDouble, kText };
  Kind kind() const { return kind_; }
  int64_t AsInt() const;
  double AsDouble() const;
  std::u16string_view AsText() const { return kind_ == kText ? text_ : std::u16string_view(); }

 private:
  Kind kind_;
  int64_t int_ = 0;
  double double_ = 0;
  std::u16string_view text_;
};

// printf-style formatting of resource strings: %s %d %i %u %x %lx %X with
// flags "0" and "-", widths and precisions (%02d, %03d, %.02f), %c and %%.
// A missing argument formats as empty (text) or 0 (number).
std::u16string FormatList(std::u16string_view format, std::initializer_list<FormatArg> args);

template <typename... Args>
std::u16string Format(std::u16string_view format, const Args&... args) {
  return FormatList(format, {FormatArg(args)...});
}

}  // namespace os
