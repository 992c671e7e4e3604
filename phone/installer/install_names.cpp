/*
 * Turns the names written inside a package into phone paths, or refuses them. CheckInstallName
 * splits a relative name into parts and judges each one; InstallFolderPath expands macros first
 * and then sends the result through that same check, so both kinds of name obey one rule.
 * JoinPhonePath puts a folder and a relative name together. Results are built in a local string
 * and handed over at the end, so a refusal leaves the output empty.
 */
#include "phone/installer/install_names.h"

#include <array>
#include <utility>

#include "platform/os/path.h"
#include "platform/os/text.h"

namespace phone {
namespace {

constexpr std::array<std::pair<std::u16string_view, std::u16string_view>, 6> kMacros = {{
    {u"CE1", u"\\Program Files"},
    {u"CE2", u"\\Windows"},
    {u"CE5", u"\\My Documents"},
    {u"CE11", u"\\Windows\\Start Menu\\Programs"},
    {u"CE17", u"\\Windows\\Start Menu"},
    {u"CE19", u"\\Application Data"},
}};

bool OnlyDotsAndSpaces(std::u16string_view part) {
  for (char16_t c : part) {
    if (c != u'.' && c != u' ') return false;
  }
  return true;
}

}  // namespace

NameFault CheckInstallName(std::u16string_view storedName, std::u16string& relative) {
  relative.clear();
  if (storedName.empty() || storedName.front() == u'\\' || storedName.front() == u'/')
    return NameFault::kLeavesFolder;
  std::u16string result;
  NameFault fault = NameFault::kNone;
  size_t start = 0;
  // The "<=" lets a trailing separator be noticed: for "bin\" the second round starts at 4, the
  // size, finds an empty part and refuses the name.
  while (start <= storedName.size()) {
    size_t end = storedName.find_first_of(u"\\/", start);
    if (end == std::u16string_view::npos) end = storedName.size();
    std::u16string_view part = storedName.substr(start, end - start);
    // Climbing out outweighs a character the phone cannot hold.
    if (part.empty() || OnlyDotsAndSpaces(part) || part.find(u':') != std::u16string_view::npos)
      return NameFault::kLeavesFolder;
    if (!os::IsValidPhoneName(part) || part.find(u'\uFFFD') != std::u16string_view::npos)
      fault = NameFault::kCannotHold;
    if (!result.empty()) result += u'\\';
    result += part;
    start = end + 1;
  }
  if (fault != NameFault::kNone) return fault;
  if (result.size() >= os::kMaxPath) return NameFault::kCannotHold;
  relative = std::move(result);
  return NameFault::kNone;
}

bool RelativeInstallPath(std::u16string_view storedName, std::u16string& relative) {
  return CheckInstallName(storedName, relative) == NameFault::kNone;
}

bool ExpandInstallMacros(std::u16string_view text, std::u16string& expanded) {
  expanded.clear();
  std::u16string result;
  for (size_t i = 0; i < text.size();) {
    if (text[i] != u'%') {
      result += text[i++];
      continue;
    }
    // For "%CE1%\Tool" the name between the signs is "CE1" and the result becomes "\Program
    // Files\Tool". "%%" gives an empty name, which matches no macro and is refused.
    size_t close = text.find(u'%', i + 1);
    if (close == std::u16string_view::npos) return false;
    std::u16string_view name = text.substr(i + 1, close - i - 1);
    bool known = false;
    for (const auto& [macro, folder] : kMacros) {
      if (os::EqualsNoCase(name, macro)) {
        result += folder;
        known = true;
        break;
      }
    }
    if (!known) return false;
    i = close + 1;
  }
  expanded = std::move(result);
  return true;
}

bool InstallFolderPath(std::u16string_view folder, std::u16string& path) {
  path.clear();
  std::u16string expanded;
  if (!ExpandInstallMacros(folder, expanded)) return false;
  while (expanded.size() > 1 && expanded.back() == u'\\') expanded.pop_back();
  if (expanded.empty() || !os::IsValidPhonePath(expanded)) return false;
  // Every part must pass the same test as a stored name.
  std::u16string relative;
  // The leading backslash is cut off because CheckInstallName refuses a name that starts with one.
  // The bare root has no part to check.
  if (expanded != u"\\" && !RelativeInstallPath(std::u16string_view(expanded).substr(1), relative))
    return false;
  path = std::move(expanded);
  return true;
}

std::u16string JoinPhonePath(std::u16string_view folder, std::u16string_view relative) {
  std::u16string path(folder);
  // The root folder already ends in a backslash: "\" and "a.txt" give "\a.txt".
  if (path.empty() || path.back() != u'\\') path += u'\\';
  path += relative;
  return os::IsValidPhonePath(path) ? path : std::u16string();
}

}  // namespace phone
