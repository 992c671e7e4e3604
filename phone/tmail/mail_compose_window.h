// The phone's mail program, as far as other programs reach it: a compose
// screen for a new message with the files its command line attaches
// (-attach "PATH", possibly several). Its window is of class
// "Inbox.MainWnd", which programs look for to close it. Back closes it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/window.h"

namespace phone {

inline constexpr std::u16string_view kMailWindowClass = u"Inbox.MainWnd";
inline constexpr std::u16string_view kMailWindowTitle = u"New message";

// The paths attached by a command line: each "-attach" takes the next
// argument, quoted ("a b.wav", nothing escaped inside) or up to the next
// space. Anything else is ignored; an empty quoted path attaches nothing.
std::vector<std::u16string> ParseMailAttachments(std::u16string_view commandLine);

// Registers the window class; the window shows `attachments` and ends the
// message loop when it is destroyed.
bool RegisterMailComposeClass(const std::vector<std::u16string>& attachments);

// The compose window in the work area; null when it cannot be made.
ui::Window CreateMailComposeWindow();

}  // namespace phone
