#include "platform/ui/display.h"

#include <mutex>

#include "platform/ui/cannot_run_notice.h"
#include "platform/ui/screen.h"
#include "platform/ui/server_display.h"

namespace ui {

struct HeadlessDisplay::State {
  mutable std::mutex mutex;
  gfx::Bitmap screen;
  uint64_t count = 0;
};

HeadlessDisplay::HeadlessDisplay() : state_(std::make_unique<State>()) {}
HeadlessDisplay::~HeadlessDisplay() = default;

void HeadlessDisplay::Present(const gfx::Bitmap& screen, const std::vector<gfx::Rect>&) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->screen = screen.Clone();
  ++state_->count;
}

gfx::Bitmap HeadlessDisplay::LastScreen() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->screen.Clone();
}

uint64_t HeadlessDisplay::presentCount() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->count;
}

namespace {

struct DisplaySlot {
  // Every program with a screen tells the user when the shell refuses a
  // file that is no program of this phone.
  DisplaySlot() { InstallCannotRunNotice(); }
  std::mutex mutex;
  // A program on a running phone shows its screen through the phone's server.
  std::unique_ptr<Display> display = MakeStartDisplay();
  uint64_t presented = 0;
  // The screen is composed here each time it is presented, unless the
  // display keeps it (`inPlace`, last composed there).
  gfx::Bitmap screen;
  const gfx::Bitmap* inPlace = nullptr;
  std::vector<gfx::Rect> changed;
};

DisplaySlot& Slot() {
  // Never destroyed: UI threads may present while the process ends.
  static DisplaySlot* slot = new DisplaySlot;
  return *slot;
}

}  // namespace

std::unique_ptr<Display> SetDisplay(std::unique_ptr<Display> display) {
  DisplaySlot& slot = Slot();
  std::lock_guard<std::mutex> lock(slot.mutex);
  if (!display) display = std::make_unique<HeadlessDisplay>();
  std::swap(slot.display, display);
  slot.presented = 0;
  slot.inPlace = nullptr;
  return display;
}

Display& CurrentDisplay() {
  DisplaySlot& slot = Slot();
  std::lock_guard<std::mutex> lock(slot.mutex);
  return *slot.display;
}

void PresentScreenIfChanged() {
  DisplaySlot& slot = Slot();
  std::lock_guard<std::mutex> lock(slot.mutex);
  const uint64_t version = ScreenVersion();
  if (version == slot.presented) return;
  gfx::Bitmap* inPlace = slot.display->ScreenInPlace();
  // A display just installed is shown the whole screen; so is memory
  // composed in for the first time.
  const bool whole = slot.presented == 0 || inPlace != slot.inPlace;
  slot.presented = version;
  slot.inPlace = inPlace;
  if (inPlace) {
    ComposeScreen(*inPlace, slot.changed, whole);
    slot.display->PresentInPlace(slot.changed);
    return;
  }
  ComposeScreen(slot.screen, slot.changed, whole);
  slot.display->Present(slot.screen, slot.changed);
}

}  // namespace ui
