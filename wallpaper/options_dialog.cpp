/*
 * Lets the user switch the slideshow on or off and choose its interval. WM_INITDIALOG copies
 * minutes_ and enabled_ into the controls, so both must hold their values before Run(). While the
 * dialog is open only the controls change; Accept() copies them back, and nothing else here writes
 * either member.
 */
#include "wallpaper/options_dialog.h"

#include "platform/gfx/canvas.h"
#include "platform/ui/check_box.h"
#include "platform/ui/list_box.h"
#include "wallpaper/resources.h"

namespace wallpaper {

namespace {

// The screen's pixels per inch, as a canvas of it reports them.
int ScreenPixelsPerInch() {
  gfx::Bitmap pixel(1, 1);
  // At 96 pixels per inch the 11-point label font comes to -1056 / 72 = -14, the fraction dropped.
  return gfx::Canvas(pixel).PixelsPerInch();
}

}  // namespace

OptionsDialog::OptionsDialog() : FullScreenDialog(kOptionsMenuBar) {}

int OptionsDialog::Run() {
  return FullScreenDialog::Run(kOptionsDialog);
}

void OptionsDialog::Initialise() {
  list_ = Item(kIntervalList);
  check_ = Item(kSlideshowCheck);
  // 11 points, semi-bold, as a character height.
  labelFont_ = std::make_unique<gfx::Font>(-(11 * ScreenPixelsPerInch()) / 72,
                                           gfx::kFontWeightSemiBold, gfx::FontFamily::kDontCare);
  Item(kIntervalLabel).Send(ui::WM_SETFONT, reinterpret_cast<ui::WParam>(labelFont_.get()), 1);

  const ui::ListBox list(list_);
  int selected = 0;
  for (const IntervalChoice& choice : kIntervalChoices) {
    const int row = list.AddString(choice.text);
    list.SetItemData(row, choice.minutes);
  }
  // Searched once the list is full, by minutes rather than position; if no row matches minutes_,
  // row 0 stays selected.
  for (int row = 0; row < list.Count(); ++row) {
    if (list.ItemData(row) == minutes_) {
      selected = row;
      break;
    }
  }
  list.SetCurSel(selected);

  if (enabled_) {
    ui::CheckBox(check_).SetCheck(true);
  } else {
    list_.Enable(false);
  }
  MainControl().SetFocus();
}

void OptionsDialog::Accept() {
  const ui::ListBox list(list_);
  const intptr_t minutes = list.ItemData(list.CurSel());
  // With no row selected the lookup gives LB_ERR, and the earlier interval is kept.
  if (minutes != ui::LB_ERR) minutes_ = static_cast<int>(minutes);
  enabled_ = ui::CheckBox(check_).IsChecked();
  End(kCommandAccept);
}

bool OptionsDialog::OnDialogMessage(const ui::Message& m, ui::LResult& result) {
  switch (m.id) {
    case ui::WM_INITDIALOG:
      Initialise();
      result = 0;
      return true;
    case ui::WM_COMMAND:
      switch (ui::CommandId(m.wParam)) {
        case kCommandAccept:
          Accept();
          result = 0;
          return true;
        case kSlideshowCheck:
          // Greys the list at once, but enabled_ waits for Accept().
          list_.Enable(ui::CheckBox(check_).IsChecked());
          result = 0;
          return true;
        default:
          return false;
      }
    case ui::WM_DESTROY:
      // The label must not keep a font that goes with this object.
      if (Item(kIntervalLabel).IsValid()) Item(kIntervalLabel).Send(ui::WM_SETFONT, 0, 0);
      // Reported as unhandled despite the work done, so destruction still gets its usual handling.
      return false;
    default:
      return false;
  }
}

}  // namespace wallpaper
