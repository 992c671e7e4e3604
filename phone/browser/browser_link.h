// What the phone's web browser makes of a link and of the names a server
// gives its files. A link is http or https (fetched), or file: naming a
// phone path (opened through the shell); anything else is refused. A name
// from the server (Content-Disposition, or the link's last part) becomes a
// single phone name: no folders, no "..", no character the phone cannot
// hold, so a download lands in "\My Documents\" and nowhere else.
#pragma once

#include <string>
#include <string_view>

namespace phone {

inline constexpr std::u16string_view kDownloadFolder = u"\\My Documents\\";

enum class LinkKind { kRefused, kWeb, kFile };

struct Link {
  LinkKind kind = LinkKind::kRefused;
  std::string url;           // kWeb: as given, trimmed
  std::u16string phonePath;  // kFile
};

// Reads the browser's command line: the link, trimmed, without surrounding
// double quotes. Schemes are matched without regard to letter case.
Link ParseLink(std::u16string_view commandLine);

// The value of a Content-Disposition header's filename (filename* in UTF-8
// first, then filename), or "".
std::string DispositionFileName(std::string_view header);

// The last part of a URL's path, without query or fragment, percent-decoded.
std::string UrlLastPart(std::string_view url);

// A safe single phone name made from a name a server gave (UTF-8): only its
// last part after any "/" or "\", characters the phone cannot hold become
// "_", leading dots and spaces and trailing dots and spaces go. "" when
// nothing usable is left.
std::u16string SafeDownloadName(std::string_view given);

// Whether a name is a package the installer takes (.hme, .cab).
bool IsPackageName(std::u16string_view name);

// "%41" and friends decoded; a malformed escape stays as it is.
std::string PercentDecode(std::string_view text);

// The text of a page's <title>, entities decoded and spaces collapsed, or "".
std::string PageTitle(std::string_view html);

}  // namespace phone
