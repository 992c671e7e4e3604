// The phone's mail program ("\Windows\tmail.exe"): a new message with the
// files of its command line attached.
#include "phone/tmail/mail_compose_window.h"
#include "platform/os/process.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/message_loop.h"

int main() {
  ui::RegisterControlClasses();
  phone::RegisterMailComposeClass(phone::ParseMailAttachments(os::CommandLine()));
  if (phone::CreateMailComposeWindow().IsNull()) return 1;
  return ui::RunMessageLoop();
}
