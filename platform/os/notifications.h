// The phone's notification service, for timed runs: "start this program
// with this command line at this local time". Registrations live in the
// phone's database, so they outlive the program that made them and every
// process of the phone sees them; the phone's runner (RunDueNotifications,
// called by the emulator's server) starts each one once its time has come
// and removes it. A run whose time passed while nothing was running the
// runner happens once, at the runner's next call.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/os/process.h"
#include "platform/os/time.h"

namespace os {

// Identifies one registration; 0 is none. Handles are never reused.
using NotificationHandle = uint32_t;

// The phone's size of a timed-run record (its 32-bit layout); the service
// takes it as the record's version mark and refuses any other.
constexpr uint32_t kNotificationTriggerSize = 52;
// The one kind of trigger the service knows: start a program at a time.
constexpr uint32_t kTriggerRunAtTime = 2;

// A timed run, as handed to SetUserNotification and as found in a
// registration's details. The texts are zero-terminated UTF-16.
struct NotificationTrigger {
  uint32_t size = kNotificationTriggerSize;
  uint32_t kind = kTriggerRunAtTime;
  uint32_t event = 0;
  const char16_t* application = nullptr;  // the program's phone path
  const char16_t* arguments = nullptr;    // its command line; null is ""
  SystemTime startTime;                   // phone local time
  SystemTime endTime;                     // unused: all zero
};

constexpr uint32_t kNotificationPending = 0;

// The details of one registration, as GetUserNotification lays them out in
// the caller's buffer: this header, then the trigger it points to, then the
// application path and the arguments the trigger points to (each with its
// zero). So the space needed is
//   sizeof(NotificationInfoHeader) + sizeof(NotificationTrigger)
//   + 2 * (length of the path + 1) + 2 * (length of the arguments + 1)
// bytes: with the usual buffer of kNotificationInfoBufferSize bytes and the
// arguments "-T", a path of up to 152 characters fits.
struct NotificationInfoHeader {
  NotificationHandle handle = 0;
  uint32_t status = kNotificationPending;
  NotificationTrigger* trigger = nullptr;
  void* userNotification = nullptr;  // never any: registrations carry no user part
};

constexpr uint32_t kNotificationInfoBufferSize = 400;

// Registers a timed run, or with `existing` non-zero replaces that
// registration's run (keeping its handle). The new handle (or `existing`),
// or 0 when refused: a record of another size or kind, no application or
// one that is no phone path, a start time that is no valid date, an
// unknown `existing`, or the database failing.
NotificationHandle SetUserNotification(NotificationHandle existing,
                                       const NotificationTrigger& trigger);

// The handles of every registration, oldest first. `*needed` (when given)
// receives how many there are. `handles` null with `count` 0 is the size
// query and succeeds; otherwise false, copying nothing, when `count` is
// smaller than that number (it may have grown since the size query).
bool GetUserNotificationHandles(NotificationHandle* handles, uint32_t count, uint32_t* needed);

// Writes the details of `handle` into `buffer` (laid out as above; the
// buffer must be aligned as NotificationInfoHeader is). `*needed` (when
// given) receives the bytes needed. False when the handle is unknown, the
// registration is damaged (it could never run), the buffer is misaligned,
// or the details do not fit in `size` bytes (the buffer is then untouched).
bool GetUserNotification(NotificationHandle handle, uint32_t size, uint32_t* needed, void* buffer);

// Removes a registration, damaged or not; false when there is none.
bool ClearUserNotification(NotificationHandle handle);

// The runner: every registration whose start time is at or before the
// phone's local time now is removed and its program started with its
// arguments, earliest first. Removing comes first, so a run happens at most
// once even with two runners at work; a program that cannot be started is
// not tried again. Damaged registrations (an empty or invalid program path,
// a start time that is no valid date, an unknown kind) are never run and
// are left where they are, for ClearUserNotification. Returns how many
// programs were started; `started` (when given) receives their processes.
int RunDueNotifications(std::vector<Process>* started = nullptr);

}  // namespace os
