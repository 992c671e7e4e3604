/*
 * Gives a thread its own SQLite connection per database file and lends out that connection's
 * prepared statements. A Statement borrows a compiled statement when built and hands it back when
 * destroyed, so it must be gone before its connection closes. When preparing fails nothing is
 * thrown: the Statement stays empty, its binds do nothing, its reads give zero or empty values,
 * and last() holds the error.
 */
#include "platform/os/phone_database.h"

#include <cstring>
#include <iterator>
#include <map>
#include <memory>

#include "platform/os/phone_root.h"

namespace os {

namespace {

constexpr int kBusyTimeoutMs = 30000;
constexpr int kOpenRetryMs = 5;
// More than the different statements any program uses.
constexpr size_t kMaxKeptStatements = 64;

}  // namespace

Statement::Statement(PhoneDatabase& db, const char* sql) : db_(db) {
  stmt_ = db.TakeStatement(sql, last_);
}

Statement::~Statement() {
  if (stmt_) db_.KeepStatement(stmt_);
}

Statement& Statement::Bind(int index, int64_t value) {
  if (stmt_) sqlite3_bind_int64(stmt_, index, value);
  return *this;
}

Statement& Statement::Bind(int index, std::string_view text) {
  if (stmt_)
    sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  return *this;
}

Statement& Statement::BindBlob(int index, const void* data, size_t size) {
  // A null pointer would bind NULL, so an empty blob is bound from "" and stays a blob of length
  // zero.
  if (stmt_)
    sqlite3_bind_blob(stmt_, index, size ? data : "", static_cast<int>(size), SQLITE_TRANSIENT);
  return *this;
}

Statement& Statement::BindNull(int index) {
  if (stmt_) sqlite3_bind_null(stmt_, index);
  return *this;
}

bool Statement::Step() {
  if (!stmt_) return false;
  last_ = sqlite3_step(stmt_);
  return last_ == SQLITE_ROW;
}

bool Statement::Run() {
  if (!stmt_) return false;
  while (Step()) {
  }
  return last_ == SQLITE_DONE;
}

// Needed before binding again for another run: SQLite refuses binds on a statement that was
// stepped and not reset.
void Statement::Reset() {
  if (!stmt_) return;
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

int64_t Statement::Int(int column) const {
  return stmt_ ? sqlite3_column_int64(stmt_, column) : 0;
}

std::string Statement::Text(int column) const {
  if (!stmt_) return {};
  const unsigned char* text = sqlite3_column_text(stmt_, column);
  // Asked after the text, since fetching it may convert the value and change its size; the
  // explicit size keeps embedded zeros.
  int size = sqlite3_column_bytes(stmt_, column);
  return text ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(size))
              : std::string();
}

std::string Statement::Blob(int column) const {
  if (!stmt_) return {};
  const void* data = sqlite3_column_blob(stmt_, column);
  int size = sqlite3_column_bytes(stmt_, column);
  return data ? std::string(static_cast<const char*>(data), static_cast<size_t>(size))
              : std::string();
}

bool Statement::IsNull(int column) const {
  return !stmt_ || sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

namespace {

using Connections = std::map<std::string, std::unique_ptr<PhoneDatabase>>;

Connections& ThreadConnections() {
  thread_local Connections connections;
  return connections;
}

}  // namespace

// The pointer stays owned by the thread's map. Changing the phone root adds a connection and
// leaves the old one open; a failed open is not remembered, so the next call tries again.
PhoneDatabase* PhoneDatabase::Current() {
  std::string state = PhoneStateFolder();
  if (state.empty()) return nullptr;
  std::string file = state + "/phone.db";
  Connections& connections = ThreadConnections();
  auto it = connections.find(file);
  if (it != connections.end()) return it->second.get();
  PhoneDatabase* db = Open(file);
  if (!db) return nullptr;
  connections.emplace(file, std::unique_ptr<PhoneDatabase>(db));
  return db;
}

void PhoneDatabase::CloseThreadConnections() {
  ThreadConnections().clear();
}

PhoneDatabase* PhoneDatabase::Open(const std::string& file) {
  sqlite3* handle = nullptr;
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(file.c_str(), &handle, flags, nullptr) != SQLITE_OK) {
    sqlite3_close(handle);
    return nullptr;
  }
  sqlite3_busy_timeout(handle, kBusyTimeoutMs);
  auto* db = new PhoneDatabase(handle);
  // A file that is not a database fails here, on the first real read. Making
  // a new database WAL takes a lock the busy handler does not wait for, so
  // processes opening a fresh phone at the same moment retry here instead.
  for (int waited = 0;; waited += kOpenRetryMs) {
    if (db->Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;")) return db;
    // The mask drops the extended part of the code: 261 (busy during recovery) & 0xff is 5,
    // SQLITE_BUSY. Only sleeps count towards the limit, 30000 / 5 = 6000 of them.
    if ((sqlite3_errcode(handle) & 0xff) != SQLITE_BUSY || waited >= kBusyTimeoutMs) break;
    sqlite3_sleep(kOpenRetryMs);
  }
  delete db;
  return nullptr;
}

PhoneDatabase::~PhoneDatabase() {
  // SQLite will not close a connection that still has unfinalized statements.
  for (sqlite3_stmt* stmt : kept_) sqlite3_finalize(stmt);
  sqlite3_close(db_);
}

sqlite3_stmt* PhoneDatabase::TakeStatement(const char* sql, int& result) {
  result = SQLITE_OK;
  for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) {
    if (std::strcmp(sqlite3_sql(*it), sql) == 0) {
      sqlite3_stmt* stmt = *it;
      // A reverse iterator's base() lies one past its element, hence the next(). Removing the
      // entry keeps two live Statements of equal text from sharing one compiled statement.
      kept_.erase(std::next(it).base());
      return stmt;
    }
  }
  sqlite3_stmt* stmt = nullptr;
  result = sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr);
  if (result == SQLITE_OK) return stmt;
  sqlite3_finalize(stmt);
  return nullptr;
}

void PhoneDatabase::KeepStatement(sqlite3_stmt* stmt) {
  // Reset, a statement holds no lock and keeps no row; cleared, it carries
  // none of its last use's values into the next.
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  // Only idle statements count; at 64 the one kept longest ago makes room.
  if (kept_.size() >= kMaxKeptStatements) {
    sqlite3_finalize(kept_.front());
    kept_.erase(kept_.begin());
  }
  kept_.push_back(stmt);
}

bool PhoneDatabase::Exec(const char* sql) {
  return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool PhoneDatabase::EnsureSchema(const char* name, const char* sql) {
  // The semicolons on both sides make whole names match: "reg" is not found in ";registry;".
  std::string tag = std::string(";") + name + ";";
  if (schemas_.find(tag) != std::string::npos) return true;
  if (!Exec(sql)) return false;
  schemas_ += tag;
  return true;
}

PhoneDatabase::Transaction::Transaction(PhoneDatabase& db) : db_(db) {
  // Takes the write lock up front. Inside an open transaction this fails, and began_ stays false
  // so the destructor leaves the outer one alone.
  began_ = db_.Exec("BEGIN IMMEDIATE");
}

PhoneDatabase::Transaction::~Transaction() {
  if (began_ && !done_) db_.Exec("ROLLBACK");
}

bool PhoneDatabase::Transaction::Commit() {
  if (!began_ || done_) return false;
  // A failed commit leaves done_ false, so it can be tried again or the destructor rolls back.
  done_ = db_.Exec("COMMIT");
  return done_;
}

}  // namespace os
