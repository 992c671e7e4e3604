/*
 * Reads and writes the values of one registry key that stays open for the object's life. Text and
 * lists pass through ReadValue, which fetches raw bytes, and are then cut into 16-bit characters;
 * numbers are read straight into four bytes. A getter given a default may write it, so reading can
 * change the registry.
 */
#include "common/registry_key.h"

#include <cstring>
#include <string_view>

namespace common {

namespace {

// A value that grows between the size query and the read is read again
// rather than taken for missing (which would write a default over it).
constexpr int kReadAttempts = 4;

}  // namespace

RegistryKey::RegistryKey(os::RegRoot root, std::u16string_view path) {
  // The result is dropped here; IsOpen tells whether a key was obtained.
  os::RegCreateKey(root, path, key_);
}

RegistryKey::~RegistryKey() = default;

bool RegistryKey::ReadValue(const char16_t* name, std::vector<uint8_t>& bytes) {
  for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
    uint32_t type = os::kRegNone;
    uint32_t size = 0;
    // Asked without a buffer, the query gives only the size. The type is fetched but not checked,
    // so callers decode whatever bytes are stored.
    if (os::RegQueryValue(key_, name, &type, nullptr, &size) != os::kErrorSuccess) return false;
    bytes.assign(size, 0);
    long result = os::RegQueryValue(key_, name, &type, bytes.data(), &size);
    if (result == os::kErrorSuccess) {
      // The value may have shrunk since the size query; the surplus zeros are cut off.
      bytes.resize(size);
      return true;
    }
    if (result != os::kErrorMoreData) return false;
  }
  return false;
}

std::u16string RegistryKey::GetString(const char16_t* name, const char16_t* defaultText) {
  if (!name) return {};
  std::vector<uint8_t> bytes;
  if (ReadValue(name, bytes)) {
    std::u16string text(bytes.size() / 2, u'\0');
    if (!text.empty()) std::memcpy(text.data(), bytes.data(), text.size() * 2);
    // The closing zero is stored with the text: the 6 bytes SetString writes for "ab" become 3
    // characters and are cut to 2.
    size_t end = text.find(u'\0');
    if (end != std::u16string::npos) text.resize(end);
    return text;
  }
  if (!defaultText) return {};
  // The default is returned even when this write fails.
  SetString(name, defaultText);
  return defaultText;
}

bool RegistryKey::SetString(const char16_t* name, const char16_t* text) {
  if (!name || !text) return false;
  size_t length = std::char_traits<char16_t>::length(text);
  return os::RegSetValue(key_, name, os::kRegSz, text,
                         static_cast<uint32_t>((length + 1) * sizeof(char16_t))) ==
         os::kErrorSuccess;
}

uint32_t RegistryKey::GetNumber(const char16_t* name, uint32_t defaultValue) {
  // Unlike the other calls, a missing name here means the key's default value.
  std::u16string_view valueName = name ? name : u"";
  uint32_t value = 0;
  uint32_t size = sizeof(value);
  if (os::RegQueryValue(key_, valueName, nullptr, &value, &size) == os::kErrorSuccess) return value;
  if (defaultValue != kNoStoreDefault)
    os::RegSetValue(key_, valueName, os::kRegDword, &defaultValue, sizeof(defaultValue));
  return defaultValue;
}

bool RegistryKey::SetNumber(const char16_t* name, uint32_t value) {
  if (!name) return false;
  return os::RegSetValue(key_, name, os::kRegDword, &value, sizeof(value)) == os::kErrorSuccess;
}

bool RegistryKey::GetStringList(const char16_t* name, std::vector<std::u16string>& list) {
  if (!name) return false;
  std::vector<uint8_t> bytes;
  if (!ReadValue(name, bytes)) return false;
  // Only whole characters count; an odd last byte is no character.
  std::u16string chars(bytes.size() / 2, u'\0');
  if (!chars.empty()) std::memcpy(chars.data(), bytes.data(), chars.size() * 2);
  std::u16string_view rest = chars;
  // The characters a, 0, b, c, 0, 0 give "a", then "bc", and the last zero ends the loop.
  while (!rest.empty() && rest.front() != u'\0') {
    size_t end = rest.find(u'\0');
    list.emplace_back(rest.substr(0, end));
    if (end == std::u16string_view::npos) break;  // the last string lacks its zero
    rest.remove_prefix(end + 1);
  }
  return true;
}

bool RegistryKey::SetStringList(const char16_t* name, const std::vector<std::u16string>& list) {
  if (!name) return false;
  std::u16string buffer;
  for (const std::u16string& text : list) {
    // An empty text here would end the list early for GetStringList: "a", "", "b" would read back
    // as "a" alone.
    buffer += text;
    buffer += u'\0';
  }
  // An empty list is stored as this zero alone.
  buffer += u'\0';
  return os::RegSetValue(key_, name, os::kRegMultiSz, buffer.data(),
                         static_cast<uint32_t>(buffer.size() * sizeof(char16_t))) ==
         os::kErrorSuccess;
}

}  // namespace common
