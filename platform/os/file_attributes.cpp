/*
 * Keeps a table of attribute bits per phone path and answers for one path, one folder or a whole
 * subtree. AttributeKey turns a path into its key and FolderKey derives the parent folder from
 * that key, so the path and folder columns must change together. Database() creates the table on
 * demand, and a call that gets no database returns its failure value. Subtree queries end the
 * folder's key in "\", which keeps "\ab" out of the results for "\a".
 */
#include "platform/os/file_attributes.h"

#include "platform/os/phone_database.h"
#include "platform/os/text.h"

namespace os {

namespace {

// WITHOUT ROWID stores the rows in primary key order, so a range of paths is read straight from
// the table; the index serves lookups by folder.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS file_attributes("
    "  path TEXT PRIMARY KEY,"
    "  folder TEXT NOT NULL,"
    "  attributes INTEGER NOT NULL) WITHOUT ROWID;"
    "CREATE INDEX IF NOT EXISTS file_attributes_folder ON file_attributes(folder);";

PhoneDatabase* Database() {
  PhoneDatabase* db = PhoneDatabase::Current();
  if (!db || !db->EnsureSchema("file_attributes", kSchema)) return nullptr;
  return db;
}

// "\a\b" -> "\a\"; "\a" -> "\".
std::string FolderKey(const std::string& key) {
  size_t slash = key.rfind('\\');
  return slash == std::string::npos ? std::string("\\") : key.substr(0, slash + 1);
}

}  // namespace

std::string AttributeKey(std::u16string_view phonePath) {
  // The root "\" is a single character and keeps its backslash; ForgetAttributes and the folder
  // queries test for exactly that key before adding a separator.
  if (phonePath.size() > 1 && phonePath.back() == u'\\') phonePath.remove_suffix(1);
  return ToUtf8(ToLowerCase(phonePath));
}

uint32_t StoredAttributes(std::u16string_view phonePath) {
  PhoneDatabase* db = Database();
  if (!db) return 0;
  Statement select(*db, "SELECT attributes FROM file_attributes WHERE path = ?1");
  select.Bind(1, AttributeKey(phonePath));
  return select.Step() ? static_cast<uint32_t>(select.Int(0)) & kStoredAttributeMask : 0;
}

bool StoreAttributes(std::u16string_view phonePath, uint32_t attributes) {
  PhoneDatabase* db = Database();
  if (!db) return false;
  std::string key = AttributeKey(phonePath);
  attributes &= kStoredAttributeMask;
  if (attributes == 0) {
    Statement drop(*db, "DELETE FROM file_attributes WHERE path = ?1");
    return drop.Bind(1, key).Run();
  }
  // On conflict just the bits change: the folder follows from the path, which is the same.
  Statement store(*db,
                  "INSERT INTO file_attributes(path, folder, attributes) VALUES(?1, ?2, ?3) "
                  "ON CONFLICT(path) DO UPDATE SET attributes = excluded.attributes");
  return store.Bind(1, key).Bind(2, FolderKey(key)).Bind(3, static_cast<int64_t>(attributes)).Run();
}

bool ForgetAttributes(std::u16string_view phonePath) {
  PhoneDatabase* db = Database();
  if (!db) return false;
  std::string key = AttributeKey(phonePath);
  // The prefix is compared with substr rather than LIKE, where "%" and "_" in a file name would
  // act as wildcards.
  Statement drop(*db,
                 "DELETE FROM file_attributes WHERE path = ?1 OR "
                 "substr(path, 1, length(?2)) = ?2");
  return drop.Bind(1, key).Bind(2, key == "\\" ? key : key + "\\").Run();
}

bool MoveAttributes(std::u16string_view from, std::u16string_view to) {
  PhoneDatabase* db = Database();
  if (!db) return false;
  std::string oldKey = AttributeKey(from);
  std::string newKey = AttributeKey(to);
  // With equal keys the delete below would remove the very rows that are to be moved.
  if (oldKey == newKey) return true;  // a change of letter case only
  PhoneDatabase::Transaction transaction(*db);
  if (!transaction.ok()) return false;
  Statement drop(*db,
                 "DELETE FROM file_attributes WHERE path = ?1 OR "
                 "substr(path, 1, length(?2)) = ?2");
  // The target is emptied first: path is the primary key, and an update onto a taken key would
  // fail.
  if (!drop.Bind(1, newKey).Bind(2, newKey + "\\").Run()) return false;
  Statement self(*db, "UPDATE file_attributes SET path = ?2, folder = ?3 WHERE path = ?1");
  if (!self.Bind(1, oldKey).Bind(2, newKey).Bind(3, FolderKey(newKey)).Run()) return false;
  // Moving "\a" to "\b" binds "\a\" (length 3) as ?1, so "\a\x\y" keeps "x\y" from position 4 and
  // becomes "\b\x\y", while its folder "\a\x\" becomes "\b\x\".
  Statement below(*db,
                  "UPDATE file_attributes SET path = ?2 || substr(path, length(?1) + 1), "
                  "folder = ?2 || substr(folder, length(?1) + 1) "
                  "WHERE substr(path, 1, length(?1)) = ?1");
  if (!below.Bind(1, oldKey + "\\").Bind(2, newKey + "\\").Run()) return false;
  return transaction.Commit();
}

bool StoredAttributesOfFolder(std::u16string_view folderPath,
                              std::vector<std::pair<std::u16string, uint32_t>>& rows) {
  rows.clear();
  PhoneDatabase* db = Database();
  if (!db) return false;
  std::string folder = AttributeKey(folderPath);
  if (folder != "\\") folder += '\\';
  Statement select(*db, "SELECT path, attributes FROM file_attributes WHERE folder = ?1");
  select.Bind(1, folder);
  while (select.Step()) {
    std::string path = select.Text(0);
    rows.emplace_back(FromUtf8(std::string_view(path).substr(folder.size())),
                      static_cast<uint32_t>(select.Int(1)) & kStoredAttributeMask);
  }
  // Step() also stops on an error, so the last result tells a complete listing from one cut short,
  // which may have left some rows behind.
  return select.last() == SQLITE_DONE;
}

bool StoredAttributesBelow(std::u16string_view folderPath, bool inFolderOnly,
                           std::vector<std::pair<std::string, uint32_t>>& rows) {
  rows.clear();
  PhoneDatabase* db = Database();
  if (!db) return false;
  std::string folder = AttributeKey(folderPath);
  if (folder != "\\") folder += '\\';
  // Every key below the folder starts with its key and "\", so it lies
  // between that and the same with "\" raised by one: a range of the
  // table's primary key.
  std::string end = folder;
  // For "\a\" the end is "\a]", since "]" follows "\" in byte order: "\a\b" lies inside the range
  // and "\ab" outside.
  end.back() = static_cast<char>('\\' + 1);
  Statement select(*db, inFolderOnly
                            ? "SELECT path, attributes FROM file_attributes WHERE folder = ?1"
                            : "SELECT path, attributes FROM file_attributes "
                              "WHERE path > ?1 AND path < ?2");
  select.Bind(1, folder);
  if (!inFolderOnly) select.Bind(2, end);
  while (select.Step()) {
    rows.emplace_back(select.Text(0), static_cast<uint32_t>(select.Int(1)) & kStoredAttributeMask);
  }
  return select.last() == SQLITE_DONE;
}

}  // namespace os
