/*
 * Writes and reads the one line that carries a package path and its origin between programs. Both
 * directions take the option and the origin words from kFromOption and OriginName, so a line built
 * for an outside origin is understood by the parser. The parser peels off the option, then the
 * quotation marks, and hands over its result only when nothing is left unexplained.
 */
#include "phone/installer/installer_command.h"

#include "platform/os/path.h"

namespace phone {
namespace {

constexpr std::u16string_view kFromOption = u"-from";

std::u16string_view OriginName(PackageOrigin origin) {
  switch (origin) {
    case PackageOrigin::kInfrared:
      return u"infrared";
    case PackageOrigin::kWeb:
      return u"web";
    default:
      return {};
  }
}

std::u16string_view Trimmed(std::u16string_view text) {
  while (!text.empty() && text.front() == u' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == u' ') text.remove_suffix(1);
  return text;
}

}  // namespace

std::u16string InstallerCommandLine(std::u16string_view package, PackageOrigin origin) {
  std::u16string line;
  if (origin != PackageOrigin::kLocal) {
    line += kFromOption;
    line += u' ';
    line += OriginName(origin);
    line += u' ';
  }
  line += u'"';
  line += package;
  line += u'"';
  return line;
}

bool ParseInstallerCommandLine(std::u16string_view commandLine, InstallerRequest& request) {
  std::u16string_view rest = Trimmed(commandLine);
  InstallerRequest parsed;
  if (rest.substr(0, 1) == u"-") {
    // The space is part of the comparison, so "-fromweb" is refused and not read as the option.
    if (rest.substr(0, kFromOption.size() + 1) != std::u16string(kFromOption) + u" ") return false;
    rest = Trimmed(rest.substr(kFromOption.size()));
    const size_t space = rest.find(u' ');
    // An origin with no package after it has no space left, since the text was trimmed.
    if (space == std::u16string_view::npos) return false;
    const std::u16string_view origin = rest.substr(0, space);
    if (origin == OriginName(PackageOrigin::kInfrared)) {
      parsed.origin = PackageOrigin::kInfrared;
    } else if (origin == OriginName(PackageOrigin::kWeb)) {
      parsed.origin = PackageOrigin::kWeb;
    } else {
      return false;
    }
    rest = Trimmed(rest.substr(space));
  }
  // A single quotation mark is too short to be a pair; it stays and is refused below.
  if (rest.size() >= 2 && rest.front() == u'"') {
    if (rest.back() != u'"') return false;
    rest = rest.substr(1, rest.size() - 2);
  }
  // A phone path holds no quotation mark: one left over means a second
  // argument or an unclosed one.
  if (rest.find(u'"') != std::u16string_view::npos || !os::IsValidPhonePath(rest)) return false;
  parsed.package = std::u16string(rest);
  request = std::move(parsed);
  return true;
}

}  // namespace phone
