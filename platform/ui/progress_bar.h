// The progress bar (class "msctls_progress32"): a frame filled from the left
// in proportion to its position within its range (0..100 unless set). The
// position always stays inside the range.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/ui/window.h"

namespace ui {

inline constexpr std::u16string_view kProgressClass = u"msctls_progress32";

inline constexpr uint32_t PBM_SETRANGE = WM_USER + 1;  // lParam: low word min, high word max
inline constexpr uint32_t PBM_SETPOS = WM_USER + 2;    // wParam pos; the old one
inline constexpr uint32_t PBM_DELTAPOS = WM_USER + 3;  // wParam delta; the old one
inline constexpr uint32_t PBM_SETSTEP = WM_USER + 4;
inline constexpr uint32_t PBM_STEPIT = WM_USER + 5;
inline constexpr uint32_t PBM_SETRANGE32 = WM_USER + 6;  // wParam min, lParam max
inline constexpr uint32_t PBM_GETRANGE = WM_USER + 7;    // wParam: true for min, else max
inline constexpr uint32_t PBM_GETPOS = WM_USER + 8;

class ProgressBar {
 public:
  explicit ProgressBar(Window window) : window_(window) {}
  Window window() const { return window_; }
  void SetRange(int low, int high) const {
    window_.Send(PBM_SETRANGE32, static_cast<WParam>(low), high);
  }
  int Low() const { return static_cast<int>(window_.Send(PBM_GETRANGE, 1)); }
  int High() const { return static_cast<int>(window_.Send(PBM_GETRANGE, 0)); }
  // Returns the old position.
  int SetPos(int pos) const {
    return static_cast<int>(window_.Send(PBM_SETPOS, static_cast<WParam>(pos)));
  }
  int Pos() const { return static_cast<int>(window_.Send(PBM_GETPOS)); }
  int StepIt() const { return static_cast<int>(window_.Send(PBM_STEPIT)); }

 private:
  Window window_;
};

void RegisterProgressClass();

}  // namespace ui
