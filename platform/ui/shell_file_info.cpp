/*
 * Finds the display name and small icon of an item on the phone, either singly from its file
 * attributes or in a batch that answers from remembered folder listings. Both ways trim trailing
 * backslashes and call Describe, which chooses the name and kind with a handler test passed in by
 * the caller, and Icon then draws the picture for that kind. The batch keys its folders, names and
 * extensions by lowered text, so paths that differ only in case share one entry.
 */
#include "platform/ui/shell_file_info.h"

#include "platform/os/file.h"
#include "platform/os/find_file.h"
#include "platform/os/shell.h"
#include "platform/os/text.h"

namespace ui {
namespace {

enum class Kind { kFolder, kProgram, kDocument };

// The right and bottom edges are left out: Fill(icon, 1, 5, 15, 14, ...) colours columns 1 to 14
// and rows 5 to 13.
void Fill(gfx::Bitmap& icon, int left, int top, int right, int bottom, gfx::Color color) {
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) icon.SetPixel(x, y, color);
  }
}

// Draws the one-pixel border inside the same half-open box that Fill takes, so it must come after
// the Fill of that box or it would be painted over.
void Frame(gfx::Bitmap& icon, int left, int top, int right, int bottom, gfx::Color color) {
  Fill(icon, left, top, right, top + 1, color);
  Fill(icon, left, bottom - 1, right, bottom, color);
  Fill(icon, left, top, left + 1, bottom, color);
  Fill(icon, right - 1, top, right, bottom, color);
}

gfx::Bitmap Icon(Kind kind) {
  gfx::Bitmap icon(kShellSmallIconSize, kShellSmallIconSize, kShellIconTransparent);
  const gfx::Color outline = gfx::Rgb(64, 64, 64);
  switch (kind) {
    case Kind::kFolder:
      Fill(icon, 1, 3, 7, 5, gfx::Rgb(230, 180, 40));
      Fill(icon, 1, 5, 15, 14, gfx::Rgb(250, 210, 70));
      Frame(icon, 1, 5, 15, 14, outline);
      break;
    case Kind::kProgram:
      Fill(icon, 1, 2, 15, 14, gfx::kWhite);
      Fill(icon, 1, 2, 15, 5, gfx::Rgb(40, 80, 200));
      Frame(icon, 1, 2, 15, 14, outline);
      break;
    case Kind::kDocument:
      Fill(icon, 3, 1, 13, 15, gfx::kWhite);
      Frame(icon, 3, 1, 13, 15, outline);
      // Gives three lines of mock text, at rows 4, 7 and 10; the next step, 13, ends the loop.
      for (int y = 4; y < 13; y += 3) Fill(icon, 5, y, 11, y + 1, gfx::Rgb(120, 120, 120));
      break;
  }
  return icon;
}

bool IsProgram(std::u16string_view extension) {
  return os::EqualsNoCase(extension, u".lnk") || os::EqualsNoCase(extension, u".exe");
}

// The name a list shows for the file at `path`: its last name, without an
// extension the shell knows; `known` tells whether an extension has a
// handler.
template <typename Known>
std::u16string_view ShownFileName(std::u16string_view path, Known&& known) {
  const size_t slash = path.rfind(u'\\');
  std::u16string_view name = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
  const std::u16string_view extension = os::FileExtension(path);
  // The extension must be shorter than the name, or a file whose whole name is its extension would
  // be shown with no name at all. IsProgram is asked first, so shortcuts and programs cost no
  // handler lookup.
  if (!extension.empty() && extension.size() < name.size() &&
      (IsProgram(extension) || known(extension)))
    name.remove_suffix(extension.size());
  return name;
}

// The name a list shows for the item at `path` (trailing backslashes gone),
// and its kind.
template <typename Known>
void Describe(std::u16string_view path, bool folder, Known&& known, std::u16string& name,
              Kind& kind) {
  // A folder keeps its full last name even when it ends like a file: a folder called "tools.exe"
  // shows as "tools.exe" with the folder icon.
  if (folder) {
    const size_t slash = path.rfind(u'\\');
    name.assign(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
    kind = Kind::kFolder;
    return;
  }
  name.assign(ShownFileName(path, known));
  kind = IsProgram(os::FileExtension(path)) ? Kind::kProgram : Kind::kDocument;
}

// Stops at one character so that the root "\" stays a path; "\Temp\\" becomes "\Temp".
std::u16string_view WithoutTrailingSlashes(std::u16string_view path) {
  while (path.size() > 1 && path.back() == u'\\') path.remove_suffix(1);
  return path;
}

}  // namespace

bool GetShellFileInfo(std::u16string_view phonePath, ShellFileInfo& info) {
  info = ShellFileInfo();
  const uint32_t attributes = os::GetFileAttributes(phonePath);
  if (attributes == os::kInvalidAttributes) return false;
  Kind kind = Kind::kDocument;
  Describe(
      WithoutTrailingSlashes(phonePath), (attributes & os::kAttrDirectory) != 0,
      [](std::u16string_view extension) { return !os::ShellOpenHandler(extension).empty(); },
      info.displayName, kind);
  info.smallIcon = Icon(kind);
  return true;
}

// Expects the folder with its trailing backslash, because the search pattern is made by adding
// "*". Without `list` it returns what is known so far, creating an empty entry for a new folder.
// The reference stays good when other folders are added, since an unordered_map does not move its
// elements.
ShellFileInfoBatch::Entries& ShellFileInfoBatch::Folder(const std::u16string& folder, bool list) {
  Entries& entries = folders_[os::ToLowerCase(folder)];
  if (list && !entries.listed) {
    // Set even if the search finds nothing, so an empty or absent folder is not searched again.
    // The names told through Know are dropped next, as the listing replaces them.
    entries.listed = true;
    entries.names.clear();
    os::FindFile listing(folder + u"*", os::FindDetail::kKindOnly);
    os::FindData data;
    while (listing.Next(data))
      entries.names.emplace(os::ToLowerCase(data.name),
                            (data.attributes & os::kAttrDirectory) != 0);
  }
  return entries;
}

// Records the name as a file, never a folder, and does not touch a name already there. Once the
// folder has been listed the call changes nothing, because the listing decides what exists.
void ShellFileInfoBatch::Know(std::u16string_view phonePath) {
  const size_t slash = phonePath.rfind(u'\\');
  if (slash == std::u16string_view::npos || slash + 1 == phonePath.size()) return;
  Entries& entries = Folder(std::u16string(phonePath.substr(0, slash + 1)), false);
  if (!entries.listed) entries.names.emplace(os::ToLowerCase(phonePath.substr(slash + 1)), false);
}

bool ShellFileInfoBatch::Get(std::u16string_view phonePath, ShellFileInfo& info) {
  const std::u16string_view path = WithoutTrailingSlashes(phonePath);
  const size_t slash = path.rfind(u'\\');
  // The root and paths that are no paths are asked of the shell itself.
  if (slash == std::u16string_view::npos || slash + 1 == path.size() || path.size() < 2)
    return GetShellFileInfo(phonePath, info);
  info = ShellFileInfo();
  const std::u16string folder(path.substr(0, slash + 1));
  const std::u16string name = os::ToLowerCase(path.substr(slash + 1));
  Entries* entries = &Folder(folder, false);
  auto entry = entries->names.find(name);
  // A miss in an unlisted folder proves nothing, since it holds only names the caller told of, so
  // the folder is listed and the name looked up again. A miss after the listing is final.
  if (entry == entries->names.end() && !entries->listed) {
    entries = &Folder(folder, true);
    entry = entries->names.find(name);
  }
  if (entry == entries->names.end()) return false;
  Kind kind = Kind::kDocument;
  Describe(
      path, entry->second, [this](std::u16string_view extension) { return Known(extension); },
      info.displayName, kind);
  auto icon = icons_.find(static_cast<int>(kind));
  // Each kind of icon is drawn once per batch; the caller gets a clone, and the drawn original
  // stays here for the next file.
  if (icon == icons_.end()) icon = icons_.emplace(static_cast<int>(kind), Icon(kind)).first;
  info.smallIcon = icon->second.Clone();
  return true;
}

// Stores a "no handler" answer as well, so an unknown extension shared by many files is also
// looked up once.
bool ShellFileInfoBatch::Known(std::u16string_view extension) {
  const std::u16string key = os::ToLowerCase(extension);
  auto found = knownExtensions_.find(key);
  if (found == knownExtensions_.end())
    found = knownExtensions_.emplace(key, !os::ShellOpenHandler(extension).empty()).first;
  return found->second;
}

// The result is a view into `phonePath`, so it lasts only as long as the caller's text.
std::u16string_view ShellFileInfoBatch::ListedFileName(std::u16string_view phonePath) {
  return ShownFileName(phonePath,
                       [this](std::u16string_view extension) { return Known(extension); });
}

}  // namespace ui
