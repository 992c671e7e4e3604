#include "wallpaper/wallpaper_dialog.h"

#include <array>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/provisioning_requests.h"
#include "common/storage_places.h"
#include "common/wait_dialog.h"
#include "platform/gfx/canvas.h"
#include "platform/os/clock.h"
#include "platform/os/file.h"
#include "platform/os/find_file.h"
#include "platform/os/shell_folders.h"
#include "platform/os/text.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_box.h"
#include "platform/ui/paint_scope.h"
#include "platform/ui/screen.h"
#include "wallpaper/options_dialog.h"
#include "wallpaper/resources.h"
#include "wallpaper/slideshow_scheduler.h"
#include "wallpaper/slideshow_step.h"

namespace wallpaper {

namespace {

constexpr std::array<std::u16string_view, 3> kPictureKinds = {u"*.gif", u"*.jpg", u"*.bmp"};
constexpr int kAllSubfolders = -1;
constexpr uint32_t kSystemAttribute = 0x4;

}  // namespace

gfx::Rect PreviewPlace(gfx::Size size) {
  const int boxWidth = kImageBox.Width(), boxHeight = kImageBox.Height();
  const int w = size.width, h = size.height;
  if (w <= boxWidth && h <= boxHeight) {
    const int left = kImageBox.left + (boxWidth - w) / 2;
    const int top = kImageBox.top + (boxHeight - h) / 2;
    return {left, top, left + w, top + h};
  }
  if (w > h) {
    const int height = h * boxWidth / w;
    const int top = kImageBox.top + (boxHeight - height) / 2;
    return {kImageBox.left, top, kImageBox.left + boxWidth, top + height};
  }
  const int width = w * boxHeight / h;
  const int left = kImageBox.left + (boxWidth - width) / 2;
  return {left, kImageBox.top, left + width, kImageBox.top + boxHeight};
}

WallpaperDialog::WallpaperDialog(int menuBarTemplate) : FullScreenDialog(menuBarTemplate) {}

WallpaperDialog::~WallpaperDialog() = default;

int WallpaperDialog::Run() {
  return FullScreenDialog::Run(kMainDialog);
}

void WallpaperDialog::Initialise() {
  const ui::Window self = window();
  formats_ = {ui::LoadString(kSizeString), ui::LoadString(kPositionString),
              ui::LoadString(kSelectedCountString), ui::LoadString(kCountCaptionString)};
  gfx::Rect listRect = self.ClientRect();
  listRect.bottom -= kListBottomMargin;
  list_.Create(self, listRect, common::kShowCheck | common::kShowText);
  checkImages_ =
      ui::ImageList::FromResource(kCheckStrip, kCheckStripCellWidth, kCheckStripTransparent);
  // Without the strip the list draws no check marks; the ticks still count.
  if (!checkImages_.IsEmpty()) list_.list().SetImageList(&checkImages_, ui::LVSIL_SMALL);
  list_.SetCheckImages(0, 1);

  common::WaitDialog wait;
  wait.SetAnimation(u"***", 100, 25);
  wait.Open(self, ui::LoadString(kSearchingString), u"Wallpaper", 0);

  settingsPath_ = SlideshowDocument::DefaultPath();
  if (!document_.Load(settingsPath_)) {
    ui::MessageBox(self, kLoadFailedText, kLoadFailedCaption, 0);
  }
  SearchAndFill();
  wait.Close(200);
}

void WallpaperDialog::SearchAndFill() {
  ui::SetCursor(ui::IDC_WAIT);
  // Each place is walked once for the three kinds, the attributes coming
  // with the listing. The persistent Windows folder is often the phone's
  // Windows folder itself: a picture found twice is listed where it was
  // found first.
  constexpr auto kDetail = os::FindDetail::kAttributes;
  finder_.KeepEachFileOnce();
  finder_.SearchEach(common::ApplicationDataFolder() + u"Home\\", kPictureKinds, 0, kDetail);
  finder_.SearchEach(common::PersistentWindowsFolder(), kPictureKinds, 0, kDetail);
  // Without a card there is no card to search: a bare pattern would walk the
  // whole phone and list every picture of every program.
  const std::u16string card = common::StorageCardRoot();
  if (!card.empty()) finder_.SearchEach(card, kPictureKinds, kAllSubfolders, kDetail);
  finder_.SearchEach(u"\\Windows\\", kPictureKinds, 0, kDetail);
  ui::SetCursor(ui::IDC_APPSTARTING);

  // How many times the document names each picture: that many found
  // entries of it get ticked.
  std::unordered_map<std::u16string, int> unticked;
  const int imageCount = document_.ImageCount();
  for (int i = 0; i < imageCount; ++i) ++unticked[document_.Image(i)];

  // The rows go in at once, then the ticks.
  const int found = finder_.ResultCount();
  std::vector<common::ListItem> items;
  std::vector<int> ticked;
  items.reserve(static_cast<size_t>(found));
  for (int index = 0; index < found; ++index) {
    const common::FoundFile& file = finder_.Result(index);
    if (file.attributes & kSystemAttribute) continue;
    if (!unticked.empty()) {
      const auto named = unticked.find(file.path);
      if (named != unticked.end() && named->second > 0) {
        --named->second;
        ticked.push_back(static_cast<int>(items.size()));
      }
    }
    items.push_back({file.name, file.path, 0});
  }
  const int first = list_.AddItems(items);
  if (first >= 0) {
    for (int row : ticked) list_.SetChecked(first + row, true);
  }
  list_.FillWidth();
  list_.SortByText();
  list_.window().SetFocus();
  list_.SelectRow(0);
}

int WallpaperDialog::TickedCount() const {
  return list_.CheckedCount();
}

void WallpaperDialog::Paint() {
  ui::PaintScope paint(window());
  lastPainted_ = paint.rect();
  gfx::Canvas& dc = paint.canvas();
  dc.FillRect(kPreviewArea, kPreviewAreaColour);
  dc.FillRect(kImageBox, kImageBoxColour);
  const std::array<gfx::Point, 5> areaFrame{{{0, 109}, {176, 109}, {176, 180}, {0, 180}, {0, 109}}};
  dc.Polyline(areaFrame);
  const std::array<gfx::Point, 5> boxFrame{{{3, 111}, {68, 111}, {68, 177}, {3, 177}, {3, 111}}};
  dc.Polyline(boxFrame);

  int w = 0, h = 0;
  const int selected = list_.SelectedRow();
  if (redrawImage_) {
    const std::u16string path = list_.GetItemHidden(selected);
    ++previewDecodes_;
    // Drawn into the box at most: decoded no larger than that needs, and
    // kept, so that going back to a picture does not decode it again.
    PreviewCache::Preview* preview =
        previews_.Load(dc, path, {kImageBox.Width(), kImageBox.Height()});
    if (preview) {
      w = preview->Width();
      h = preview->Height();
      const gfx::Rect place = PreviewPlace({w, h});
      if (w <= kImageBox.Width() && h <= kImageBox.Height()) {
        preview->Draw(dc, place.left, place.top, -1, -1);
      } else {
        preview->Draw(dc, place.left, place.top, place.Width(), place.Height());
      }
    }
  }

  gfx::CanvasState saved(dc);
  dc.SelectFont(&previewFont_);
  dc.SetBackgroundMode(gfx::BackgroundMode::kTransparent);
  dc.SetTextColor(kPreviewTextColour);
  const int ticked = TickedCount();
  constexpr unsigned kFlags = kPreviewTextFlags;
  dc.DrawText(os::Format(formats_.size, w, h), kSizeText, kFlags);
  dc.DrawText(os::Format(formats_.position, selected + 1, list_.RowCount()), kPositionText, kFlags);
  dc.DrawText(os::Format(formats_.selectedCount, ticked), kSelectedCountText, kFlags);
  const std::u16string caption = os::Format(formats_.countCaption, ticked);
  if (window().Text() != caption) window().SetText(caption);
}

void WallpaperDialog::OnListKey(uint32_t key) {
  // The list takes every key, Back included, and reports it here.
  if (key == ui::VK_TBACK) {
    End(kCommandCancel);
    return;
  }
  // Paint fills the whole preview area first, so what is invalidated inside
  // it needs no erasing beforehand.
  const int selected = list_.SelectedRow();
  if (selected == lastSelected_) {
    redrawImage_ = false;
    window().Invalidate(kSelectedCountText, false);
  } else {
    redrawImage_ = true;
    lastSelected_ = selected;
    window().Invalidate(kPreviewArea, false);
  }
  if (key == ui::VK_RETURN && list_.HasRow(lastSelected_)) {
    list_.SetChecked(lastSelected_, !list_.IsChecked(lastSelected_));
  }
}

void WallpaperDialog::Accept() {
  std::vector<std::u16string> paths;
  const int rows = list_.RowCount();
  for (int row = 0; row < rows; ++row) {
    if (list_.IsChecked(row)) paths.push_back(list_.GetItemHidden(row));
  }
  document_.SetImages(std::move(paths));
  document_.Save(settingsPath_);
  End(kCommandAccept);
}

void WallpaperDialog::ClearSelection() {
  const int rows = list_.RowCount();
  for (int row = 0; row < rows; ++row) {
    if (list_.IsChecked(row)) list_.SetChecked(row, false);
  }
  // The count and the caption show the cleared ticks as the menu closes,
  // without decoding the picture again.
  redrawImage_ = false;
  window().Invalidate(kSelectedCountText, false);
}

void WallpaperDialog::RunOptions() {
  const SlideshowSetup setup = document_.Setup();
  OptionsDialog options;
  options.SetValues(setup.intervalMinutes, setup.slideshowOn);
  if (options.Run() == kCommandAccept) {
    document_.SetSetup(setup.sizeLimitOn, options.Minutes(), options.Enabled(),
                       setup.sizeLimit.width, setup.sizeLimit.height);
    document_.Save(settingsPath_);
    if (options.Enabled()) {
      SlideshowScheduler().ScheduleNextRun(os::ProgramFilePath(), os::LocalTime(),
                                           IntervalFromMinutes(options.Minutes()));
    }
  }
  redrawImage_ = true;
  window().Invalidate(kPreviewArea, false);
}

bool WallpaperDialog::OnCommand(int command) {
  switch (command) {
    case kCommandAccept:
      Accept();
      return true;
    case kCommandSetBackground:
      // With no picture selected there is nothing to set; the empty path
      // would remove the background instead.
      if (list_.HasRow(list_.SelectedRow())) {
        common::ApplyHomeBackground(list_.GetItemHidden(list_.SelectedRow()));
      }
      return true;
    case kCommandClearSelection:
      ClearSelection();
      return true;
    case kCommandOptions:
      RunOptions();
      return true;
    default:
      return false;  // Cancel (2) ends the dialog in the shared handling
  }
}

bool WallpaperDialog::OnDialogMessage(const ui::Message& m, ui::LResult& result) {
  switch (m.id) {
    case ui::WM_INITDIALOG:
      Initialise();
      result = 0;
      return true;
    case ui::WM_PAINT:
      Paint();
      result = 0;
      return true;
    case common::WM_LIST_KEY:
      OnListKey(static_cast<uint32_t>(m.wParam));
      result = 0;
      return true;
    case ui::WM_COMMAND:
      if (!OnCommand(ui::CommandId(m.wParam))) return false;
      result = 0;
      return true;
    default:
      return false;
  }
}

}  // namespace wallpaper
