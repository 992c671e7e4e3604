// Windows of other processes as ordinary window handles. FindWindow that
// finds nothing among this process's windows asks the display back end;
// a window it finds there gets a handle from a range of ids local windows
// never reach, and raising, destroying and posting to such a handle go
// through the back end. Every other query on it gives an empty result.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/ui/display.h"
#include "platform/ui/window.h"

namespace ui::internal {

inline constexpr uint32_t kForeignWindowBit = 0x80000000u;
constexpr bool IsForeignWindowId(uint32_t id) {
  return (id & kForeignWindowBit) != 0;
}

// The handle for a window of another process (null for a null window).
Window HandleForForeignWindow(ForeignWindow window);
// The other process's window behind a handle (null when it is not one).
ForeignWindow ForeignWindowOf(uint32_t id);

Window FindForeignWindowHandle(std::optional<std::u16string_view> className,
                               std::optional<std::u16string_view> title);
bool RaiseForeignWindowHandle(uint32_t id);
bool DestroyForeignWindowHandle(uint32_t id);
bool PostToForeignWindowHandle(uint32_t id, uint32_t message, WParam wParam, LParam lParam);

}  // namespace ui::internal
