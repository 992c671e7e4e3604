// Whether every text of the screen fits its rectangle: each screen is
// painted afresh while a text log records what the canvases lay out, and
// each text is measured against the rectangle it was laid out in. A line
// whose ink leaves its rectangle (a word or number cut at the right, a line
// cut at the bottom, a mark cut at the top) and a text shortened with "…"
// are all cuts; only the names a test allows may end with "…".
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gfx/canvas.h"
#include "platform/gfx/text_log.h"
#include "platform/os/text.h"
#include "platform/ui/test_driver.h"
#include "platform/ui/window.h"

namespace testing_support {

// What is wrong with one laid-out text, or "" when it fits.
inline std::string CutOf(const gfx::DrawnText& drawn, bool mayShorten) {
  if (drawn.lines.empty() || drawn.text.empty()) return "";
  const gfx::Rect limit = (drawn.flags & gfx::DT_NOCLIP) ? drawn.clip : drawn.box;
  const std::string text = "\"" + os::ToUtf8(drawn.text) + "\"";
  const std::string box = " in a box " + std::to_string(drawn.box.Width()) + " x " +
                          std::to_string(drawn.box.Height()) + " at (" +
                          std::to_string(drawn.box.left) + ", " + std::to_string(drawn.box.top) +
                          ")";
  if (drawn.shortened && !mayShorten) return text + " ends with an ellipsis" + box;
  // What counts is the ink: a descender-less digit may sit in a box lower
  // than its font's cell, a mark over a capital may not leave the box.
  for (size_t i = 0; i < drawn.lines.size() && i < drawn.inks.size(); ++i) {
    const gfx::Rect& ink = drawn.inks[i];
    if (ink.IsEmpty()) continue;
    const std::string which = " line " + std::to_string(i + 1) + " of " +
                              std::to_string(drawn.lines.size()) + " (" +
                              std::to_string(drawn.lines[i].Width()) + " px wide)";
    if (ink.left < limit.left || ink.right > limit.right) return text + which + " is cut" + box;
    if (ink.bottom > limit.bottom) return text + which + " is cut at the bottom" + box;
    if (ink.top < limit.top) return text + which + " is cut at the top" + box;
  }
  return "";
}

// Invalidates every window so that the next idle paints each afresh.
inline void InvalidateAll(ui::Window window) {
  window.Invalidate(true);
  for (ui::Window child : window.Children()) InvalidateAll(child);
}

class TextFitCheck {
 public:
  // Names (whole texts) that may end with "…" because no rectangle could
  // hold the longest of them.
  void AllowShortened(std::u16string text) { shortenable_.push_back(std::move(text)); }

  // Paints the whole screen afresh and expects every text on it to fit;
  // `screen` names it in the failures. Returns the texts seen.
  std::vector<gfx::DrawnText> ExpectFits(ui::TestDriver& driver, const std::string& screen) {
    log_.Take();
    for (ui::Window top : ui::TopLevelWindows()) InvalidateAll(top);
    driver.PumpUntilIdle();
    const gfx::Bitmap composed = driver.Screen();  // the title band and its caption
    std::vector<gfx::DrawnText> drawn = log_.Take();
    bool any = false;
    for (const gfx::DrawnText& text : drawn) {
      // A control scrolled out of sight is measured when it comes into view.
      if (text.clip.IsEmpty()) continue;
      any = any || !text.text.empty();
      const bool mayShorten =
          std::find(shortenable_.begin(), shortenable_.end(), text.text) != shortenable_.end();
      const std::string cut = CutOf(text, mayShorten);
      EXPECT_TRUE(cut.empty()) << cut << " on " << screen;
    }
    EXPECT_TRUE(any) << "no text drawn on " << screen;
    if (const char* keep = std::getenv("STYLEKIT_FIT_SCREENS")) {
      std::string name = screen;
      std::replace_if(
          name.begin(), name.end(),
          [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
      driver.SaveScreen(std::string(keep) + "/" + name + ".png");
    }
    return drawn;
  }

 private:
  gfx::TextLog log_;
  std::vector<std::u16string> shortenable_;
};

}  // namespace testing_support
