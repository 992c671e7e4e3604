// The package installer program: its command line is the package's phone
// path (the shell hands it over as it is; quotes around it are dropped).
#include "phone/installer/package_installer.h"
#include "platform/os/process.h"
#include "platform/os/text.h"
#include "platform/ui/display.h"
#include "platform/ui/message_box.h"
#include "platform/ui/server_display.h"

int main() {
  std::u16string path = os::CommandLine();
  while (!path.empty() && path.back() == u' ') path.pop_back();
  while (!path.empty() && path.front() == u' ') path.erase(0, 1);
  if (path.size() >= 2 && path.front() == u'"' && path.back() == u'"')
    path = path.substr(1, path.size() - 2);

  phone::InstallOutcome outcome = phone::InstallPackage(path);
  // Without the phone's screen there is nobody to answer a message box; the
  // exit code tells the outcome then.
  if (dynamic_cast<ui::ServerDisplay*>(&ui::CurrentDisplay())) {
    std::u16string text = outcome.installed ? os::Format(u"\"%s\" установлено.", outcome.name)
                                            : os::Format(u"Не удалось установить \"%s\": %s.",
                                                         outcome.name, outcome.problem);
    ui::MessageBox({}, text, u"Установка",
                   outcome.installed ? ui::MB_ICONINFORMATION : ui::MB_ICONEXCLAMATION);
  }
  return outcome.installed ? 0 : 1;
}
