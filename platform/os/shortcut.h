// Shortcuts (".lnk" files): the phone keeps them as one line of text, a
// decimal length, "#", the target (in quotation marks when it holds spaces)
// and optional arguments after it:
//
//   22#"\Windows\tmail.exe" -to
//
// The length is whatever the writer counted; the phone's shell never trusts
// it and neither does this reader, but a shortcut without one is malformed.
#pragma once

#include <string>
#include <string_view>

namespace os {

struct Shortcut {
  std::u16string target;     // an absolute phone path
  std::u16string arguments;  // may be empty
};

// Largest shortcut file read; anything longer is not a shortcut.
constexpr size_t kMaxShortcutBytes = 4096;

// Parses the text of a shortcut. Only its first line counts. False (and
// `shortcut` untouched) when the text has no length, no "#", an unclosed
// quotation mark, or a target that is not a valid absolute phone path.
bool ParseShortcut(std::u16string_view text, Shortcut& shortcut);

// The text form of a shortcut, its length counting the characters after "#".
std::u16string FormatShortcut(const Shortcut& shortcut);

// Decodes the bytes of a shortcut file: UTF-16 with its byte-order mark,
// UTF-8 (with or without one), else the phone's 8-bit character set.
std::u16string DecodeShortcutBytes(std::string_view bytes);

// Reads and parses the shortcut file at `phonePath`.
bool ReadShortcut(std::u16string_view phonePath, Shortcut& shortcut);

}  // namespace os
