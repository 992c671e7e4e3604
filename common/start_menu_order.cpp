/*
 * Reads the saved Start menu order from the registry and lists a folder sorted by it.
 * ListStartMenuFolder gives each found item a number through StartMenuOrderNumber, sorts by number
 * and then display name, and drops the number again. It takes the saved order as an argument, so a
 * caller can pass the result of ReadStartMenuOrder or a list of its own.
 */
#include "common/start_menu_order.h"

#include <algorithm>
#include <cstdint>

#include "platform/os/find_file.h"
#include "platform/os/path.h"
#include "platform/os/registry.h"
#include "platform/os/text.h"
#include "platform/ui/shell_file_info.h"

namespace common {

namespace {

constexpr int kSavedBase = 1000;
constexpr int kFileOrder = 8000;
constexpr int kFolderOrder = 9000;

// A name that a file in a folder can have: a valid last part of a path.
bool CanNameAFile(std::u16string_view name) {
  if (name.empty() || name == u"." || name == u"..") return false;
  // A backslash could pass the path check below but would lead into another folder.
  if (name.find(u'\\') != std::u16string_view::npos) return false;
  return os::IsValidPhonePath(u"\\" + std::u16string(name));
}

}  // namespace

int StartMenuOrderNumber(std::u16string_view fileName, bool isFolder,
                         const std::vector<std::u16string>& savedOrder) {
  // The first match wins when a name is saved twice. Position 3 gives 1003; position 1200 stays
  // 1200.
  for (size_t p = 0; p < savedOrder.size(); ++p) {
    if (savedOrder[p] == fileName)
      return p < kSavedBase ? static_cast<int>(p) + kSavedBase : static_cast<int>(p);
  }
  return isFolder ? kFolderOrder : kFileOrder;
}

std::vector<std::u16string> ReadStartMenuOrder() {
  std::vector<std::u16string> order;
  os::RegKey key;
  if (os::RegOpenKey(os::kHkeyCurrentUser, kStartMenuKey, key) != os::kErrorSuccess) return order;
  uint32_t type = 0;
  uint32_t size = 0;
  // Type and size are checked before anything is allocated; a value that fails gives the empty
  // order.
  if (os::RegQueryValue(key, kStartMenuOrderValue, &type, nullptr, &size) != os::kErrorSuccess ||
      type != os::kRegMultiSz || size > kMaxStartMenuOrderBytes) {
    return order;
  }
  std::u16string chars(size / 2, u'\0');
  if (os::RegQueryValue(key, kStartMenuOrderValue, &type, chars.data(), &size) !=
      os::kErrorSuccess) {
    return order;
  }
  chars.resize(size / 2);
  std::u16string_view rest = chars;
  while (!rest.empty() && rest.front() != u'\0') {
    // Without a closing zero find gives npos, and the minimum turns that into the length of the
    // rest.
    const size_t end = std::min(rest.find(u'\0'), rest.size());
    const std::u16string_view name = rest.substr(0, end);
    // A name left out takes no position: of "a", "b\c", "d" the last ends up at 1, not 2.
    if (CanNameAFile(name)) order.emplace_back(name);
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  return order;
}

std::vector<StartMenuEntry> ListStartMenuFolder(std::u16string_view folder,
                                                const std::vector<std::u16string>& savedOrder) {
  struct Placed {
    int order;
    StartMenuEntry entry;
  };
  std::vector<Placed> placed;
  const std::u16string base(folder);
  os::FindFile search(base + u"\\*.*", os::FindDetail::kAttributes);
  for (os::FindData item; search.Next(item);) {
    Placed p;
    p.entry.fileName = item.name;
    p.entry.path = base + u"\\" + item.name;
    p.entry.isFolder = (item.attributes & os::kAttrDirectory) != 0;
    p.order = StartMenuOrderNumber(item.name, p.entry.isFolder, savedOrder);
    ui::ShellFileInfo info;
    if (ui::GetShellFileInfo(p.entry.path, info)) {
      p.entry.displayName = std::move(info.displayName);
      p.entry.icon = std::move(info.smallIcon);
    } else {
      // The file name stands in and the icon stays empty.
      p.entry.displayName = item.name;
    }
    placed.push_back(std::move(p));
  }
  // Stable, so entries equal in number and name keep the order of the search.
  std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
    if (a.order != b.order) return a.order < b.order;
    return os::CompareNoCase(a.entry.displayName, b.entry.displayName) < 0;
  });
  std::vector<StartMenuEntry> entries;
  entries.reserve(placed.size());
  for (Placed& p : placed) entries.push_back(std::move(p.entry));
  return entries;
}

}  // namespace common
