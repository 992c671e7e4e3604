// The order of the phone's Start menu, the shell's rule: the entries named
// in the saved "Order" (HKCU "Software\Microsoft\Shell\StartMenu", a list of
// file names) first, in that order, then the other files, then the folders,
// each by display name. The phone's Start menu lists its entries by it and
// the startmenu program's order editor numbers them by it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/bitmap.h"

namespace common {

inline constexpr std::u16string_view kStartMenuKey = u"\\Software\\Microsoft\\Shell\\StartMenu";
inline constexpr char16_t kStartMenuOrderValue[] = u"Order";
// Order lists longer than this are not read.
inline constexpr size_t kMaxStartMenuOrderBytes = 64 * 1024;

// An entry's place: saved entries by their position p (1000 + p below 1000,
// else p), then files (8000), then folders (9000). Saved names are compared
// exactly, letter case included.
int StartMenuOrderNumber(std::u16string_view fileName, bool isFolder,
                         const std::vector<std::u16string>& savedOrder);

// The saved order as the shell reads it: only a list of strings counts, and
// of its entries only those that can name a file of a folder; the others
// are left out one by one.
std::vector<std::u16string> ReadStartMenuOrder();

struct StartMenuEntry {
  std::u16string fileName;     // as the folder listing gives it
  std::u16string path;         // full phone path
  std::u16string displayName;  // as the shell shows it
  bool isFolder = false;
  gfx::Bitmap icon;  // the shell's small icon
};

// The shortcuts, files and folders of `folder` in the shell's order for
// `savedOrder`.
std::vector<StartMenuEntry> ListStartMenuFolder(std::u16string_view folder,
                                                const std::vector<std::u16string>& savedOrder);

}  // namespace common
