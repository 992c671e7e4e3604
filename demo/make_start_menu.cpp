// Writes the demo phone's Start menu: shortcuts to the phone's and the
// suite's programs in \Windows\Start Menu\, two folders with a few more, and
// the saved order of its first seven entries, as a line of content.registry
// beside the content (the registry lives in the phone's database, which
// `phone create` fills from it).
//
//   make_start_menu CONTENT_DIR REGISTRY_FILE
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/os/shortcut.h"
#include "platform/os/text.h"

namespace {

constexpr char kSuite[] = "\\Program Files\\Stylekit\\";
constexpr char kPhone[] = "\\Windows\\";

struct Link {
  std::string folder;  // below the Start Menu, "" for its top
  std::string name;    // without .lnk
  std::string target;
  std::string arguments;
};

std::vector<Link> Links() {
  const std::string suite = kSuite, phone = kPhone;
  return {
      {"", "Stylekit", suite + "launcher.exe", ""},
      {"", "Темы", suite + "themes.exe", ""},
      {"", "Обои", suite + "wallpaper.exe", ""},
      {"", "Звуки", suite + "sounds.exe", ""},
      {"", "Почта", phone + "tmail.exe", ""},
      {"", "Программы", suite + "startmenu.exe", ""},
      {"", "ИК-приём", phone + "irrx.exe", ""},
      {"Настройки", "Оформление", suite + "themes.exe", ""},
      {"Настройки", "Фон экрана", suite + "wallpaper.exe", ""},
      {"Настройки", "Звуки и сигналы", suite + "sounds.exe", ""},
      {"Настройки", "Порядок меню", suite + "startmenu.exe", ""},
      {"Связь", "Новое письмо", phone + "tmail.exe", ""},
      {"Связь", "Приём по ИК", phone + "irrx.exe", ""},
  };
}

// The first seven entries as the order editor would save them; the folder
// "Связь" among them, "ИК-приём" and "Настройки" after them.
const std::vector<std::string> kOrder = {"Stylekit.lnk", "Темы.lnk",      "Обои.lnk", "Почта.lnk",
                                         "Связь",        "Программы.lnk", "Звуки.lnk"};

bool WriteFile(const std::string& path, const std::string& bytes) {
  for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
    mkdir(path.substr(0, at).c_str(), 0755);
  }
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_start_menu CONTENT_DIR REGISTRY_FILE\n");
    return 2;
  }
  const std::string menu = std::string(argv[1]) + "/Windows/Start Menu/";
  bool ok = true;
  for (const Link& link : Links()) {
    const std::u16string text =
        os::FormatShortcut({os::FromUtf8(link.target), os::FromUtf8(link.arguments)});
    const std::string folder = link.folder.empty() ? menu : menu + link.folder + "/";
    ok = WriteFile(folder + link.name + ".lnk", os::ToUtf8(text)) && ok;
  }
  std::string registry = "multi\tSoftware\\Microsoft\\Shell\\StartMenu\tOrder";
  for (const std::string& name : kOrder) registry += "\t" + name;
  ok = WriteFile(argv[2], registry + "\n") && ok;
  if (!ok) std::fprintf(stderr, "make_start_menu: cannot write the Start menu under %s\n", argv[1]);
  return ok ? 0 : 1;
}
