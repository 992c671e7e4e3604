/*
 * One atomic pointer names the live TextLog; Record looks it up and appends under the global mutex
 * and then the log's own, always in that order.
 */
#include "platform/gfx/text_log.h"

#include <atomic>

namespace gfx {
namespace {

std::atomic<TextLog*>& Current() {
  static std::atomic<TextLog*> log{nullptr};
  return log;
}

// Keeps a log from going while a drawing thread records into it.
std::mutex& RecordMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

TextLog::TextLog() {
  std::lock_guard<std::mutex> lock(RecordMutex());
  Current().store(this);
}

TextLog::~TextLog() {
  std::lock_guard<std::mutex> lock(RecordMutex());
  Current().store(nullptr);
}

std::vector<DrawnText> TextLog::Take() {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::move(texts_);
}

// A cheap hint without a lock: the log may go right after, so Record looks at the pointer again
// under RecordMutex.
bool TextLog::Active() {
  return Current().load(std::memory_order_relaxed) != nullptr;
}

void TextLog::Record(DrawnText text) {
  std::lock_guard<std::mutex> lock(RecordMutex());
  TextLog* log = Current().load();
  if (!log) return;
  std::lock_guard<std::mutex> own(log->mutex_);
  log->texts_.push_back(std::move(text));
}

}  // namespace gfx
