/*
 * Turns the text of a command line, a header, a URL or a page into values the browser can act on,
 * without touching files or shared state. ParseLink sorts a link into a kind, and a file: link
 * must also pass FilePhonePath. For a download, DispositionFileName or UrlLastPart yields a raw
 * name, SafeDownloadName reduces it to a single phone name, and IsPackageName then judges its
 * extension. The raw names are already percent-decoded and may still hold separators, so
 * SafeDownloadName has to come before they are used as a file name.
 */
#include "phone/browser/browser_link.h"

#include <algorithm>
#include <cctype>

#include "platform/os/path.h"
#include "platform/os/text.h"

namespace phone {

namespace {

// Only `text` is folded, so `prefix` must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

// The result is a view into the caller's characters and must not outlive them.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
    text.remove_prefix(1);
  }
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
    text.remove_suffix(1);
  }
  return text;
}

// -1 marks a character that is no hex digit; PercentDecode tests for it before combining two
// digits.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A file: link's phone path: "file:\My Documents\a.hme", or the URL form
// "file:///My%20Documents/a.hme". A host name ("file://host/...") is not a
// phone's.
std::u16string FilePhonePath(std::string_view rest) {
  std::string path;
  if (rest.substr(0, 3) == "///") {
    // Dropping two of the three slashes keeps the root one: "///My%20Documents/a.hme" ends up as
    // "\My Documents\a.hme".
    path = PercentDecode(rest.substr(2));
  } else if (rest.substr(0, 2) == "//") {
    return {};
  } else {
    path = PercentDecode(rest);
  }
  std::replace(path.begin(), path.end(), '/', '\\');
  const std::u16string phonePath = os::FromUtf8(path);
  // Checked after decoding and turning the slashes, so the test sees the path in its final form.
  return os::IsValidPhonePath(phonePath) ? phonePath : std::u16string();
}

// `from` must not be empty, or the search would not end. It resumes behind the inserted text, so a
// replacement is not scanned again.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

Link ParseLink(std::u16string_view commandLine) {
  // Trim returns a view into ToUtf8's temporary, so it is copied into `text` within the same
  // statement.
  std::string text(Trim(os::ToUtf8(commandLine)));
  // The size test keeps a lone quote from counting as both ends of a pair.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    text = std::string(Trim(std::string_view(text).substr(1, text.size() - 2)));
  }
  Link link;
  // Nothing in a link may be a control character (a header or a command
  // line smuggled in).
  if (text.empty() || std::any_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
      })) {
    return link;
  }
  if (StartsWithNoCase(text, "http://") || StartsWithNoCase(text, "https://")) {
    link.kind = LinkKind::kWeb;
    link.url = text;
  } else if (StartsWithNoCase(text, "file:")) {
    link.phonePath = FilePhonePath(std::string_view(text).substr(5));
    if (!link.phonePath.empty()) link.kind = LinkKind::kFile;
  }
  return link;
}

std::string PercentDecode(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // "%41" gives 4 * 16 + 1 = 65, an "A"; "%4" at the end or "%zz" fails the test and is copied
    // character by character.
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
        HexValue(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::string DispositionFileName(std::string_view header) {
  std::string plain;
  size_t at = 0;
  while (at < header.size()) {
    const size_t end = std::min(header.find(';', at), header.size());
    std::string_view part = Trim(header.substr(at, end - at));
    at = end + 1;
    const size_t equals = part.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = Trim(part.substr(0, equals));
    std::string_view value = Trim(part.substr(equals + 1));
    // The length test makes this a match of the whole key, not of a prefix.
    if (StartsWithNoCase(key, "filename*") && key.size() == 9) {
      // charset'language'value, percent-encoded.
      const size_t quote = value.find('\'');
      const size_t second = quote == std::string_view::npos ? quote : value.find('\'', quote + 1);
      if (second != std::string_view::npos && StartsWithNoCase(value, "utf-8")) {
        // Returning here lets the UTF-8 form win over a plain one in either order:
        // "filename=a.cab; filename*=UTF-8''b%20c.cab" gives "b c.cab".
        return PercentDecode(value.substr(second + 1));
      }
    } else if (StartsWithNoCase(key, "filename") && key.size() == 8) {
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
      }
      // Kept, not returned, because a filename* may still follow.
      plain = std::string(value);
    }
  }
  return plain;
}

std::string UrlLastPart(std::string_view url) {
  const size_t scheme = url.find("://");
  std::string_view rest = scheme == std::string_view::npos ? url : url.substr(scheme + 3);
  // A missing mark gives npos, the largest value, so min picks the earlier mark present or keeps
  // the whole text.
  rest = rest.substr(0, std::min(rest.find('?'), rest.find('#')));
  const size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return {};
  rest = rest.substr(slash);
  // Decoded only after the split, so a "%2F" does not divide the path here; SafeDownloadName cuts
  // at it later. A path ending in "/" gives "".
  return PercentDecode(rest.substr(rest.rfind('/') + 1));
}

std::u16string SafeDownloadName(std::string_view given) {
  std::u16string name = os::FromUtf8(given);
  const size_t slash = name.find_last_of(u"/\\");
  if (slash != std::u16string::npos) name = name.substr(slash + 1);
  for (char16_t& c : name) {
    const bool bad = c < 0x20 || c == 0x7F ||
                     std::u16string_view(u":*?\"<>|").find(c) != std::u16string_view::npos;
    if (bad) c = u'_';
  }
  while (!name.empty() && (name.front() == u'.' || name.front() == u' ')) name.erase(0, 1);
  while (!name.empty() && (name.back() == u'.' || name.back() == u' ')) name.pop_back();
  // Room for the folder and a "(n)" a fresh name may add.
  constexpr size_t kMaxName = os::kMaxPath - kDownloadFolder.size() - 8;
  // Cut from the front, so the extension that IsPackageName looks at survives.
  if (name.size() > kMaxName) name.erase(0, name.size() - kMaxName);
  if (name.empty() || !os::IsValidPhoneName(name)) return {};
  return name;
}

bool IsPackageName(std::u16string_view name) {
  const std::u16string_view extension = name.size() >= 4 ? name.substr(name.size() - 4) : u"";
  return os::EqualsNoCase(extension, u".hme") || os::EqualsNoCase(extension, u".cab");
}

std::string PageTitle(std::string_view html) {
  // Lower-casing byte by byte keeps the length, so positions found in `lower` also hold in `html`.
  // The title's closing tag must lie within these first 64 KB too.
  std::string lower(html.substr(0, std::min<size_t>(html.size(), 64 * 1024)));
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const size_t open = lower.find("<title");
  if (open == std::string::npos) return {};
  const size_t start = lower.find('>', open);
  if (start == std::string::npos) return {};
  const size_t end = lower.find("</title", start);
  if (end == std::string::npos) return {};
  std::string title(html.substr(start + 1, end - start - 1));
  ReplaceAll(title, "&lt;", "<");
  ReplaceAll(title, "&gt;", ">");
  ReplaceAll(title, "&quot;", "\"");
  ReplaceAll(title, "&#39;", "'");
  // Last, so that "&amp;lt;" becomes the text "&lt;" and is not decoded a second time into "<".
  ReplaceAll(title, "&amp;", "&");
  std::string collapsed;
  for (char c : title) {
    const bool space = std::isspace(static_cast<unsigned char>(c)) != 0;
    // Drops leading space and all but the first of a run: " A \n B" becomes "A B".
    if (space && (collapsed.empty() || collapsed.back() == ' ')) continue;
    collapsed.push_back(space ? ' ' : c);
  }
  while (!collapsed.empty() && collapsed.back() == ' ') collapsed.pop_back();
  return collapsed;
}

}  // namespace phone
