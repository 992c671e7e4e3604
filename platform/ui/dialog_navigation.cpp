#include "platform/ui/dialog_navigation.h"

#include <map>
#include <mutex>

#include "platform/ui/dialog.h"

namespace ui {
namespace {

// How far each scrolled parent has moved its children (0 or less), so a
// parent scrolled back to its top shows its layout as it was made.
struct Scrolled {
  std::mutex mutex;
  std::map<uint32_t, int> offsets;
};

Scrolled& TheScrolled() {
  static Scrolled* scrolled = new Scrolled;
  return *scrolled;
}

}  // namespace

Window MoveDialogFocus(Window dialog, bool forward) {
  const Window next = NextTabStop(dialog, GetFocus(), forward);
  if (next.IsNull()) return {};
  next.SetFocus();
  ScrollIntoView(next);
  return next;
}

int ScrollIntoView(Window control) {
  const Window parent = control.Parent();
  if (parent.IsNull()) return 0;
  const int height = parent.ClientRect().Height();
  const gfx::Rect at = control.RectInParent();
  Scrolled& scrolled = TheScrolled();
  std::unique_lock<std::mutex> lock(scrolled.mutex);
  int& offset = scrolled.offsets[parent.id()];
  int dy = 0;
  if (at.top < 0 || at.Height() > height) {
    // Back to the layout as made when the control fits there.
    dy = at.bottom - offset <= height ? -offset : -at.top;
  } else if (at.bottom > height) {
    dy = height - at.bottom;
  }
  offset += dy;
  if (offset == 0) scrolled.offsets.erase(parent.id());
  lock.unlock();
  if (dy == 0) return 0;
  for (Window child : parent.Children()) child.Move(child.RectInParent().Offset(0, dy));
  return dy;
}

}  // namespace ui
