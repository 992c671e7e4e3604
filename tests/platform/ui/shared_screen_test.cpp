// A program's screen shared with the screen server: what the program writes
// is what the server reads, and the server maps only memory whose size can
// never change under it.
#include "platform/ui/shared_screen.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>

#include "tests/support/memfd.h"
#include "tests/support/temp_phone.h"

namespace {

constexpr int kWidth = 176;
constexpr int kHeight = 220;
// The cast on the first factor makes the whole product an off_t. With four bytes a pixel it is 176
// * 220 * 4 = 154880.
constexpr off_t kBytes = off_t{kWidth} * kHeight * 4;

using testing_support::Memfd;

TEST(SharedScreen, PartsTheProgramWritesAreThePartsTheServerReads) {
  ui::SharedScreen shared = ui::SharedScreen::Create(kWidth, kHeight);
  ASSERT_FALSE(shared.IsEmpty());
  // The program's memory is sealed for good: its size and its seals.
  EXPECT_EQ(::fcntl(shared.fd(), F_GET_SEALS), F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL);
  // Halving the size must fail because of the shrink seal, so the seals are tested by their effect
  // as well as by their flags.
  EXPECT_NE(::ftruncate(shared.fd(), kBytes / 2), 0);

  // The program draws in the memory in place.
  gfx::Bitmap& screen = shared.screen();
  ASSERT_EQ(screen.width(), kWidth);
  ASSERT_EQ(screen.height(), kHeight);
  // Copies one rectangle, row by row, to the same place in the shared memory. Right and bottom are
  // exclusive, as std::copy needs for its end pointer.
  auto put = [&](const gfx::Bitmap& from, const gfx::Rect& r) {
    for (int y = r.top; y < r.bottom; ++y) {
      std::copy(from.Row(y) + r.left, from.Row(y) + r.right, screen.Row(y) + r.left);
    }
  };
  gfx::Bitmap first(kWidth, kHeight, gfx::Rgb(10, 20, 30));
  put(first, first.Bounds());
  // The view gets a duplicate descriptor to own, so each side closes its own while both refer to
  // the same memory.
  ui::SharedScreenView view =
      ui::SharedScreenView::Open(os::UniqueFd(::dup(shared.fd())), kWidth, kHeight);
  ASSERT_FALSE(view.IsEmpty());

  // A second screen differs in two parts, one with a top byte the server
  // ignores; only those parts are copied, both ways.
  gfx::Bitmap second = first.Clone();
  // Left, top, right, bottom: the first part covers x 5 to 29 and y 7 to 8, and the second ends at
  // the screen's last pixel (175, 219).
  const gfx::Rect changed[] = {{5, 7, 30, 9}, {170, 200, 176, 220}};
  for (int y = changed[0].top; y < changed[0].bottom; ++y) {
    for (int x = changed[0].left; x < changed[0].right; ++x) second.SetPixel(x, y, gfx::kWhite);
  }
  for (int y = changed[1].top; y < changed[1].bottom; ++y) {
    for (int x = changed[1].left; x < changed[1].right; ++x) {
      second.Row(y)[x] = 0xFF000000u | gfx::Rgb(1, 2, 3);
    }
  }
  put(second, changed[0]);
  put(second, changed[1]);
  gfx::Bitmap server(kWidth, kHeight, gfx::kBlack);
  // The view was opened before the second screen was drawn, so finding the new pixels here shows
  // that it reads the live memory and not a snapshot.
  view.CopyTo(server, {first.Bounds()});
  EXPECT_EQ(server.GetPixel(0, 0), gfx::Rgb(10, 20, 30));
  EXPECT_EQ(server.GetPixel(5, 7), gfx::kWhite);
  // (29, 8) is the last pixel inside the first part and (30, 8) the first outside it, which
  // catches a right edge that is off by one.
  EXPECT_EQ(server.GetPixel(29, 8), gfx::kWhite);
  EXPECT_EQ(server.GetPixel(30, 8), gfx::Rgb(10, 20, 30));
  EXPECT_EQ(server.GetPixel(175, 219), gfx::Rgb(1, 2, 3));

  // The shared memory holds the whole second screen, so a pixel still black here was left alone by
  // the copy.
  gfx::Bitmap partly(kWidth, kHeight, gfx::kBlack);
  view.CopyTo(partly, {changed[0]});
  EXPECT_EQ(partly.GetPixel(5, 7), gfx::kWhite);
  EXPECT_EQ(partly.GetPixel(0, 0), gfx::kBlack);
  EXPECT_EQ(partly.GetPixel(175, 219), gfx::kBlack);
}

TEST(SharedScreen, ServerRefusesMemoryWhoseSizeCouldChangeOrThatIsNoMemfd) {
  testing_support::TempPhone phone;
  constexpr unsigned kSizeSeals = F_SEAL_SHRINK | F_SEAL_GROW;
  const struct {
    const char* what;
    // Each descriptor is made only when the loop reaches its case, and the result is handed
    // straight to Open.
    std::function<os::UniqueFd()> make;
  } cases[] = {
      {"no descriptor", [] { return os::UniqueFd(); }},
      {"a memfd without seals", [] { return Memfd(MFD_ALLOW_SEALING, kBytes, 0); }},
      {"a memfd that may still shrink",
       [] { return Memfd(MFD_ALLOW_SEALING, kBytes, F_SEAL_GROW); }},
      {"a memfd that may still grow",
       [] { return Memfd(MFD_ALLOW_SEALING, kBytes, F_SEAL_SHRINK); }},
      {"a memfd that cannot be sealed", [] { return Memfd(0, kBytes, 0); }},
      {"a sealed memfd a pixel short",
       [] { return Memfd(MFD_ALLOW_SEALING, kBytes - 4, kSizeSeals); }},
      {"a sealed memfd a pixel long",
       [] { return Memfd(MFD_ALLOW_SEALING, kBytes + 4, kSizeSeals); }},
      {"a sealed memfd that cannot be read",
       [] {
         // Size and seals are right here, so only the access mode can cause the refusal. Reopening
         // through /proc gives a write-only descriptor, which keeps the memory alive after the
         // first one closes on return.
         const os::UniqueFd sealed = Memfd(MFD_ALLOW_SEALING, kBytes, kSizeSeals);
         const std::string path = "/proc/self/fd/" + std::to_string(sealed.get());
         return os::UniqueFd(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
       }},
      {"a file of the screen's size",
       [&phone] {
         phone.WriteHostFile("screen.bin", std::string(static_cast<size_t>(kBytes), '\0'));
         return os::UniqueFd(::open(phone.Host("screen.bin").c_str(), O_RDONLY | O_CLOEXEC));
       }},
      {"a pipe",
       [] {
         int ends[2] = {-1, -1};
         // EXPECT is needed because ASSERT returns without a value, which a lambda returning a
         // descriptor cannot do.
         EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
         ::close(ends[1]);
         return os::UniqueFd(ends[0]);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(ui::SharedScreenView::Open(c.make(), kWidth, kHeight).IsEmpty());
  }
  // What the program makes passes the same checks.
  EXPECT_FALSE(
      ui::SharedScreenView::Open(Memfd(MFD_ALLOW_SEALING, kBytes, kSizeSeals), kWidth, kHeight)
          .IsEmpty());
}

}  // namespace
