// The installer's command line: the package's phone path, in quotation
// marks or not, after an optional origin — "-from infrared" or "-from web"
// — that the infrared receiver and the browser put first for what they
// bring. A package from outside is installed only once the user says yes.
//
// The origin is the caller's word, never the package's: nothing inside a
// package reaches this line, and a line that does not parse whole installs
// nothing.
#pragma once

#include <string>
#include <string_view>

namespace phone {

enum class PackageOrigin { kLocal, kInfrared, kWeb };

inline constexpr PackageOrigin kFromInfrared = PackageOrigin::kInfrared;
inline constexpr PackageOrigin kFromWeb = PackageOrigin::kWeb;

struct InstallerRequest {
  std::u16string package;  // an absolute phone path
  PackageOrigin origin = PackageOrigin::kLocal;
};

// The command line that asks the installer for `package` from `origin`.
std::u16string InstallerCommandLine(std::u16string_view package, PackageOrigin origin);

// False, `request` untouched, for an unknown option or origin, a missing or
// unclosed path, or anything after the path.
bool ParseInstallerCommandLine(std::u16string_view commandLine, InstallerRequest& request);

}  // namespace phone
