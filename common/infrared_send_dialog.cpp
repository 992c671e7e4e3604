#include "common/infrared_send_dialog.h"

#include <atomic>

#include "platform/os/event.h"
#include "platform/os/file.h"
#include "platform/os/obex.h"
#include "platform/os/text.h"
#include "platform/ui/keys.h"
#include "platform/ui/progress_bar.h"

namespace common {

struct InfraredSendDialog::Exchange {
  std::u16string path;
  ui::Window dialog;
  // Made before the worker starts, so that a stop in its first half second
  // is seen too.
  os::Event cancel;
  std::atomic<bool> ended{false};

  void Status(std::u16string_view text) const { dialog.Child(kInfraredStatus).SetText(text); }
  // Between chunks the event is only looked at: the phone's 1 ms wait on it
  // is no more than that.
  bool Cancelled() const { return cancel.IsSet(); }
};

namespace {

std::u16string_view NameOf(std::u16string_view path) {
  const size_t slash = path.rfind(u'\\');
  return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

// Every early end shuts the service down and lets go of what it made: the
// objects' destructors do it (an unfinished put is aborted, the device
// disconnected).
void RunExchange(const InfraredSendDialog::Exchange& exchange) {
  os::ObexService service;
  if (!service.Initialize()) {
    exchange.Status(u"Initialize OBEX failed");
    return;
  }
  exchange.Status(u"Scaning devices...");
  service.StartDeviceDiscovery();
  if (exchange.cancel.Wait(kInfraredDiscoveryMs)) {
    exchange.Status(u"Cancel");
    service.StopDeviceDiscovery();
    return;
  }
  service.StopDeviceDiscovery();
  std::vector<os::ObexDevice> devices;
  if (!service.EnumDevices(devices)) {
    exchange.Status(u"Scaning devices failed.");
    return;
  }
  if (devices.empty()) {
    exchange.Status(u"Not device detect");
    return;
  }

  exchange.Status(u"Connecting...");
  os::ObexClient device;
  device.Connect(devices.front());  // a device that did not answer fails the put below

  exchange.Status(u"Sending file...");
  os::ObexPutStream put = device.Put(NameOf(exchange.path));
  if (!put.valid()) return;
  os::File file = os::File::OpenForRead(exchange.path);
  if (!file.IsOpen()) return;
  const int64_t size = file.Size();
  if (size <= 0) return;
  exchange.dialog.Child(kInfraredSize).SetText(os::Format(u"%.02fK", size / 1024.0));

  const ui::ProgressBar progress(exchange.dialog.Child(kInfraredProgress));
  uint8_t buffer[kInfraredChunk];
  int64_t total = 0;
  bool failed = false;
  while (true) {
    if (exchange.Cancelled()) {
      exchange.Status(u"Cancel");
      failed = true;
      break;
    }
    const int64_t got = file.Read(buffer, sizeof buffer);
    if (got < 0) {
      exchange.Status(u"Read file failed");
      failed = true;
      break;
    }
    if (got == 0) break;
    size_t taken = 0;
    const bool written = put.Write(buffer, static_cast<size_t>(got), &taken);
    total += static_cast<int64_t>(taken);
    progress.SetPos(static_cast<int>(total * 100 / size));
    if (!written) {
      exchange.Status(u"Send file failed.");
      failed = true;
      break;
    }
    if (got < static_cast<int64_t>(sizeof buffer)) break;
  }
  file.Close();
  // The receiver has the file only once it answers the final packet.
  if (!failed && !put.Finish()) {
    exchange.Status(u"Send file failed.");
    failed = true;
  }
  device.Disconnect();
  service.Shutdown();
  if (!failed) exchange.Status(u"Send file done.");
}

uint32_t SendWorker(std::shared_ptr<InfraredSendDialog::Exchange> exchange) {
  os::Sleep(kInfraredStartDelayMs);
  exchange->dialog.Post(UM_INFRARED_BEGUN);
  RunExchange(*exchange);
  exchange->ended = true;
  exchange->dialog.Post(UM_INFRARED_ENDED);
  return 0;
}

}  // namespace

InfraredSendDialog::InfraredSendDialog(std::u16string_view path, const InfraredSendStyle& style)
    : FullScreenDialog(style.menuBarTemplate), path_(path), style_(style) {}

InfraredSendDialog::~InfraredSendDialog() {
  if (exchange_) exchange_->cancel.Set();
  // The worker talks to the dialog's controls: with the window gone its
  // messages are dropped instead of waiting for this thread.
  if (window().IsValid() && window().IsOnCurrentThread()) window().Destroy();
  if (worker_.valid()) worker_.Wait();
}

bool InfraredSendDialog::sending() const {
  return exchange_ && !exchange_->ended;
}

void InfraredSendDialog::StopWorker() {
  if (worker_.valid() && exchange_) exchange_->cancel.Set();
}

bool InfraredSendDialog::OnDialogMessage(const ui::Message& m, ui::LResult& result) {
  switch (m.id) {
    case ui::WM_INITDIALOG: {
      const ui::ProgressBar progress(Item(kInfraredProgress));
      progress.SetRange(0, 100);
      progress.SetPos(0);
      if (style_.ownFonts) {
        labelFont_ = gfx::Font(16, 600);
        pathFont_ = gfx::Font(14, 400);
        for (int id : {kInfraredCaptionLine, kInfraredFileLabel, kInfraredSizeLabel}) {
          Item(id).Send(ui::WM_SETFONT, reinterpret_cast<ui::WParam>(&labelFont_), 1);
        }
        Item(kInfraredPath).Send(ui::WM_SETFONT, reinterpret_cast<ui::WParam>(&pathFont_), 1);
      }
      Item(kInfraredPath).SetText(path_);
      exchange_ = std::make_shared<Exchange>();
      exchange_->path = path_;
      exchange_->dialog = m.window;
      worker_ = os::Thread::Start([exchange = exchange_] { return SendWorker(exchange); });
      result = 1;
      return true;
    }
    case ui::WM_KEYDOWN:
      if (m.wParam != ui::VK_TBACK) return false;
      m.window.Post(ui::WM_COMMAND, ui::MakeCommand(ui::IDCANCEL));
      result = 0;
      return true;
    case ui::WM_COMMAND: {
      const int command = ui::CommandId(m.wParam);
      if (command == ui::IDCANCEL) {
        // The dialog ends once the worker has let go of it.
        StopWorker();
        if (worker_.valid()) {
          closing_ = true;
        } else {
          End(ui::IDCANCEL);
        }
        result = 0;
        return true;
      }
      if (command == style_.stopCommand) {
        StopWorker();
        result = 0;
        return true;
      }
      return false;
    }
    case UM_INFRARED_BEGUN:
      OnExchangeBegun();
      result = 0;
      return true;
    case UM_INFRARED_ENDED:
      worker_.Wait();
      worker_ = {};
      if (closing_) End(ui::IDCANCEL);
      result = 0;
      return true;
    default:
      return false;
  }
}

}  // namespace common
