#include "platform/ui/shared_screen.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

namespace ui {

namespace internal {

void UnmapPixels::operator()(const gfx::Color* pixels) const {
  ::munmap(const_cast<gfx::Color*>(pixels), bytes);
}

}  // namespace internal

namespace {

constexpr unsigned kSizeSeals = F_SEAL_SHRINK | F_SEAL_GROW;

size_t ScreenBytes(int width, int height) {
  return static_cast<size_t>(width) * static_cast<size_t>(height) * sizeof(gfx::Color);
}

}  // namespace

SharedScreen SharedScreen::Create(int width, int height) {
  SharedScreen shared;
  if (width <= 0 || height <= 0) return shared;
  const size_t bytes = ScreenBytes(width, height);
  os::UniqueFd fd(::memfd_create("screen", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  // Sealed before it is shared: the size is fixed, and so are the seals.
  if (!fd.valid() || ::ftruncate(fd.get(), static_cast<off_t>(bytes)) != 0 ||
      ::fcntl(fd.get(), F_ADD_SEALS, kSizeSeals) != 0 ||
      ::fcntl(fd.get(), F_ADD_SEALS, F_SEAL_SEAL) != 0) {
    return shared;
  }
  void* address = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), 0);
  if (address == MAP_FAILED) return shared;
  shared.pixels_ = {static_cast<gfx::Color*>(address), internal::UnmapPixels{bytes}};
  shared.screen_ = gfx::Bitmap::Over(shared.pixels_.get(), width, height);
  shared.fd_ = std::move(fd);
  return shared;
}

SharedScreenView SharedScreenView::Open(os::UniqueFd fd, int width, int height) {
  SharedScreenView view;
  if (!fd.valid() || width <= 0 || height <= 0) return view;
  // Only a memfd made to be sealed can carry these seals: other files
  // refuse the question, and other shared memory is born sealed against
  // any seal. The seals are looked at before the size, which they then
  // keep from changing.
  const int seals = ::fcntl(fd.get(), F_GET_SEALS);
  if (seals < 0 || (static_cast<unsigned>(seals) & kSizeSeals) != kSizeSeals) return view;
  const size_t bytes = ScreenBytes(width, height);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<uint64_t>(info.st_size) != bytes) {
    return view;
  }
  // The mapping keeps the memory; the descriptor closes when this returns.
  const void* address = ::mmap(nullptr, bytes, PROT_READ, MAP_SHARED, fd.get(), 0);
  if (address == MAP_FAILED) return view;
  view.pixels_ = {static_cast<const gfx::Color*>(address), internal::UnmapPixels{bytes}};
  view.width_ = width;
  view.height_ = height;
  return view;
}

void SharedScreenView::CopyTo(gfx::Bitmap& screen, const std::vector<gfx::Rect>& rects) const {
  // The program may already be writing its next screen while this reads:
  // a part copied now may be torn between two screens. That is harmless,
  // as the next screen's message names every part that changed since this
  // one, and those are copied again; what did not change reads the same
  // either way. The server thus copies straight from here to the screen
  // it shows, keeping no copy of its own.
  for (const gfx::Rect r : rects) {
    // The width held apart, so that writing the pixels cannot be taken to
    // change it and the row is copied in whole vectors.
    const auto width = static_cast<size_t>(r.Width());
    for (int y = r.top; y < r.bottom; ++y) {
      const gfx::Color* in = pixels_.get() + static_cast<size_t>(y) * width_ + r.left;
      gfx::Color* out = screen.Row(y) + r.left;
      for (size_t x = 0; x < width; ++x) out[x] = in[x] & 0x00FFFFFFu;
    }
  }
}

}  // namespace ui
