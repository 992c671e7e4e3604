/*
 * Reads and writes the user's language as a registry value, falling back to kDefaultUserLanguage
 * whenever the key or value cannot be used.
 */
#include "platform/os/locale.h"

#include "platform/os/registry.h"

namespace os {

namespace {

constexpr char16_t kLocaleKey[] = u"System\\Locale";
constexpr char16_t kUserLanguageValue[] = u"UserLanguage";

}  // namespace

uint16_t UserLanguage() {
  RegKey key;
  if (RegOpenKey(kHkeyLocalMachine, kLocaleKey, key) != kErrorSuccess) return kDefaultUserLanguage;
  uint32_t type = kRegNone;
  uint32_t value = 0;
  uint32_t size = sizeof(value);
  // The type and size are checked too, since a value of another kind could leave `value` partly
  // filled or without a number in it.
  if (RegQueryValue(key, kUserLanguageValue, &type, &value, &size) != kErrorSuccess ||
      type != kRegDword || size != sizeof(value)) {
    return kDefaultUserLanguage;
  }
  return static_cast<uint16_t>(value & 0xffff);
}

bool SetUserLanguage(uint16_t language) {
  RegKey key;
  if (RegCreateKey(kHkeyLocalMachine, kLocaleKey, key) != kErrorSuccess) return false;
  uint32_t value = language;
  return RegSetValue(key, kUserLanguageValue, kRegDword, &value, sizeof(value)) == kErrorSuccess;
}

}  // namespace os
