// A dialog program on the suite's application frame. Its command line says
// what its main dialog does: "end:N" ends it with N as soon as it is shown,
// "hold" keeps it until the program is stopped. "-T" runs without any
// window and exits with 7, even while another instance runs.
#include <string>

#include "common/application.h"
#include "platform/os/process.h"
#include "platform/os/text.h"
#include "platform/ui/resources.h"

namespace {

constexpr int kMainTemplate = 103, kMainBar = 1, kExitString = 1;
constexpr int kEndCommand = 40000;

class MainDialog : public common::FullScreenDialog {
 public:
  MainDialog(int menuBar, int endCode) : FullScreenDialog(menuBar), endCode_(endCode) {}

 protected:
  bool OnDialogMessage(const ui::Message& m, ui::LResult& result) override {
    if (m.id == ui::WM_INITDIALOG && endCode_ >= 0) {
      m.window.Post(ui::WM_COMMAND, ui::MakeCommand(kEndCommand));
    } else if (m.id == ui::WM_COMMAND && ui::CommandId(m.wParam) == kEndCommand) {
      End(endCode_);
    } else {
      return false;
    }
    result = 0;
    return true;
  }

 private:
  int endCode_;
};

}  // namespace

int main() {
  auto& resources = ui::Resources::Program();
  resources.AddString(kExitString, u"Выход");
  resources.AddMenuBar(kMainBar, {0, {{ui::IDCANCEL, kExitString, false, 0}}});
  resources.AddDialog(kMainTemplate, {u"Главный", 0, {0, 0, 117, 110}, {}});
  const std::u16string commandLine = os::CommandLine();
  int endCode = -1;
  if (commandLine.rfind(u"end:", 0) == 0) {
    endCode = static_cast<int>(os::ParseDecimal(commandLine.substr(4)));
  }
  common::ApplicationInfo info;
  info.instanceName = u"U3R5bGVraXRGcmFtZVRlc3Q=";
  info.instanceTitle = u"FrameTest";
  info.mainDialogTemplate = kMainTemplate;
  info.mainMenuBarTemplate = kMainBar;
  info.makeMainDialog = [endCode](int menuBar) {
    return std::make_unique<MainDialog>(menuBar, endCode);
  };
  info.runCommandLine = [](std::u16string_view line) { return line == u"-T" ? 7 : 0; };
  // The frame's own command-line rule applies to "-T" only here.
  return common::StartApplication(info, commandLine == u"-T" ? commandLine : u"");
}
