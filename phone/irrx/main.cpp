// The phone's infrared receiver ("\Windows\irrx.exe", opened through
// "\Windows\irrx.lnk"): takes one beamed file into "\My Documents\", opens
// it, and ends. Exit code 0 when a file was received, 1 otherwise.
#include "phone/irrx/receiver_dialog.h"
#include "platform/ui/common_controls.h"

int main() {
  ui::RegisterControlClasses();
  phone::AddReceiverResources();
  phone::ReceiverDialog dialog;
  return dialog.Run();
}
