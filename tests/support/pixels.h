// Pixel checks shared by the tests that draw screens: a colour written so
// that a failing comparison reads as three numbers, and whether a part of a
// picture holds anything but its paper.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/color.h"
#include "platform/gfx/rect.h"
#include "platform/os/text.h"

namespace testing_support {

inline std::string ColorText(gfx::Color c) {
  return os::ToUtf8(os::Format(u"(%d, %d, %d)", gfx::RedOf(c), gfx::GreenOf(c), gfx::BlueOf(c)));
}

inline bool HasInk(const gfx::Bitmap& bitmap, const gfx::Rect& rect, gfx::Color paper) {
  for (int y = rect.top; y < rect.bottom; ++y) {
    for (int x = rect.left; x < rect.right; ++x) {
      if (bitmap.GetPixel(x, y) != paper) return true;
    }
  }
  return false;
}

}  // namespace testing_support

#define EXPECT_COLOR(actual, expected) \
  EXPECT_EQ(testing_support::ColorText(actual), testing_support::ColorText(expected))
