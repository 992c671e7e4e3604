// The launcher's reading of any menu.xml: never crashes; the actions are
// numbered 0 .. n-1 and every picture lies in the launcher's folder.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/scratch_phone.h"
#include "launcher/launcher_menu.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzzing::ScratchPhone phone(u"\\Program Files\\Stylekit");
  constexpr std::u16string_view kFolder = u"\\Program Files\\Stylekit\\";
  fuzzing::ScratchPhone::Write(u"\\Program Files\\Stylekit\\menu.xml", data, size);
  launcher::LauncherMenu menu;
  if (!menu.Read(kFolder)) {
    if (menu.ActionCount() != 0 || !menu.background().empty()) std::abort();
    return 0;
  }
  for (int i = 0; i < menu.ActionCount(); ++i) {
    const launcher::MenuAction& action = menu.Action(i);
    if (action.number != i) std::abort();
    if (!action.focusImage.empty() && !action.focusImage.starts_with(kFolder)) std::abort();
  }
  return 0;
}
