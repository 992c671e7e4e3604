/*
 * Builds folder paths from the platform's answers for My Documents, the program file and the
 * storage card. The persistent folders are derived from where My Documents lies, so they follow
 * it; the platform is asked on each call and no folder is checked for existence.
 */
#include "common/storage_places.h"

#include "platform/os/path.h"
#include "platform/os/shell_folders.h"

namespace common {

namespace {

// The platform answers into buffers of kMaxPath characters.
std::u16string Bounded(std::u16string text) {
  // One character is left for the closing zero of such a buffer.
  if (text.size() >= os::kMaxPath) text.resize(os::kMaxPath - 1);
  return text;
}

std::u16string MyDocuments() {
  return Bounded(os::SpecialFolderPath(os::kFolderMyDocuments));
}

}  // namespace

std::u16string FolderUpToLastSlash(std::u16string_view path) {
  size_t slash = path.rfind(u'\\');
  if (slash == std::u16string_view::npos) return u"\\";
  return std::u16string(path.substr(0, slash + 1));
}

std::u16string CardRootOf(std::u16string_view cardPath) {
  if (cardPath.empty()) return {};
  // The search skips the leading "\", so "\Storage Card\x" gives "\Storage Card\"; with no second
  // "\", only the first character is returned.
  size_t slash = cardPath.find(u'\\', 1);
  if (slash == std::u16string_view::npos) return std::u16string(cardPath.substr(0, 1));
  return std::u16string(cardPath.substr(0, slash + 1));
}

std::u16string ProgramFolder() {
  return FolderUpToLastSlash(Bounded(os::ProgramFilePath()));
}

std::u16string DocumentsFolder() {
  return MyDocuments() + u'\\';
}

std::u16string PersistentStorageRoot() {
  // For "\My Documents" this is "\".
  return FolderUpToLastSlash(MyDocuments());
}

std::u16string ApplicationDataFolder() {
  return PersistentStorageRoot() + u"Application Data\\";
}

std::u16string PersistentWindowsFolder() {
  return PersistentStorageRoot() + u"Windows\\";
}

std::u16string StorageCardRoot() {
  return CardRootOf(Bounded(os::StorageCardPath()));
}

std::u16string FileTitle(std::u16string_view path) {
  size_t dot = path.rfind(u'.');
  if (dot != std::u16string_view::npos) path = path.substr(0, dot);
  size_t slash = path.rfind(u'\\');
  if (slash != std::u16string_view::npos) path = path.substr(slash + 1);
  return std::u16string(path);
}

std::u16string FolderOf(std::u16string_view path) {
  size_t slash = path.rfind(u'\\');
  // Unlike in FolderUpToLastSlash, a bare name gives no folder instead of the root.
  if (slash == std::u16string_view::npos) return {};
  return std::u16string(path.substr(0, slash + 1));
}

}  // namespace common
