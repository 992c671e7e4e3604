/*
 * Collects what a theme package holds and writes it out as an installer's XML document.
 * RegisterFile pairs each source file's name with a generated stored name and queues the pair in
 * entries_; the setters fill in the application name and the scheme file. Write then checks that
 * there is enough to write, has Text build the whole document in memory, and puts it on disk in
 * one go. So names and files must be in place before Write, and names are escaped only while the
 * text is built.
 */
#include "themes/setup_document.h"

#include "common/provisioning_requests.h"
#include "platform/os/file.h"
#include "platform/os/text.h"

namespace themes {

namespace {

// Folder and scheme names live in 260-character buffers on the phone.
constexpr size_t kMaxName = 259;

std::u16string_view NameAfterLastBackslash(std::u16string_view path) {
  size_t slash = path.rfind(u'\\');
  return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

// The value in the 8-bit character set with the five XML specials escaped.
std::string Escaped(std::u16string_view value) {
  return os::ToCp1251(common::EscapeXml(value));
}

}  // namespace

SetupDocument::SetupDocument() : destinationFolder_(u"%CE19%\\Home") {}

bool SetupDocument::SetApplicationName(const char16_t* name) {
  if (!name) return false;
  applicationName_ = name;
  return true;
}

// Builds an 8.3 name in which the number alone keeps names distinct, so files with the same prefix
// do not collide. For "wallpaper.bmp" and n = 1234, k is "2", six characters of the prefix fit,
// and the result is "wallpa~2.234". The prefix stops at the first dot, so "my.home.xml" gives
// "my".
std::u16string SetupDocument::StoredName(std::u16string_view destinationName, int n) {
  std::u16string k = os::Format(u"%d", n / 1000 + 1);
  std::u16string_view prefix = destinationName.substr(0, destinationName.find(u'.'));
  size_t room = k.size() < 7 ? 7 - k.size() : 0;
  return std::u16string(prefix.substr(0, room)) + os::Format(u"~%s.%03d", k, n % 1000);
}

std::u16string SetupDocument::RegisterFile(const char16_t* sourcePath) {
  if (!sourcePath) return {};
  std::u16string destination(NameAfterLastBackslash(sourcePath));
  // FileCount is read before the entry is added, so the first file gets number 0.
  std::u16string stored = StoredName(destination, FileCount());
  entries_.push_back({stored, destination});
  return stored;
}

void SetupDocument::SetSchemeFile(std::u16string_view layoutPath) {
  schemeFile_ = NameAfterLastBackslash(layoutPath).substr(0, kMaxName);
}

std::string SetupDocument::Text() const {
  const std::string folder = Escaped(destinationFolder_);
  std::string text;
  auto line = [&text](const std::string& s) { text += s + "\r\n"; };
  line("<wap-provisioningdoc>");
  line("<characteristic type=\"Install\">");
  line("<parm name=\"InstallPhase\" value=\"install\" />");
  line("<parm name=\"AppName\" value=\"" + Escaped(*applicationName_) + "\" />");
  line("<parm name=\"NumDirs\" value=\"1\" />");
  line("<parm name=\"NumFiles\" value=\"" + std::to_string(entries_.size()) + "\" />");
  line("<parm name=\"NumRegKeys\" value=\"0\" />");
  line("<parm name=\"NumRegVals\" value=\"0\" />");
  line("<parm name=\"NumShortcuts\" value=\"0\" />");
  line("</characteristic>");
  line("<characteristic type=\"FileOperation\">");
  line("<characteristic type=\"" + folder + "\" translation=\"install\">");
  line("<characteristic type=\"MakeDir\" />");
  for (const Entry& entry : entries_) {
    line("<characteristic type=\"" + Escaped(entry.destinationName) +
         "\" translation=\"install\">");
    line("<characteristic type=\"Extract\">");
    line("<parm name=\"Source\" value=\"" + Escaped(entry.storedName) + "\" />");
    line("</characteristic>");
    line("</characteristic>");
  }
  line("</characteristic>");
  line("</characteristic>");
  line("<characteristic type=\"Registry\">");
  line("</characteristic>");
  line("<characteristic type=\"Home\">");
  line("<characteristic type=\"HKCU\\ControlPanel\\Home\">");
  line("<parm name=\"Scheme\" value=\"" + folder + "\\" + Escaped(schemeFile_) +
       "\" translation=\"install\"/>" +
       "<parm name=\"ColorScheme\" value=\"\" translation=\"install\"/>" +
       "<parm name=\"BgImage\" value=\"\" translation=\"install\"/>" + "</characteristic>");
  line("</characteristic>");
  line("</wap-provisioningdoc>");
  return text;
}

bool SetupDocument::Write(std::u16string_view documentPath) const {
  // Checked before the file is opened, so a refused call leaves an existing document alone, and
  // Text can dereference applicationName_.
  if (entries_.empty() || !applicationName_) return false;
  const std::string text = Text();
  os::File file = os::File::CreateForWrite(documentPath);
  if (!file.IsOpen()) return false;
  // A document cut short would install half a theme: leave none instead.
  bool written = file.Write(text.data(), text.size());
  // Close stands first so that it runs even after a failed write, and the file is closed before it
  // may be deleted.
  written = file.Close() && written;
  if (!written) os::DeleteFile(documentPath);
  return written;
}

}  // namespace themes
