/*
 * Keeps a tree of keys and their values in two SQLite tables and answers each registry call with
 * SQL on the calling thread's database. A handle is only a row id, so calls look the row up again
 * before they trust it, and a key deleted elsewhere is noticed. Paths are split into parts and
 * walked one level at a time from the handle's id. Writers check the key and change the tables
 * inside one transaction, and a return before Commit abandons the work. SQLite failures are turned
 * into the phone's error codes on the way out.
 */
#include "platform/os/registry.h"

#include <cstring>

#include "platform/os/phone_database.h"
#include "platform/os/text.h"

namespace os {

namespace {

// Keys form a tree under two fixed rows, one per root. Ids are never reused
// (AUTOINCREMENT), so a handle to a deleted key cannot land on a new one.
// `folded` is the lower-case name: the uniqueness and lookup column.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS reg_keys(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  parent INTEGER NOT NULL,
  name TEXT NOT NULL,
  folded TEXT NOT NULL,
  UNIQUE(parent, folded));
INSERT OR IGNORE INTO reg_keys(id, parent, name, folded) VALUES
  (1, 0, 'HKEY_CURRENT_USER', 'hkey_current_user'),
  (2, 0, 'HKEY_LOCAL_MACHINE', 'hkey_local_machine');
CREATE TABLE IF NOT EXISTS reg_values(
  key INTEGER NOT NULL,
  name TEXT NOT NULL,
  folded TEXT NOT NULL,
  type INTEGER NOT NULL,
  data BLOB NOT NULL,
  PRIMARY KEY(key, folded)) WITHOUT ROWID;
)sql";

// These must match the ids kSchema inserts. Id 0 belongs to no key: it is the parent of the two
// roots and the mark of an empty handle.
constexpr int64_t kCurrentUserId = 1;
constexpr int64_t kLocalMachineId = 2;

// Extended SQLite codes carry the primary code in their low byte: 267 (a kind of SQLITE_CORRUPT) &
// 0xff is 11, SQLITE_CORRUPT itself. No input maps to success, not even SQLITE_OK, so call this
// only after something has failed.
long ErrorOf(int sqliteCode) {
  switch (sqliteCode & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_SCHEMA:
      return kErrorBadDatabase;
    default:
      return kErrorRegistryIoFailed;
  }
}

// The calling thread's database with the registry's tables, or null.
PhoneDatabase* Database(long& error) {
  // `error` is written only when the result is null; otherwise it keeps whatever the caller had in
  // it.
  PhoneDatabase* db = PhoneDatabase::Current();
  if (!db) {
    error = kErrorBadDatabase;
    return nullptr;
  }
  // The tables are ensured on each call, so no function here depends on another having run first.
  if (!db->EnsureSchema("registry", kSchema)) {
    error = ErrorOf(sqlite3_errcode(db->handle()));
    return nullptr;
  }
  return db;
}

// Stored rows and lookups must fold names the same way. If this changes, rows already written
// under the old folding are no longer found.
std::string Folded(std::u16string_view name) {
  return ToUtf8(ToLowerCase(name));
}

// Splits a key path into its parts; false for an empty or over-long part.
bool SplitPath(std::u16string_view path, std::vector<std::u16string_view>& parts) {
  while (!path.empty() && path.front() == u'\\') path.remove_prefix(1);
  while (!path.empty() && path.back() == u'\\') path.remove_suffix(1);
  // The parts are views into `path`, which must outlive them. "\ControlPanel\Home\" gives
  // "ControlPanel" and "Home"; in "a\\b" the second search finds a separator at 0, so the part is
  // empty and the path is refused. A path of nothing but separators gives no parts and succeeds,
  // meaning the starting key itself.
  while (!path.empty()) {
    size_t end = path.find(u'\\');
    std::u16string_view part = path.substr(0, end);
    if (part.empty() || part.size() > kMaxKeyNameLength) return false;
    parts.push_back(part);
    // The last part has to leave here: npos + 1 wraps to 0, so remove_prefix would take nothing
    // and the loop would not end.
    if (end == std::u16string_view::npos) break;
    path.remove_prefix(end + 1);
  }
  return true;
}

// 0 when the key row exists, else kErrorKeyDeleted or a database error.
long CheckKey(PhoneDatabase& db, int64_t id) {
  Statement find(db, "SELECT 1 FROM reg_keys WHERE id = ?");
  find.Bind(1, id);
  if (find.Step()) return kErrorSuccess;
  // Step() is false both for "no row" and for a failure; only last() tells them apart.
  return find.last() == SQLITE_DONE ? kErrorKeyDeleted : ErrorOf(find.last());
}

// Looks up one child; 0 and `child` set, kErrorFileNotFound, or an error.
long FindChild(PhoneDatabase& db, int64_t parent, std::u16string_view name, int64_t& child) {
  // UNIQUE(parent, folded) means at most one row can match. `child` is left alone unless the
  // result is kErrorSuccess.
  Statement find(db, "SELECT id FROM reg_keys WHERE parent = ? AND folded = ?");
  find.Bind(1, parent).Bind(2, Folded(name));
  if (find.Step()) {
    child = find.Int(0);
    return kErrorSuccess;
  }
  return find.last() == SQLITE_DONE ? kErrorFileNotFound : ErrorOf(find.last());
}

// Reads the connection's latest error, so call it straight after the failed begin or commit,
// before another statement replaces that error.
long CommitError(PhoneDatabase& db) {
  return ErrorOf(sqlite3_errcode(db.handle()));
}

}  // namespace

// The door to RegKey's private id and constructor for the functions here. It stands outside the
// unnamed namespace because RegKey befriends os::RegKeyAccess, and a struct inside that namespace
// would be a different type.
struct RegKeyAccess {
  static int64_t Id(const RegKey& key) { return key.id_; }
  static RegKey Make(int64_t id) { return RegKey(id); }
};

// A number cast to RegRoot that is neither root gives id 0, an empty handle, so calls on it fail
// with kErrorInvalidHandle.
RegKey::RegKey(RegRoot root)
    : id_(root == RegRoot::kCurrentUser    ? kCurrentUserId
          : root == RegRoot::kLocalMachine ? kLocalMachineId
                                           : 0) {}

RegKey& RegKey::operator=(RegKey&& other) noexcept {
  // Without this test, moving a handle onto itself would set its own id to 0.
  if (this != &other) {
    id_ = other.id_;
    other.id_ = 0;
  }
  return *this;
}

namespace {

// Walks `parts` down from the key `id`, making the keys that are missing,
// inside the caller's transaction; `id` ends as the last key's.
long MakeKeyPath(PhoneDatabase& db, const std::vector<std::u16string_view>& parts, int64_t& id,
                 bool& madeOne) {
  // With no parts the loop does nothing and `id` stays the starting key. `madeOne` is only ever
  // raised here, so the caller must start it at false.
  for (std::u16string_view part : parts) {
    int64_t child = 0;
    long error = FindChild(db, id, part, child);
    if (error == kErrorFileNotFound) {
      Statement insert(db, "INSERT INTO reg_keys(parent, name, folded) VALUES(?, ?, ?)");
      insert.Bind(1, id).Bind(2, ToUtf8(part)).Bind(3, Folded(part));
      if (!insert.Run()) return ErrorOf(insert.last());
      // SQLite keeps the last row id per connection, so it is read before the next insert on this
      // one. The new key then serves as parent for the next part.
      child = sqlite3_last_insert_rowid(db.handle());
      madeOne = true;
    } else if (error != kErrorSuccess) {
      return error;
    }
    id = child;
  }
  return kErrorSuccess;
}

}  // namespace

long RegCreateKey(const RegKey& parent, std::u16string_view path, RegKey& result, bool* created) {
  if (created) *created = false;
  // Most keys exist already: a plain lookup takes no write lock.
  long error = RegOpenKey(parent, path, result);
  // Success ends here too; only a missing part goes on to the write. By then RegOpenKey has also
  // emptied `result` and refused an empty handle.
  if (error != kErrorFileNotFound) return error;
  PhoneDatabase* db = Database(error);
  if (!db) return error;
  std::vector<std::u16string_view> parts;
  // The result needs no test: RegOpenKey has already refused a path that does not split.
  SplitPath(path, parts);
  int64_t id = RegKeyAccess::Id(parent);
  bool madeOne = false;
  {
    PhoneDatabase::Transaction transaction(*db);
    if (!transaction.ok()) return CommitError(*db);
    // The check is repeated inside the transaction because the parent may have been deleted since
    // the lookup, and the schema has no foreign key to stop children being added below a missing
    // row.
    if ((error = CheckKey(*db, id)) != kErrorSuccess) return error;
    if ((error = MakeKeyPath(*db, parts, id, madeOne)) != kErrorSuccess) return error;
    // Another process may have made the whole path meanwhile.
    if (madeOne && !transaction.Commit()) return CommitError(*db);
  }
  if (created) *created = madeOne;
  // Set only after the commit, so a failed call leaves `result` empty.
  result = RegKeyAccess::Make(id);
  return kErrorSuccess;
}

long RegOpenKey(const RegKey& parent, std::u16string_view path, RegKey& result) {
  // `result` is emptied before the parent's id is read, so the two must be different objects.
  result.Close();
  int64_t id = RegKeyAccess::Id(parent);
  if (id == 0) return kErrorInvalidHandle;
  std::vector<std::u16string_view> parts;
  if (!SplitPath(path, parts)) return kErrorInvalidParameter;
  long error = kErrorSuccess;
  PhoneDatabase* db = Database(error);
  if (!db) return error;
  // Needed even for an empty path, where no lookup below would notice that the key is gone.
  if ((error = CheckKey(*db, id)) != kErrorSuccess) return error;
  for (std::u16string_view part : parts) {
    int64_t child = 0;
    if ((error = FindChild(*db, id, part, child)) != kErrorSuccess) return error;
    id = child;
  }
  result = RegKeyAccess::Make(id);
  return kErrorSuccess;
}

long RegQueryValue(const RegKey& key, std::u16string_view name, uint32_t* type, void* data,
                   uint32_t* size) {
  int64_t id = RegKeyAccess::Id(key);
  if (id == 0) return kErrorInvalidHandle;
  if (data && !size) return kErrorInvalidParameter;
  // RegSetValue and RegSetValues refuse longer names, so such a value cannot exist and is reported
  // as missing.
  if (name.size() > kMaxValueNameLength) return kErrorFileNotFound;
  long error = kErrorSuccess;
  PhoneDatabase* db = Database(error);
  if (!db) return error;
  // One statement: the key's row tells a deleted key from a missing value.
  Statement query(*db,
                  "SELECT v.type, v.data FROM reg_keys k "
                  "LEFT JOIN reg_values v ON v.key = k.id AND v.folded = ? WHERE k.id = ?");
  // The value's name is bound first because its placeholder, in the join, comes before the key's.
  query.Bind(1, Folded(name)).Bind(2, id);
  if (!query.Step()) return query.last() == SQLITE_DONE ? kErrorKeyDeleted : ErrorOf(query.last());
  // The type column is NOT NULL, so a null here can only come from the LEFT JOIN finding no value
  // for an existing key.
  if (query.IsNull(0)) return kErrorFileNotFound;
  std::string bytes = query.Blob(1);
  uint32_t needed = static_cast<uint32_t>(bytes.size());
  // Set before the size test, so a caller that gets kErrorMoreData still learns the type.
  if (type) *type = static_cast<uint32_t>(query.Int(0));
  if (data) {
    if (*size < needed) {
      *size = needed;
      return kErrorMoreData;
    }
    if (needed) std::memcpy(data, bytes.data(), needed);
  }
  if (size) *size = needed;
  return kErrorSuccess;
}

long RegSetValue(const RegKey& key, std::u16string_view name, uint32_t type, const void* data,
                 uint32_t size) {
  int64_t id = RegKeyAccess::Id(key);
  if (id == 0) return kErrorInvalidHandle;
  // Null `data` is accepted when `size` is 0, which writes a value without bytes.
  if ((size && !data) || size > kMaxValueSize || name.size() > kMaxValueNameLength)
    return kErrorInvalidParameter;
  long error = kErrorSuccess;
  PhoneDatabase* db = Database(error);
  if (!db) return error;
  PhoneDatabase::Transaction transaction(*db);
  if (!transaction.ok()) return CommitError(*db);
  // Checked inside the transaction, so the key cannot vanish between the check and the write and
  // leave a value that belongs to no key.
  if ((error = CheckKey(*db, id)) != kErrorSuccess) return error;
  {
    // A replaced value keeps the name's case from when it was first written.
    Statement upsert(*db,
                     "INSERT INTO reg_values(key, name, folded, type, data) VALUES(?, ?, ?, ?, ?) "
                     "ON CONFLICT(key, folded) DO UPDATE SET type = excluded.type, "
                     "data = excluded.data");
    upsert.Bind(1, id).Bind(2, ToUtf8(name)).Bind(3, Folded(name)).Bind(4, int64_t{type});
    upsert.BindBlob(5, data, size);
    if (!upsert.Run()) return ErrorOf(upsert.last());
  }
  // The block above ends the statement's life before the commit.
  return transaction.Commit() ? kErrorSuccess : CommitError(*db);
}

long RegSetValues(const RegKey& parent, std::u16string_view path,
                  const std::vector<RegValueWrite>& values) {
  int64_t id = RegKeyAccess::Id(parent);
  if (id == 0) return kErrorInvalidHandle;
  std::vector<std::u16string_view> parts;
  if (!SplitPath(path, parts)) return kErrorInvalidParameter;
  // The whole list is checked before the database is touched, so one bad entry refuses the call
  // without starting a transaction.
  for (const RegValueWrite& value : values) {
    if (value.data.size() > kMaxValueSize || value.name.size() > kMaxValueNameLength)
      return kErrorInvalidParameter;
  }
  long error = kErrorSuccess;
  PhoneDatabase* db = Database(error);
  if (!db) return error;
  PhoneDatabase::Transaction transaction(*db);
  if (!transaction.ok()) return CommitError(*db);
  if ((error = CheckKey(*db, id)) != kErrorSuccess) return error;
  bool madeOne = false;
  // From here `id` is the path's last key, no longer the parent's, and the values are written
  // under it.
  if ((error = MakeKeyPath(*db, parts, id, madeOne)) != kErrorSuccess) return error;
  {
    Statement upsert(*db,
                     "INSERT INTO reg_values(key, name, folded, type, data) VALUES(?, ?, ?, ?, ?) "
                     "ON CONFLICT(key, folded) DO UPDATE SET type = excluded.type, "
                     "data = excluded.data");
    for (const RegValueWrite& value : values) {
      // SQLite refuses new bindings on a statement that has been stepped, so the shared statement
      // is reset before each value. On the first pass there is nothing to undo.
      upsert.Reset();
      upsert.Bind(1, id).Bind(2, ToUtf8(value.name)).Bind(3, Folded(value.name));
      upsert.Bind(4, int64_t{value.type}).BindBlob(5, value.data.data(), value.data.size());
      if (!upsert.Run()) return ErrorOf(upsert.last());
    }
  }
  return transaction.Commit() ? kErrorSuccess : CommitError(*db);
}

long RegDeleteValue(const RegKey& key, std::u16string_view name) {
  int64_t id = RegKeyAccess::Id(key);
  if (id == 0) return kErrorInvalidHandle;
  if (name.size() > kMaxValueNameLength) return kErrorFileNotFound;
  long error = kErrorSuccess;
  PhoneDatabase* db = Database(error);
  if (!db) return error;
  PhoneDatabase::Transaction transaction(*db);
  if (!transaction.ok()) return CommitError(*db);
  if ((error = CheckKey(*db, id)) != kErrorSuccess) return error;
  {
    Statement remove(*db, "DELETE FROM reg_values WHERE key = ? AND folded = ?");
    remove.Bind(1, id).Bind(2, Folded(name));
    if (!remove.Run()) return ErrorOf(remove.last());
  }
  // sqlite3_changes counts the rows of the latest finished write, so it is read right after the
  // DELETE. Zero means there was no such value, and returning without a commit loses nothing.
  if (sqlite3_changes(db->handle()) == 0) return kErrorFileNotFound;
  return transaction.Commit() ? kErrorSuccess : CommitError(*db);
}

long RegDeleteKey(const RegKey& parent, std::u16string_view path) {
  int64_t id = RegKeyAccess::Id(parent);
  if (id == 0) return kErrorInvalidHandle;
  std::vector<std::u16string_view> parts;
  if (!SplitPath(path, parts)) return kErrorInvalidParameter;
  // This also protects the two roots: the walk below only ever reaches children, so neither root's
  // id can become the one deleted.
  if (parts.empty()) return kErrorAccessDenied;  // a key is deleted through its parent
  long error = kErrorSuccess;
  PhoneDatabase* db = Database(error);
  if (!db) return error;
  PhoneDatabase::Transaction transaction(*db);
  if (!transaction.ok()) return CommitError(*db);
  if ((error = CheckKey(*db, id)) != kErrorSuccess) return error;
  for (std::u16string_view part : parts) {
    int64_t child = 0;
    if ((error = FindChild(*db, id, part, child)) != kErrorSuccess) return error;
    id = child;
  }
  {
    // Starts from one id and keeps adding the children of what it has found: key 5 with child 6
    // and grandchild 7 gives 5, 6 and 7.
    constexpr const char* kTree =
        "WITH RECURSIVE tree(id) AS (SELECT ? UNION ALL "
        "SELECT k.id FROM reg_keys k JOIN tree t ON k.parent = t.id) ";
    // Values go first, because the tree is worked out from reg_keys. Once the key rows were gone,
    // the values below them could no longer be found.
    Statement values(
        *db,
        (std::string(kTree) + "DELETE FROM reg_values WHERE key IN (SELECT id FROM tree)").c_str());
    values.Bind(1, id);
    if (!values.Run()) return ErrorOf(values.last());
    Statement keys(
        *db,
        (std::string(kTree) + "DELETE FROM reg_keys WHERE id IN (SELECT id FROM tree)").c_str());
    keys.Bind(1, id);
    if (!keys.Run()) return ErrorOf(keys.last());
  }
  return transaction.Commit() ? kErrorSuccess : CommitError(*db);
}

long RegEnumKey(const RegKey& key, uint32_t index, std::u16string& name) {
  name.clear();
  int64_t id = RegKeyAccess::Id(key);
  if (id == 0) return kErrorInvalidHandle;
  long error = kErrorSuccess;
  PhoneDatabase* db = Database(error);
  if (!db) return error;
  // Tells a deleted key from one without children, since both would give an empty list.
  if ((error = CheckKey(*db, id)) != kErrorSuccess) return error;
  // Each call counts afresh from the start, so changes between calls shift the indexes. With keys
  // A, B and C, deleting A after reading index 0 makes index 1 give C, and B is skipped.
  Statement list(*db,
                 "SELECT name FROM reg_keys WHERE parent = ? ORDER BY folded LIMIT 1 OFFSET ?");
  list.Bind(1, id).Bind(2, int64_t{index});
  if (!list.Step()) return list.last() == SQLITE_DONE ? kErrorNoMoreItems : ErrorOf(list.last());
  name = FromUtf8(list.Text(0));
  return kErrorSuccess;
}

long RegEnumValue(const RegKey& key, uint32_t index, std::u16string& name, uint32_t* type,
                  std::vector<uint8_t>* data) {
  name.clear();
  if (data) data->clear();
  int64_t id = RegKeyAccess::Id(key);
  if (id == 0) return kErrorInvalidHandle;
  long error = kErrorSuccess;
  PhoneDatabase* db = Database(error);
  if (!db) return error;
  if ((error = CheckKey(*db, id)) != kErrorSuccess) return error;
  // The default value, if the key has one, comes at index 0, because its empty name sorts before
  // the others.
  Statement list(*db,
                 "SELECT name, type, data FROM reg_values WHERE key = ? "
                 "ORDER BY folded LIMIT 1 OFFSET ?");
  list.Bind(1, id).Bind(2, int64_t{index});
  if (!list.Step()) return list.last() == SQLITE_DONE ? kErrorNoMoreItems : ErrorOf(list.last());
  name = FromUtf8(list.Text(0));
  if (type) *type = static_cast<uint32_t>(list.Int(1));
  if (data) {
    std::string bytes = list.Blob(2);
    data->assign(bytes.begin(), bytes.end());
  }
  return kErrorSuccess;
}

}  // namespace os
