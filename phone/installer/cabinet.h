// A cabinet file read whole into memory and unpacked with libmspack. The
// cabinet's bytes never come from a host path: the installer reads the
// package through the phone's files and hands the bytes over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace phone {

// Packages larger than this, or files that would unpack larger, are refused:
// a damaged header could otherwise make us reserve gigabytes.
inline constexpr size_t kMaxCabinetBytes = 64u << 20;
inline constexpr size_t kMaxUnpackedBytes = 64u << 20;
inline constexpr size_t kMaxCabinetFiles = 4096;

struct CabinetEntry {
  // The stored name as the phone spells it: UTF-8 names decoded strictly,
  // others read in the phone's 8-bit set. Empty when the stored bytes are
  // no valid UTF-8 although the entry says they are.
  std::u16string name;
  uint32_t size = 0;
  int attributes = 0;  // the cabinet's bits (read-only 1, hidden 2, system 4)
};

class Cabinet {
 public:
  Cabinet();
  ~Cabinet();
  Cabinet(const Cabinet&) = delete;
  Cabinet& operator=(const Cabinet&) = delete;

  // Takes the cabinet's bytes; false when they are not a cabinet libmspack
  // can read, spread over several cabinets, or beyond the limits above.
  bool Open(std::vector<uint8_t> bytes);
  const std::vector<CabinetEntry>& entries() const { return entries_; }
  // The first entry named `name` (letter case ignored), or -1.
  int Find(std::u16string_view name) const;
  // Unpacks entry `index` into `out`; false when its data are damaged or do
  // not come to the size the cabinet gives.
  bool Extract(int index, std::vector<uint8_t>& out);

 private:
  struct State;
  std::unique_ptr<State> state_;
  std::vector<CabinetEntry> entries_;
};

// Strict UTF-8: overlong forms, surrogates and code points past U+10FFFF
// make it fail.
bool DecodeUtf8Strict(std::string_view bytes, std::u16string& text);

}  // namespace phone
