// One open key of the phone's registry with string, 32-bit number and
// string-list values and simple default rules. Failures never reach the
// user: reads give their default, writes give false.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/os/registry.h"

namespace common {

class RegistryKey {
 public:
  // The number that, given as GetNumber's default, is returned without being
  // written back.
  static constexpr uint32_t kNoStoreDefault = 57072;  // 0xDEF0

  // Opens `path` below `root`, creating it when missing. When that fails the
  // object holds no key and every call below fails.
  RegistryKey(os::RegRoot root, std::u16string_view path);
  virtual ~RegistryKey();
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;

  bool IsOpen() const { return key_.valid(); }

  // A null `name` or `text` (nullptr; the empty name is the key's default
  // value) makes GetString, SetString, SetNumber, GetStringList and
  // SetStringList fail at once without touching the registry.
  //
  // The text up to its first zero character. When the value is missing or
  // unreadable: with a default, the default is written back and returned;
  // without one, the empty text is returned and nothing is written.
  std::u16string GetString(const char16_t* name, const char16_t* defaultText = nullptr);
  bool SetString(const char16_t* name, const char16_t* text);
  // The value's first four bytes as a number, whatever its type; a null
  // `name` reads the key's default value. When the value is missing or
  // unreadable, the default is written back (unless it is kNoStoreDefault)
  // and returned.
  uint32_t GetNumber(const char16_t* name, uint32_t defaultValue);
  bool SetNumber(const char16_t* name, uint32_t value);
  // Appends the value's strings to `list`; the first empty string ends them.
  bool GetStringList(const char16_t* name, std::vector<std::u16string>& list);
  bool SetStringList(const char16_t* name, const std::vector<std::u16string>& list);

 private:
  // Reads the whole value; false when it is missing or unreadable.
  bool ReadValue(const char16_t* name, std::vector<uint8_t>& bytes);

  os::RegKey key_;
};

}  // namespace common
