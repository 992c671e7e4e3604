// The user's language identifier (16 bits, the phone's numbering): a setting
// of the platform kept in the registry, HKEY_LOCAL_MACHINE "System\Locale"
// value "UserLanguage" (type 4), so every process of the phone agrees on it.
#pragma once

#include <cstdint>

namespace os {

constexpr uint16_t kDefaultUserLanguage = 0x0419;

// The stored identifier (the low 16 bits of the value), or
// kDefaultUserLanguage when there is none or it cannot be read.
uint16_t UserLanguage();
// Stores the identifier for every process of the phone; false on failure.
bool SetUserLanguage(uint16_t language);

}  // namespace os
