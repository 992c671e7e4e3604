#include "phone/idle_waiter.h"

#include <algorithm>
#include <climits>

#include "platform/os/clock.h"
#include "platform/ui/server_protocol.h"

namespace phone {

namespace pr = ui::protocol;

namespace {

// The programs count as idle once nothing happened for this long.
constexpr int64_t kQuietMs = 400;
// After activity a new round starts once it has been quiet this long.
constexpr int64_t kRoundGapMs = 50;
// A wait lasts at most this long whatever it asks for.
constexpr uint32_t kLongestWaitMs = 10 * 60 * 1000;
// A program that has left a ping unanswered this long is hung: it is
// pinged still but holds up no wait (keys for the program in front must
// not wait for a stuck one behind it).
constexpr int64_t kUnresponsiveMs = 3000;

}  // namespace

void IdleWaiter::Begin(Connection& asker, uint64_t request, uint32_t timeoutMs) {
  Wait wait;
  wait.asker = asker.id;
  wait.request = request;
  const int64_t now = os::NowMs();
  wait.deadline = now + std::min(timeoutMs, kLongestWaitMs);
  StartRound(wait, now);
  waits_.push_back(std::move(wait));
}

void IdleWaiter::Answered(uint32_t program, uint64_t seq) {
  uint64_t& last = answered_[program];
  last = std::max(last, seq);
  unansweredSince_.erase(program);
}

void IdleWaiter::Forget(uint32_t id) {
  answered_.erase(id);
  unansweredSince_.erase(id);
  std::erase_if(waits_, [&](const Wait& wait) { return wait.asker == id; });
}

void IdleWaiter::StartRound(Wait& wait, int64_t now) {
  wait.seq = ++pingSeq_;
  wait.roundStart = now;
  wait.settling = false;
  wait.expected.clear();
  for (Connection* program : hub_.Programs()) {
    unansweredSince_.emplace(program->id, now);
    if (!Hung(program->id, now)) wait.expected.insert(program->id);
    pr::Writer ping(pr::Type::kPing);
    ping.U64(wait.seq);
    hub_.Queue(*program, ping.Finish());
  }
}

bool IdleWaiter::Hung(uint32_t program, int64_t now) const {
  auto since = unansweredSince_.find(program);
  return since != unansweredSince_.end() && now - since->second >= kUnresponsiveMs;
}

bool IdleWaiter::NewcomersPending(int64_t now) {
  std::set<pid_t> connected;
  for (Connection* program : hub_.Programs()) connected.insert(program->pid);
  return processes_.NewcomersPending(connected, now);
}

int64_t IdleWaiter::NextProgressMs(int64_t now) const {
  return waits_.empty() ? INT64_MAX : now + kRoundGapMs;
}

bool IdleWaiter::Waiting(uint32_t asker) const {
  return std::any_of(waits_.begin(), waits_.end(),
                     [&](const Wait& wait) { return wait.asker == asker; });
}

void IdleWaiter::Progress(int64_t now) {
  if (waits_.empty()) return;
  const bool newcomers = NewcomersPending(now);
  for (auto it = waits_.begin(); it != waits_.end();) {
    Wait& wait = *it;
    Connection* asker = hub_.Find(wait.asker);
    if (!asker) {
      it = waits_.erase(it);
      continue;
    }
    if (now >= wait.deadline) {
      hub_.Reply(*asker, wait.request, false, u"the phone's programs are still busy");
      it = waits_.erase(it);
      continue;
    }
    if (!wait.settling) {
      std::erase_if(wait.expected, [&](uint32_t id) {
        auto answer = answered_.find(id);
        return !hub_.Find(id) || Hung(id, now) ||
               (answer != answered_.end() && answer->second >= wait.seq);
      });
      if (wait.expected.empty()) wait.settling = true;
    }
    if (wait.settling) {
      const int64_t last = activity_.last();
      if (newcomers || last > wait.roundStart) {
        if (now - last >= kRoundGapMs) StartRound(wait, now);
      } else if (now - last >= kQuietMs) {
        hub_.Reply(*asker, wait.request, true);
        it = waits_.erase(it);
        continue;
      }
    }
    ++it;
  }
}

}  // namespace phone
