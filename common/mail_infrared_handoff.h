// Handing files to the phone's own programs: mailing a file opens the
// phone's mail program with it attached, and receiving by infrared runs the
// phone's infrared receiver and waits for it.
#pragma once

#include <string>
#include <string_view>

namespace common {

inline constexpr std::u16string_view kMailProgram = u"\\Windows\\tmail.exe";
inline constexpr std::u16string_view kInfraredReceiver = u"\\Windows\\irrx.lnk";

// What the mail program is given: -attach "PATH", the path as it is.
std::u16string MailCommandLine(std::u16string_view path);

// Whether an empty path still opens the mail program (it does for sounds,
// not for themes).
enum class EmptyAttachment { kStartNothing, kStartMail };

// Starts the mail program with `path` attached and does not wait for it; a
// failure to start is not reported.
void SendByMail(std::u16string_view path, EmptyAttachment empty);

// Opens the infrared receiver through the shell and returns once it has
// ended (at once when it cannot be started).
void ReceiveByInfrared();

}  // namespace common
