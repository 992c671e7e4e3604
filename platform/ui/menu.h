// Menus: a cheap, shared handle to a list of items — commands, separators
// and pop-ups with items of their own — with check and radio marks and a
// grayed state. A menu made from a template is the program's own copy: the
// marks it sets stay on it for as long as some handle holds it. A null
// handle is harmless: it has no items and every change to it fails.
//
// Items are addressed by position, from 0, counting separators.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/resources.h"

namespace ui {

class Menu {
 public:
  struct Data;

  Menu() = default;
  // An empty menu to add items to.
  static Menu Create();
  static Menu FromTemplate(const MenuTemplate& menuTemplate);
  // Menu `id` of the program's resources; null when there is none.
  static Menu Load(int id);
  // The handle that a pointer from a menu message stands for.
  static Menu FromData(Data* data);

  bool IsNull() const { return data_ == nullptr; }
  Data* data() const { return data_.get(); }
  bool operator==(const Menu& other) const { return data_ == other.data_; }

  // Adds an item at the end: a command (MF_STRING with the flags given), a
  // separator (MF_SEPARATOR), or a pop-up (with `subMenu`).
  bool Append(uint32_t flags, int command, std::u16string_view text, Menu subMenu = {});

  int ItemCount() const;
  std::u16string ItemText(int position) const;
  // 0 for separators, pop-ups and wrong positions.
  int ItemCommand(int position) const;
  // The item's MF_ flags (MF_POPUP for a pop-up); 0 for a wrong position.
  uint32_t ItemFlags(int position) const;
  // The pop-up's own menu; null when the item is not a pop-up.
  Menu SubMenu(int position) const;
  // The position of the first item issuing `command`, or -1.
  int FindCommand(int command) const;

  bool IsChecked(int position) const { return ItemFlags(position) & MF_CHECKED; }
  bool IsRadio(int position) const { return ItemFlags(position) & MFT_RADIOCHECK; }
  bool IsGrayed(int position) const { return ItemFlags(position) & MF_GRAYED; }
  bool IsSeparator(int position) const { return ItemFlags(position) & MF_SEPARATOR; }
  bool IsPopup(int position) const { return ItemFlags(position) & MF_POPUP; }

  // A check mark on or off; false for a wrong position.
  bool CheckItem(int position, bool checked);
  // Marks `checked` with a radio mark and clears the marks of the other
  // items from `first` to `last`. False unless first <= checked <= last all
  // lie inside the menu.
  bool CheckRadioItem(int first, int last, int checked);
  bool EnableItem(int position, bool enabled);

 private:
  explicit Menu(std::shared_ptr<Data> data) : data_(std::move(data)) {}
  std::shared_ptr<Data> data_;
};

}  // namespace ui
