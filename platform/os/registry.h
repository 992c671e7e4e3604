// The phone's registry: HKEY_CURRENT_USER (the user's and programs'
// settings) and HKEY_LOCAL_MACHINE (the platform's own), kept in the phone's
// database so that every process of the phone sees the same keys at once.
//
// The calls keep the phone's shape: they return 0 on success and otherwise
// one of the phone's error codes below. Key paths are "\"-separated; key and
// value names are matched without regard to letter case and keep the case
// they were created with; the empty value name is the key's default value.
// Value data is stored as the raw bytes given (a type 1 string includes its
// terminating zero character only if the caller passed it).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/errors.h"

namespace os {

// Value types, with the phone's numbers.
constexpr uint32_t kRegNone = 0;
constexpr uint32_t kRegSz = 1;  // UTF-16 text with its terminating zero character
constexpr uint32_t kRegExpandSz = 2;
constexpr uint32_t kRegBinary = 3;
constexpr uint32_t kRegDword = 4;    // 32-bit number, little-endian
constexpr uint32_t kRegMultiSz = 7;  // texts, each with its zero, then one more zero

// Longest key name component and value name, in characters.
constexpr size_t kMaxKeyNameLength = 255;
constexpr size_t kMaxValueNameLength = 16383;
// Largest value data accepted, in bytes.
constexpr uint32_t kMaxValueSize = 16u << 20;

enum class RegRoot : uint32_t {
  kCurrentUser = 0x80000001u,
  kLocalMachine = 0x80000002u,
};
inline constexpr RegRoot kHkeyCurrentUser = RegRoot::kCurrentUser;
inline constexpr RegRoot kHkeyLocalMachine = RegRoot::kLocalMachine;

// A handle to one key. Move-only; an empty handle is valid to pass and every
// call on it fails with kErrorInvalidHandle. A root converts implicitly to
// its handle, so roots go wherever a parent key is expected.
class RegKey {
 public:
  RegKey() = default;
  RegKey(RegRoot root);  // NOLINT(google-explicit-constructor): roots are keys
  ~RegKey() { Close(); }
  RegKey(RegKey&& other) noexcept : id_(other.id_) { other.id_ = 0; }
  RegKey& operator=(RegKey&& other) noexcept;
  RegKey(const RegKey&) = delete;
  RegKey& operator=(const RegKey&) = delete;

  bool valid() const { return id_ != 0; }
  void Close() { id_ = 0; }

 private:
  friend struct RegKeyAccess;
  explicit RegKey(int64_t id) : id_(id) {}

  int64_t id_ = 0;
};

// Opens the key at `path` below `parent`, creating every missing part of the
// path in one write. `created` (optional) tells whether the key is new. An
// empty path opens `parent` itself. Leading and trailing "\" are ignored;
// an empty part ("a\\b") or a part longer than kMaxKeyNameLength is
// kErrorInvalidParameter.
long RegCreateKey(const RegKey& parent, std::u16string_view path, RegKey& result,
                  bool* created = nullptr);
// Opens an existing key; kErrorFileNotFound when some part of it is missing.
long RegOpenKey(const RegKey& parent, std::u16string_view path, RegKey& result);

// Reads one value. `type` (optional) receives its type. With `data` null,
// `*size` (when given) receives the value's size in bytes. With `data`,
// `*size` is the buffer's size in bytes: when the value does not fit, the
// result is kErrorMoreData and `*size` the size needed (the buffer is left
// alone); otherwise the bytes are copied and `*size` is the value's size.
// A missing value is kErrorFileNotFound; `data` without `size` is
// kErrorInvalidParameter.
long RegQueryValue(const RegKey& key, std::u16string_view name, uint32_t* type, void* data,
                   uint32_t* size);
// Writes one value (created or replaced, in one transaction).
long RegSetValue(const RegKey& key, std::u16string_view name, uint32_t type, const void* data,
                 uint32_t size);
// One value written by RegSetValues.
struct RegValueWrite {
  std::u16string name;
  uint32_t type = kRegNone;
  std::vector<uint8_t> data;
};
// Opens the key at `path` below `parent` (creating what is missing, as
// RegCreateKey does) and writes every value in order, all in one
// transaction: other processes see either none of the writes or all of
// them, and on any failure nothing is stored and no key is created. Later
// values of the same name replace earlier ones.
long RegSetValues(const RegKey& parent, std::u16string_view path,
                  const std::vector<RegValueWrite>& values);
long RegDeleteValue(const RegKey& key, std::u16string_view name);
// Deletes the key at `path` below `parent` with every key and value below it.
// Handles still open on them fail afterwards with kErrorKeyDeleted.
long RegDeleteKey(const RegKey& parent, std::u16string_view path);

// Enumeration by index (0, 1, ...), in name order without regard to case;
// kErrorNoMoreItems past the last. The optional outputs receive the value's
// type and bytes.
long RegEnumKey(const RegKey& key, uint32_t index, std::u16string& name);
long RegEnumValue(const RegKey& key, uint32_t index, std::u16string& name, uint32_t* type,
                  std::vector<uint8_t>* data);

}  // namespace os
