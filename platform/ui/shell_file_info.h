// What the phone's shell tells about a file for lists of files: the name it
// shows and a 16 x 16 icon by the file's kind (folder, program or shortcut,
// other file).
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/color.h"

namespace ui {

// The colour of an icon's pixels that let the background show through.
inline constexpr gfx::Color kShellIconTransparent = gfx::Rgb(255, 0, 255);
inline constexpr int kShellSmallIconSize = 16;

struct ShellFileInfo {
  // The item's last name; a file whose extension the shell knows (".lnk",
  // ".exe", and every extension with a registered handler) is shown without
  // it, as the phone's lists show it.
  std::u16string displayName;
  gfx::Bitmap smallIcon;  // kShellSmallIconSize square, kShellIconTransparent around it
};

// False, leaving `info` empty, when nothing is at the phone path.
bool GetShellFileInfo(std::u16string_view phonePath, ShellFileInfo& info);

// The same answers for many files in a row, as a list of files is filled:
// each folder is listed once, for all of its files, and each extension's
// handler is looked up once. What changes on the phone meanwhile may not be
// seen; a batch lives as long as one fill.
class ShellFileInfoBatch {
 public:
  bool Get(std::u16string_view phonePath, ShellFileInfo& info);
  // Tells the batch of a file the caller has just found in a listing of its
  // own, so that its folder need not be listed again for it.
  void Know(std::u16string_view phonePath);
  // The display name of a file the caller has just found in a listing of
  // its own, a file and not a folder: the part of its path that Get would
  // give, without a look at its folder and without an icon.
  std::u16string_view ListedFileName(std::u16string_view phonePath);

 private:
  // Whether the extension has a handler, looked up once.
  bool Known(std::u16string_view extension);
  // Lowered names of a folder's entries; true for a folder. A folder whose
  // listing was not read holds only the files the caller told of.
  struct Entries {
    std::unordered_map<std::u16string, bool> names;
    bool listed = false;
  };
  Entries& Folder(const std::u16string& folder, bool list);
  std::unordered_map<std::u16string, Entries> folders_;
  std::unordered_map<std::u16string, bool> knownExtensions_;
  std::unordered_map<int, gfx::Bitmap> icons_;
};

}  // namespace ui
