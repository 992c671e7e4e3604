// Waits for the phone's programs to be idle (`phone wait`): each round pings
// every connected program, whose answer comes once all its UI threads wait
// for input; the wait ends when a round is answered and then nothing
// happens for a while (no message, key, start or window change, and no
// newcomer process on its way), or at its deadline. A program that leaves
// pings unanswered for seconds is hung and holds up no wait.
//
// Threads and locks: the server's thread only.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "phone/activity.h"
#include "phone/connection_hub.h"
#include "phone/phone_processes.h"

namespace phone {

class IdleWaiter {
 public:
  IdleWaiter(ConnectionHub& hub, PhoneProcesses& processes, Activity& activity)
      : hub_(hub), processes_(processes), activity_(activity) {}

  // A control connection asks to be answered once the programs are idle.
  void Begin(Connection& asker, uint64_t request, uint32_t timeoutMs);
  // A program answered the ping numbered `seq`.
  void Answered(uint32_t program, uint64_t seq);
  // A connection went: its waits and answers are forgotten.
  void Forget(uint32_t id);
  // Moves the waits on; answers those that are done or out of time.
  void Progress(int64_t now);
  // When Progress has work next (NowMs(); INT64_MAX while nobody waits).
  int64_t NextProgressMs(int64_t now) const;
  bool Waiting(uint32_t asker) const;

 private:
  struct Wait {
    uint32_t asker = 0;
    uint64_t request = 0;
    int64_t deadline = 0;
    uint64_t seq = 0;
    int64_t roundStart = 0;
    std::set<uint32_t> expected;
    bool settling = false;
  };

  void StartRound(Wait& wait, int64_t now);
  bool NewcomersPending(int64_t now);
  bool Hung(uint32_t program, int64_t now) const;

  ConnectionHub& hub_;
  PhoneProcesses& processes_;
  Activity& activity_;
  std::vector<Wait> waits_;
  uint64_t pingSeq_ = 0;
  // The last ping each program answered.
  std::map<uint32_t, uint64_t> answered_;
  // Since when each program has left a ping unanswered.
  std::map<uint32_t, int64_t> unansweredSince_;
};

}  // namespace phone
