// The attribute bits the host cannot keep for us (read-only, hidden, system,
// archive), stored in the phone's database under the lower-cased phone path.
// A path with no row has none of them. The file functions keep the rows in
// step with moves, deletions and creations; nothing here looks at the host.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace os {

// The bits kept in the table; any others given to StoreAttributes are dropped.
constexpr uint32_t kStoredAttributeMask = 0x01 | 0x02 | 0x04 | 0x20;

// The key of a valid phone path: lower case, without a trailing "\".
std::string AttributeKey(std::u16string_view phonePath);

// The stored bits of a path (0 when it has none or the database is missing).
uint32_t StoredAttributes(std::u16string_view phonePath);
// Stores the bits of a path (no bits: drops its row).
bool StoreAttributes(std::u16string_view phonePath, uint32_t attributes);
// Drops the rows of a path and of everything below it.
bool ForgetAttributes(std::u16string_view phonePath);
// Carries the rows of `from` and everything below it over to `to`, dropping
// whatever `to` had.
bool MoveAttributes(std::u16string_view from, std::u16string_view to);

// The rows of one folder's entries in a single query, as (lower-cased name,
// bits). False when the database cannot be read.
bool StoredAttributesOfFolder(std::u16string_view folderPath,
                              std::vector<std::pair<std::u16string, uint32_t>>& rows);
// The rows of a folder's entries (`inFolderOnly`) or of everything below it
// at any depth, in a single query, as (attribute key, bits). False when the
// database cannot be read.
bool StoredAttributesBelow(std::u16string_view folderPath, bool inFolderOnly,
                           std::vector<std::pair<std::string, uint32_t>>& rows);

}  // namespace os
