/*
 * Keeps the programs' records, their z-order and the one picture the phone shows. Messages enter
 * through HandlePacket, which updates the sender's record or queues an order to the program that
 * owns a window. Nothing is copied to the shown picture at that point: a later Compose picks the
 * front program or the home screen and passes the picture, with the rectangles to copy, to
 * Publish. Publish changes the shown bitmap, the version and the indicators under the mutex that
 * the getters also take; the records and the z-order are used without it, so they must stay on one
 * thread.
 */
#include "phone/window_manager.h"

#include <algorithm>
#include <climits>

#include "platform/os/text.h"
#include "platform/ui/screen.h"

namespace phone {

namespace pr = ui::protocol;
using pr::Packet;
using pr::Reader;
using pr::Type;
using pr::Writer;

bool WindowManager::Program::AnyVisible() const {
  return std::any_of(windows.begin(), windows.end(),
                     [](const pr::WindowInfo& w) { return w.visible; });
}

// The new program starts at the back and comes forward once it shows a window. programs_ and
// zOrder_ must hold the same ids, because other methods index programs_ with ids taken from
// zOrder_.
void WindowManager::AddProgram(uint32_t id) {
  programs_[id];
  zOrder_.push_back(id);
}

// shownId_ is left as it is: if this program was on show, the next Compose finds another id in
// front and replaces the whole picture. Its sound and vibration flags go with the record.
void WindowManager::RemoveProgram(uint32_t id) {
  programs_.erase(id);
  std::erase(zOrder_, id);
}

// False means an unknown sender, a type not handled here or a payload that does not parse. An
// order for a window that no longer exists is no such failure: it returns true and the asker is
// told in the reply.
bool WindowManager::HandlePacket(Connection& program, const Packet& packet) {
  auto record = programs_.find(program.id);
  if (record == programs_.end()) return false;
  Reader reader(packet.payload.data(), packet.payload.size());
  switch (packet.type) {
    case Type::kWindows: {
      std::vector<pr::WindowInfo> windows;
      if (!pr::ReadWindows(packet, windows)) return false;
      SetWindows(program.id, record->second, std::move(windows));
      return true;
    }
    case Type::kScreen:
      return ReadScreen(record->second, reader);
    case Type::kScreenParts:
      return ReadScreenParts(record->second, reader);
    case Type::kSharedScreen:
      return ReadSharedScreen(record->second, program, reader);
    case Type::kSharedScreenParts:
      return ReadSharedScreenParts(record->second, reader);
    case Type::kFind:
      return Find(program, reader);
    case Type::kRaise:
    case Type::kClose:
      return RaiseOrClose(program, packet, reader);
    case Type::kPost:
      return Post(program, reader);
    case Type::kIndicator:
      return SetIndicator(record->second, reader);
    default:
      return false;
  }
}

void WindowManager::SetWindows(uint32_t id, Program& program, std::vector<pr::WindowInfo> windows) {
  // Taken before the list is replaced, since only the step from no visible window to at least one
  // moves the program forward. A program that already shows a window and opens another keeps its
  // place.
  const bool wasVisible = program.AnyVisible();
  program.windows = std::move(windows);
  // A program that shows its first window comes to the front.
  if (!wasVisible && program.AnyVisible()) BringToFront(id);
  activity_.Note();
}

bool WindowManager::ReadScreen(Program& program, Reader& reader) {
  // Read into the program's own bitmap: its size never changes.
  if (!pr::ReadPicture(reader, program.screen, uint64_t{ui::kScreenWidth} * ui::kScreenHeight) ||
      !reader.Done() || program.screen.width() != ui::kScreenWidth ||
      program.screen.height() != ui::kScreenHeight) {
    return false;
  }
  program.screenChanged = true;
  // The whole picture was replaced, so this one rectangle supersedes the parts gathered before it.
  program.changedParts = {{0, 0, ui::kScreenWidth, ui::kScreenHeight}};
  activity_.Note();
  return true;
}

bool WindowManager::ReadScreenParts(Program& program, Reader& reader) {
  // Over the program's last whole screen, which it must have sent first.
  if (!pr::ReadScreenParts(reader, program.screen, &program.changedParts) || !reader.Done()) {
    return false;
  }
  NoteChangedParts(program);
  return true;
}

bool WindowManager::ReadSharedScreen(Program& program, Connection& connection, Reader& reader) {
  const uint32_t width = reader.U32();
  const uint32_t height = reader.U32();
  // One shared screen per program, of the phone's screen size, with its
  // descriptor.
  if (!reader.Done() || width != ui::kScreenWidth || height != ui::kScreenHeight ||
      !program.shared.IsEmpty()) {
    return false;
  }
  // The descriptor is moved out of the connection, so it is used up even when opening fails.
  program.shared = ui::SharedScreenView::Open(std::move(connection.descriptor), ui::kScreenWidth,
                                              ui::kScreenHeight);
  if (program.shared.IsEmpty()) return false;
  // From now on the program's screen is read from the memory itself.
  program.screen = gfx::Bitmap();
  program.changedParts = {{0, 0, ui::kScreenWidth, ui::kScreenHeight}};
  program.screenChanged = true;
  activity_.Note();
  return true;
}

bool WindowManager::ReadSharedScreenParts(Program& program, Reader& reader) {
  // Parts of a shared screen the program must have passed first.
  std::vector<gfx::Rect> parts;
  if (program.shared.IsEmpty() ||
      !pr::ReadSharedScreenParts(reader, ui::kScreenWidth, ui::kScreenHeight, parts) ||
      !reader.Done()) {
    return false;
  }
  program.changedParts.insert(program.changedParts.end(), parts.begin(), parts.end());
  NoteChangedParts(program);
  return true;
}

void WindowManager::NoteChangedParts(Program& program) {
  // Screens that come faster than they are composed pile up no more than a
  // few parts: past that the one rectangle around them all is copied.
  if (program.changedParts.size() > 2 * pr::kMaxScreenParts) {
    gfx::Rect all;
    for (const gfx::Rect& r : program.changedParts) all = all.Union(r);
    program.changedParts = {all};
  }
  program.screenChanged = true;
  activity_.Note();
}

// Looks from the front program backwards, leaving out the asker's own windows, and takes hidden
// windows too. The class is compared without regard to case, the title exactly, against either of
// the window's two titles. A criterion that is not given matches everything.
bool WindowManager::Find(Connection& asker, Reader& reader) {
  const uint64_t request = reader.U64();
  const bool hasClass = reader.U8() != 0;
  const std::u16string className = reader.Text();
  const bool hasTitle = reader.U8() != 0;
  const std::u16string title = reader.Text();
  if (!reader.Done()) return false;
  uint64_t found = 0;
  for (uint32_t id : zOrder_) {
    // Once something is found the remaining programs are passed over, so the match nearest the
    // front wins.
    if (id == asker.id || found || !hub_.Find(id)) continue;
    for (const pr::WindowInfo& w : programs_[id].windows) {
      if (hasClass && !os::EqualsNoCase(className, w.className)) continue;
      if (hasTitle && title != w.title && title != w.instanceTitle) continue;
      // Program ids are unique across the phone but window ids only within their program, so the
      // handle joins both: window 5 of program 3 becomes 0x300000005. OwnerOfWindow takes it apart
      // again. Zero in the reply means nothing was found.
      found = (static_cast<uint64_t>(id) << 32) | w.id;
      break;
    }
  }
  Writer reply(Type::kFound);
  reply.U64(request);
  reply.U64(found);
  hub_.Queue(asker, reply.Finish());
  return true;
}

// The reply says that the window was known and the order queued, not that the owner has carried it
// out. After a close the window stays in the record until its program sends a new list.
bool WindowManager::RaiseOrClose(Connection& asker, const Packet& packet, Reader& reader) {
  const uint64_t request = reader.U64();
  const uint64_t window = reader.U64();
  if (!reader.Done()) return false;
  uint32_t local = 0;
  Connection* owner = OwnerOfWindow(window, local);
  if (owner) {
    Writer order(packet.type == Type::kRaise ? Type::kRaiseLocal : Type::kDestroyLocal);
    order.U32(local);
    hub_.Queue(*owner, order.Finish());
    // The z-order changes at once, without waiting for the owner. A raised program with no visible
    // window is still passed over by Foreground.
    if (packet.type == Type::kRaise) BringToFront(owner->id);
    activity_.Note();
  }
  hub_.Reply(asker, request, owner != nullptr);
  return true;
}

bool WindowManager::Post(Connection& asker, Reader& reader) {
  const uint64_t request = reader.U64();
  const uint64_t window = reader.U64();
  const uint32_t message = reader.U32();
  const uint64_t wParam = reader.U64();
  const int64_t lParam = reader.I64();
  if (!reader.Done()) return false;
  uint32_t local = 0;
  Connection* owner = OwnerOfWindow(window, local);
  if (owner) {
    Writer order(Type::kPostLocal);
    order.U32(local);
    order.U32(message);
    order.U64(wParam);
    order.I64(lParam);
    hub_.Queue(*owner, order.Finish());
    activity_.Note();
  }
  hub_.Reply(asker, request, owner != nullptr);
  return true;
}

// Only the flag is stored; the next Compose combines it with the others and publishes any change.
bool WindowManager::SetIndicator(Program& program, Reader& reader) {
  const uint8_t which = reader.U8();
  const uint8_t on = reader.U8();
  if (!reader.Done() || on > 1) return false;
  if (which == static_cast<uint8_t>(pr::Indicator::kSound)) {
    program.sound = on;
  } else if (which == static_cast<uint8_t>(pr::Indicator::kVibration)) {
    program.vibration = on;
  } else {
    return false;
  }
  return true;
}

void WindowManager::BringToFront(uint32_t id) {
  auto it = std::find(zOrder_.begin(), zOrder_.end(), id);
  if (it == zOrder_.end()) return;
  // Removing the old entry first keeps each id in the order once.
  zOrder_.erase(it);
  zOrder_.insert(zOrder_.begin(), id);
}

std::vector<WindowManager::ProgramState> WindowManager::ProgramStates() {
  uint32_t frontId = 0;
  const bool anyFront = Foreground(frontId) != nullptr;
  std::vector<ProgramState> states;
  for (uint32_t id : zOrder_) {
    if (!hub_.Find(id)) continue;
    ProgramState state;
    state.id = id;
    // frontId stays 0 when no program is in front, hence the separate flag.
    state.front = anyFront && id == frontId;
    for (const pr::WindowInfo& window : programs_[id].windows) {
      if (window.visible) {
        state.title = window.title;
        state.visible = true;
        break;
      }
    }
    states.push_back(std::move(state));
  }
  return states;
}

// The first program in z-order that is connected and has a visible window. `id` is written only
// when one is found.
WindowManager::Program* WindowManager::Foreground(uint32_t& id) {
  for (uint32_t candidate : zOrder_) {
    Program& program = programs_[candidate];
    if (hub_.Find(candidate) && program.AnyVisible()) {
      id = candidate;
      return &program;
    }
  }
  return nullptr;
}

// Null when the program is gone or its latest list lacks the window; `local` means something only
// when the result is not null.
Connection* WindowManager::OwnerOfWindow(uint64_t window, uint32_t& local) {
  const uint32_t id = static_cast<uint32_t>(window >> 32);
  Connection* owner = hub_.Find(id);
  auto program = programs_.find(id);
  if (!owner || program == programs_.end()) return nullptr;
  local = static_cast<uint32_t>(window);
  for (const pr::WindowInfo& w : program->second.windows) {
    if (w.id == local) return owner;
  }
  return nullptr;
}

void WindowManager::PressKey(uint32_t key) {
  activity_.Note();
  uint32_t id = 0;
  if (Foreground(id)) {
    if (Connection* front = hub_.Find(id)) {
      // A press is sent as a pair, down (1) and then up (0).
      for (uint8_t down : {1, 0}) {
        Writer event(Type::kKeyEvent);
        event.U32(key);
        event.U8(down);
        hub_.Queue(*front, event.Finish());
      }
      // On its way before anything else this turn does (the key's sound).
      hub_.Flush(*front);
    }
    return;
  }
  shell_.PressKey(key);
}

bool WindowManager::Compose(int64_t now) {
  uint32_t frontId = 0;
  Program* front = Foreground(frontId);
  const gfx::Bitmap* next = nullptr;
  const ui::SharedScreenView* nextShared = nullptr;
  // The whole screen is the default, needed whenever the picture shown last came from somewhere
  // else.
  std::vector<gfx::Rect> parts{{0, 0, ui::kScreenWidth, ui::kScreenHeight}};
  if (front) {
    // A program in front that has not sent its screen yet leaves the last
    // one shown.
    const bool hasScreen = !front->shared.IsEmpty() || !front->screen.IsEmpty();
    if (hasScreen && (front->screenChanged || frontId != shownId_)) {
      if (front->shared.IsEmpty()) {
        next = &front->screen;
      } else {
        nextShared = &front->shared;
      }
      // Only when this same program is already on show do its changed parts suffice; after a
      // switch the rest of the shown bitmap would still hold the other picture.
      if (frontId == shownId_) parts.swap(front->changedParts);
    }
    // Cleared even after a full copy, which already contains the pending parts.
    front->screenChanged = false;
    front->changedParts.clear();
  } else {
    bool homeChanged = false;
    const gfx::Bitmap& home = shell_.HomeScreen(now, shownId_ != 0, homeChanged);
    // An unchanged home screen must still be copied when a program was shown last. Id 0 in
    // shownId_ stands for the home screen.
    if (homeChanged || shownId_ != 0) next = &home;
  }
  Indicators current = serviceIndicators_;
  for (const auto& [id, program] : programs_) {
    current.sound = current.sound || program.sound;
    current.vibration = current.vibration || program.vibration;
  }
  Publish(next, nextShared, parts, frontId, current);
  // A change of indicators alone is published but does not count as a new picture.
  return next || nextShared;
}

// A program's screen changes through its messages, so only the home screen needs a timed look.
int64_t WindowManager::NextComposeMs() const {
  return shownId_ == 0 ? shell_.NextCheckMs() : INT64_MAX;
}

void WindowManager::Publish(const gfx::Bitmap* next, const ui::SharedScreenView* nextShared,
                            const std::vector<gfx::Rect>& parts, uint32_t shownId,
                            Indicators current) {
  std::function<void()> listener;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (next || nextShared) {
      shownId_ = shownId;
      const int width = next ? next->width() : nextShared->width();
      const int height = next ? next->height() : nextShared->height();
      const gfx::Rect whole{0, 0, width, height};
      std::vector<gfx::Rect> copies;
      if (shown_.width() != width || shown_.height() != height) {
        // The new bitmap has nothing of the old picture, so the parts alone would not fill it.
        shown_ = gfx::Bitmap(width, height);
        copies.push_back(whole);
      } else {
        for (const gfx::Rect& r : parts) copies.push_back(r.Intersect(whole));
      }
      if (nextShared) {
        // Straight from the program's memory (see SharedScreenView::CopyTo).
        nextShared->CopyTo(shown_, copies);
      } else {
        for (const gfx::Rect& copy : copies) {
          // Right and bottom are exclusive: the rectangle {0, 0, 10, 2} copies columns 0 to 9 of
          // rows 0 and 1.
          for (int y = copy.top; y < copy.bottom; ++y) {
            std::copy(next->Row(y) + copy.left, next->Row(y) + copy.right,
                      shown_.Row(y) + copy.left);
          }
        }
      }
      ++version_;
      listener = listener_;
    }
    if (current.sound != indicators_.sound || current.vibration != indicators_.vibration) {
      indicators_ = current;
      ++version_;
      listener = listener_;
    }
  }
  // Called after the lock is released, because a listener that asks for the screen or version
  // takes the same mutex and would otherwise deadlock.
  if (listener) listener();
}

gfx::Bitmap WindowManager::CurrentScreen() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Cloned under the lock, so the caller's picture cannot change while Publish writes the next
  // one.
  return shown_.Clone();
}

uint64_t WindowManager::version() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return version_;
}

WindowManager::Indicators WindowManager::indicators() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return indicators_;
}

// A Publish already past its lock may still call the previous listener once after this returns.
void WindowManager::SetChangeListener(std::function<void()> listener) {
  std::lock_guard<std::mutex> lock(mutex_);
  listener_ = std::move(listener);
}

void WindowManager::SetWindowPicture(std::function<gfx::Bitmap()> picture) {
  std::lock_guard<std::mutex> lock(mutex_);
  windowPicture_ = std::move(picture);
}

gfx::Bitmap WindowManager::WindowPicture() const {
  std::function<gfx::Bitmap()> picture;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Copied out so that the callback runs unlocked and may itself ask for the current screen.
    picture = windowPicture_;
  }
  return picture ? picture() : gfx::Bitmap();
}

}  // namespace phone
