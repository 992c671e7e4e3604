/*
 * Builds and edits menus as trees of items, where a Menu is a handle that shares ownership of its
 * Data. Templates are turned into menus recursively through Create and Append, and afterwards
 * items are read or marked by zero-based position. Item lists are read and changed under one
 * process-wide lock. A null handle or a position out of range gives an empty answer or false and
 * changes nothing.
 */
#include "platform/ui/menu.h"

#include <mutex>
#include <vector>

namespace ui {

struct Menu::Data : std::enable_shared_from_this<Menu::Data> {
  struct Item {
    std::u16string text;
    int command = 0;
    uint32_t flags = 0;
    // A handle, so the item keeps its submenu's data alive and shares later changes to it.
    Menu subMenu;
  };
  std::vector<Item> items;
};

namespace {

// Menus are small and rarely touched, and a menu may be read on one thread
// while its owner marks it on another: one lock serves them all.
std::mutex& MenuMutex() {
  // Never deleted, so menus used by static destructors at exit still find a live lock.
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}

Menu FromItems(const std::vector<MenuItemTemplate>& items) {
  Menu menu = Menu::Create();
  for (const MenuItemTemplate& item : items) {
    if (item.flags & MF_POPUP) {
      // The child is built in full before Append takes the lock; the mutex is not recursive, so
      // this function must not hold it.
      menu.Append(item.flags, 0, item.text, FromItems(item.items));
    } else {
      menu.Append(item.flags, item.command, item.text);
    }
  }
  return menu;
}

}  // namespace

Menu Menu::Create() {
  return Menu(std::make_shared<Data>());
}

Menu Menu::FromTemplate(const MenuTemplate& menuTemplate) {
  return FromItems(menuTemplate.items);
}

Menu Menu::Load(int id) {
  MenuTemplate menuTemplate;
  if (!Resources::Program().Menu(id, menuTemplate)) return {};
  return FromTemplate(menuTemplate);
}

Menu Menu::FromData(Data* data) {
  if (!data) return {};
  std::lock_guard<std::mutex> lock(MenuMutex());
  // The data must already be owned by a shared_ptr; the new handle joins that ownership instead of
  // starting a second count.
  return Menu(data->shared_from_this());
}

bool Menu::Append(uint32_t flags, int command, std::u16string_view text, Menu subMenu) {
  if (!data_) return false;
  if ((flags & MF_POPUP) && subMenu.IsNull()) return false;
  if (!(flags & MF_POPUP)) subMenu = {};
  // A menu holding itself would keep its own count above zero and never be freed.
  if (subMenu.data_ == data_) return false;
  std::lock_guard<std::mutex> lock(MenuMutex());
  data_->items.push_back({std::u16string(text), (flags & (MF_POPUP | MF_SEPARATOR)) ? 0 : command,
                          flags, std::move(subMenu)});
  return true;
}

int Menu::ItemCount() const {
  if (!data_) return 0;
  std::lock_guard<std::mutex> lock(MenuMutex());
  return static_cast<int>(data_->items.size());
}

namespace {

// Runs `read` under the lock and returns its result by value, so the caller's copy stays valid
// after the item changes. `read` must not call a Menu method that locks.
template <typename T, typename F>
T ReadItem(const std::shared_ptr<Menu::Data>& data, int position, T fallback, F read) {
  if (!data) return fallback;
  std::lock_guard<std::mutex> lock(MenuMutex());
  if (position < 0 || position >= static_cast<int>(data->items.size())) return fallback;
  return read(data->items[position]);
}

}  // namespace

std::u16string Menu::ItemText(int position) const {
  return ReadItem(data_, position, std::u16string(), [](const Data::Item& i) { return i.text; });
}

int Menu::ItemCommand(int position) const {
  return ReadItem(data_, position, 0, [](const Data::Item& i) { return i.command; });
}

uint32_t Menu::ItemFlags(int position) const {
  return ReadItem(data_, position, 0u, [](const Data::Item& i) { return i.flags; });
}

Menu Menu::SubMenu(int position) const {
  return ReadItem(data_, position, Menu(), [](const Data::Item& i) { return i.subMenu; });
}

int Menu::FindCommand(int command) const {
  // Popups and separators are stored with command 0, so 0 can't name an item. Submenus are not
  // searched, and the first match wins.
  if (!data_ || command == 0) return -1;
  std::lock_guard<std::mutex> lock(MenuMutex());
  for (size_t i = 0; i < data_->items.size(); ++i) {
    if (data_->items[i].command == command) return static_cast<int>(i);
  }
  return -1;
}

bool Menu::CheckItem(int position, bool checked) {
  if (!data_) return false;
  std::lock_guard<std::mutex> lock(MenuMutex());
  if (position < 0 || position >= static_cast<int>(data_->items.size())) return false;
  uint32_t& flags = data_->items[position].flags;
  flags = checked ? (flags | MF_CHECKED) : (flags & ~MF_CHECKED);
  return true;
}

bool Menu::CheckRadioItem(int first, int last, int checked) {
  if (!data_) return false;
  std::lock_guard<std::mutex> lock(MenuMutex());
  const int count = static_cast<int>(data_->items.size());
  // Checked before any flag changes, so a refused call leaves the group as it was.
  if (first < 0 || last >= count || first > checked || checked > last) return false;
  for (int i = first; i <= last; ++i) {
    uint32_t& flags = data_->items[i].flags;
    if (i == checked) {
      flags |= MF_CHECKED | MFT_RADIOCHECK;
    } else {
      // The radio bit stays: with first 2, last 4 and checked 3, item 3 gains both bits while 2
      // and 4 lose only MF_CHECKED.
      flags &= ~MF_CHECKED;
    }
  }
  return true;
}

bool Menu::EnableItem(int position, bool enabled) {
  if (!data_) return false;
  std::lock_guard<std::mutex> lock(MenuMutex());
  if (position < 0 || position >= static_cast<int>(data_->items.size())) return false;
  uint32_t& flags = data_->items[position].flags;
  flags = enabled ? (flags & ~MF_GRAYED) : (flags | MF_GRAYED);
  return true;
}

}  // namespace ui
