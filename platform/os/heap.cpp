#include "platform/os/heap.h"

#include <malloc.h>

namespace os {

void KeepFreedMemoryForReuse() {
  constexpr int kLargestHeapBlock = 4 << 20;
  constexpr int kFreeHeapKept = 8 << 20;
  // Setting either also stops the library's own adjustment of both, which
  // would start from 128 KB again in every process.
  mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
  mallopt(M_TRIM_THRESHOLD, kFreeHeapKept);
}

}  // namespace os
