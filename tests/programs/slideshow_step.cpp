// Stands in for the wallpaper program in slideshow tests: started with
// exactly "-T" it runs one slideshow step; each message box the step would
// show is appended to <phone root>/message_boxes.txt as "caption: text".
#include <cstdio>
#include <string>

#include "platform/os/phone_root.h"
#include "platform/os/process.h"
#include "platform/os/text.h"
#include "wallpaper/slideshow_step.h"

int main() {
  if (os::CommandLine() != u"-T") return 0;
  std::string log = os::PhoneRoot() + "/message_boxes.txt";
  return wallpaper::RunSlideshowStep(
      [&](std::u16string_view text, std::u16string_view caption, uint32_t) {
        std::string line = os::ToUtf8(caption) + ": " + os::ToUtf8(text) + "\n";
        if (FILE* out = std::fopen(log.c_str(), "ab")) {
          std::fwrite(line.data(), 1, line.size(), out);
          std::fclose(out);
        }
      });
}
