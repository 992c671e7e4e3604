// Message boxes: a modal notice or question over its owner, filling the
// work area, with the caption in the title band, an icon, the text wrapped
// to the screen, and its buttons on the soft keys.
//
// The result is the button pressed: IDOK, IDCANCEL, IDYES, IDNO, IDRETRY.
// Enter presses the left soft key's button. Back gives IDCANCEL where the box
// has a Cancel button; otherwise it answers No in a Yes/No box (a question is
// never accepted by backing out of it) and OK in an OK box. A box closed by
// the system (WM_CLOSE) gives IDCANCEL.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ui/window.h"

namespace ui {

class TestDriver;

inline constexpr uint32_t MB_OK = 0x00;
inline constexpr uint32_t MB_OKCANCEL = 0x01;
inline constexpr uint32_t MB_YESNOCANCEL = 0x03;
inline constexpr uint32_t MB_YESNO = 0x04;
inline constexpr uint32_t MB_RETRYCANCEL = 0x05;
inline constexpr uint32_t MB_TYPEMASK = 0x0F;
inline constexpr uint32_t MB_ICONHAND = 0x10;
inline constexpr uint32_t MB_ICONQUESTION = 0x20;
inline constexpr uint32_t MB_ICONEXCLAMATION = 0x30;
inline constexpr uint32_t MB_ICONINFORMATION = 0x40;
inline constexpr uint32_t MB_ICONMASK = 0xF0;

// The soft-key labels of the boxes.
inline constexpr std::u16string_view kOkLabel = u"OK";
inline constexpr std::u16string_view kCancelLabel = u"Отмена";
inline constexpr std::u16string_view kYesLabel = u"Да";
inline constexpr std::u16string_view kNoLabel = u"Нет";
inline constexpr std::u16string_view kRetryLabel = u"Повтор";

// Runs a message box modally over `owner` (which is disabled meanwhile).
int MessageBox(Window owner, std::u16string_view text, std::u16string_view caption, uint32_t style);

// What a shown message box says.
struct MessageBoxInfo {
  Window window;
  std::u16string text;
  std::u16string caption;
  uint32_t style = 0;
};

// The message box in front (the active window), if one is.
bool ActiveMessageBox(MessageBoxInfo& out);

// For tests: answers the message box in front by pressing the key that
// gives `answer` (a soft key, or Back for IDCANCEL in a box without a Cancel
// key). False when no box is in front or it offers no such answer.
bool AnswerMessageBox(TestDriver& driver, int answer);

}  // namespace ui
