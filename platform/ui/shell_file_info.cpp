#include "platform/ui/shell_file_info.h"

#include "platform/os/file.h"
#include "platform/os/shell.h"
#include "platform/os/text.h"

namespace ui {
namespace {

enum class Kind { kFolder, kProgram, kDocument };

void Fill(gfx::Bitmap& icon, int left, int top, int right, int bottom, gfx::Color color) {
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) icon.SetPixel(x, y, color);
  }
}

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
      for (int y = 4; y < 13; y += 3) Fill(icon, 5, y, 11, y + 1, gfx::Rgb(120, 120, 120));
      break;
  }
  return icon;
}

}  // namespace

bool GetShellFileInfo(std::u16string_view phonePath, ShellFileInfo& info) {
  info = ShellFileInfo();
  const uint32_t attributes = os::GetFileAttributes(phonePath);
  if (attributes == os::kInvalidAttributes) return false;
  std::u16string_view path = phonePath;
  while (path.size() > 1 && path.back() == u'\\') path.remove_suffix(1);
  const size_t slash = path.rfind(u'\\');
  std::u16string name(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
  Kind kind = Kind::kDocument;
  if (attributes & os::kAttrDirectory) {
    kind = Kind::kFolder;
  } else {
    const std::u16string_view extension = os::FileExtension(path);
    const bool program =
        os::EqualsNoCase(extension, u".lnk") || os::EqualsNoCase(extension, u".exe");
    if (program) kind = Kind::kProgram;
    if (!extension.empty() && extension.size() < name.size() &&
        (program || !os::ShellOpenHandler(extension).empty()))
      name.resize(name.size() - extension.size());
  }
  info.displayName = std::move(name);
  info.smallIcon = Icon(kind);
  return true;
}

}  // namespace ui
