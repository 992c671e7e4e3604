#include "phone/screen_server.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <vector>

#include "phone/activity.h"
#include "phone/connection_hub.h"
#include "phone/control_commands.h"
#include "phone/idle_waiter.h"
#include "phone/phone_processes.h"
#include "phone/services.h"
#include "phone/shell.h"
#include "phone/window_manager.h"
#include "platform/os/clock.h"
#include "platform/os/process.h"
#include "platform/ui/server_protocol.h"

namespace phone {

namespace pr = ui::protocol;

namespace {

// While the phone is being switched off the server looks this often
// whether its programs have gone.
constexpr int64_t kShutdownCheckMs = 50;
// Once this has passed, ShutdownDone holds even with programs still connected, and Run kills them.
constexpr int64_t kShutdownGraceMs = 2000;
constexpr int64_t kSocketCheckMs = 1000;

}  // namespace

// The rooms wired together, and the requests other threads leave for the
// server's thread (keys, started programs, stop) behind `mutex`, the only
// lock besides the window manager's.
struct ScreenServer::Rooms final : ConnectionHub::Listener {
  // The order of these members matters: each room takes references to rooms declared above it, and
  // destruction runs the other way, so no room outlives one it refers to.
  Activity activity;
  ConnectionHub hub{*this};
  PhoneProcesses processes{activity};
  Shell shell{processes};
  Services services{hub, processes, activity};
  WindowManager windows{hub, shell, activity};
  IdleWaiter waiter{hub, processes, activity};
  ControlCommands commands{{hub, windows, shell, services, processes, waiter},
                           [this] { RequestStop(); }};

  // Set on the server's thread once the shutdown has begun; stopRequested below is only the wish
  // for it, which any thread may leave.
  bool stopping = false;
  int64_t stopDeadline = 0;
  int64_t lastSocketCheck = 0;

  // Shared with other threads.
  std::mutex mutex;
  std::deque<uint32_t> keys;
  std::deque<os::Process> starts;
  bool stopRequested = false;

  // Only sets the flag. A caller on another thread must also wake the hub, as Stop does, or the
  // request waits until the current sleep ends.
  void RequestStop() {
    std::lock_guard<std::mutex> lock(mutex);
    stopRequested = true;
  }

  void OnIntroduced(Connection& connection) override {
    if (!connection.IsProgram()) return;
    windows.AddProgram(connection.id);
    processes.Connected(connection.pid);
    activity.Note();
  }

  // Control connections go to the commands whole. From programs, idle answers go to the waiter,
  // the sound and vibrator calls to the services, and any other type to the window manager, which
  // decides whether it is valid.
  bool OnPacket(Connection& connection, const pr::Packet& packet) override {
    if (!connection.IsProgram()) return commands.Handle(connection, packet);
    if (packet.type == pr::Type::kIdle) {
      pr::Reader reader(packet.payload.data(), packet.payload.size());
      const uint64_t seq = reader.U64();
      if (!reader.Done()) return false;
      waiter.Answered(connection.id, seq);
      return true;
    }
    switch (packet.type) {
      case pr::Type::kSoundPlay:
      case pr::Type::kSoundStop:
      case pr::Type::kVibrate:
      case pr::Type::kSoundQuery:
        return services.HandlePacket(connection, packet);
      default:
        return windows.HandlePacket(connection, packet);
    }
  }

  // Clears the id from each room that keeps something under it; a sound or vibration the program
  // started ends here too.
  void OnClosed(Connection& connection) override {
    windows.RemoveProgram(connection.id);
    services.ProgramGone(connection.id);
    waiter.Forget(connection.id);
    activity.Note();
  }

  bool AwaitsAnswer(const Connection& connection) override { return waiter.Waiting(connection.id); }

  // How long the server may sleep in poll: until the first room has timed
  // work, as messages and other threads wake it anyway.
  int SleepMs() const {
    const int64_t now = os::NowMs();
    int64_t due = std::min({services.NextTickMs(), windows.NextComposeMs(),
                            waiter.NextProgressMs(now), lastSocketCheck + kSocketCheckMs});
    if (stopping) due = std::min(due, now + kShutdownCheckMs);
    // A due time 300 ms ahead gives 300, one already past gives 0 so that poll does not wait, and
    // nothing sleeps longer than a second.
    return static_cast<int>(std::clamp<int64_t>(due - now, 0, kSocketCheckMs));
  }

  // Takes what other threads asked for; true when the phone is to stop.
  bool TakeRequests() {
    std::deque<uint32_t> takenKeys;
    std::deque<os::Process> taken;
    bool stop = false;
    {
      // The lock covers only the swaps. Adopting processes and pressing keys happen after it is
      // released, so other threads never wait for that work.
      std::lock_guard<std::mutex> lock(mutex);
      takenKeys.swap(keys);
      taken.swap(starts);
      stop = stopRequested;
    }
    for (os::Process& p : taken) processes.Adopt(std::move(p));
    for (uint32_t key : takenKeys) {
      windows.PressKey(key);
      // Only marks the feedback as pending; it sounds when Compose reports a new screen or its
      // short wait is over.
      services.KeyPressed(os::NowMs());
    }
    // The flag is never cleared, so this stays true on later turns; Run checks `stopping` to begin
    // the shutdown just once.
    return stop;
  }

  void Compose(int64_t now) {
    const SoundService::Indicators sound = services.SoundIndicators();
    windows.SetServiceIndicators({sound.sound, sound.vibration});
    if (windows.Compose(now)) services.ScreenShown();
  }

  void Housekeeping(int64_t now) {
    processes.Reap();
    services.Tick(now);
    if (now - lastSocketCheck >= kSocketCheckMs) {
      lastSocketCheck = now;
      // The stop requested here is picked up by TakeRequests on the next turn.
      if (!hub.SocketStillOurs()) RequestStop();
    }
    waiter.Progress(now);
  }

  // Asks every program to end; the server waits for them a little.
  void BeginShutdown(int64_t now) {
    stopping = true;
    stopDeadline = now + kShutdownGraceMs;
    // Closed to newcomers before the list is walked, so no program can join after the shutdown
    // message has gone out.
    hub.StopAccepting();
    for (Connection* program : hub.Programs()) {
      hub.Queue(*program, pr::Writer(pr::Type::kShutdown).Finish());
    }
  }

  bool ShutdownDone(int64_t now) {
    // Besides the programs being gone, queued output must be sent, or the last answers would be
    // lost. The deadline overrides both: begun at 10000, it is done at 12000 at the latest.
    return (hub.Programs().empty() && !hub.AnyBacklog()) || now >= stopDeadline;
  }
};

ScreenServer::ScreenServer() : rooms_(std::make_unique<Rooms>()) {}

ScreenServer::~ScreenServer() = default;

bool ScreenServer::Listen(std::string& error) {
  if (!rooms_->hub.Listen(error)) return false;
  rooms_->activity.Note();
  return true;
}

void ScreenServer::Run() {
  Rooms& r = *rooms_;
  while (true) {
    const int64_t now = os::NowMs();
    if (r.TakeRequests() && !r.stopping) r.BeginShutdown(now);
    // What the programs just sent is shown before any housekeeping runs.
    r.Compose(now);
    if (r.stopping) {
      if (r.ShutdownDone(now)) break;
    } else {
      r.Housekeeping(now);
      // And so is what housekeeping changed (a sound that ended).
      r.Compose(now);
    }
    if (!r.hub.Poll(r.SleepMs())) break;
  }
  // Programs that did not end when asked are ended now.
  r.hub.KillPrograms();
  r.processes.EndAll();
}

void ScreenServer::UseAudioDevice(bool use) {
  rooms_->services.UseAudioDevice(use);
}

void ScreenServer::Stop() {
  rooms_->RequestStop();
  rooms_->hub.Wake();
}

bool ScreenServer::StartProgram(const std::u16string& phonePath, const std::u16string& commandLine,
                                int* pid) {
  os::Process process = os::StartProgram(phonePath, commandLine);
  if (!process.valid()) return false;
  // Read before the move below, which gives the process away to the server's thread.
  if (pid) *pid = process.id();
  {
    std::lock_guard<std::mutex> lock(rooms_->mutex);
    rooms_->starts.push_back(std::move(process));
  }
  // Woken after the lock is released, so the server's thread does not wake only to wait for the
  // mutex.
  rooms_->hub.Wake();
  return true;
}

void ScreenServer::PressKey(uint32_t key) {
  {
    std::lock_guard<std::mutex> lock(rooms_->mutex);
    rooms_->keys.push_back(key);
  }
  rooms_->hub.Wake();
}

gfx::Bitmap ScreenServer::CurrentScreen() const {
  // Does not take the rooms' mutex: the window manager guards its screen with a lock of its own.
  return rooms_->windows.CurrentScreen();
}

uint64_t ScreenServer::screenVersion() const {
  return rooms_->windows.version();
}

ScreenServer::Indicators ScreenServer::indicators() const {
  const WindowManager::Indicators shown = rooms_->windows.indicators();
  return Indicators{shown.sound, shown.vibration};
}

void ScreenServer::SetChangeListener(std::function<void()> listener) {
  rooms_->windows.SetChangeListener(std::move(listener));
}

void ScreenServer::SetWindowPicture(std::function<gfx::Bitmap()> picture) {
  rooms_->windows.SetWindowPicture(std::move(picture));
}

}  // namespace phone
