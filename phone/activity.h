// When something last happened on the phone that may lead to more: a
// message from a program, a key, a start, a window coming or going. A wait
// for the programs to be idle ends only once this lies far enough back.
//
// Threads and locks: the server's thread only.
#pragma once

#include <cstdint>

#include "platform/os/clock.h"

namespace phone {

class Activity {
 public:
  void Note() { last_ = os::NowMs(); }
  int64_t last() const { return last_; }

 private:
  int64_t last_ = os::NowMs();
};

}  // namespace phone
