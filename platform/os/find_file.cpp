/*
 * Lists a host folder as the phone would see it, filtered by a wildcard. The FindFile constructor
 * does all the work: it splits the pattern, reads the folder, drops what the phone must not see,
 * sorts the rest and merges in the stored attribute bits. Next() then just hands out the finished
 * entries, so later changes on the host do not show in an open listing. The merge searches by name
 * and therefore depends on the sort before it.
 */
#include "platform/os/find_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <utility>

#include "platform/os/file_attributes.h"
#include "platform/os/path.h"
#include "platform/os/phone_root.h"
#include "platform/os/save_temporary.h"
#include "platform/os/text.h"

namespace os {

namespace {

bool IsValidMask(std::u16string_view mask) {
  if (mask.empty()) return false;
  for (char16_t c : mask) {
    if (c == u'*' || c == u'?') continue;
    if (c < 0x20 || c == 0x7F) return false;
    switch (c) {
      case u'\\':
      case u'/':
      case u':':
      case u'"':
      case u'<':
      case u'>':
      case u'|':
        return false;
      default:
        break;
    }
  }
  return true;
}

// Both texts in lower case.
bool Glob(std::u16string_view pattern, std::u16string_view name) {
  // On a mismatch the latest "*" takes one more character and matching resumes behind it. With
  // "a*bc" and "abbc", the star first takes nothing, "c" fails against the second "b", then the
  // star takes one "b" and the rest fits. Earlier stars need no second try.
  size_t p = 0;
  size_t n = 0;
  size_t star = std::u16string_view::npos;
  size_t resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() &&
        (pattern[p] == u'?' || (pattern[p] != u'*' && pattern[p] == name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == u'*') {
      star = p++;
      resume = n;
    } else if (star != std::u16string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  return p == pattern.size();
}

// True when the folder `host` is really the root (reached by "\" or by a
// link leading back to it), whose state folder is no phone file.
bool IsRootFolder(const std::string& host, const std::string& root) {
  char buffer[PATH_MAX];
  // realpath resolves links, so the texts agree only if PhoneRoot() gives a resolved path too; a
  // folder that cannot be resolved does not count as the root.
  return realpath(host.c_str(), buffer) && root == buffer;
}

// An entry with where its lower-case name lies in the listing's one buffer
// of them.
struct Listed {
  // An offset rather than a view, because the shared buffer may move in memory while it grows.
  size_t loweredAt = 0;
  size_t loweredSize = 0;
  FindData data;
};

}  // namespace

Wildcard::Wildcard(std::u16string_view pattern)
    : lowered_(ToLowerCase(pattern)), valid_(IsValidMask(pattern)) {}

bool Wildcard::MatchesLowered(std::u16string_view name) const {
  if (!valid_) return false;
  std::u16string_view pattern = lowered_;
  if (pattern == u"*" || pattern == u"*.*") return true;
  if (Glob(pattern, name)) return true;
  // For "a*.*" the first Glob needs a dot in the name; this second one tries "a*", so "abc"
  // matches as well.
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == u".*")
    return Glob(pattern.substr(0, pattern.size() - 2), name);
  return false;
}

bool Wildcard::Matches(std::u16string_view name) const {
  return MatchesLowered(ToLowerCase(name));
}

bool MatchesWildcard(std::u16string_view pattern, std::u16string_view name) {
  return Wildcard(pattern).Matches(name);
}

FindFile::FindFile(std::u16string_view pattern, FindDetail detail) {
  size_t slash = pattern.rfind(u'\\');
  if (slash == std::u16string_view::npos) return;
  // For "\*.txt" the slash is at 0 and the part before it would be empty, so the root is named
  // explicitly.
  std::u16string_view folder = slash == 0 ? std::u16string_view(u"\\") : pattern.substr(0, slash);
  Wildcard mask(pattern.substr(slash + 1));
  if (!mask.IsValid()) return;
  std::string host;
  if (!ResolvePhonePath(folder, host)) return;
  DIR* dir = opendir(host.c_str());
  if (!dir) return;
  // The descriptor belongs to `dir`; closedir ends it, and it must not be closed separately.
  const int dirFd = dirfd(dir);
  const std::string root = PhoneRoot();
  // Asked only of a folder holding a ".phone": resolving a folder's path
  // costs a look at every folder on it.
  int atRoot = folder.size() == 1 ? 1 : -1;
  std::u16string name;
  std::u16string lowered;
  std::u16string allLowered;
  std::vector<Listed> listed;
  while (dirent* entry = readdir(dir)) {
    if (!HostNameToPhoneName(entry->d_name, name)) continue;
    lowered.assign(name);
    for (char16_t& c : lowered) c = ToLower(c);
    if (lowered == u".phone") {
      // -1 means not asked yet; the answer is kept for the rest of the loop.
      if (atRoot < 0) atRoot = IsRootFolder(host, root) ? 1 : 0;
      if (atRoot == 1) continue;
    }
    // What a save cut short left behind is no file of the user's.
    if (IsSaveTemporaryName(name)) continue;
    // The mask comes before any stat, so names that do not match cost no further system call.
    if (!mask.MatchesLowered(lowered)) continue;
    unsigned char type = entry->d_type;
    bool link = false;
    struct stat st {};
    bool haveStat = false;
    // Some file systems do not report a type. The link itself is examined here, and its stat is
    // not kept, because size and time must come from the target.
    if (type == DT_UNKNOWN) {
      if (fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      type = S_ISLNK(st.st_mode)   ? DT_LNK
             : S_ISDIR(st.st_mode) ? DT_DIR
             : S_ISREG(st.st_mode) ? DT_REG
                                   : DT_UNKNOWN;
      haveStat = type != DT_LNK;
    }
    if (type == DT_LNK) {
      // The link's target must lie among the phone's files before it is followed; a dangling link
      // then drops out when fstatat fails.
      if (!IsAmongPhoneFiles(host + '/' + entry->d_name)) continue;
      if (fstatat(dirFd, entry->d_name, &st, 0) != 0) continue;
      link = true;
      haveStat = true;
      type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
    }
    if (type != DT_DIR && type != DT_REG) continue;
    FindData data;
    data.name = name;
    data.attributes = (type == DT_DIR ? kAttrDirectory : 0) | (link ? kAttrReparsePoint : 0);
    if (detail == FindDetail::kFull) {
      // An entry deleted since the folder was read fails here and is left out.
      if (!haveStat && fstatat(dirFd, entry->d_name, &st, 0) != 0) continue;
      data.lastWrite = FileTimeOf(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
      data.size = type == DT_REG ? static_cast<uint64_t>(st.st_size) : 0;
    }
    // The offset is taken before the name is appended: after a first name of 5 characters, the
    // second starts at 5.
    listed.push_back(Listed{allLowered.size(), lowered.size(), std::move(data)});
    allLowered.append(lowered);
  }
  closedir(dir);
  // Sorted by reference: the entries move once, into place.
  std::vector<Listed*> order(listed.size());
  for (size_t i = 0; i < listed.size(); ++i) order[i] = &listed[i];
  const std::u16string_view lowerNames = allLowered;
  std::sort(order.begin(), order.end(), [lowerNames](const Listed* a, const Listed* b) {
    const int byLower = lowerNames.substr(a->loweredAt, a->loweredSize)
                            .compare(lowerNames.substr(b->loweredAt, b->loweredSize));
    // A host folder may hold "README" and "readme" together; the exact name settles their order.
    return byLower != 0 ? byLower < 0 : a->data.name < b->data.name;
  });
  entries_.reserve(listed.size());
  for (Listed* entry : order) entries_.push_back(std::move(entry->data));

  if (detail != FindDetail::kKindOnly && !entries_.empty()) {
    std::vector<std::pair<std::u16string, uint32_t>> rows;
    StoredAttributesOfFolder(folder, rows);
    for (const auto& [rowName, bits] : rows) {
      FindData probe;
      probe.name = rowName;
      // The binary search is valid only while CompareNoCase orders names as the lower-case sort
      // above does.
      auto it = std::lower_bound(
          entries_.begin(), entries_.end(), probe,
          [](const FindData& a, const FindData& b) { return CompareNoCase(a.name, b.name) < 0; });
      // Names differing only in letter case share one row, so its bits go to each of them.
      for (; it != entries_.end() && EqualsNoCase(it->name, rowName); ++it) it->attributes |= bits;
    }
  }
  // kAttrNormal stands for the absence of other bits, so it can be set only after the merge.
  for (FindData& data : entries_) {
    if (data.attributes == 0) data.attributes = kAttrNormal;
  }
}

bool FindFile::Next(FindData& data) {
  if (next_ >= entries_.size()) return false;
  // The entry is moved out, so it can be handed over just once.
  data = std::move(entries_[next_++]);
  return true;
}

void FindFile::Close() {
  entries_.clear();
  next_ = 0;
}

}  // namespace os
