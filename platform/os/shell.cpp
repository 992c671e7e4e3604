/*
 * Opens a file by its extension: a program is started, a shortcut is followed to its target, and
 * other files go to the program registered for their extension. Handlers live in the registry
 * under HKEY_LOCAL_MACHINE, one key per extension with the program's path as its default value.
 * Programs, whether opened directly or as handlers, must pass RefuseForeignProgram before they
 * start.
 */
#include "platform/os/shell.h"

#include <atomic>
#include <vector>

#include "platform/os/file.h"
#include "platform/os/path.h"
#include "platform/os/registry.h"
#include "platform/os/shortcut.h"
#include "platform/os/text.h"

namespace os {

namespace {

bool IsExistingFile(std::u16string_view phonePath) {
  if (!IsValidPhonePath(phonePath)) return false;
  uint32_t attributes = GetFileAttributes(phonePath);
  return attributes != kInvalidAttributes && (attributes & kAttrDirectory) == 0;
}

// The extension becomes one part of a key path, so it needs a dot and at least one more character,
// must fit a key name, and may not contain a separator that would address a deeper key.
bool IsHandlerExtension(std::u16string_view extension) {
  return extension.size() >= 2 && extension.front() == u'.' &&
         extension.size() <= kMaxKeyNameLength && extension.find(u'\\') == std::u16string::npos;
}

std::u16string HandlerKeyPath(std::u16string_view extension) {
  return std::u16string(kShellOpenKey) + u"\\" + ToLowerCase(extension);
}

// A static inside a function is built on first use, so the slot is ready even for a caller that
// runs during static initialisation.
std::atomic<CannotRunNotice>& NoticeSlot() {
  static std::atomic<CannotRunNotice> notice{nullptr};
  return notice;
}

// A program file this phone was not made with is refused, and the user is
// told so: it came from outside (a package, a beam) and is only data.
bool RefuseForeignProgram(std::u16string_view program) {
  if (IsPhoneProgram(program)) return false;
  // The pointer is loaded once into a local, so another thread clearing the notice cannot make it
  // null between the test and the call.
  if (CannotRunNotice notice = NoticeSlot().load()) notice(program);
  return true;
}

bool Open(std::u16string_view file, std::u16string_view parameters, int hops, Process* started) {
  if (!IsExistingFile(file)) return false;
  std::u16string_view extension = FileExtension(file);
  Process process;
  if (EqualsNoCase(extension, u".exe")) {
    if (RefuseForeignProgram(file)) return false;
    process = StartProgram(file, parameters);
  } else if (EqualsNoCase(extension, u".lnk")) {
    Shortcut shortcut;
    // `hops` counts the shortcuts already followed, so shortcuts that point at each other end in
    // failure instead of endless recursion.
    if (hops >= kMaxShortcutHops || !ReadShortcut(file, shortcut)) return false;
    std::u16string commandLine = shortcut.arguments;
    // The shortcut's own arguments come first: "-a" with parameters "b" gives "-a b".
    if (!parameters.empty()) {
      if (!commandLine.empty()) commandLine += u' ';
      commandLine += parameters;
    }
    return Open(shortcut.target, commandLine, hops + 1, started);
  } else {
    std::u16string handler = ShellOpenHandler(extension);
    // A handler has to be a program itself; a shortcut registered as handler is refused, not
    // followed.
    if (handler.empty() || !EqualsNoCase(FileExtension(handler), u".exe")) return false;
    if (!IsExistingFile(handler) || RefuseForeignProgram(handler)) return false;
    // The handler receives the file's path as its command line; `parameters` plays no part here.
    process = StartProgram(handler, file);
  }
  if (!process.valid()) return false;
  if (started) {
    *started = std::move(process);
  } else {
    process.Close();
  }
  return true;
}

}  // namespace

void SetCannotRunNotice(CannotRunNotice notice) {
  NoticeSlot().store(notice);
}

// The result is a view into `phonePath` and includes the dot: "\x\b.tar.gz" gives ".gz". The
// folder is cut off first, so "\a.b\c" gives an empty result.
std::u16string_view FileExtension(std::u16string_view phonePath) {
  size_t slash = phonePath.rfind(u'\\');
  std::u16string_view name =
      slash == std::u16string_view::npos ? phonePath : phonePath.substr(slash + 1);
  size_t dot = name.rfind(u'.');
  if (dot == std::u16string_view::npos) return {};
  return name.substr(dot);
}

bool ShellOpen(const ShellOpenRequest& request, Process* started) {
  if (!request.verb.empty() && !EqualsNoCase(request.verb, u"open")) return false;
  return Open(request.file, request.parameters, 0, started);
}

bool ShellOpen(std::u16string_view file, std::u16string_view parameters, Process* started) {
  ShellOpenRequest request;
  request.file = file;
  request.parameters = parameters;
  return ShellOpen(request, started);
}

bool SetShellOpenHandler(std::u16string_view extension, std::u16string_view handler) {
  if (!IsHandlerExtension(extension)) return false;
  RegKey key;
  if (RegCreateKey(kHkeyLocalMachine, HandlerKeyPath(extension), key) != kErrorSuccess) {
    return false;
  }
  std::u16string value(handler);
  // The size is in bytes and counts the terminating zero: "ab" is stored as 6 bytes.
  return RegSetValue(key, u"", kRegSz, value.c_str(),
                     static_cast<uint32_t>((value.size() + 1) * sizeof(char16_t))) == kErrorSuccess;
}

std::u16string ShellOpenHandler(std::u16string_view extension) {
  if (!IsHandlerExtension(extension)) return {};
  RegKey key;
  if (RegOpenKey(kHkeyLocalMachine, HandlerKeyPath(extension), key) != kErrorSuccess) return {};
  uint32_t type = 0;
  uint32_t size = 0;
  if (RegQueryValue(key, u"", &type, nullptr, &size) != kErrorSuccess || type != kRegSz ||
      size < sizeof(char16_t) || size > kMaxPath * 2 * sizeof(char16_t)) {
    return {};
  }
  // One extra zero element ends the text even if the value was stored without its zero, and makes
  // room for an odd byte: 5 bytes get 3 elements, which is 6 bytes.
  std::vector<char16_t> data(size / sizeof(char16_t) + 1, u'\0');
  // `size` still holds the first answer, so a value that has grown since fails with kErrorMoreData
  // and counts as no handler.
  if (RegQueryValue(key, u"", &type, data.data(), &size) != kErrorSuccess) return {};
  std::u16string handler(data.data());
  return IsValidPhonePath(handler) ? handler : std::u16string();
}

}  // namespace os
