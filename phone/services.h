// The phone's services that run inside the server. Today that is the
// timed-run runner: the programs registered to run at a time are started
// when it has come, looked for every few seconds and whenever the phone's
// clock moves.
//
// Threads and locks: the server's thread only.
#pragma once

#include <cstdint>

#include "phone/activity.h"
#include "phone/phone_processes.h"

namespace phone {

class Services {
 public:
  Services(PhoneProcesses& processes, Activity& activity)
      : processes_(processes), activity_(activity) {}

  // The server's regular turn.
  void Tick(int64_t now);
  // Starts the timed runs that fell due.
  void RunDueTimedRuns();

 private:
  PhoneProcesses& processes_;
  Activity& activity_;
  int64_t lastTimedRuns_ = 0;
};

}  // namespace phone
