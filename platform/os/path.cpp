#include "platform/os/path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/os/phone_root.h"
#include "platform/os/text.h"

namespace os {

namespace {

bool IsForbiddenChar(char16_t c) {
  switch (c) {
    case u'\\':
    case u'/':
    case u':':
    case u'*':
    case u'?':
    case u'"':
    case u'<':
    case u'>':
    case u'|':
      return true;
    default:
      return c < 0x20 || c == 0x7F;
  }
}

// The state folder shares the root with the phone's files but is no part of
// them: a phone path that could name it could rewrite the registry.
bool IsStateFolderName(std::u16string_view name) {
  return EqualsNoCase(name, u".phone");
}

// Appends "/" and the host spelling of a phone name to a host path.
void AppendHostName(std::string& path, std::u16string_view name) {
  path += '/';
  if (std::all_of(name.begin(), name.end(), [](char16_t c) { return c < 0x80; })) {
    for (char16_t c : name) path += static_cast<char>(c);
  } else {
    path += ToUtf8(name);
  }
}

bool IsInside(const std::string& canonical, const std::string& root) {
  return canonical == root ||
         (canonical.size() > root.size() && canonical.compare(0, root.size(), root) == 0 &&
          canonical[root.size()] == '/');
}

std::string StateFolderOf(const std::string& root) {
  return root + "/.phone";
}

// A symbolic link is followed only when it ends inside the root and outside
// its state folder; a dangling one is refused too, since creating through it
// would create its target. `target` receives where it leads.
bool LinkStaysInside(const std::string& link, const std::string& root, std::string& target) {
  char buffer[PATH_MAX];
  if (!realpath(link.c_str(), buffer)) return false;
  target = buffer;
  return IsInside(target, root) && !IsInside(target, StateFolderOf(root));
}

// The canonical form of `hostPath`, or of its nearest existing folder with
// the rest of the path appended; "" when nothing of it exists.
std::string CanonicalOfNearest(const std::string& hostPath) {
  char buffer[PATH_MAX];
  if (realpath(hostPath.c_str(), buffer)) return buffer;
  size_t slash = hostPath.rfind('/');
  if (slash == std::string::npos || slash == 0) return {};
  std::string folder = CanonicalOfNearest(hostPath.substr(0, slash));
  if (folder.empty()) return {};
  return folder + hostPath.substr(slash);
}

// The host entry of `folder` whose name equals `name` without regard to
// letter case; empty when there is none.
std::string FindNoCase(const std::string& folder, std::u16string_view name) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return {};
  std::string found;
  std::u16string candidate;
  while (dirent* entry = readdir(dir)) {
    if (!HostNameToPhoneName(entry->d_name, candidate)) continue;
    if (EqualsNoCase(candidate, name)) {
      found = entry->d_name;
      break;
    }
  }
  closedir(dir);
  return found;
}

}  // namespace

bool IsValidPhoneName(std::u16string_view name) {
  if (name.empty() || name == u"." || name == u"..") return false;
  for (size_t i = 0; i < name.size(); ++i) {
    char16_t c = name[i];
    if (IsForbiddenChar(c)) return false;
    // A lone surrogate has no host spelling: it would name some other file.
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= name.size() || name[i + 1] < 0xDC00 || name[i + 1] > 0xDFFF) return false;
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

bool IsValidPhonePath(std::u16string_view path) {
  if (path.empty() || path.size() > kMaxPath || path[0] != u'\\') return false;
  if (path.size() == 1) return true;
  // One trailing "\" names the folder itself ("\My Documents\").
  std::u16string_view body = path.substr(1);
  if (body.back() == u'\\') body.remove_suffix(1);
  size_t start = 0;
  while (true) {
    size_t end = body.find(u'\\', start);
    std::u16string_view part = body.substr(
        start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start);
    if (!IsValidPhoneName(part)) return false;
    if (end == std::u16string_view::npos) return true;
    start = end + 1;
  }
}

bool HostNameToPhoneName(const char* hostName, std::u16string& name) {
  bool ascii = true;
  for (const char* p = hostName; *p; ++p) {
    if (static_cast<unsigned char>(*p) >= 0x80) {
      ascii = false;
      break;
    }
  }
  if (ascii) {
    name.assign(hostName, hostName + std::char_traits<char>::length(hostName));
  } else {
    name = FromUtf8(hostName);
    // Bytes that are not UTF-8 have no phone spelling that leads back to them.
    if (ToUtf8(name) != hostName) return false;
  }
  return IsValidPhoneName(name);
}

namespace {

// ResolvePhonePath; `entry`, when given, receives the host's lstat of the
// path (and `exists` whether there is anything there) as the walk saw it.
bool Resolve(std::u16string_view phonePath, std::string& hostPath, struct stat* entry,
             bool* exists) {
  hostPath.clear();
  if (!IsValidPhonePath(phonePath)) return false;
  const std::string root = PhoneRoot();
  if (root.empty()) return false;

  // Both paths grow in place: a UTF-16 unit takes at most three bytes.
  const size_t longest = root.size() + 3 * phonePath.size();
  std::string path = root;
  path.reserve(longest);
  // Where `path` really is once links are resolved: the state folder is
  // refused however it is reached, "\.phone" or a link back to the root.
  std::string real = root;
  real.reserve(longest);
  bool found = true;  // whether `path` names an existing host entry
  bool walked = false;
  struct stat st {};
  for (size_t start = 1; start < phonePath.size();) {
    size_t end = phonePath.find(u'\\', start);
    if (end == std::u16string_view::npos) end = phonePath.size();
    const std::u16string_view part = phonePath.substr(start, end - start);
    start = end + 1;
    if (real == root && IsStateFolderName(part)) return false;
    const size_t folderEnd = path.size();
    AppendHostName(path, part);
    walked = true;
    if (!found) continue;
    if (lstat(path.c_str(), &st) != 0) {
      // ENOTDIR and friends: nothing below can exist; keep the given case.
      if (errno != ENOENT) {
        found = false;
        continue;
      }
      path.resize(folderEnd);
      const std::string spelled = FindNoCase(path, part);
      if (spelled.empty()) {
        AppendHostName(path, part);
        found = false;
        continue;
      }
      path += '/';
      path += spelled;
      if (lstat(path.c_str(), &st) != 0) {
        found = false;
        continue;
      }
    }
    if (S_ISLNK(st.st_mode)) {
      if (!LinkStaysInside(path, root, real)) return false;
    } else {
      real.append(path, folderEnd);
    }
  }
  if (entry) {
    // The root itself was not looked at on the way.
    if (!walked) found = lstat(path.c_str(), &st) == 0;
    *entry = st;
    *exists = found;
  }
  hostPath = std::move(path);
  return true;
}

}  // namespace

bool ResolvePhonePath(std::u16string_view phonePath, std::string& hostPath) {
  return Resolve(phonePath, hostPath, nullptr, nullptr);
}

bool ResolvePhonePath(std::u16string_view phonePath, std::string& hostPath, struct stat& entry,
                      bool& exists) {
  return Resolve(phonePath, hostPath, &entry, &exists);
}

bool IsInStateFolder(const std::string& hostPath) {
  std::string root = PhoneRoot();
  if (root.empty()) return false;
  return IsInside(CanonicalOfNearest(hostPath), StateFolderOf(root));
}

bool IsAmongPhoneFiles(const std::string& hostPath) {
  std::string root = PhoneRoot();
  if (root.empty()) return false;
  std::string canonical = CanonicalOfNearest(hostPath);
  return IsInside(canonical, root) && !IsInside(canonical, StateFolderOf(root));
}

std::u16string PhonePathOfHost(const std::string& hostPath) {
  std::string root = PhoneRoot();
  if (root.empty()) return {};
  auto convert = [&](const std::string& host) -> std::u16string {
    if (!IsInside(host, root)) return {};
    if (host.size() == root.size()) return u"\\";
    std::u16string phone;
    std::u16string name;
    size_t start = root.size() + 1;
    bool first = true;
    while (start <= host.size()) {
      size_t end = host.find('/', start);
      if (end == std::string::npos) end = host.size();
      std::string part = host.substr(start, end - start);
      if (!HostNameToPhoneName(part.c_str(), name)) return {};
      if (first && IsStateFolderName(name)) return {};
      first = false;
      phone += u'\\';
      phone += name;
      start = end + 1;
    }
    return phone.size() <= kMaxPath ? phone : std::u16string();
  };
  std::u16string phone = convert(hostPath);
  if (!phone.empty()) return phone;
  char buffer[PATH_MAX];
  if (!realpath(hostPath.c_str(), buffer)) return {};
  return convert(buffer);
}

}  // namespace os
