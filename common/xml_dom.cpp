/*
 * Converts each XML name to UTF-16 once and answers repeats from a small array of recent entries
 * before asking the full table.
 */
#include "common/xml_dom.h"

#include "platform/os/text.h"

namespace common {

XmlDom::XmlDom() = default;
XmlDom::~XmlDom() = default;

size_t XmlDom::RecentSlot(std::string_view name) {
  // Length and the first, middle and last bytes pick the slot: "id" gives 39.
  size_t hash = name.size();
  if (!name.empty()) {
    hash = hash * 31 + static_cast<unsigned char>(name.front());
    hash = hash * 31 + static_cast<unsigned char>(name[name.size() / 2]);
    hash = hash * 31 + static_cast<unsigned char>(name.back());
  }
  return hash % kRecent;
}

const std::u16string& XmlDom::Name(std::string_view utf8) {
  const Names::value_type*& recent = recent_[RecentSlot(utf8)];
  // Different names can share a slot, so the whole name is compared.
  if (recent && recent->first == utf8) return recent->second;
  auto found = names_.find(utf8);
  if (found == names_.end()) found = names_.emplace(utf8, os::FromUtf8(utf8)).first;
  // The table's entries stay where they are as it grows.
  recent = &*found;
  return found->second;
}

}  // namespace common
