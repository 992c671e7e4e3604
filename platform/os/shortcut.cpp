/*
 * Turns shortcut files into a target and arguments, and back into text. Reading goes from raw
 * bytes to UTF-16 text to the parsed line, and a failure at any step gives false without touching
 * the caller's Shortcut. Nothing is kept between calls.
 */
#include "platform/os/shortcut.h"

#include "platform/os/file.h"
#include "platform/os/path.h"
#include "platform/os/text.h"

namespace os {

namespace {

// Longer lengths than this are no length a shortcut writer ever put down.
constexpr size_t kMaxLengthDigits = 9;

bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t';
}

std::u16string_view TrimBlanks(std::u16string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

bool ParseShortcut(std::u16string_view text, Shortcut& shortcut) {
  size_t lineEnd = text.find_first_of(u"\r\n");
  if (lineEnd != std::u16string_view::npos) text = text.substr(0, lineEnd);
  // Writers pad with zero characters at the end; they are no part of the line.
  size_t zero = text.find(u'\0');
  if (zero != std::u16string_view::npos) text = text.substr(0, zero);

  size_t digits = 0;
  while (digits < text.size() && text[digits] >= u'0' && text[digits] <= u'9') ++digits;
  if (digits == 0 || digits > kMaxLengthDigits) return false;
  // The size test comes first because a text of digits alone, such as "12", leaves no character to
  // look at.
  if (digits >= text.size() || text[digits] != u'#') return false;
  std::u16string_view rest = TrimBlanks(text.substr(digits + 1));

  std::u16string_view target;
  std::u16string_view arguments;
  if (!rest.empty() && rest.front() == u'"') {
    // The search starts after the opening mark. For two marks in a row it finds position 1, which
    // gives an empty target, refused below.
    size_t close = rest.find(u'"', 1);
    if (close == std::u16string_view::npos) return false;
    target = rest.substr(1, close - 1);
    arguments = rest.substr(close + 1);
    // The closing mark ends the target only where a blank or the line's end follows.
    if (!arguments.empty() && !IsBlank(arguments.front())) return false;
  } else {
    size_t blank = rest.find_first_of(u" \t");
    // With no blank found the count is npos, so the whole rest becomes the target.
    target = rest.substr(0, blank);
    if (blank != std::u16string_view::npos) arguments = rest.substr(blank);
  }
  // Both fields are written only after this last check, which is what leaves the caller's shortcut
  // untouched on failure. A target ending in a backslash names a folder and is refused.
  if (target.empty() || !IsValidPhonePath(target) || target.back() == u'\\') return false;
  shortcut.target = std::u16string(target);
  shortcut.arguments = std::u16string(TrimBlanks(arguments));
  return true;
}

std::u16string FormatShortcut(const Shortcut& shortcut) {
  std::u16string rest;
  if (shortcut.target.find_first_of(u" \t") != std::u16string::npos) {
    rest = u"\"" + shortcut.target + u"\"";
  } else {
    rest = shortcut.target;
  }
  if (!shortcut.arguments.empty()) rest += u" " + shortcut.arguments;
  // The count includes quotation marks and the blank before the arguments: \Windows\tmail.exe with
  // -to gives 18 + 4, so the text starts with 22#.
  return Format(u"%d#", static_cast<long>(rest.size())) + rest;
}

std::u16string DecodeShortcutBytes(std::string_view bytes) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    std::u16string text;
    // Low byte first, two bytes to a character; an odd byte left at the end is dropped.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                    static_cast<unsigned char>(bytes[i + 1]) << 8);
    }
    return text;
  }
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return FromUtf8(bytes.substr(3));
  std::u16string text = FromUtf8(bytes);
  // Text that is not UTF-8 does not survive the round trip: it is 8-bit text.
  if (ToUtf8(text) == bytes) return text;
  return FromCp1251(bytes);
}

bool ReadShortcut(std::u16string_view phonePath, Shortcut& shortcut) {
  File file = File::OpenForRead(phonePath);
  if (!file.IsOpen()) return false;
  // One byte more than allowed is asked for, so a file of exactly 4096 bytes passes while a longer
  // one shows itself by filling the extra byte.
  std::string bytes(kMaxShortcutBytes + 1, '\0');
  int64_t read = file.Read(bytes.data(), bytes.size());
  if (read < 0 || static_cast<size_t>(read) > kMaxShortcutBytes) return false;
  bytes.resize(static_cast<size_t>(read));
  return ParseShortcut(DecodeShortcutBytes(bytes), shortcut);
}

}  // namespace os
