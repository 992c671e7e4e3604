/*
 * Keeps a database table that maps a phone path to the host executable run for it. Recording
 * resolves the executable to its canonical path and refuses one that lies among the phone's files;
 * looking up applies the same tests to the stored path again. Paths are turned into one key form
 * for storing, finding and deleting, and a failure on the way reads as false or an empty string.
 */
#include "platform/os/phone_programs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "platform/os/path.h"
#include "platform/os/phone_database.h"
#include "platform/os/text.h"

namespace os {

namespace {

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS programs("
    "  path TEXT PRIMARY KEY,"
    "  executable TEXT NOT NULL) WITHOUT ROWID;";

PhoneDatabase* Database() {
  PhoneDatabase* db = PhoneDatabase::Current();
  if (!db || !db->EnsureSchema("programs", kSchema)) return nullptr;
  return db;
}

// Lower-cased so that two spellings differing only in case share one row.
std::string ProgramKey(std::u16string_view phonePath) {
  return ToUtf8(ToLowerCase(phonePath));
}

// The executable's canonical path, or "" when it is no executable file.
std::string ExecutableFile(const std::string& hostPath) {
  char buffer[PATH_MAX];
  // Resolving links first makes the later location check judge the real file, not a link that
  // points to it.
  if (!realpath(hostPath.c_str(), buffer)) return {};
  struct stat st {};
  if (stat(buffer, &st) != 0 || !S_ISREG(st.st_mode) || access(buffer, X_OK) != 0) return {};
  return buffer;
}

}  // namespace

bool RecordPhoneProgram(std::u16string_view phonePath, const std::string& hostExecutable) {
  if (!IsValidPhonePath(phonePath) || phonePath.back() == u'\\') return false;
  const std::string executable = ExecutableFile(hostExecutable);
  if (executable.empty() || IsAmongPhoneFiles(executable)) return false;
  PhoneDatabase* db = Database();
  if (!db) return false;
  // Recording the same path twice replaces the executable instead of failing on the primary key.
  Statement store(*db,
                  "INSERT INTO programs(path, executable) VALUES(?1, ?2) "
                  "ON CONFLICT(path) DO UPDATE SET executable = excluded.executable");
  return store.Bind(1, ProgramKey(phonePath)).Bind(2, executable).Run();
}

bool ForgetPhoneProgram(std::u16string_view phonePath) {
  PhoneDatabase* db = Database();
  if (!db) return false;
  Statement drop(*db, "DELETE FROM programs WHERE path = ?1");
  // A delete that matches no row still completes without error, so forgetting an unknown program
  // gives true.
  return drop.Bind(1, ProgramKey(phonePath)).Run();
}

std::string PhoneProgramExecutable(std::u16string_view phonePath) {
  if (!IsValidPhonePath(phonePath)) return {};
  PhoneDatabase* db = Database();
  if (!db) return {};
  Statement select(*db, "SELECT executable FROM programs WHERE path = ?1");
  select.Bind(1, ProgramKey(phonePath));
  if (!select.Step()) return {};
  // Stored in canonical form, so a path that has since vanished or become a symbolic link no
  // longer equals its own resolution.
  std::string executable = select.Text(0);
  // Checked again at every start: the record is honoured only while it
  // still names an executable outside the phone's files.
  if (ExecutableFile(executable) != executable || IsAmongPhoneFiles(executable)) return {};
  return executable;
}

}  // namespace os
