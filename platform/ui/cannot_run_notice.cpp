/*
 * Registers with the shell a callback that puts a message box over the active window, titled with
 * what follows the path's last backslash, or the whole path without one.
 */
#include "platform/ui/cannot_run_notice.h"

#include "platform/os/shell.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"

namespace ui {

void InstallCannotRunNotice() {
  os::SetCannotRunNotice(&ShowCannotRunNotice);
}

void ShowCannotRunNotice(std::u16string_view program) {
  Window owner = GetActiveWindow();
  if (!owner.IsValid()) return;
  size_t slash = program.rfind(u'\\');
  std::u16string_view name =
      slash == std::u16string_view::npos ? program : program.substr(slash + 1);
  MessageBox(owner, kCannotRunText, name, MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace ui
