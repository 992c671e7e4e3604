// Shared memory as a test hands it to the screen code: a memfd of `size`
// bytes made with `flags` (MFD_ALLOW_SEALING or not) and given `seals`.
#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/os/unique_fd.h"

namespace testing_support {

inline os::UniqueFd Memfd(unsigned flags, off_t size, unsigned seals) {
  os::UniqueFd fd(::memfd_create("test", MFD_CLOEXEC | flags));
  EXPECT_TRUE(fd.valid());
  EXPECT_EQ(::ftruncate(fd.get(), size), 0);
  if (seals != 0) {
    EXPECT_EQ(::fcntl(fd.get(), F_ADD_SEALS, seals), 0);
  }
  return fd;
}

}  // namespace testing_support
