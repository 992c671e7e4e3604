// Key codes of the phone's keypad (WM_KEYDOWN / WM_KEYUP wParam).
#pragma once

#include <cstdint>

namespace ui {

inline constexpr uint32_t VK_BACK = 8;  // the clear key: deletes a character
inline constexpr uint32_t VK_TAB = 9;
inline constexpr uint32_t VK_RETURN = 13;  // the action (Enter) key
inline constexpr uint32_t VK_ESCAPE = 27;
inline constexpr uint32_t VK_TBACK = 27;  // the phone's Back key
inline constexpr uint32_t VK_LEFT = 37;
inline constexpr uint32_t VK_UP = 38;
inline constexpr uint32_t VK_RIGHT = 39;
inline constexpr uint32_t VK_DOWN = 40;
inline constexpr uint32_t VK_0 = 48;  // digits 0..9 are 48..57
inline constexpr uint32_t VK_9 = 57;
inline constexpr uint32_t VK_F1 = 0x70;
inline constexpr uint32_t VK_F2 = 0x71;
inline constexpr uint32_t VK_TSOFT1 = VK_F1;  // the left soft key
inline constexpr uint32_t VK_TSOFT2 = VK_F2;  // the right soft key
inline constexpr uint32_t VK_TSTAR = 0x77;    // *
inline constexpr uint32_t VK_TPOUND = 0x78;   // #

constexpr bool IsDigitKey(uint32_t key) {
  return key >= VK_0 && key <= VK_9;
}
constexpr bool IsArrowKey(uint32_t key) {
  return key >= VK_LEFT && key <= VK_DOWN;
}
constexpr bool IsSoftKey(uint32_t key) {
  return key == VK_TSOFT1 || key == VK_TSOFT2;
}

}  // namespace ui
