// The slideshow's options: on or off, and how often the background changes.
// The caller sets the values, runs the dialog and reads them back; they
// change only when the user accepts.
#pragma once

#include <array>
#include <memory>
#include <string_view>

#include "common/full_screen_dialog.h"
#include "platform/gfx/font.h"

namespace wallpaper {

struct IntervalChoice {
  std::u16string_view text;
  int minutes;
};

// The intervals offered, in the list's order.
inline constexpr std::array<IntervalChoice, 8> kIntervalChoices{{
    {u"15 minutes", 15},
    {u"30 minutes", 30},
    {u"1 hour", 60},
    {u"2 hours", 120},
    {u"3 hours", 180},
    {u"6 hours", 360},
    {u"12 hours", 720},
    {u"24 hours", 1440},
}};

class OptionsDialog : public common::FullScreenDialog {
 public:
  OptionsDialog();

  void SetValues(int minutes, bool enabled) {
    minutes_ = minutes;
    enabled_ = enabled;
  }
  // 1 when accepted, 2 when cancelled.
  int Run();
  int Minutes() const { return minutes_; }
  bool Enabled() const { return enabled_; }

 protected:
  bool OnDialogMessage(const ui::Message& message, ui::LResult& result) override;
  // The interval list, unless it is disabled and cannot take the focus:
  // then the box that enables it.
  ui::Window MainControl() const override { return list_.IsEnabled() ? list_ : check_; }

 private:
  void Initialise();
  void Accept();

  int minutes_ = 15;
  bool enabled_ = false;
  ui::Window list_;
  ui::Window check_;
  std::unique_ptr<gfx::Font> labelFont_;
};

}  // namespace wallpaper
