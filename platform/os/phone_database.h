// The phone's own database (SQLite, <root>/.phone/phone.db): the registry,
// file attributes and timed-run registrations live here. Several processes
// use it at once: WAL journal, and a busy database is waited for.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace os {

class PhoneDatabase;

// One prepared statement. When it goes out of scope it is reset and kept by
// its connection, which hands it out again for the same text: preparing
// costs more than most of the phone's queries themselves.
class Statement {
 public:
  Statement(PhoneDatabase& db, const char* sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool ok() const { return stmt_ != nullptr; }
  // Binds by 1-based index; every Bind returns *this for chaining.
  Statement& Bind(int index, int64_t value);
  Statement& Bind(int index, std::string_view text);
  Statement& BindBlob(int index, const void* data, size_t size);
  Statement& BindNull(int index);
  // Steps once: true while a row is available.
  bool Step();
  // Runs to completion; true when it finished without error.
  bool Run();
  void Reset();

  int64_t Int(int column) const;
  std::string Text(int column) const;
  std::string Blob(int column) const;
  bool IsNull(int column) const;
  // Result code of the last step (SQLITE_ROW, SQLITE_DONE or an error).
  int last() const { return last_; }

 private:
  PhoneDatabase& db_;
  sqlite3_stmt* stmt_ = nullptr;
  int last_ = SQLITE_OK;
};

class PhoneDatabase {
 public:
  // The calling thread's connection to the current phone's database, opened
  // on first use (per thread, per phone root). Null when the phone has no
  // state folder or the database cannot be opened (a corrupt file, say).
  static PhoneDatabase* Current();
  // Drops the calling thread's connections (tests that change phone roots).
  static void CloseThreadConnections();

  ~PhoneDatabase();
  PhoneDatabase(const PhoneDatabase&) = delete;
  PhoneDatabase& operator=(const PhoneDatabase&) = delete;

  sqlite3* handle() const { return db_; }
  // Runs one or more statements without parameters.
  bool Exec(const char* sql);
  // Runs `sql` (CREATE TABLE IF NOT EXISTS ...) once per connection for `name`.
  bool EnsureSchema(const char* name, const char* sql);

  // An immediate (write-locking) transaction; rolled back unless committed.
  class Transaction {
   public:
    explicit Transaction(PhoneDatabase& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    bool ok() const { return began_; }
    bool Commit();

   private:
    PhoneDatabase& db_;
    bool began_ = false;
    bool done_ = false;
  };

 private:
  friend class Statement;
  explicit PhoneDatabase(sqlite3* db) : db_(db) {}
  static PhoneDatabase* Open(const std::string& file);
  // A statement of `sql` not in use, prepared afresh when none is kept;
  // null (with `result` set) when it cannot be prepared.
  sqlite3_stmt* TakeStatement(const char* sql, int& result);
  // Takes back a statement finished with, reset, for the next use.
  void KeepStatement(sqlite3_stmt* stmt);

  sqlite3* db_;
  // Statements not in use, the latest kept last.
  std::vector<sqlite3_stmt*> kept_;
  std::string schemas_;  // names of the schemas ensured on this connection, ";"-separated
};

}  // namespace os
