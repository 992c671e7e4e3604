// Driving the window system from a test as a user would: keys in, texts and
// pixels out, on a manual clock so timed behaviour runs at once.
//
// The program's UI runs on a thread of its own (Start); the test presses
// keys and advances the clock, and each step returns once every UI thread
// is idle — blocked in its queue with nothing queued, nothing to paint and
// no timer due. Windows made on the test's own thread are pumped by the
// driver itself.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/gfx/bitmap.h"
#include "platform/os/clock.h"
#include "platform/ui/window.h"

namespace ui {

class HeadlessDisplay;

class TestDriver {
 public:
  // Installs a manual clock and a headless display for the driver's life.
  TestDriver();
  // Waits for the started UI threads; one still running (its test stopped
  // before closing its dialogs) is told to quit first.
  ~TestDriver();
  TestDriver(const TestDriver&) = delete;
  TestDriver& operator=(const TestDriver&) = delete;

  os::ManualClock& clock() { return *clock_; }

  // Runs `body` on a UI thread of its own and waits until it is idle.
  // Several may run at once (a dialog on a second thread); each start gets
  // the next index, from 0.
  int Start(std::function<int()> body);
  // Waits for that body to return and gives its result.
  int Finish(int index = 0);
  bool Finished(int index = 0) const;

  // Waits until every UI thread is idle (and pumps the test thread's own
  // windows); false when they are not within about 10 s of real time.
  bool PumpUntilIdle();
  // Key down and up, then idle.
  bool Press(uint32_t key);
  bool KeyDown(uint32_t key);
  bool KeyUp(uint32_t key);
  // Moves the manual clock forward, then idle.
  bool Advance(int64_t ms);

  Window ActiveWindow() const;
  Window FocusedWindow() const;
  Window Find(std::optional<std::u16string_view> className,
              std::optional<std::u16string_view> title) const;
  // A control of the active window by its id (searched through the tree).
  Window Control(int controlId) const;
  Window Control(Window root, int controlId) const;
  std::u16string Text(Window window) const { return window.Text(); }
  std::u16string Caption() const;

  // The screen as it looks now (composed afresh).
  gfx::Bitmap Screen() const;
  gfx::Color Pixel(int x, int y) const;
  bool SaveScreen(const std::string& hostPath) const;
  // What the display was last shown.
  gfx::Bitmap PresentedScreen() const;

 private:
  std::unique_ptr<os::ManualClock> clock_;
  HeadlessDisplay* display_ = nullptr;
  struct Run;
  std::vector<std::unique_ptr<Run>> runs_;
};

}  // namespace ui
