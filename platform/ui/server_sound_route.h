// The sound calls of a program on a running phone, handed to the phone's
// sound service in the screen server over the program's connection.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/os/sound_route.h"
#include "platform/ui/server_protocol.h"

namespace ui {

class ServerSoundRoute : public os::SoundRoute {
 public:
  struct Link {
    // A new request number.
    std::function<uint64_t()> newRequest;
    // Sends the message; false when the connection is broken.
    std::function<bool(protocol::Writer&)> send;
    // Sends the message and waits for the answer to request `id`.
    std::function<std::optional<protocol::Packet>(protocol::Writer&, uint64_t id)> ask;
  };
  explicit ServerSoundRoute(Link link) : link_(std::move(link)) {}

  bool Play(std::u16string_view path, os::SoundState& state) override;
  void Stop() override;
  void Vibrate(bool on) override;
  bool Query(os::SoundState& state) override;

 private:
  // Reads a kSoundState answer; false when none came or it is malformed.
  bool Answer(const std::optional<protocol::Packet>& reply, bool& accepted,
              os::SoundState& state) const;
  Link link_;
};

}  // namespace ui
