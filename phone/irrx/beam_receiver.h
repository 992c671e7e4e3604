// What the infrared receiver does with a beamed file: it lands in
// "\My Documents\" and nowhere else, under the name it was sent with, or a
// fresh one when that name is taken (nothing is overwritten). Until the
// last packet it is a hidden partial file, dropped when the beam breaks.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/os/file.h"
#include "platform/os/obex.h"

namespace phone {

inline constexpr std::u16string_view kBeamFolder = u"\\My Documents\\";
// Larger objects are refused before a byte is stored.
inline constexpr int64_t kMaxBeamBytes = 64ll * 1024 * 1024;

// The first path in `folder` (ending in "\") for `name` that does not exist:
// the name itself, then "stem(1).ext", "stem(2).ext" …; "" when none fits
// the phone's path length.
std::u16string FreshPhonePath(std::u16string_view folder, std::u16string_view name);

// Removes the partial files of receivers that ended without removing them
// (killed in the middle of a beam).
void RemoveStalePartials();

class BeamReceiver : public os::ObexPutHandler {
 public:
  // `progress` hears the name, the bytes so far and the announced length
  // (-1 when none) after every chunk; it runs on the receiving thread.
  using Progress = std::function<void(std::u16string_view name, int64_t received, int64_t length)>;
  explicit BeamReceiver(Progress progress = {});
  ~BeamReceiver() override;

  // Later chunks are refused: the receiver is going away.
  void Stop() { stopped_ = true; }

  // The file received, once one was: its phone path.
  const std::u16string& received() const { return received_; }

  uint8_t BeginPut(std::u16string_view name, int64_t length) override;
  uint8_t Body(std::span<const uint8_t> data) override;
  uint8_t EndPut() override;
  void AbortPut() override;
  // One beam per start: a broken one ends the session at once.
  bool EndsWithBrokenPut() const override { return true; }

 private:
  void DropPartial();

  Progress progress_;
  std::atomic<bool> stopped_{false};
  std::u16string name_;
  std::u16string partial_;
  os::File file_;
  int64_t length_ = -1;
  int64_t receivedBytes_ = 0;
  std::u16string received_;
};

}  // namespace phone
