// The running program's resources: strings, dialog templates, menus,
// menu-bar templates, bitmaps, icons and raw data, addressed as on the phone
// (by number; icons by name; raw data by type name and number). Each program
// fills the registry at start from its resources.cpp, with pictures embedded
// at build time (cmake/Embed.cmake). A missing resource gives an empty
// answer (an empty string, a null template, no bytes), never a crash.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/gfx/rect.h"

namespace ui {

// One control of a dialog template. Position and size are in dialog units:
// see DialogUnitsToPixels.
struct DialogItemTemplate {
  int id = 0;
  std::u16string className;
  std::u16string text;
  uint32_t style = 0;
  gfx::Rect rect;  // dialog units
};

struct DialogTemplate {
  std::u16string caption;
  uint32_t style = 0;
  gfx::Rect rect;  // dialog units, from the work area's corner
  std::vector<DialogItemTemplate> items;
};

// Menu item flags as the phone numbers them.
inline constexpr uint32_t MF_STRING = 0x0000;
inline constexpr uint32_t MF_GRAYED = 0x0001;
inline constexpr uint32_t MF_CHECKED = 0x0008;
inline constexpr uint32_t MF_POPUP = 0x0010;
inline constexpr uint32_t MF_SEPARATOR = 0x0800;
inline constexpr uint32_t MFT_RADIOCHECK = 0x0200;

struct MenuItemTemplate {
  std::u16string text;
  int command = 0;
  uint32_t flags = MF_STRING;
  std::vector<MenuItemTemplate> items;  // a pop-up's own items
};

struct MenuTemplate {
  std::vector<MenuItemTemplate> items;
};

// A soft key of a menu-bar template: it issues `command` directly, or, with
// `popup` set, opens item `popupIndex` (a pop-up) of the menu `menuId`.
struct SoftKeyTemplate {
  int command = 0;
  int labelString = 0;  // the string that labels the key
  bool popup = false;
  int popupIndex = 0;
};

struct MenuBarTemplate {
  int menuId = 0;
  std::vector<SoftKeyTemplate> softKeys;  // left (F1), then right (F2)
};

class Resources {
 public:
  // The registry of the running program.
  static Resources& Program();

  // Adding replaces what had the same address.
  void AddString(int id, std::u16string text);
  void AddDialog(int id, DialogTemplate dialog);
  void AddMenu(int id, MenuTemplate menu);
  void AddMenuBar(int id, MenuBarTemplate menuBar);
  // The bytes of a picture file (BMP, GIF, JPEG, PNG); not copied: embedded
  // data lives as long as the program.
  void AddBitmap(int id, std::span<const uint8_t> data);
  void AddIcon(std::u16string_view name, std::span<const uint8_t> data);
  void AddData(std::u16string_view type, int id, std::span<const uint8_t> data);
  void Clear();

  // Copies, so they stay valid whatever is added later.
  std::u16string String(int id) const;
  bool HasString(int id) const;
  bool Dialog(int id, DialogTemplate& out) const;
  bool Menu(int id, MenuTemplate& out) const;
  bool MenuBar(int id, MenuBarTemplate& out) const;
  // Empty when missing.
  std::span<const uint8_t> Bitmap(int id) const;
  // Icon and type names are matched without regard to case.
  std::span<const uint8_t> Icon(std::u16string_view name) const;
  std::span<const uint8_t> Data(std::u16string_view type, int id) const;

 private:
  mutable std::mutex mutex_;
  std::map<int, std::u16string> strings_;
  std::map<int, DialogTemplate> dialogs_;
  std::map<int, MenuTemplate> menus_;
  std::map<int, MenuBarTemplate> menuBars_;
  std::map<int, std::span<const uint8_t>> bitmaps_;
  std::map<std::u16string, std::span<const uint8_t>> icons_;
  std::map<std::pair<std::u16string, int>, std::span<const uint8_t>> data_;
};

// A string of the program's resources (empty when missing).
std::u16string LoadString(int id);

// Dialog units of the 10-point system font: the font's average character
// is 6 pixels wide and its cell 13 pixels high on the phone's screen, so a
// horizontal unit is a quarter of 6 pixels and a vertical one an eighth of
// 13 (results rounded down, as the phone does).
inline constexpr int kDialogBaseUnitX = 6;
inline constexpr int kDialogBaseUnitY = 13;
gfx::Rect DialogUnitsToPixels(const gfx::Rect& units);

}  // namespace ui
