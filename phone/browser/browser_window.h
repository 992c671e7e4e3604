// The phone's web browser ("\Windows\iexplore.exe"): it takes one link on
// its command line and shows it in its address line. A web page shows its
// title; a theme package or cabinet (.hme, .cab) is downloaded with a
// progress bar into "\My Documents\" under a fresh name and handed to the
// shell, so the package installer installs it; a file: link to a phone
// path is opened through the shell. No link ever reaches a host program.
// The left soft key fetches the link again, the right one and Back stop
// what is under way (a partial download is removed) and close.
#pragma once

#include <string>
#include <string_view>

#include "phone/browser/http_fetch.h"
#include "platform/ui/window.h"

namespace phone {

inline constexpr std::u16string_view kBrowserWindowClass = u"Browser.MainWnd";
inline constexpr std::u16string_view kBrowserWindowTitle = u"Browser";

inline constexpr int kBrowserAddressId = 1;
inline constexpr int kBrowserStatusId = 2;
inline constexpr int kBrowserProgressId = 3;
inline constexpr int kBrowserAgainCommand = 101;
inline constexpr int kBrowserCloseCommand = 102;
// The screen follows a transfer this often.
inline constexpr uint32_t kBrowserTickMs = 100;
// A page is read this far for its title.
inline constexpr size_t kMaxPageBytes = 512 * 1024;

// Registers the window class for the link of `commandLine`; `limits` bound
// every transfer.
bool RegisterBrowserClass(const std::u16string& commandLine, FetchLimits limits = {});

ui::Window CreateBrowserWindow();

}  // namespace phone
