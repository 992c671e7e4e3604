#include "launcher/launcher_program.h"

#include "launcher/launcher_window.h"
#include "launcher/resources.h"
#include "platform/os/named_mutex.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"

namespace launcher {

namespace {

// List view, tree view, up-down, progress bar and date classes: more than the
// launcher uses, as it has always asked for them.
constexpr uint32_t kCommonControlClasses = 0x133;

}  // namespace

int RunLauncher(std::u16string_view commandLine) {
  // Held until the program ends: its existence is what a second start sees.
  os::NamedMutex lock = os::NamedMutex::Create(kInstanceName);
  if (!lock.valid()) return kExitNoLock;
  if (lock.alreadyExisted()) {
    ui::Window running = ui::FindWindow(kInstanceName, std::nullopt);
    if (running.IsNull()) return kExitDone;
    if (commandLine == kUninstall) {
      running.Destroy();
      return kExitUninstalled;
    }
    ui::SetForegroundWindow(running);
    return kExitDone;
  }
  if (commandLine == kUninstall) return kExitNoWindow;

  ui::InitCommonControlsEx({8, kCommonControlClasses});
  AddLauncherResources();
  LauncherWindow::RegisterWindowClass();
  ui::CreateParams params;
  params.className = std::u16string(kInstanceName);
  params.text = std::u16string(kWindowName);
  params.style = ui::WS_VISIBLE;
  params.rect = ui::kWorkArea;
  if (ui::CreateWindow(params).IsNull()) return kExitNoWindow;
  return ui::RunMessageLoop();
}

}  // namespace launcher
