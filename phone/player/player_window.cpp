/*
 * Runs the player as one window procedure around a single flag, playing_. Creation reads the file
 * once for its validity and length, builds the child controls and starts the sound; after that a
 * timer compares what the phone reports with this player's file. Play, Stop and Follow each change
 * the flag and then call Show, which works out the texts and the bar from the flags and the
 * elapsed time it is given. The class must be registered with its file before the window is
 * created.
 */
#include "phone/player/player_window.h"

#include <algorithm>
#include <vector>

#include "platform/os/clock.h"
#include "platform/os/sound.h"
#include "platform/os/text.h"
#include "platform/ui/keys.h"
#include "platform/ui/menu_bar.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/progress_bar.h"
#include "platform/ui/screen.h"
#include "platform/ui/static_control.h"

namespace phone {

namespace {

constexpr uintptr_t kTickTimer = 1;
constexpr int kLineHeight = 18;
constexpr int kMargin = 6;
// Asynchronous, so the call returns while the sound plays and the timer and keys are still served;
// no default sound stands in for a file that fails.
constexpr uint32_t kPlayFlags = os::kSndAsync | os::kSndNoDefault | os::kSndFilename;

// Takes what follows the last backslash: "\Windows\a.wav" gives "a.wav", and a path without a
// backslash comes back whole.
std::u16string NameOf(std::u16string_view path) {
  const size_t slash = path.rfind(u'\\');
  return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

class Player : public ui::WindowProcedure {
 public:
  explicit Player(std::u16string file) : file_(std::move(file)) {}

  bool OnMessage(const ui::Message& m, ui::LResult& result) override {
    switch (m.id) {
      case ui::WM_CREATE:
        window_ = m.window;
        // Build comes before Play: Play needs playable_ and lengthMs_, and its Show writes into
        // the controls made here.
        Build();
        Play();
        window_.SetTimer(kTickTimer, kPlayerTickMs);
        result = 0;
        return true;
      case ui::WM_TIMER:
        if (m.wParam != kTickTimer) return false;
        Follow();
        result = 0;
        return true;
      case ui::WM_COMMAND:
        switch (ui::LowWord(m.wParam)) {
          case kPlayerPlayCommand:
            Play();
            break;
          case kPlayerStopCommand:
            Stop();
            break;
          default:
            return false;
        }
        result = 0;
        return true;
      case ui::WM_KEYDOWN:
        if (m.wParam != ui::VK_TBACK) return false;
        Stop();
        m.window.Destroy();
        result = 0;
        return true;
      case ui::WM_DESTROY:
        window_.KillTimer(kTickTimer);
        // After Back, Stop has already cleared playing_, so this only acts when the window goes
        // another way during a sound.
        if (playing_) os::StopSound();
        ui::PostQuitMessage(0);
        result = 0;
        return true;
      default:
        return false;
    }
  }

 private:
  void Line(std::u16string text, int id, int top) {
    ui::CreateParams params;
    params.className = std::u16string(ui::kStaticClass);
    params.text = std::move(text);
    // Without word wrap a long file name stays on its one line and is cut off at the edge.
    params.style = ui::WS_CHILD | ui::WS_VISIBLE | ui::SS_LEFTNOWORDWRAP;
    params.rect = {kMargin, top, ui::kWorkArea.Width() - kMargin, top + kLineHeight};
    params.parent = window_;
    params.controlId = id;
    ui::CreateWindow(params);
  }

  void Build() {
    std::vector<uint8_t> bytes;
    // The bytes are dropped after this; only the kind and the length are kept, and Play hands over
    // the path.
    const os::SoundInfo info = os::ReadSoundFile(file_, bytes);
    playable_ = info.kind != os::SoundKind::kInvalid;
    lengthMs_ = playable_ ? info.durationMs : 0;
    Line(file_.empty() ? u"No file" : NameOf(file_), kPlayerNameId, 10);
    Line(u"", kPlayerTimeId, 10 + kLineHeight + 4);
    ui::CreateParams bar;
    bar.className = std::u16string(ui::kProgressClass);
    bar.style = ui::WS_CHILD | ui::WS_VISIBLE;
    // With 18-pixel lines and 4 between them this is 10 + 2 * 22 = 54, so the bar ends at 66 and
    // the state line starts at 74.
    const int top = 10 + 2 * (kLineHeight + 4);
    bar.rect = {kMargin, top, ui::kWorkArea.Width() - kMargin, top + 12};
    bar.parent = window_;
    bar.controlId = kPlayerProgressId;
    ui::CreateWindow(bar);
    Progress().SetRange(0, 100);
    Line(u"", kPlayerStateId, top + 12 + 8);
    Show(0);
  }

  ui::ProgressBar Progress() const { return ui::ProgressBar(window_.Child(kPlayerProgressId)); }

  // Also serves as "play again": the start time is taken anew, so the time shown counts from zero.
  // A file found unplayable in Build is never passed to the sound call.
  void Play() {
    playing_ = playable_ && os::PlaySound(file_, kPlayFlags);
    if (playing_) startedMs_ = os::NowMs();
    Show(0);
  }

  void Stop() {
    if (playing_) os::StopSound();
    playing_ = false;
    Show(0);
  }

  // Reads what the phone plays: the sound counts as this player's while the
  // phone plays this file. The start the service reports is not compared: a
  // preview of the same file by the program that opened the player may still
  // be what an answer describes, and the time played counts from this
  // player's own start.
  void Follow() {
    if (!playing_) return;
    const os::SoundState state = os::CurrentSoundState();
    const bool ours = state.playing && os::EqualsNoCase(state.file, file_);
    if (!ours) {
      // Ran to its end, or something else took the speaker.
      playing_ = false;
      // Silence is taken as having reached the end, so the full length is shown and the state
      // reads "Finished"; another sound playing gives 0 and "Stopped".
      Show(state.playing ? 0 : lengthMs_);
      return;
    }
    // Whole seconds, as the time line shows them: the screen changes once a
    // second at most.
    const int64_t elapsed = std::clamp<int64_t>(os::NowMs() - startedMs_, 0, lengthMs_);
    // For example, 2750 ms becomes 2000, so the ticks up to 3000 leave the screen alone.
    Show(elapsed / 1000 * 1000);
  }

  // Changes only what differs: a screen that does not change lets the
  // phone count the player idle between its seconds.
  void Show(int64_t elapsedMs) {
    SetIfChanged(kPlayerTimeId, PlayerTimeText(elapsedMs) + u" / " + PlayerTimeText(lengthMs_));
    // Multiplies before dividing, or the integer result would stay 0 until the end: 2000 of 8000
    // ms gives 25. A length of 0 is kept out of the division.
    const int percent = lengthMs_ > 0 ? static_cast<int>(elapsedMs * 100 / lengthMs_) : 0;
    if (Progress().Pos() != percent) Progress().SetPos(percent);
    // The order decides: playing wins, then an unplayable file, and only then is the time looked
    // at. Stop passes 0, which therefore reads "Stopped" even when the length is 0.
    std::u16string state = playing_                                  ? u"Playing"
                           : !playable_                              ? u"Cannot play this file"
                           : elapsedMs > 0 && elapsedMs >= lengthMs_ ? u"Finished"
                                                                     : u"Stopped";
    SetIfChanged(kPlayerStateId, state);
  }

  void SetIfChanged(int id, const std::u16string& text) {
    const ui::Window control = window_.Child(id);
    if (control.Text() != text) control.SetText(text);
  }

  std::u16string file_;
  ui::Window window_;
  bool playable_ = false;
  bool playing_ = false;
  int64_t lengthMs_ = 0;
  int64_t startedMs_ = 0;
};

}  // namespace

std::u16string PlayerFileOf(std::u16string_view commandLine) {
  while (!commandLine.empty() && commandLine.front() == u' ') commandLine.remove_prefix(1);
  while (!commandLine.empty() && commandLine.back() == u' ') commandLine.remove_suffix(1);
  // At least two characters are required because a lone quote is both front and back, and size() -
  // 2 would wrap around. Spaces inside the quotes are kept.
  if (commandLine.size() >= 2 && commandLine.front() == u'"' && commandLine.back() == u'"') {
    commandLine = commandLine.substr(1, commandLine.size() - 2);
  }
  return std::u16string(commandLine);
}

// 65999 ms gives "1:05" and a negative time "0:00". Minutes are not carried into hours, so an hour
// reads "60:00".
std::u16string PlayerTimeText(int64_t ms) {
  const int64_t seconds = std::max<int64_t>(ms, 0) / 1000;
  return os::Format(u"%d:%02d", static_cast<int>(seconds / 60), static_cast<int>(seconds % 60));
}

bool RegisterPlayerClass(const std::u16string& file) {
  // The lambda holds its own copy of the path, as it runs later, when a window of the class is
  // created.
  return ui::RegisterClass(kPlayerWindowClass, [file] { return std::make_unique<Player>(file); });
}

ui::Window CreatePlayerWindow() {
  ui::MenuBarKeys keys;
  keys.left = {u"Play", kPlayerPlayCommand, {}};
  keys.right = {u"Stop", kPlayerStopCommand, {}};
  return ui::CreateWindowWithSoftKeys(kPlayerWindowClass, kPlayerWindowTitle, keys);
}

}  // namespace phone
