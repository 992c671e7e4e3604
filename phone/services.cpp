/*
 * Starts the timed runs and answers the programs' sound and vibrator calls, all on the server's
 * thread. Tick does what is due, and NextTickMs tells the server's loop how long it may sleep
 * before that. Key feedback is held between KeyPressed and ScreenShown, with Tick as the fallback
 * when no new screen comes.
 */
#include "phone/services.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/os/notifications.h"
#include "platform/os/path.h"

namespace phone {

namespace pr = ui::protocol;
using pr::Reader;
using pr::Type;
using pr::Writer;

namespace {

constexpr int64_t kTimedRunPeriodMs = 5000;
// A key's feedback waits for the key's screen at most this long.
constexpr int64_t kKeyFeedbackWaitMs = 20;

// The service's lines go to the server's log.
void LogLine(const std::string& line) {
  std::fprintf(stdout, "%s\n", line.c_str());
  std::fflush(stdout);
}

}  // namespace

// sound_ is built on audio_ and events_ on sound_, so their order in the class must stay as it is.
Services::Services(ConnectionHub& hub, PhoneProcesses& processes, Activity& activity)
    : hub_(hub), processes_(processes), activity_(activity), sound_(audio_, LogLine) {}

void Services::Tick(int64_t now) {
  if (keysPending_ && now >= keysDueMs_) ScreenShown();
  if (now - lastTimedRuns_ >= kTimedRunPeriodMs) {
    lastTimedRuns_ = now;
    RunDueTimedRuns();
  }
}

// Includes the sound service's next change although Tick does nothing for it: the loop must wake
// then to refresh the indicators.
int64_t Services::NextTickMs() const {
  const int64_t next = std::min(lastTimedRuns_ + kTimedRunPeriodMs, sound_.NextChangeMs());
  return keysPending_ ? std::min(next, keysDueMs_) : next;
}

void Services::KeyPressed(int64_t now) {
  // Only the first waiting key sets the time: keys at 100 and 110 both sound by 120, and steady
  // typing cannot push the feedback back.
  if (!keysPending_) keysDueMs_ = now + kKeyFeedbackWaitMs;
  keysPending_ = true;
}

void Services::ScreenShown() {
  if (!keysPending_) return;
  keysPending_ = false;
  // Keys pressed together sound as one.
  events_.KeyPressed();
}

void Services::RunDueTimedRuns() {
  std::vector<os::Process> runs;
  if (os::RunDueNotifications(&runs) > 0) activity_.Note();
  for (os::Process& p : runs) {
    if (p.valid()) processes_.Adopt(std::move(p));
  }
}

bool Services::HandlePacket(Connection& program, const pr::Packet& packet) {
  Reader reader(packet.payload.data(), packet.payload.size());
  switch (packet.type) {
    case Type::kSoundPlay:
    case Type::kSoundQuery: {
      const uint64_t request = reader.U64();
      std::u16string path;
      // Only a play request carries a path after its number; a query is the number alone.
      if (packet.type == Type::kSoundPlay) path = reader.Text(os::kMaxPath);
      if (!reader.Done()) return false;
      bool accepted = true;
      if (packet.type == Type::kSoundPlay) accepted = sound_.Play(program.id, path);
      Writer reply(Type::kSoundState);
      reply.U64(request);
      reply.U8(accepted ? 1 : 0);
      // Taken after Play, so the answer describes the outcome. A refused file reports no sound, as
      // Play ends the old one first.
      pr::WriteSoundReport(reply, sound_.Report());
      hub_.Queue(program, reply.Finish());
      return true;
    }
    case Type::kSoundStop:
      if (!reader.Done()) return false;
      sound_.Stop(program.id);
      return true;
    case Type::kVibrate: {
      const uint8_t on = reader.U8();
      // Only 0 and 1 are accepted; another value rejects the packet before the vibrator is
      // touched.
      if (!reader.Done() || on > 1) return false;
      sound_.Vibrate(program.id, on != 0);
      return true;
    }
    default:
      return false;
  }
}

bool Services::Event(std::string_view name, std::string& text) {
  if (name.empty()) {
    text = events_.List();
    return true;
  }
  return events_.Fire(name, text);
}

}  // namespace phone
