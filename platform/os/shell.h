// The shell's open: a file is opened with the handler its extension is
// registered for. Programs (".exe") run with the parameters as their command
// line, shortcuts (".lnk") are followed to their target, and every other
// extension is looked up in the phone's table of handlers, a phone program
// that gets the file's path as its command line. Nothing ever reaches a host
// shell: every start goes through StartProgram, and only the programs the
// phone was made with run.
#pragma once

#include <string>
#include <string_view>

#include "platform/os/process.h"

namespace os {

// Show modes callers pass (the phone's numbers). The phone's programs own the
// whole screen, so the mode changes nothing; it is accepted for their sake.
constexpr int kShowNormal = 5;
constexpr int kShowMinimized = 6;

// The table of handlers: HKEY_LOCAL_MACHINE key kShellOpenKey, one subkey per
// extension with its dot (".cab"), whose default value (type 1) is the phone
// path of the handler program.
inline constexpr std::u16string_view kShellOpenKey = u"Software\\Stylekit\\Shell\\Open";

// Shortcuts leading to shortcuts are followed this deep, no further.
constexpr int kMaxShortcutHops = 8;

struct ShellOpenRequest {
  std::u16string_view file;        // an absolute phone path
  std::u16string_view parameters;  // a program's command line; unused for documents
  // "open" or empty (the default verb, which is open); other verbs fail.
  std::u16string_view verb;
  int show = kShowNormal;
};

// What the shell tells the user when it is asked to run a program file this
// phone was not made with (IsPhoneProgram): `program` is its phone path,
// the shortcut's target or the handler. The window system installs it in
// every program with a screen; without one the refusal is silent.
using CannotRunNotice = void (*)(std::u16string_view program);
void SetCannotRunNotice(CannotRunNotice notice);

// Opens `request.file`. True when a program was started; `started`
// (optional) then receives it to wait for. False, starting nothing, when the
// file does not exist, is a folder, has no handler, its handler or target is
// missing or not a program of this phone (the notice above is shown then),
// or a shortcut on the way is malformed.
bool ShellOpen(const ShellOpenRequest& request, Process* started = nullptr);

// Shorthand: the default verb, shown normally.
bool ShellOpen(std::u16string_view file, std::u16string_view parameters = {},
               Process* started = nullptr);

// Registers `handler` (a phone path) for files ending in `extension` (".cab";
// letter case does not matter). False when the extension has no dot or the
// registry cannot be written.
bool SetShellOpenHandler(std::u16string_view extension, std::u16string_view handler);
// The handler registered for `extension`, or "".
std::u16string ShellOpenHandler(std::u16string_view extension);

// The extension of a phone path with its dot (".exe"), or "" when its last
// name has none.
std::u16string_view FileExtension(std::u16string_view phonePath);

}  // namespace os
