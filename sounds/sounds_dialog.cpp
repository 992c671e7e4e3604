#include "sounds/sounds_dialog.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_finder.h"
#include "common/storage_places.h"
#include "common/wait_dialog.h"
#include "platform/os/clock.h"
#include "platform/os/shell.h"
#include "platform/os/sound.h"
#include "platform/os/text.h"
#include "platform/ui/keys.h"
#include "platform/ui/list_box_table.h"
#include "platform/ui/messages.h"
#include "platform/ui/resources.h"
#include "platform/ui/screen.h"
#include "platform/ui/shell_file_info.h"
#include "sounds/resources.h"

namespace sounds {
namespace {

constexpr uint32_t kPreviewFlags = os::kSndAsync | os::kSndNoDefault | os::kSndFilename;
constexpr int kSoundRows = EventSoundTable::kSoundRowCount;

// Shows the wait cursor for a scope.
class WaitCursor {
 public:
  WaitCursor() : previous_(ui::SetCursor(ui::IDC_WAIT)) {}
  ~WaitCursor() { ui::SetCursor(previous_); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  int previous_;
};

// The messaging program reads the event sounds when it starts; asking it to
// quit makes it pick up what was chosen here.
void CloseMessaging() {
  const ui::Window inbox = ui::FindWindow(kInboxClass, kInboxTitle);
  if (inbox.IsValid()) inbox.Post(ui::WM_QUIT, 0, 0);
}

// The rows every sound list shows, in its order: the display name of each
// file (card files keep their mark in front), sorted as a sorted list sorts
// them (letter case aside, equal names in the order of the file table),
// then Vibrate (N) and None (N + 1). Their texts lie in one block the lists
// hold.
struct SoundListRows {
  std::vector<ui::ListBoxRow> rows;
  std::shared_ptr<const std::u16string> texts;
};

SoundListRows MakeSoundListRows(const SoundFileTable& files) {
  const size_t count = files.size();
  // The files were listed a moment ago by the search.
  ui::ShellFileInfoBatch shell;
  auto texts = std::make_shared<std::u16string>();
  std::vector<size_t> ends;
  ends.reserve(count + 2);
  const auto add = [&](std::u16string_view text) {
    texts->append(text);
    ends.push_back(texts->size());
  };
  for (const SoundFileEntry& file : files) {
    const bool onCard = !file.name.empty() && file.name[0] == u'*';
    std::u16string_view name = shell.ListedFileName(file.path);
    // The listing's name when the shell gives none.
    if (name.empty()) name = std::u16string_view(file.name).substr(onCard ? 1 : 0);
    if (onCard) texts->push_back(u'*');
    add(name);
  }
  add(kVibrateText);
  add(kNoneText);

  SoundListRows list;
  list.rows.resize(count + 2);
  size_t start = 0;
  for (size_t i = 0; i < count + 2; ++i) {
    list.rows[i] = {std::u16string_view(*texts).substr(start, ends[i] - start),
                    static_cast<intptr_t>(i)};
    start = ends[i];
  }
  // The names compared in lower case, as the lists compare them.
  const std::u16string lowered = os::ToLowerCase(*texts);
  const auto key = [&](const ui::ListBoxRow& row) {
    return std::u16string_view(lowered).substr(static_cast<size_t>(row.text.data() - texts->data()),
                                               row.text.size());
  };
  std::stable_sort(
      list.rows.begin(), list.rows.begin() + static_cast<ptrdiff_t>(count),
      [&](const ui::ListBoxRow& a, const ui::ListBoxRow& b) { return key(a) < key(b); });
  list.texts = std::move(texts);
  return list;
}

}  // namespace

SoundsDialog::SoundsDialog(int menuBarTemplate, SoundHandOff handOff)
    : FullScreenDialog(menuBarTemplate),
      handOff_(std::move(handOff)),
      labelFont_(kLabelFontHeight, kLabelFontWeight) {
  previewed_.fill(-1);
}

bool SoundsDialog::OnDialogMessage(const ui::Message& m, ui::LResult& result) {
  switch (m.id) {
    case ui::WM_INITDIALOG:
      Initialise();
      // The focus is given to the first row's list.
      result = 0;
      return true;
    case ui::WM_TIMER:
      if (m.wParam != kPreviewTimer) return false;
      Preview();
      result = 0;
      return true;
    case ui::WM_KEYDOWN:
      if (m.wParam != ui::VK_TBACK) return false;
      Cancel();
      result = 0;
      return true;
    case ui::WM_COMMAND:
      switch (ui::CommandId(m.wParam)) {
        case kCommandAccept:
          Accept();
          break;
        case kCommandCancel:
          Cancel();
          break;
        case kCommandSaveRow:
          SaveFocusedRow();
          break;
        case kCommandPlay:
          Play();
          break;
        case kCommandSendByMail:
          SendByMail();
          break;
        case kCommandSendByInfrared:
          SendByInfrared();
          break;
        case kCommandReceiveByInfrared:
          if (handOff_.receiveByInfrared) handOff_.receiveByInfrared();
          break;
        default:
          return false;  // the lists' own notices
      }
      result = 0;
      return true;
    default:
      return false;
  }
}

void SoundsDialog::Initialise() {
  for (int row = 0; row < EventSoundTable::kRowCount; ++row) {
    const EventSoundRow& entry = EventSoundTable::Row(row);
    lists_[row] = Item(entry.listId);
    Item(entry.labelId).Send(ui::WM_SETFONT, reinterpret_cast<ui::WParam>(&labelFont_), 0);
  }

  common::WaitDialog wait;
  wait.SetAnimation(u"***", 100, 25);
  wait.Open(window(), ui::LoadString(kSearchingString), u"Searching Sound Files", 0);

  BuildFileTable();
  const EventSettings settings = ReadEventSettings(files_);
  const int count = FileCount();

  // One display name per file, sorted once, and the same table of rows
  // shown by all thirteen lists rather than each filling its own.
  const SoundListRows rows = MakeSoundListRows(files_);
  const ui::ListBoxTable table(rows.rows, rows.texts);
  for (int row = 0; row < kSoundRows; ++row) {
    List(row).InsertTable(-1, table);
    saved_[row] = settings.savedIndex[row];
    // A row that shows its stored file has previewed it already.
    if (settings.matched[row]) previewed_[row] = settings.savedIndex[row];
  }

  const ui::ListBox keypress = List(EventSoundTable::kKeypressRow);
  for (std::u16string_view text : kBeepModeTexts) keypress.AddString(text);
  // A missing value reads as the registry wrapper's no-store marker, which
  // selects nothing.
  if (settings.beepMode < kBeepModeTexts.size()) {
    keypress.SetCurSel(static_cast<int>(settings.beepMode));
  }
  saved_[EventSoundTable::kKeypressRow] = static_cast<int>(settings.beepMode);

  // Every sound list holds the rows in the same order: the rows map a
  // position to its entry.
  if (count > 0) {
    for (int position = 0; position < count + 2; ++position) {
      const intptr_t entry = rows.rows[static_cast<size_t>(position)].data;
      for (int row = 0; row < kSoundRows; ++row) {
        if (saved_[row] == entry) List(row).SetCurSel(position);
      }
    }
  }

  lists_[0].SetFocus();
  wait.Close(200);
  window().SetTimer(kPreviewTimer, kPreviewPeriodMs);
}

void SoundsDialog::BuildFileTable() {
  WaitCursor cursor;
  // Each place is walked once for both kinds, in the order two searches
  // would give.
  static constexpr std::u16string_view kKinds[] = {u"*.wav", u"*.mid"};
  common::FileFinder finder;
  finder.SearchEach(kWindowsFolder, kKinds, 0);
  const std::u16string card = common::StorageCardRoot();
  if (!card.empty()) finder.SearchEach(card, kKinds, -1);
  const int count = finder.ResultCount();
  files_.clear();
  files_.reserve(count);
  for (int i = 0; i < count; ++i) {
    const common::FoundFile& found = finder.Result(i);
    SoundFileEntry entry{found.name, found.path};
    if (!card.empty() && found.path.find(card) != std::u16string::npos) {
      entry.name.insert(0, 1, u'*');
    }
    files_.push_back(std::move(entry));
  }
  finder.Clear();
}

int SoundsDialog::FocusedRow(int rows) const {
  const ui::Window focus = ui::GetFocus();
  if (focus.IsNull()) return -1;
  for (int row = 0; row < rows; ++row) {
    if (lists_[row] == focus) return row;
  }
  return -1;
}

int SoundsDialog::CurrentChoice(int row) const {
  const ui::ListBox list = List(row);
  const int selection = list.CurSel();
  if (row == EventSoundTable::kKeypressRow) return selection;
  return selection < 0 ? -1 : static_cast<int>(list.ItemData(selection));
}

std::u16string SoundsDialog::ChoicePath(int row) const {
  if (row < 0) return {};
  const int choice = CurrentChoice(row);
  if (choice < 0 || choice >= FileCount()) return {};
  return files_[choice].path;
}

void SoundsDialog::Preview() {
  const int row = FocusedRow(kSoundRows);
  if (row < 0) return;
  if (currentRow_ != row) {
    // Arriving on a row: whatever the last row played stops, and the
    // arrival itself previews nothing.
    currentRow_ = row;
    os::StopSound();
    played_[row] = true;
    return;
  }
  const int choice = CurrentChoice(row);
  // "None" and no selection at all have nothing to preview.
  if (choice < 0 || choice > FileCount()) return;
  if (choice != previewed_[row]) {
    // A new choice is previewed on the next tick, if it is still the choice.
    previewed_[row] = choice;
    played_[row] = false;
    return;
  }
  if (played_[row]) return;
  played_[row] = true;
  if (choice == FileCount()) {
    os::StartVibrate();
    os::Sleep(kVibratePreviewMs);
    os::StopVibrate();
  } else {
    os::PlaySound(files_[choice].path, kPreviewFlags);
  }
}

void SoundsDialog::Accept() {
  {
    WaitCursor cursor;
    window().KillTimer(kPreviewTimer);
    os::StopSound();
    CloseMessaging();
    for (int row = 0; row < EventSoundTable::kRowCount; ++row) {
      const int choice = CurrentChoice(row);
      if (choice != saved_[row]) WriteEventSetting(files_, row, choice);
    }
  }
  End(ui::IDCANCEL);
}

void SoundsDialog::Cancel() {
  CloseMessaging();
  window().KillTimer(kPreviewTimer);
  os::StopSound();
  End(ui::IDCANCEL);
}

void SoundsDialog::SaveFocusedRow() {
  const int row = FocusedRow(EventSoundTable::kRowCount);
  if (row < 0) return;
  const int choice = CurrentChoice(row);
  // A list without a selection has nothing to store.
  if (choice < 0 || choice == saved_[row]) return;
  WriteEventSetting(files_, row, choice);
  saved_[row] = choice;
}

void SoundsDialog::Play() {
  const std::u16string path = ChoicePath(FocusedRow(kSoundRows));
  if (path.empty()) return;
  os::ShellOpen({path, {}, u"open", os::kShowMinimized});
}

void SoundsDialog::SendByMail() {
  if (handOff_.sendByMail) handOff_.sendByMail(ChoicePath(FocusedRow(kSoundRows)));
}

void SoundsDialog::SendByInfrared() {
  const std::u16string path = ChoicePath(FocusedRow(kSoundRows));
  if (path.empty() || !handOff_.sendByInfrared) return;
  handOff_.sendByInfrared(ui::GetActiveWindow(), path);
}

}  // namespace sounds
