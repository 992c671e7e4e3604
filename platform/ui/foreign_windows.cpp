/*
 * Gives windows of other processes local handles and passes operations on them to the current
 * display. A lookup goes from display window to handle through HandleForForeignWindow; raising,
 * closing and posting go back through ForeignWindowOf and fail for a handle the table does not
 * hold.
 */
#include "platform/ui/foreign_windows.h"

#include <mutex>
#include <unordered_map>

namespace ui::internal {

namespace {

// Handles stay the same for the same foreign window, so a handle found twice
// compares equal; the table only grows by what a program looks up.
struct HandleTable {
  std::mutex mutex;
  // The two maps mirror each other: an entry goes into both under the one lock.
  std::unordered_map<uint64_t, uint32_t> byForeign;
  std::unordered_map<uint32_t, uint64_t> byHandle;
  uint32_t next = 1;
};

HandleTable& Table() {
  // Never destroyed, so threads still running at process exit can use it.
  static HandleTable* table = new HandleTable;
  return *table;
}

}  // namespace

Window HandleForForeignWindow(ForeignWindow window) {
  if (window.IsNull()) return {};
  HandleTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  auto it = table.byForeign.find(window.id);
  if (it != table.byForeign.end()) return Window(it->second);
  // The counter must stay below the marker bit, or the OR would begin to repeat ids. The first
  // handle is 0x80000001.
  if (table.next >= kForeignWindowBit) return {};
  const uint32_t id = kForeignWindowBit | table.next++;
  table.byForeign[window.id] = id;
  table.byHandle[id] = window.id;
  return Window(id);
}

ForeignWindow ForeignWindowOf(uint32_t id) {
  if (!IsForeignWindowId(id)) return {};
  HandleTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  auto it = table.byHandle.find(id);
  // Returned by value, so callers enter the display with the table's lock already released.
  return it == table.byHandle.end() ? ForeignWindow{} : ForeignWindow{it->second};
}

Window FindForeignWindowHandle(std::optional<std::u16string_view> className,
                               std::optional<std::u16string_view> title) {
  return HandleForForeignWindow(CurrentDisplay().FindForeignWindow(className, title));
}

bool RaiseForeignWindowHandle(uint32_t id) {
  const ForeignWindow window = ForeignWindowOf(id);
  return !window.IsNull() && CurrentDisplay().RaiseForeignWindow(window);
}

bool DestroyForeignWindowHandle(uint32_t id) {
  const ForeignWindow window = ForeignWindowOf(id);
  return !window.IsNull() && CurrentDisplay().CloseForeignWindow(window);
}

bool PostToForeignWindowHandle(uint32_t id, uint32_t message, WParam wParam, LParam lParam) {
  const ForeignWindow window = ForeignWindowOf(id);
  return !window.IsNull() && CurrentDisplay().PostToForeignWindow(window, message, wParam, lParam);
}

}  // namespace ui::internal
