/*
 * Turns a command line into a list of attachment paths and shows them in a compose window built
 * from lines of static text. The paths are copied into the window class when it is registered, so
 * registration has to come before the window is created. Destroying the window posts the quit
 * message that ends the program's message loop.
 */
#include "phone/tmail/mail_compose_window.h"

#include "platform/ui/keys.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/screen.h"
#include "platform/ui/static_control.h"

namespace phone {

namespace {

constexpr int kLineHeight = 18;

class MailCompose : public ui::WindowProcedure {
 public:
  explicit MailCompose(std::vector<std::u16string> attachments)
      : attachments_(std::move(attachments)) {}

  bool OnMessage(const ui::Message& m, ui::LResult& result) override {
    switch (m.id) {
      case ui::WM_CREATE: {
        int top = 4;
        // Adds one row and moves `top` down for the next: the three fixed rows start at 4, 22 and
        // 40, the first attachment at 58.
        auto line = [&](std::u16string text, int id) {
          ui::CreateParams params;
          params.className = std::u16string(ui::kStaticClass);
          params.text = std::move(text);
          params.style = ui::WS_CHILD | ui::WS_VISIBLE | ui::SS_LEFTNOWORDWRAP;
          params.rect = {4, top, ui::kWorkArea.Width() - 4, top + kLineHeight};
          params.parent = m.window;
          params.controlId = id;
          ui::CreateWindow(params);
          top += kLineHeight;
        };
        line(u"To:", 1);
        line(u"Subject:", 2);
        line(attachments_.empty() ? u"No attachments" : u"Attachments:", 3);
        int id = 100;
        for (const std::u16string& path : attachments_) {
          const size_t slash = path.rfind(u'\\');
          // Only the file name is shown, while attachments_ keeps the full path. Row ids count up
          // from 100, clear of the fixed rows' 1 to 3.
          line(slash == std::u16string::npos ? path : path.substr(slash + 1), id++);
        }
        result = 0;
        return true;
      }
      case ui::WM_KEYDOWN:
        if (m.wParam != ui::VK_TBACK) return false;
        m.window.Destroy();
        result = 0;
        return true;
      case ui::WM_DESTROY:
        ui::PostQuitMessage(0);
        result = 0;
        return true;
      default:
        return false;
    }
  }

 private:
  std::vector<std::u16string> attachments_;
};

}  // namespace

// Works in two passes: split the line into words, then pair each "-attach" with the word after it.
// `-attach "a b.wav" -attach c.wav` becomes four words and yields "a b.wav" and "c.wav".
std::vector<std::u16string> ParseMailAttachments(std::u16string_view line) {
  struct Word {
    std::u16string text;
    bool quoted = false;
  };
  std::vector<Word> words;
  size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && line[at] == u' ') ++at;
    if (at >= line.size()) break;
    if (line[at] == u'"') {
      // A quote that is never closed runs to the end of the line.
      const size_t close = std::min(line.find(u'"', at + 1), line.size());
      words.push_back({std::u16string(line.substr(at + 1, close - at - 1)), true});
      at = std::min(close + 1, line.size());
    } else {
      const size_t end = std::min(line.find(u' ', at), line.size());
      words.push_back({std::u16string(line.substr(at, end - at)), false});
      at = end;
    }
  }
  std::vector<std::u16string> attachments;
  // Stopping one word early means a trailing "-attach" with nothing after it is ignored. Written
  // as i + 1, the test also holds for an empty list, where size() - 1 would wrap.
  for (size_t i = 0; i + 1 < words.size(); ++i) {
    // The quoted flag matters here: "-attach" in quotes is an ordinary word, not the option.
    if (words[i].quoted || words[i].text != u"-attach") continue;
    if (!words[i + 1].text.empty()) attachments.push_back(words[i + 1].text);
    // Steps over the argument just taken, so a path that itself reads "-attach" is not taken for
    // another option.
    ++i;
  }
  return attachments;
}

bool RegisterMailComposeClass(const std::vector<std::u16string>& attachments) {
  // The factory holds its own copy of the paths, so the caller's vector may be gone by the time a
  // window is created.
  return ui::RegisterClass(kMailWindowClass,
                           [attachments] { return std::make_unique<MailCompose>(attachments); });
}

ui::Window CreateMailComposeWindow() {
  ui::CreateParams params;
  params.className = std::u16string(kMailWindowClass);
  params.text = std::u16string(kMailWindowTitle);
  params.style = ui::WS_VISIBLE;
  params.rect = ui::kWorkArea;
  return ui::CreateWindow(params);
}

}  // namespace phone
