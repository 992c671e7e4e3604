/*
 * Stores requests to run a program at a given local time, and starts those that have come due.
 * SetUserNotification checks and copies the caller's trigger before it writes a row, whose id
 * becomes the handle. Reading goes through ReadRow, which checks the row again, and
 * GetUserNotification packs the result into one caller-supplied buffer. RunDueNotifications does
 * its work only when called: it collects the due rows, then removes each one before starting its
 * program, so a registration is used up by its run.
 */
#include "platform/os/notifications.h"

#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "platform/os/clock.h"
#include "platform/os/path.h"
#include "platform/os/phone_database.h"
#include "platform/os/text.h"

namespace os {

namespace {

// `start` is the run's local time as a 100-ns count. Nothing stops another
// process (or a damaged file) from leaving rows these functions would never
// write, so every row is checked again when it is read.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS notifications(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  kind INTEGER NOT NULL,
  event INTEGER NOT NULL,
  application TEXT NOT NULL,
  arguments TEXT NOT NULL,
  start INTEGER NOT NULL);
)sql";

// ReadRow takes these columns by position, so the order here and the indexes there must change
// together. SQLite column types are only a preference, hence the typeof test, whose result is
// column 1.
constexpr const char* kSelect =
    "SELECT id, typeof(kind) = 'integer' AND typeof(start) = 'integer' AND "
    "typeof(application) = 'text', kind, event, application, arguments, start "
    "FROM notifications ";

// Far more than any program's command line; a guard against a runaway text.
constexpr size_t kMaxArguments = 32767;

// GetUserNotification places the trigger directly behind the header and the texts directly behind
// the trigger, without padding; these checks keep both properly aligned.
static_assert(sizeof(NotificationInfoHeader) % alignof(NotificationTrigger) == 0);
static_assert(alignof(NotificationTrigger) >= alignof(char16_t));

PhoneDatabase* Database() {
  PhoneDatabase* db = PhoneDatabase::Current();
  if (!db || !db->EnsureSchema("notifications", kSchema)) return nullptr;
  return db;
}

// A registration as read back, checked.
struct Registration {
  NotificationHandle handle = 0;
  // When false, the other fields may hold unusable values, and only the handle should be relied
  // on.
  bool valid = false;
  uint32_t event = 0;
  std::u16string application;
  std::u16string arguments;
  uint64_t start = 0;
  SystemTime startTime;
};

// Reads the row the statement (kSelect) stands on.
Registration ReadRow(const Statement& row) {
  Registration registration;
  registration.handle = static_cast<NotificationHandle>(row.Int(0));
  bool typed = row.Int(1) != 0;
  registration.event = static_cast<uint32_t>(row.Int(3));
  registration.application = FromUtf8(row.Text(4));
  registration.arguments = FromUtf8(row.Text(5));
  int64_t start = row.Int(6);
  // The order matters: the path is checked before back(), which needs a non-empty text, and the
  // sign before the conversion to an unsigned time. A zero inside the arguments is refused because
  // readers of the packed text would stop there.
  registration.valid = typed && row.Int(2) == kTriggerRunAtTime && start >= 0 &&
                       IsValidPhonePath(registration.application) &&
                       registration.application.back() != u'\\' &&
                       registration.arguments.find(u'\0') == std::u16string::npos &&
                       FileTimeToSystemTime(static_cast<uint64_t>(start), registration.startTime);
  registration.start = static_cast<uint64_t>(start);
  return registration;
}

// True means that the row exists; the caller still has to look at `valid`.
bool Find(PhoneDatabase& db, NotificationHandle handle, Registration& registration) {
  Statement find(db, (std::string(kSelect) + "WHERE id = ?").c_str());
  find.Bind(1, int64_t{handle});
  if (!find.Step()) return false;
  registration = ReadRow(find);
  return true;
}

// The text at `text` up to its zero, refusing more than `limit` characters.
bool CopyText(const char16_t* text, size_t limit, std::u16string& copy) {
  copy.clear();
  if (!text) return true;
  // A text of exactly `limit` characters passes. With a limit of 3, "abc" ends at index 3 and is
  // accepted, while "abcd" still has a character there and is refused.
  for (size_t i = 0; text[i]; ++i) {
    if (i == limit) return false;
    copy.push_back(text[i]);
  }
  return true;
}

bool Remove(PhoneDatabase& db, NotificationHandle handle) {
  Statement remove(db, "DELETE FROM notifications WHERE id = ?");
  remove.Bind(1, int64_t{handle});
  // Deleting an absent row is no error in SQLite, so the change count tells whether this call
  // removed it. The count belongs to the latest statement on the connection and must be read at
  // once.
  return remove.Run() && sqlite3_changes(db.handle()) == 1;
}

}  // namespace

NotificationHandle SetUserNotification(NotificationHandle existing,
                                       const NotificationTrigger& trigger) {
  if (trigger.size != kNotificationTriggerSize || trigger.kind != kTriggerRunAtTime) return 0;
  std::u16string application;
  std::u16string arguments;
  // The application is required and must not end in "\", as a folder would; null arguments are
  // accepted and stored as an empty text.
  if (!trigger.application || !CopyText(trigger.application, kMaxPath, application) ||
      !IsValidPhonePath(application) || application.back() == u'\\' ||
      !CopyText(trigger.arguments, kMaxArguments, arguments))
    return 0;
  uint64_t start = 0;
  if (!SystemTimeToFileTime(trigger.startTime, start)) return 0;

  PhoneDatabase* db = Database();
  if (!db) return 0;
  // The transaction lets an insert be undone when its id turns out not to fit a handle.
  PhoneDatabase::Transaction transaction(*db);
  if (!transaction.ok()) return 0;
  NotificationHandle handle = existing;
  if (existing != 0) {
    Statement update(*db,
                     "UPDATE notifications SET kind = ?, event = ?, application = ?, "
                     "arguments = ?, start = ? WHERE id = ?");
    update.Bind(1, int64_t{trigger.kind}).Bind(2, int64_t{trigger.event});
    update.Bind(3, ToUtf8(application)).Bind(4, ToUtf8(arguments));
    update.Bind(5, static_cast<int64_t>(start)).Bind(6, int64_t{existing});
    // An unknown handle changes no row and gives 0; it is not registered anew.
    if (!update.Run() || sqlite3_changes(db->handle()) != 1) return 0;
  } else {
    Statement insert(*db,
                     "INSERT INTO notifications(kind, event, application, arguments, start) "
                     "VALUES(?, ?, ?, ?, ?)");
    insert.Bind(1, int64_t{trigger.kind}).Bind(2, int64_t{trigger.event});
    insert.Bind(3, ToUtf8(application)).Bind(4, ToUtf8(arguments));
    insert.Bind(5, static_cast<int64_t>(start));
    if (!insert.Run()) return 0;
    int64_t id = sqlite3_last_insert_rowid(db->handle());
    // Beyond 32 bits a handle would alias another; refused (and rolled back).
    if (id <= 0 || id > std::numeric_limits<NotificationHandle>::max()) return 0;
    handle = static_cast<NotificationHandle>(id);
  }
  // The handle is returned only once the row is committed.
  return transaction.Commit() ? handle : 0;
}

bool GetUserNotificationHandles(NotificationHandle* handles, uint32_t count, uint32_t* needed) {
  PhoneDatabase* db = Database();
  if (!db) return false;
  // One read transaction: the count and the handles describe the same moment.
  if (!db->Exec("BEGIN")) return false;
  std::vector<NotificationHandle> found;
  bool read = true;
  {
    // The inner scope ends the statement before COMMIT, so no open read holds on to the
    // transaction.
    Statement list(*db, "SELECT id FROM notifications ORDER BY id");
    while (list.Step()) found.push_back(static_cast<NotificationHandle>(list.Int(0)));
    read = list.last() == SQLITE_DONE;
  }
  // Runs after a failed read as well, or the connection would stay inside the transaction.
  db->Exec("COMMIT");
  if (!read) return false;
  // Set before the size check so that a caller can retry: with 3 registrations and room for 2, it
  // receives 3, the call returns false and the array stays untouched. A null array with a count of
  // 0 just asks for the number and succeeds.
  if (needed) *needed = static_cast<uint32_t>(found.size());
  if (!handles && count == 0) return true;
  if (!handles || count < found.size()) return false;
  if (!found.empty()) std::memcpy(handles, found.data(), found.size() * sizeof(found[0]));
  return true;
}

bool GetUserNotification(NotificationHandle handle, uint32_t size, uint32_t* needed, void* buffer) {
  PhoneDatabase* db = Database();
  if (!db) return false;
  Registration registration;
  if (!Find(*db, handle, registration) || !registration.valid) return false;
  // The extra character is the closing zero: a text of 5 characters takes 12 bytes, an empty one
  // 2.
  size_t applicationBytes = (registration.application.size() + 1) * sizeof(char16_t);
  size_t argumentBytes = (registration.arguments.size() + 1) * sizeof(char16_t);
  size_t total = sizeof(NotificationInfoHeader) + sizeof(NotificationTrigger) + applicationBytes +
                 argumentBytes;
  if (total > std::numeric_limits<uint32_t>::max()) return false;
  // The needed size is reported even when the call then returns false for a null or short buffer,
  // so a caller can ask first and allocate afterwards.
  if (needed) *needed = static_cast<uint32_t>(total);
  if (!buffer || size < total) return false;
  // The header is constructed in place, which requires an address aligned for it.
  if (reinterpret_cast<uintptr_t>(buffer) % alignof(NotificationInfoHeader) != 0) return false;

  auto* bytes = static_cast<uint8_t*>(buffer);
  // The layout is header, trigger, application, arguments. The pointers set below lead into this
  // same buffer, so a byte copy of it elsewhere would still point at the original.
  auto* trigger = new (bytes + sizeof(NotificationInfoHeader)) NotificationTrigger;
  auto* application = reinterpret_cast<char16_t*>(bytes + sizeof(NotificationInfoHeader) +
                                                  sizeof(NotificationTrigger));
  // Skips the application's characters and its closing zero.
  auto* arguments = application + registration.application.size() + 1;
  std::memcpy(application, registration.application.c_str(), applicationBytes);
  std::memcpy(arguments, registration.arguments.c_str(), argumentBytes);
  trigger->size = kNotificationTriggerSize;
  trigger->kind = kTriggerRunAtTime;
  trigger->event = registration.event;
  trigger->application = application;
  trigger->arguments = arguments;
  trigger->startTime = registration.startTime;
  trigger->endTime = SystemTime{};
  auto* header = new (bytes) NotificationInfoHeader;
  header->handle = registration.handle;
  header->status = kNotificationPending;
  header->trigger = trigger;
  header->userNotification = nullptr;
  return true;
}

bool ClearUserNotification(NotificationHandle handle) {
  PhoneDatabase* db = Database();
  return db && handle != 0 && Remove(*db, handle);
}

int RunDueNotifications(std::vector<Process>* started) {
  PhoneDatabase* db = Database();
  if (!db) return 0;
  uint64_t now = LocalFileTime();
  // Start times are stored as signed 64-bit numbers, so a larger present time could not be bound
  // for the comparison.
  if (now > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return 0;
  // What is due now; runs registered by the programs started below wait for
  // the next call, even when they are due at once.
  std::vector<Registration> due;
  {
    // Earliest first, and by handle when times are equal.
    Statement list(*db, (std::string(kSelect) +
                         "WHERE typeof(start) = 'integer' AND start <= ? ORDER BY start, id")
                            .c_str());
    list.Bind(1, static_cast<int64_t>(now));
    while (list.Step()) {
      Registration registration = ReadRow(list);
      // A damaged row is passed over and stays in the table.
      if (registration.valid) due.push_back(std::move(registration));
    }
  }
  int count = 0;
  for (const Registration& registration : due) {
    // Whoever removes the row runs it.
    if (!Remove(*db, registration.handle)) continue;
    Process process = StartProgram(registration.application, registration.arguments);
    if (!process.valid()) continue;
    ++count;
    // Without a list the program still counts as started, but its Process object ends with this
    // loop pass.
    if (started) started->push_back(std::move(process));
  }
  return count;
}

}  // namespace os
