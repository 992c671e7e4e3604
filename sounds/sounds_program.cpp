/*
 * Joins the sound dialog to the shared application start and to the phone's mail and infrared
 * services. The hooks made in PhoneHandOff go into RunSounds, stay in the dialog factory there,
 * and reach the dialog when the factory is called with a menu bar number.
 */
#include "sounds/sounds_program.h"

#include <memory>

#include "common/application.h"
#include "common/infrared_send_dialog.h"
#include "common/mail_infrared_handoff.h"
#include "sounds/resources.h"
#include "sounds/sounds_dialog.h"

namespace sounds {

SoundHandOff PhoneHandOff() {
  SoundHandOff handOff;
  handOff.sendByMail = [](std::u16string_view path) {
    common::SendByMail(path, common::EmptyAttachment::kStartMail);
  };
  handOff.sendByInfrared = [](ui::Window, std::u16string_view path) {
    // Run over the active window, which is the owner given.
    common::InfraredSendDialog dialog(path, common::kSoundsInfraredStyle);
    dialog.Run();
  };
  handOff.receiveByInfrared = [] { common::ReceiveByInfrared(); };
  return handOff;
}

int RunSounds(std::u16string_view commandLine, SoundHandOff handOff) {
  AddSoundsResources();
  common::ApplicationInfo info;
  info.instanceName = std::u16string(kInstanceName);
  info.instanceTitle = std::u16string(kInstanceTitle);
  info.mainDialogTemplate = kMainDialog;
  info.mainMenuBarTemplate = kMainMenuBar;
  info.mainCaptionString = kCaptionString;
  // The factory keeps the hooks and hands the dialog a copy, so a second call would still find
  // them filled.
  info.makeMainDialog = [handOff = std::move(handOff)](int menuBar) {
    return std::make_unique<SoundsDialog>(menuBar, handOff);
  };
  // The command line means nothing to this program.
  return common::StartApplication(info, commandLine);
}

}  // namespace sounds
