/*
 * Runs the browser window and the worker thread that fetches its link. Creating the window parses
 * the link and calls Go, which opens a file: link through the shell or starts Fetch on a thread
 * for a web link. Fetch leaves its results in a mutex-guarded Transfer and touches no window; a
 * timer on the window's thread calls Follow, which shows the progress and finally the outcome. A
 * package is written to a hidden partial file that Finish renames and hands on, while a page is
 * kept in memory for its title. Destroying the window during a transfer cancels it and waits for
 * the worker.
 */
#include "phone/browser/browser_window.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "phone/browser/browser_link.h"
#include "phone/installer/open_arrived.h"
#include "phone/irrx/beam_receiver.h"
#include "platform/os/file.h"
#include "platform/os/phone_root.h"
#include "platform/os/shell.h"
#include "platform/os/text.h"
#include "platform/ui/keys.h"
#include "platform/ui/menu_bar.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/progress_bar.h"
#include "platform/ui/screen.h"
#include "platform/ui/static_control.h"

namespace phone {

namespace {

constexpr uintptr_t kTickTimer = 1;
constexpr int kMargin = 4;
// Room the phone keeps free whatever is downloaded.
constexpr int64_t kFreeSpaceReserve = 1 << 20;

// Bytes the phone's storage can still take.
int64_t FreeBytes() {
  // f_bavail counts the blocks open to an unprivileged process, in units of f_frsize. -1 means the
  // file system could not be asked.
  struct statvfs info {};
  if (::statvfs(os::PhoneRoot().c_str(), &info) != 0) return -1;
  return static_cast<int64_t>(info.f_bavail) * static_cast<int64_t>(info.f_frsize);
}

// 10239 is shown as "10239 bytes" and 10240 as "10 KB"; KB are rounded down.
std::u16string SizeText(int64_t bytes) {
  if (bytes < 10 * 1024) return os::Format(u"%d bytes", static_cast<int>(bytes));
  return os::Format(u"%d KB", static_cast<int>(bytes / 1024));
}

// What the transfer thread and the window share.
struct Transfer {
  // Guards the plain fields below; `cancel` and `progress` are atomic and are used without it.
  std::mutex mutex;
  bool done = false;
  bool ok = false;
  bool isPackage = false;
  std::u16string name;     // the package's name
  std::u16string partial;  // the hidden file it is written to
  std::u16string title;    // a page's
  std::string url;         // after redirects
  std::string error;
  std::atomic<bool> cancel{false};
  HttpFetch::Progress progress;
};

// Runs on the transfer thread.
void Fetch(const std::string& url, FetchLimits limits, Transfer& t) {
  os::File file;
  std::string page;
  std::string reason;
  HttpFetch::OnHeaders onHeaders = [&](const FetchResponse& response) {
    std::u16string name = SafeDownloadName(DispositionFileName(response.contentDisposition));
    // The header's name comes first, the URL's last part only when that gives nothing usable. When
    // both are empty, the answer counts as a page.
    if (name.empty()) name = SafeDownloadName(UrlLastPart(response.url));
    std::lock_guard<std::mutex> lock(t.mutex);
    t.url = response.url;
    if (!IsPackageName(name)) return true;  // a page
    const int64_t room = FreeBytes() - kFreeSpaceReserve;
    if (response.length >= 0 && room >= 0 && response.length > room) {
      reason = "not enough room on the phone for it";
      return false;
    }
    t.isPackage = true;
    t.name = name;
    // Hidden and of a name no server chooses, until it is complete.
    t.partial = FreshPhonePath(kDownloadFolder,
                               os::Format(u"~download%d.tmp", static_cast<int>(::getpid())));
    // kCreateNew refuses a name that already exists, so an existing file is not overwritten.
    file = os::File::Open(t.partial, os::kGenericWrite, 0, os::Disposition::kCreateNew);
    if (!file.IsOpen()) {
      // An empty `partial` means there is no file to delete, which the clean-up at the end of
      // Fetch and in Abandon relies on.
      t.partial.clear();
      reason = "cannot write in My Documents";
      return false;
    }
    os::SetFileAttributes(t.partial, os::kAttrHidden);
    return true;
  };
  HttpFetch::OnData onData = [&](const char* data, size_t size) {
    // An open file is what tells a package from a page here: onHeaders opened it for a package or
    // stopped the transfer.
    if (!file.IsOpen()) {
      // A page is read for its title only.
      if (page.size() >= kMaxPageBytes) return false;
      // Takes only what still fits under the cap. The chunk that fills the page is accepted; the
      // next one stops the transfer.
      page.append(data, std::min(size, kMaxPageBytes - page.size()));
      return true;
    }
    if (!file.Write(data, size)) {
      reason = "the phone's storage is full";
      return false;
    }
    return true;
  };
  std::string error;
  // Blocks until the transfer ends and calls both lambdas on this thread. The mutex must not be
  // held here, because onHeaders takes it.
  bool ok = HttpFetch::Run(url, limits, onHeaders, onData, t.cancel, t.progress, error);
  // A page cut at its cap still has its title.
  if (!ok && !file.IsOpen() && !t.isPackage && page.size() >= kMaxPageBytes && reason.empty()) {
    ok = true;
  }
  // A write error may show only when the file is flushed or closed, so a package counts as
  // complete only after both succeed.
  if (ok && file.IsOpen() && !(file.Flush() && file.Close())) {
    ok = false;
    reason = "the phone's storage is full";
  }
  // Closes the file on the failed paths too, before it is deleted below.
  file.Close();
  std::lock_guard<std::mutex> lock(t.mutex);
  if (!ok && !t.partial.empty()) {
    os::DeleteFile(t.partial);
    t.partial.clear();
  }
  t.ok = ok;
  // `reason` holds the cause found by the lambdas; for a stop they asked for, Run itself reports
  // only "stopped".
  t.error = reason.empty() ? error : reason;
  if (ok && !t.isPackage) t.title = os::FromUtf8(PageTitle(page));
  // Set under the same lock as the results, so Follow cannot see `done` without them.
  t.done = true;
}

class Browser : public ui::WindowProcedure {
 public:
  Browser(std::u16string commandLine, FetchLimits limits)
      : commandLine_(std::move(commandLine)), limits_(limits) {}

  bool OnMessage(const ui::Message& m, ui::LResult& result) override {
    switch (m.id) {
      case ui::WM_CREATE:
        window_ = m.window;
        // The child windows must exist before Go, which writes into them.
        Build();
        Go();
        result = 0;
        return true;
      case ui::WM_TIMER:
        if (m.wParam != kTickTimer) return false;
        Follow();
        result = 0;
        return true;
      case ui::WM_COMMAND:
        if (ui::LowWord(m.wParam) == kBrowserAgainCommand) {
          // Ignored while a transfer is under way, so there is one worker at a time.
          if (!transfer_) Go();
        } else if (ui::LowWord(m.wParam) == kBrowserCloseCommand) {
          m.window.Destroy();
        } else {
          return false;
        }
        result = 0;
        return true;
      case ui::WM_KEYDOWN:
        if (m.wParam != ui::VK_TBACK) return false;
        m.window.Destroy();
        result = 0;
        return true;
      case ui::WM_DESTROY:
        window_.KillTimer(kTickTimer);
        Abandon();
        ui::PostQuitMessage(0);
        result = 0;
        return true;
      default:
        return false;
    }
  }

 private:
  ui::Window Text(int id, int top, int height) {
    ui::CreateParams params;
    params.className = std::u16string(ui::kStaticClass);
    params.style = ui::WS_CHILD | ui::WS_VISIBLE | ui::SS_LEFT;
    params.rect = {kMargin, top, ui::kWorkArea.Width() - kMargin, top + height};
    params.parent = window_;
    params.controlId = id;
    return ui::CreateWindow(params);
  }

  void Build() {
    // Parsed once; Again goes through Go with the same link_.
    link_ = ParseLink(commandLine_);
    Text(kBrowserAddressId, 4, 44);
    window_.Child(kBrowserAddressId).SetText(commandLine_.empty() ? u"(no address)" : commandLine_);
    ui::CreateParams bar;
    bar.className = std::u16string(ui::kProgressClass);
    // Created without WS_VISIBLE: the bar stays hidden until Follow knows that a package is
    // coming.
    bar.style = ui::WS_CHILD;
    bar.rect = {kMargin, 54, ui::kWorkArea.Width() - kMargin, 64};
    bar.parent = window_;
    bar.controlId = kBrowserProgressId;
    ui::CreateWindow(bar);
    // Starting at 70 with the height less 74, it ends 4 above the bottom edge, the same as
    // kMargin.
    Text(kBrowserStatusId, 70, ui::kWorkArea.Height() - 74);
  }

  void Status(std::u16string_view text) { window_.Child(kBrowserStatusId).SetText(text); }
  ui::ProgressBar Progress() const { return ui::ProgressBar(window_.Child(kBrowserProgressId)); }
  void ShowProgress(bool shown) {
    window_.Child(kBrowserProgressId).Show(shown ? ui::SW_SHOW : ui::SW_HIDE);
  }

  void Go() {
    switch (link_.kind) {
      case LinkKind::kRefused:
        Status(u"This link cannot be opened: only http, https and file links open here.");
        return;
      case LinkKind::kFile:
        // The shell opens it with its handler; a program that is not the
        // phone's own never runs.
        Status(os::ShellOpen(link_.phonePath) ? u"Opened " + link_.phonePath
                                              : u"Cannot open " + link_.phonePath);
        return;
      case LinkKind::kWeb:
        break;
    }
    Status(u"Connecting…");
    Progress().SetRange(0, 100);
    Progress().SetPos(0);
    transfer_ = std::make_shared<Transfer>();
    std::shared_ptr<Transfer> t = transfer_;
    // Assigning to a std::thread that is still joinable ends the process. Go runs only while
    // transfer_ is null, and Follow joins the previous worker before that. The thread gets its own
    // copies of the URL and the limits.
    worker_ = std::thread([url = link_.url, limits = limits_, t] { Fetch(url, limits, *t); });
    window_.SetTimer(kTickTimer, kBrowserTickMs);
  }

  // Shows how far the transfer is, and what came of it once it is done.
  void Follow() {
    if (!transfer_) return;
    Transfer& t = *transfer_;
    const int64_t received = t.progress.received;
    const int64_t total = t.progress.total;
    std::lock_guard<std::mutex> lock(t.mutex);
    if (!t.done) {
      // Until the headers show a package, and for a page throughout, "Connecting…" stays on the
      // screen.
      if (!t.isPackage) return;
      ShowProgress(true);
      // The total is -1 when the server gave no length; then the bar does not move and only the
      // received size is shown. With 512 KB of 2 MB the position is 25.
      if (total > 0)
        Progress().SetPos(static_cast<int>(std::min<int64_t>(received * 100 / total, 100)));
      Status(u"Downloading " + t.name + u"\n" + SizeText(received) +
             (total > 0 ? u" of " + SizeText(total) : u""));
      return;
    }
    window_.KillTimer(kTickTimer);
    // Does not deadlock although the mutex is held: the worker set `done` in its last locked
    // section and does not take the mutex again.
    if (worker_.joinable()) worker_.join();
    if (!t.ok) {
      ShowProgress(false);
      Status(u"Cannot open the link: " + os::FromUtf8(t.error) + u".");
    } else if (t.isPackage) {
      Progress().SetPos(100);
      Finish(t);
    } else {
      ShowProgress(false);
      // The address line now shows where the redirects ended, not the link as given.
      window_.Child(kBrowserAddressId).SetText(os::FromUtf8(t.url));
      Status(t.title.empty() ? u"(a page without a title)" : t.title);
      if (!t.title.empty()) window_.SetText(t.title);
    }
    transfer_.reset();
  }

  // The complete package takes its name and goes to the shell.
  void Finish(Transfer& t) {
    std::u16string saved;
    // MoveFile never replaces: a name taken meanwhile makes us look again.
    for (int attempt = 0; attempt < 5 && saved.empty(); ++attempt) {
      const std::u16string target = FreshPhonePath(kDownloadFolder, t.name);
      // No fresh name could be found, so further attempts are pointless.
      if (target.empty()) break;
      if (os::MoveFile(t.partial, target)) saved = target;
    }
    if (saved.empty()) {
      os::DeleteFile(t.partial);
      Status(u"Cannot save " + t.name + u" in My Documents.");
      return;
    }
    t.partial.clear();
    // Takes off the hidden mark that Fetch put on the partial file.
    os::SetFileAttributes(saved, os::kAttrNormal);
    Status(u"Saved " + saved + u"\nOpening it…");
    // What came from the web is opened as such: a package only after the
    // user's yes, a program or a shortcut not at all.
    const bool opened = phone::OpenArrivedFile(saved, phone::kFromWeb);
    Status(u"Saved " + saved +
           (opened ? u"\nOpened on the phone." : u"\nNothing on the phone opens it."));
  }

  // Back or Close while a transfer runs: it stops, and its partial file goes.
  void Abandon() {
    if (!transfer_) return;
    // OnProgress in the fetch code polls this flag; the join below holds up the window's thread
    // until the worker has noticed it and returned.
    transfer_->cancel = true;
    if (worker_.joinable()) worker_.join();
    std::lock_guard<std::mutex> lock(transfer_->mutex);
    if (!transfer_->partial.empty()) os::DeleteFile(transfer_->partial);
    transfer_->partial.clear();
    transfer_.reset();
  }

  std::u16string commandLine_;
  FetchLimits limits_;
  Link link_;
  ui::Window window_;
  // Null when no transfer is under way; Again, Follow and Abandon all go by this.
  std::shared_ptr<Transfer> transfer_;
  std::thread worker_;
};

}  // namespace

// The factory keeps its own copies of the link and the limits and makes a new Browser on each
// call.
bool RegisterBrowserClass(const std::u16string& commandLine, FetchLimits limits) {
  return ui::RegisterClass(kBrowserWindowClass, [commandLine, limits] {
    return std::make_unique<Browser>(commandLine, limits);
  });
}

// The window is created by class name, so RegisterBrowserClass has to come first.
ui::Window CreateBrowserWindow() {
  ui::MenuBarKeys keys;
  keys.left = {u"Again", kBrowserAgainCommand, {}};
  keys.right = {u"Close", kBrowserCloseCommand, {}};
  return ui::CreateWindowWithSoftKeys(kBrowserWindowClass, kBrowserWindowTitle, keys);
}

}  // namespace phone
