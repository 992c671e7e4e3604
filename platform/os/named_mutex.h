// Named mutexes, as the programs use them: to tell whether another instance
// already runs. Creating one with a name that some process of the same phone
// (this one included) holds open reports "already exists" (the phone's error
// 183); the name stays taken while any handle to it is open, and a process
// that dies lets go of its handles with it.
//
// Behind a name is a lock file in the phone's run folder: every open handle
// holds a shared lock on it, and a creator that gets the exclusive lock is
// the first. Open-file-description locks keep handles of one process apart
// and are never inherited by programs started from it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/os/errors.h"

namespace os {

class NamedMutex {
 public:
  NamedMutex() = default;
  ~NamedMutex();
  NamedMutex(NamedMutex&& other) noexcept;
  NamedMutex& operator=(NamedMutex&& other) noexcept;
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  // Creates or opens the mutex named `name` (any text; names differ by
  // letter case). An empty name makes a mutex no one else can open. The
  // result is empty (!valid()) when the phone has no run folder.
  static NamedMutex Create(std::u16string_view name);

  bool valid() const { return valid_; }
  // kErrorAlreadyExists when the name was open elsewhere at creation,
  // kErrorSuccess otherwise: the phone's "last error" after creating it.
  long lastError() const { return alreadyExisted_ ? kErrorAlreadyExists : kErrorSuccess; }
  bool alreadyExisted() const { return alreadyExisted_; }

  void Close();

  // The lock file's name for a mutex name: letters and digits kept, every
  // other character as "_" and four hex digits, long names shortened with a
  // hash of the whole name.
  static std::string FileNameFor(std::u16string_view name);

 private:
  int fd_ = -1;
  bool valid_ = false;
  bool alreadyExisted_ = false;
};

}  // namespace os
