// The infrared receiver's screen: it listens for one beam, shows what comes
// in, opens the received file through the shell and ends by itself. Back
// stops it at any time. Listening and receiving run on a worker thread that
// reaches the dialog only through window messages.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/full_screen_dialog.h"
#include "platform/os/thread.h"
#include "platform/ui/messages.h"

namespace phone {

inline constexpr int kReceiverTemplate = 100;
inline constexpr int kReceiverMenuBar = 101;
inline constexpr int kReceiverCancelString = 102;
inline constexpr int kReceiverName = 1001;
inline constexpr int kReceiverProgress = 1002;
inline constexpr int kReceiverStatus = 1003;

// How long the receiver waits for a sender before it gives up.
inline constexpr uint32_t kListenMs = 120'000;
// How long the outcome stays on the screen.
inline constexpr uint32_t kReceivedShownMs = 1500;
inline constexpr uint32_t kFailureShownMs = 3000;

inline constexpr uint32_t UM_RECEIVER_PROGRESS = ui::WM_USER + 1;  // wParam percent
inline constexpr uint32_t UM_RECEIVER_ENDED = ui::WM_USER + 2;

// The dialog's template, menu bar and string.
void AddReceiverResources();

// Opens a file that arrived: a document with its handler, a package with
// the installer told that it came by infrared (so that it asks first);
// programs and shortcuts are left alone.
void OpenReceived(const std::u16string& file);

class ReceiverDialog : public common::FullScreenDialog {
 public:
  ReceiverDialog();
  ~ReceiverDialog() override;

  int Run() { return FullScreenDialog::Run(kReceiverTemplate); }
  // The phone path received, once the beam has ended well.
  const std::u16string& received() const;

  struct State;

 protected:
  bool OnDialogMessage(const ui::Message& message, ui::LResult& result) override;

 private:
  std::shared_ptr<State> state_;
  os::Thread worker_;
  bool closing_ = false;
  int endCode_ = 1;
};

}  // namespace phone
