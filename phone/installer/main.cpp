// The package installer program: its command line names the package's
// phone path, after the origin the infrared receiver or the browser give
// for what they bring (installer_command.h). A package from outside is
// installed only once the user has said yes to a question naming it.
#include "phone/installer/installer_command.h"
#include "phone/installer/package_installer.h"
#include "platform/os/process.h"
#include "platform/os/text.h"
#include "platform/ui/display.h"
#include "platform/ui/message_box.h"
#include "platform/ui/server_display.h"

namespace {

constexpr std::u16string_view kCaption = u"Установка";

std::u16string_view FileName(std::u16string_view path) {
  const size_t slash = path.rfind(u'\\');
  return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

std::u16string Question(const phone::InstallerRequest& request) {
  const std::u16string_view from =
      request.origin == phone::PackageOrigin::kInfrared ? u"по ИК" : u"из сети";
  return os::Format(u"Пакет \"%s\" получен %s. Установить его?", FileName(request.package), from);
}

}  // namespace

int main() {
  // Without the phone's screen there is nobody to answer a message box; the
  // exit code tells the outcome then, and nothing from outside is
  // installed unasked.
  const bool screen = dynamic_cast<ui::ServerDisplay*>(&ui::CurrentDisplay()) != nullptr;
  phone::InstallerRequest request;
  if (!phone::ParseInstallerCommandLine(os::CommandLine(), request)) {
    if (screen) {
      ui::MessageBox({}, u"Не удалось установить: неверная команда установщику.", kCaption,
                     ui::MB_ICONEXCLAMATION);
    }
    return 1;
  }
  if (request.origin != phone::PackageOrigin::kLocal &&
      (!screen || ui::MessageBox({}, Question(request), kCaption,
                                 ui::MB_YESNO | ui::MB_ICONQUESTION) != ui::IDYES)) {
    return 2;
  }

  phone::InstallOutcome outcome = phone::InstallPackage(request.package);
  if (screen) {
    std::u16string text = outcome.installed ? outcome.summary
                                            : os::Format(u"Не удалось установить \"%s\": %s.",
                                                         outcome.name, outcome.problem);
    ui::MessageBox({}, text, kCaption,
                   outcome.installed ? ui::MB_ICONINFORMATION : ui::MB_ICONEXCLAMATION);
  }
  return outcome.installed ? 0 : 1;
}
