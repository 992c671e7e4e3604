#include "common/infrared_send_dialog.h"

#include <atomic>
#include <mutex>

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

  // What the worker last said; the dialog's thread shows it when told.
  std::mutex mutex;
  std::u16string status;
  std::u16string size;
  // The OBEX service's stop signal, once the worker made the service.
  std::shared_ptr<os::ObexCancel> obexCancel;

  void Status(std::u16string_view text) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      status = text;
    }
    dialog.Post(UM_INFRARED_TEXTS);
  }
  void Size(std::u16string_view text) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      size = text;
    }
    dialog.Post(UM_INFRARED_TEXTS);
  }
  void Progress(int position) const {
    dialog.Post(UM_INFRARED_PROGRESS, static_cast<ui::WParam>(position));
  }
  // Between chunks the event is only looked at: the phone's 1 ms wait on it
  // is no more than that.
  bool Cancelled() const { return cancel.IsSet(); }

  // From the dialog's thread: the worker stops at its next wait, whatever
  // it waits for.
  void Stop() {
    cancel.Set();
    std::lock_guard<std::mutex> lock(mutex);
    if (obexCancel) obexCancel->Set();
  }
  void UseService(const os::ObexService& service) {
    std::lock_guard<std::mutex> lock(mutex);
    obexCancel = service.cancel();
    if (cancel.IsSet()) obexCancel->Set();
  }
};

namespace {

std::u16string_view NameOf(std::u16string_view path) {
  const size_t slash = path.rfind(u'\\');
  return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

// Sends the file's bytes in chunks; false, with the status said, on a
// failure.
bool SendChunks(InfraredSendDialog::Exchange& exchange, os::File& file, int64_t size,
                os::ObexPutStream& put) {
  uint8_t buffer[kInfraredChunk];
  int64_t total = 0;
  while (true) {
    if (exchange.Cancelled()) {
      exchange.Status(u"Cancel");
      return false;
    }
    const int64_t got = file.Read(buffer, sizeof buffer);
    if (got < 0) {
      exchange.Status(u"Read file failed");
      return false;
    }
    if (got == 0) return true;
    size_t taken = 0;
    const bool written = put.Write(buffer, static_cast<size_t>(got), &taken);
    total += static_cast<int64_t>(taken);
    exchange.Progress(static_cast<int>(total * 100 / size));
    if (!written) {
      // A stop that cut the write short is a cancel, not a failure.
      exchange.Status(exchange.Cancelled() ? u"Cancel" : u"Send file failed.");
      return false;
    }
    if (got < static_cast<int64_t>(sizeof buffer)) return true;
  }
}

// From the connection on, every failure ends in "Send file failed." (or
// "Cancel" when the user stopped it): the status line never stays on a
// step that is over. Every early end shuts the service down and lets go of
// what it made: the objects' destructors do it (an unfinished put is
// aborted, the device disconnected).
void RunExchange(InfraredSendDialog::Exchange& exchange) {
  std::unique_ptr<os::ObexService> service = os::ObexService::Create();
  if (!service) {
    exchange.Status(u"Create OBEX failed");
    return;
  }
  exchange.UseService(*service);
  if (!service->Initialize()) {
    exchange.Status(u"Initialize OBEX failed");
    return;
  }
  exchange.Status(u"Scaning devices...");
  service->StartDeviceDiscovery();
  if (exchange.cancel.Wait(kInfraredDiscoveryMs)) {
    exchange.Status(u"Cancel");
    service->StopDeviceDiscovery();
    return;
  }
  service->StopDeviceDiscovery();
  std::vector<os::ObexDevice> devices;
  if (!service->EnumDevices(devices)) {
    exchange.Status(u"Scaning devices failed.");
    return;
  }
  if (devices.empty()) {
    exchange.Status(exchange.Cancelled() ? u"Cancel" : u"Not device detect");
    return;
  }

  exchange.Status(u"Connecting...");
  auto failed = [&exchange] {
    exchange.Status(exchange.Cancelled() ? u"Cancel" : u"Send file failed.");
  };
  os::ObexClient device;
  if (!device.Connect(devices.front(), os::kObexDefaultTimeoutMs, service->cancel())) {
    failed();
    return;
  }

  exchange.Status(u"Sending file...");
  os::ObexPutStream put = device.Put(NameOf(exchange.path));
  if (!put.valid()) {
    failed();
    return;
  }
  os::File file = os::File::OpenForRead(exchange.path);
  const int64_t size = file.IsOpen() ? file.Size() : -1;
  if (size < 0) {
    exchange.Status(u"Read file failed");
    return;
  }
  exchange.Size(os::Format(u"%.02fK", size / 1024.0));
  // An empty file is an empty object: no chunk, only the final packet.
  bool sent = size == 0 || SendChunks(exchange, file, size, put);
  file.Close();
  // The receiver has the file only once it answers the final packet.
  if (sent && !put.Finish()) {
    failed();
    sent = false;
  }
  if (sent && size == 0) exchange.Progress(100);
  device.Disconnect();
  service->Shutdown();
  if (sent) exchange.Status(u"Send file done.");
}

uint32_t SendWorker(const std::shared_ptr<InfraredSendDialog::Exchange>& exchange) {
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
  if (exchange_) exchange_->Stop();
  // The worker holds what it uses; its last posts find no window and are
  // dropped.
  if (window().IsValid() && window().IsOnCurrentThread()) window().Destroy();
  worker_.Close();
}

bool InfraredSendDialog::sending() const {
  return exchange_ && !exchange_->ended;
}

void InfraredSendDialog::StopWorker() {
  if (exchange_) exchange_->Stop();
}

void InfraredSendDialog::ShowTexts() {
  std::u16string status, size;
  {
    std::lock_guard<std::mutex> lock(exchange_->mutex);
    status = exchange_->status;
    size = exchange_->size;
  }
  if (!status.empty() && Item(kInfraredStatus).Text() != status) {
    Item(kInfraredStatus).SetText(status);
  }
  if (!size.empty() && Item(kInfraredSize).Text() != size) Item(kInfraredSize).SetText(size);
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
        StopWorker();
        End(ui::IDCANCEL);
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
    case UM_INFRARED_TEXTS:
      ShowTexts();
      result = 0;
      return true;
    case UM_INFRARED_PROGRESS:
      ui::ProgressBar(Item(kInfraredProgress)).SetPos(static_cast<int>(m.wParam));
      result = 0;
      return true;
    case UM_INFRARED_ENDED:
      ShowTexts();
      worker_.Close();
      result = 0;
      return true;
    default:
      return false;
  }
}

}  // namespace common
