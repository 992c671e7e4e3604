/*
 * Stores a program's strings, templates and binary data in maps, with one mutex guarding them all.
 * Adding under a key already in use replaces the entry. Lookups return copies made under the lock,
 * so a result does not refer into a map that another thread may change; for binary data, the copy
 * is a span and not the bytes.
 */
#include "platform/ui/resources.h"

#include "platform/os/text.h"

namespace ui {

Resources& Resources::Program() {
  // Created on first use and never deleted, so it can still be used by code that runs during
  // program exit.
  static Resources* resources = new Resources;
  return *resources;
}

void Resources::AddString(int id, std::u16string text) {
  std::lock_guard<std::mutex> lock(mutex_);
  strings_[id] = std::move(text);
}

void Resources::AddDialog(int id, DialogTemplate dialog) {
  std::lock_guard<std::mutex> lock(mutex_);
  dialogs_[id] = std::move(dialog);
}

void Resources::AddMenu(int id, MenuTemplate menu) {
  std::lock_guard<std::mutex> lock(mutex_);
  menus_[id] = std::move(menu);
}

void Resources::AddMenuBar(int id, MenuBarTemplate menuBar) {
  std::lock_guard<std::mutex> lock(mutex_);
  menuBars_[id] = std::move(menuBar);
}

void Resources::AddBitmap(int id, std::span<const uint8_t> data) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Just the span is kept, so the caller's bytes must outlive every use of it. The same holds for
  // icons and data.
  bitmaps_[id] = data;
}

void Resources::AddIcon(std::u16string_view name, std::span<const uint8_t> data) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Names are stored in lower case and lowered again in Icon, which makes the lookup ignore case.
  // Both sides must keep doing so.
  icons_[os::ToLowerCase(name)] = data;
}

void Resources::AddData(std::u16string_view type, int id, std::span<const uint8_t> data) {
  std::lock_guard<std::mutex> lock(mutex_);
  data_[{os::ToLowerCase(type), id}] = data;
}

void Resources::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  strings_.clear();
  dialogs_.clear();
  menus_.clear();
  menuBars_.clear();
  bitmaps_.clear();
  icons_.clear();
  data_.clear();
}

namespace {

// A missing key gives an empty value and, unlike operator[], adds no entry. String therefore
// answers the same for a missing and an empty string; HasString tells them apart.
template <typename Map, typename Key>
auto Lookup(const Map& map, const Key& key) -> typename Map::mapped_type {
  auto it = map.find(key);
  return it == map.end() ? typename Map::mapped_type() : it->second;
}

// Leaves out untouched when the id is missing, so callers must check the result.
template <typename Map, typename Out>
bool CopyOut(const Map& map, int id, Out& out) {
  auto it = map.find(id);
  if (it == map.end()) return false;
  out = it->second;
  return true;
}

}  // namespace

std::u16string Resources::String(int id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return Lookup(strings_, id);
}

bool Resources::HasString(int id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return strings_.count(id) != 0;
}

bool Resources::Dialog(int id, DialogTemplate& out) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return CopyOut(dialogs_, id, out);
}

bool Resources::Menu(int id, MenuTemplate& out) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return CopyOut(menus_, id, out);
}

bool Resources::MenuBar(int id, MenuBarTemplate& out) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return CopyOut(menuBars_, id, out);
}

std::span<const uint8_t> Resources::Bitmap(int id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return Lookup(bitmaps_, id);
}

std::span<const uint8_t> Resources::Icon(std::u16string_view name) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return Lookup(icons_, os::ToLowerCase(name));
}

std::span<const uint8_t> Resources::Data(std::u16string_view type, int id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return Lookup(data_, std::pair<std::u16string, int>(os::ToLowerCase(type), id));
}

std::u16string LoadString(int id) {
  return Resources::Program().String(id);
}

// Converts the four edges, not the sizes, so controls that share an edge in units still share it
// in pixels. Multiplying first keeps precision: with a horizontal base of 6, 7 units give 42 / 4 =
// 10, where dividing first would give 7.
gfx::Rect DialogUnitsToPixels(const gfx::Rect& units) {
  auto x = [](int v) { return v * kDialogBaseUnitX / 4; };
  auto y = [](int v) { return v * kDialogBaseUnitY / 8; };
  return {x(units.left), y(units.top), x(units.right), y(units.bottom)};
}

}  // namespace ui
