// Runs a suite program of a phone inside this process on a headless screen,
// presses keys, saves the screen as PNG and ends the program: pictures of
// the demo without the emulator.
//
// Usage: headless_shot PHONE_DIR PROGRAM FILE.png [KEY...]
// Keys: left-soft right-soft back enter up down left right 0-9.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/launcher_program.h"
#include "platform/os/phone_root.h"
#include "platform/os/shell_folders.h"
#include "platform/ui/keys.h"
#include "platform/ui/test_driver.h"
#include "platform/ui/window.h"

namespace {

struct Program {
  std::string_view name;
  std::u16string_view phonePath;
  std::function<int(std::u16string_view)> run;
};

const Program kPrograms[] = {
    {"launcher", u"\\Program Files\\Stylekit\\launcher.exe", launcher::RunLauncher},
};

// A program that ignores Back this many times is not going to end by keys.
constexpr int kMostBackPresses = 8;

bool KeyCodeOf(std::string_view name, uint32_t& key) {
  struct Named {
    std::string_view name;
    uint32_t key;
  };
  static const Named kKeys[] = {
      {"left-soft", ui::VK_TSOFT1},
      {"right-soft", ui::VK_TSOFT2},
      {"back", ui::VK_TBACK},
      {"enter", ui::VK_RETURN},
      {"up", ui::VK_UP},
      {"down", ui::VK_DOWN},
      {"left", ui::VK_LEFT},
      {"right", ui::VK_RIGHT},
  };
  for (const Named& named : kKeys) {
    if (named.name == name) {
      key = named.key;
      return true;
    }
  }
  if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') {
    key = ui::VK_0 + (name[0] - '0');
    return true;
  }
  return false;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "headless_shot: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: headless_shot PHONE_DIR PROGRAM FILE.png [KEY...]\n");
    return 2;
  }
  std::string root = argv[1];
  std::string name = argv[2];
  std::string png = argv[3];
  const Program* program = nullptr;
  for (const Program& candidate : kPrograms) {
    if (candidate.name == name) program = &candidate;
  }
  if (!program) return Fail("no program named " + name);
  std::vector<uint32_t> keys;
  for (int i = 4; i < argc; ++i) {
    uint32_t key = 0;
    if (!KeyCodeOf(argv[i], key)) return Fail(std::string("no key named ") + argv[i]);
    keys.push_back(key);
  }
  struct stat st {};
  if (stat((root + "/.phone").c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return Fail(root + " is no phone (make one with: phone create DIR)");
  }
  os::SetPhoneRoot(root);
  os::SetProgramPathForTesting(std::u16string(program->phonePath));

  bool saved = false;
  {
    ui::TestDriver driver;
    driver.Start([program] { return program->run(u""); });
    for (uint32_t key : keys) driver.Press(key);
    saved = driver.SaveScreen(png);
    for (int i = 0; i < kMostBackPresses && !driver.Finished(); ++i) driver.Press(ui::VK_TBACK);
    if (!driver.Finished()) {
      for (ui::Window window : ui::TopLevelWindows()) window.Destroy();
      driver.PumpUntilIdle();
    }
    if (!driver.Finished()) {
      // Its UI thread cannot be joined, so the process cannot end normally.
      std::fprintf(stderr, "headless_shot: %s does not end\n", name.c_str());
      std::_Exit(1);
    }
    driver.Finish();
  }
  if (!saved) return Fail("cannot write " + png);
  std::printf("%s\n", png.c_str());
  return 0;
}
