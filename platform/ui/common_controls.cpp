/*
 * Turns a mask of class flags into window class registrations; RegisterControlClasses is the same
 * call with the flags for list view, up-down and progress bar set.
 */
#include "platform/ui/common_controls.h"

#include "platform/ui/check_box.h"
#include "platform/ui/list_box.h"
#include "platform/ui/list_view.h"
#include "platform/ui/progress_bar.h"
#include "platform/ui/static_control.h"
#include "platform/ui/up_down.h"

namespace ui {

bool InitCommonControlsEx(const InitCommonControlsParams& params) {
  // Two 32-bit fields make 8 bytes; any other size fails before a class is registered.
  if (params.size != sizeof(uint32_t) * 2) return false;
  RegisterStaticClass();
  RegisterButtonClass();
  RegisterListBoxClass();
  if (params.classes & ICC_LISTVIEW_CLASSES) RegisterListViewClass();
  if (params.classes & ICC_UPDOWN_CLASS) RegisterUpDownClass();
  if (params.classes & ICC_PROGRESS_CLASS) RegisterProgressClass();
  return true;
}

void RegisterControlClasses() {
  InitCommonControlsEx({8, ICC_LISTVIEW_CLASSES | ICC_UPDOWN_CLASS | ICC_PROGRESS_CLASS});
}

}  // namespace ui
