// The phone's web browser ("\Windows\iexplore.exe"): opens the link its
// command line gives.
#include "phone/browser/browser_window.h"
#include "platform/os/process.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/message_loop.h"

int main() {
  ui::RegisterControlClasses();
  phone::RegisterBrowserClass(os::CommandLine());
  if (phone::CreateBrowserWindow().IsNull()) return 1;
  return ui::RunMessageLoop();
}
