// A program of the phone with one visible top-level window, for the screen
// server's tests. Its command line, words separated by spaces:
//   window CLASS TITLE RRGGBB [crash|hang]
//     makes the window (its work area painted RRGGBB) and runs its message
//     loop; exits with 40 + the quit code, so a posted quit (code 0) gives
//     40 and the window's destruction (which quits with 7) gives 47. With
//     "crash" the first key aborts the program, with "hang" it never returns;
//     with "sound" the keys 1 and 2 start and stop the vibrator, 3 plays
//     \Windows\a.wav and 4 stops it.
//   post CLASS TITLE MESSAGE
//     finds the window (any process of the phone) and posts it MESSAGE;
//     exits 0 when posted, 1 when there is no such window, 2 when the post
//     failed.
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/os/clock.h"
#include "platform/os/process.h"
#include "platform/os/sound.h"
#include "platform/os/text.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"

namespace {

std::vector<std::u16string> Words(std::u16string_view text) {
  std::vector<std::u16string> words;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(u' ', start);
    if (end == std::u16string_view::npos) end = text.size();
    if (end > start) words.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

class Procedure : public ui::WindowProcedure {
 public:
  explicit Procedure(std::u16string onKey) : onKey_(std::move(onKey)) {}
  bool OnMessage(const ui::Message& message, ui::LResult& result) override {
    if (message.id == ui::WM_KEYDOWN && onKey_ == u"crash") std::abort();
    if (message.id == ui::WM_KEYDOWN && onKey_ == u"hang") {
      while (true) os::Sleep(1000);
    }
    if (message.id == ui::WM_KEYDOWN && onKey_ == u"sound") {
      switch (message.wParam) {
        case ui::VK_0 + 1:
          os::StartVibrate();
          break;
        case ui::VK_0 + 2:
          os::StopVibrate();
          break;
        case ui::VK_0 + 3:
          os::PlaySound(u"\\Windows\\a.wav", os::kSndAsync | os::kSndFilename);
          break;
        case ui::VK_0 + 4:
          os::StopSound();
          break;
      }
      result = 0;
      return true;
    }
    if (message.id == ui::WM_DESTROY) {
      ui::PostQuitMessage(7);
      result = 0;
      return true;
    }
    return false;
  }

 private:
  std::u16string onKey_;
};

}  // namespace

int main() {
  const std::vector<std::u16string> words = Words(os::CommandLine());
  if (words.size() >= 4 && words[0] == u"window") {
    const auto rgb = static_cast<uint32_t>(std::strtoul(os::ToUtf8(words[3]).c_str(), nullptr, 16));
    const gfx::Color color = gfx::Rgb((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    const std::u16string onKey = words.size() > 4 ? words[4] : u"";
    ui::RegisterClass(
        words[1], [onKey] { return std::make_unique<Procedure>(onKey); }, color);
    ui::CreateParams params;
    params.className = words[1];
    params.text = words[2];
    params.style = ui::WS_VISIBLE;
    params.rect = ui::kWorkArea;
    if (ui::CreateWindow(params).IsNull()) return 1;
    return 40 + ui::RunMessageLoop();
  }
  if (words.size() == 4 && words[0] == u"post") {
    const ui::Window window = ui::FindWindow(words[1], words[2]);
    if (window.IsNull()) return 1;
    return window.Post(static_cast<uint32_t>(os::ParseDecimal(words[3]))) ? 0 : 2;
  }
  return 3;
}
