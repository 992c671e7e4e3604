/*
 * Carries sound and vibration calls to the phone's sound service as messages over link_. Play and
 * Query send a fresh request number and pass the reply to Answer, which turns it into an
 * os::SoundState; Stop and Vibrate send without asking for a reply.
 */
#include "platform/ui/server_sound_route.h"

#include "platform/os/clock.h"

namespace ui {

using protocol::Packet;
using protocol::Reader;
using protocol::Type;
using protocol::Writer;

// False means no usable reply, and `state` is then untouched; the service's own yes or no goes to
// `accepted`.
bool ServerSoundRoute::Answer(const std::optional<Packet>& reply, bool& accepted,
                              os::SoundState& state) const {
  if (!reply || reply->type != Type::kSoundState) return false;
  Reader reader(reply->payload.data(), reply->payload.size());
  // Steps over the request number to reach the accepted byte.
  reader.U64();
  accepted = reader.U8() != 0;
  protocol::SoundReport report;
  if (!protocol::ReadSoundReport(reader, report) || !reader.Done()) return false;
  // The service counts back from now; this process's clock places it.
  const int64_t now = os::NowMs();
  state = {};
  state.playing = report.playing;
  if (report.playing) {
    state.file = report.file;
    // With now at 100000 and 2500 ms elapsed, the start is 97500.
    state.startedMs = now - report.elapsedMs;
    state.durationMs = report.durationMs;
    state.toDevice = report.toDevice;
  }
  state.vibrating = report.vibrating;
  if (report.vibrating) state.vibratingSinceMs = now - report.vibratingForMs;
  return true;
}

bool ServerSoundRoute::Play(std::u16string_view path, os::SoundState& state) {
  const uint64_t id = link_.newRequest();
  Writer message(Type::kSoundPlay);
  message.U64(id);
  message.Text(path);
  bool accepted = false;
  // A refused Play still fills `state`.
  return Answer(link_.ask(message, id), accepted, state) && accepted;
}

void ServerSoundRoute::Stop() {
  Writer message(Type::kSoundStop);
  link_.send(message);
}

void ServerSoundRoute::Vibrate(bool on) {
  Writer message(Type::kVibrate);
  message.U8(on ? 1 : 0);
  link_.send(message);
}

bool ServerSoundRoute::Query(os::SoundState& state) {
  const uint64_t id = link_.newRequest();
  Writer message(Type::kSoundQuery);
  message.U64(id);
  bool accepted = false;
  return Answer(link_.ask(message, id), accepted, state);
}

}  // namespace ui
