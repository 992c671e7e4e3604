// The infrared sender: a full-screen dialog that beams one file to the
// nearest phone. A worker thread does the whole exchange with the phone's
// OBEX service — discovery for six seconds, connect, a put in chunks of 256
// bytes — and reports every step in the dialog's status line and progress
// bar. Every exchange ends with one outcome in the status line; the dialog
// stays open, showing it, until the user closes it.
//
// The two threads meet only through posted messages and the stop signals:
// the worker never waits for the dialog's thread, and the dialog never
// waits for the network. Stop and Exit act at once — they set the cancel
// event and the OBEX service's stop signal, which cut every wait of the
// worker short — and what the worker uses is shared with it, so it may
// outlive the dialog by the moment it takes to notice.
//
// The dialog comes from template 114 of the program's resources (its
// controls below); each program gives its own menu bar and stop command.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/full_screen_dialog.h"
#include "platform/gfx/font.h"
#include "platform/os/thread.h"
#include "platform/ui/messages.h"

namespace common {

inline constexpr int kInfraredSendTemplate = 114;
inline constexpr int kInfraredCaptionLine = 1001;
inline constexpr int kInfraredProgress = 1002;
inline constexpr int kInfraredSize = 1004;
inline constexpr int kInfraredPath = 1005;
inline constexpr int kInfraredStatus = 1007;
inline constexpr int kInfraredFileLabel = 1008;
inline constexpr int kInfraredSizeLabel = 1009;

// Posted by the worker to the dialog: the exchange begins (after the
// worker's first half second), the status or size texts or the progress
// changed (wParam the new position), and the worker has ended.
inline constexpr uint32_t UM_INFRARED_BEGUN = ui::WM_USER + 140;
inline constexpr uint32_t UM_INFRARED_TEXTS = ui::WM_USER + 141;
inline constexpr uint32_t UM_INFRARED_PROGRESS = ui::WM_USER + 142;
inline constexpr uint32_t UM_INFRARED_ENDED = ui::WM_USER + 143;

// Bytes per put; also the unit of progress updates.
inline constexpr size_t kInfraredChunk = 256;
// The worker's pause before it starts, and the time given to discovery.
inline constexpr uint32_t kInfraredStartDelayMs = 500;
inline constexpr uint32_t kInfraredDiscoveryMs = 6000;

struct InfraredSendStyle {
  int menuBarTemplate = 0;
  // The command that stops the worker and keeps the dialog.
  int stopCommand = 0;
  // Fonts of their own for the caption line and labels (height 16, weight
  // 600) and the path (height 14, weight 400).
  bool ownFonts = false;
};

inline constexpr InfraredSendStyle kSoundsInfraredStyle{102, 101, true};
inline constexpr InfraredSendStyle kThemesInfraredStyle{40014, 3, false};

class InfraredSendDialog : public FullScreenDialog {
 public:
  InfraredSendDialog(std::u16string_view path, const InfraredSendStyle& style);
  // Stops a worker still running; it ends on its own moments later.
  ~InfraredSendDialog() override;

  // Runs template 114 modally over the active window.
  int Run() { return FullScreenDialog::Run(kInfraredSendTemplate); }

  const std::u16string& path() const { return path_; }
  // While the worker runs.
  bool sending() const;

  // Shared with the worker (opaque).
  struct Exchange;

 protected:
  bool OnDialogMessage(const ui::Message& message, ui::LResult& result) override;
  // On the dialog's thread when the worker begins the exchange: for a
  // program that reveals its texts only then.
  virtual void OnExchangeBegun() {}

 private:
  void StopWorker();

  void ShowTexts();

  std::u16string path_;
  InfraredSendStyle style_;
  std::shared_ptr<Exchange> exchange_;
  os::Thread worker_;
  gfx::Font labelFont_;
  gfx::Font pathFont_;
};

}  // namespace common
