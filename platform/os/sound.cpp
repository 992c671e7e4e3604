#include "platform/os/sound.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/os/clock.h"
#include "platform/os/file.h"

#ifdef STYLEKIT_SDL_AUDIO
#include <SDL.h>
#endif

namespace os {
namespace {

bool ReadWholeFile(std::u16string_view path, std::vector<uint8_t>& bytes) {
  File file = File::OpenForRead(path);
  if (!file.IsOpen()) return false;
  const int64_t size = file.Size();
  if (size < 0 || size > kMaxSoundFileBytes) return false;
  bytes.resize(static_cast<size_t>(size));
  return size == 0 || file.Read(bytes.data(), bytes.size()) == size;
}

uint32_t BigEndian32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

SoundInfo CheckMidi(std::span<const uint8_t> bytes) {
  SoundInfo info;
  // "MThd", a header length of at least 6, then format, tracks and division.
  if (bytes.size() < 14) return info;
  if (bytes[0] != 'M' || bytes[1] != 'T' || bytes[2] != 'h' || bytes[3] != 'd') return info;
  const uint32_t length = BigEndian32(bytes.data() + 4);
  if (length < 6 || length > bytes.size() - 8) return info;
  const int tracks = (bytes[10] << 8) | bytes[11];
  if (tracks == 0) return info;
  info.kind = SoundKind::kMidi;
  return info;
}

bool LooksLikeRiffWave(std::span<const uint8_t> bytes) {
  return bytes.size() >= 12 && bytes[0] == 'R' && bytes[1] == 'I' && bytes[2] == 'F' &&
         bytes[3] == 'F' && bytes[8] == 'W' && bytes[9] == 'A' && bytes[10] == 'V' &&
         bytes[11] == 'E';
}

#ifdef STYLEKIT_SDL_AUDIO
// SDL keeps per-thread data (its error text) that it frees only for threads
// of its own; every use of SDL on a thread of ours lets go of it after.
class SdlThreadUse {
 public:
  SdlThreadUse() = default;
  ~SdlThreadUse() { SDL_TLSCleanup(); }
  SdlThreadUse(const SdlThreadUse&) = delete;
  SdlThreadUse& operator=(const SdlThreadUse&) = delete;
};

// A decoded WAVE file, owned.
struct Wave {
  SDL_AudioSpec audioFormat{};
  Uint8* buffer = nullptr;
  Uint32 length = 0;
  Wave() = default;
  Wave(const Wave&) = delete;
  Wave& operator=(const Wave&) = delete;
  ~Wave() {
    if (buffer) SDL_FreeWAV(buffer);
  }
  bool Load(std::span<const uint8_t> bytes) {
    // SDL reads sizes as 32-bit values.
    if (bytes.size() > 0x7FFFFFFF) return false;
    SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!stream) return false;
    return SDL_LoadWAV_RW(stream, 1, &audioFormat, &buffer, &length) != nullptr;
  }
  int64_t DurationMs() const {
    const int64_t frameBytes =
        int64_t{SDL_AUDIO_BITSIZE(audioFormat.format) / 8} * audioFormat.channels;
    if (frameBytes <= 0 || audioFormat.freq <= 0) return 0;
    return (int64_t{length} / frameBytes) * 1000 / audioFormat.freq;
  }
};
#endif

SoundInfo CheckWave(std::span<const uint8_t> bytes) {
  SoundInfo info;
  if (!LooksLikeRiffWave(bytes)) return info;
#ifdef STYLEKIT_SDL_AUDIO
  SdlThreadUse sdl;
  Wave wave;
  if (!wave.Load(bytes)) return info;
  info.kind = SoundKind::kWave;
  info.durationMs = wave.DurationMs();
  info.sampleRate = wave.audioFormat.freq;
  info.channels = wave.audioFormat.channels;
#else
  info.kind = SoundKind::kWave;
#endif
  return info;
}

// The one player of the process.
class Player {
 public:
  ~Player() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      quitting_ = true;
      ShutDevice();
    }
    changed_.notify_all();
    if (watcher_.joinable()) watcher_.join();
  }

  bool Play(std::u16string_view name, uint32_t flags) {
    if (name.empty()) {
      Stop();
      return true;
    }
    // Stops what plays now whether or not the new file turns out playable.
    Stop();
    if ((flags & kSndFilename) == 0) return false;
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(name, bytes)) return false;
    const SoundInfo info = CheckSoundData(bytes);
    if (info.kind == SoundKind::kInvalid) return false;

    int64_t endsAt = kNoDeadline;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      state_.playing = true;
      state_.file = std::u16string(name);
      state_.startedMs = NowMs();
      state_.durationMs = info.durationMs;
      state_.toDevice = info.kind == SoundKind::kWave && OpenDevice(bytes);
      ++generation_;
      if (state_.durationMs >= 0) endsAt = state_.startedMs + state_.durationMs;
      EnsureWatcher();
    }
    changed_.notify_all();
    Notify();
    if ((flags & kSndAsync) == 0 && endsAt != kNoDeadline) {
      const int64_t wait = endsAt - NowMs();
      if (wait > 0) Sleep(static_cast<uint32_t>(std::min<int64_t>(wait, kInfinite - 1)));
    }
    return true;
  }

  void Stop() {
    bool was;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      RunOutLocked();
      was = state_.playing;
      ClearPlayingLocked();
    }
    changed_.notify_all();
    if (was) Notify();
  }

  void Vibrate(bool on) {
    bool changed;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      changed = state_.vibrating != on;
      state_.vibrating = on;
      state_.vibratingSinceMs = on ? NowMs() : 0;
    }
    if (changed) Notify();
  }

  SoundState State() {
    bool ranOut;
    SoundState copy;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ranOut = RunOutLocked();
      copy = state_;
    }
    if (ranOut) Notify();
    return copy;
  }

  void SetListener(std::function<void(bool, bool)> listener) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      listener_ = std::move(listener);
      EnsureWatcher();
      // The old listener may be running on another thread: once this
      // returns, it is not called any more.
      calling_.wait(lock, [this] { return calls_ == 0; });
    }
    changed_.notify_all();
  }

 private:
  // Ends a sound whose length has passed; true when it did so now.
  bool RunOutLocked() {
    if (!state_.playing || state_.durationMs < 0) return false;
    if (NowMs() - state_.startedMs < state_.durationMs) return false;
    ClearPlayingLocked();
    return true;
  }

  void ClearPlayingLocked() {
    CloseDevice();
    state_.playing = false;
    state_.file.clear();
    state_.startedMs = 0;
    state_.durationMs = -1;
    state_.toDevice = false;
    ++generation_;
  }

  void Notify() {
    std::function<void(bool, bool)> listener;
    bool playing, vibrating;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!listener_) return;
      listener = listener_;
      playing = state_.playing;
      vibrating = state_.vibrating;
      ++calls_;
    }
    listener(playing, vibrating);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      --calls_;
    }
    calling_.notify_all();
  }

  // Only a listener needs to hear when a sound runs out by itself; without
  // one, the state is brought up to date whenever it is read.
  void EnsureWatcher() {
    if (!listener_ || watcher_.joinable() || quitting_) return;
    watcher_ = std::thread([this] { Watch(); });
  }

  void Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!quitting_) {
      const bool timed = state_.playing && state_.durationMs >= 0;
      const int64_t deadline = timed ? state_.startedMs + state_.durationMs : kNoDeadline;
      const uint64_t generation = generation_;
      WaitUntil(lock, changed_, deadline);
      if (quitting_ || generation != generation_) continue;
      if (RunOutLocked()) {
        lock.unlock();
        Notify();
        lock.lock();
      }
    }
  }

#ifdef STYLEKIT_SDL_AUDIO
  // One device for the process, opened at the first sound and kept: closing
  // and reopening a device costs far longer than a short preview lasts.
  // Each wave is converted to the device's format; stopping drops what is
  // queued.
  bool OpenDevice(std::span<const uint8_t> bytes) {
    SdlThreadUse sdl;
    if (!audioTried_) {
      audioTried_ = true;
      if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        SDL_AudioSpec wanted{};
        wanted.freq = 22050;
        wanted.format = AUDIO_S16SYS;
        wanted.channels = 2;
        wanted.samples = 1024;
        device_ =
            SDL_OpenAudioDevice(nullptr, 0, &wanted, &deviceSpec_, SDL_AUDIO_ALLOW_ANY_CHANGE);
        if (device_ != 0) SDL_PauseAudioDevice(device_, 0);
      }
    }
    if (device_ == 0) return false;
    Wave wave;
    if (!wave.Load(bytes)) return false;
    SDL_AudioCVT convert;
    const int needed = SDL_BuildAudioCVT(
        &convert, wave.audioFormat.format, wave.audioFormat.channels, wave.audioFormat.freq,
        deviceSpec_.format, deviceSpec_.channels, deviceSpec_.freq);
    if (needed < 0) return false;
    if (needed == 0) return SDL_QueueAudio(device_, wave.buffer, wave.length) == 0;
    std::vector<uint8_t> samples(static_cast<size_t>(wave.length) * convert.len_mult);
    std::copy(wave.buffer, wave.buffer + wave.length, samples.begin());
    convert.buf = samples.data();
    convert.len = static_cast<int>(wave.length);
    if (SDL_ConvertAudio(&convert) != 0) return false;
    return SDL_QueueAudio(device_, samples.data(), static_cast<Uint32>(convert.len_cvt)) == 0;
  }
  void CloseDevice() {
    if (device_ == 0) return;
    SdlThreadUse sdl;
    SDL_ClearQueuedAudio(device_);
  }
  void ShutDevice() {
    SdlThreadUse sdl;
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    device_ = 0;
    if (audioTried_ && SDL_WasInit(SDL_INIT_AUDIO)) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audioTried_ = false;
  }
  SDL_AudioDeviceID device_ = 0;
  SDL_AudioSpec deviceSpec_{};
  bool audioTried_ = false;
#else
  bool OpenDevice(std::span<const uint8_t>) {
    return false;
  }
  void CloseDevice() {}
  void ShutDevice() {}
#endif

  std::mutex mutex_;
  std::condition_variable_any changed_;
  SoundState state_;
  uint64_t generation_ = 0;
  std::function<void(bool, bool)> listener_;
  int calls_ = 0;  // listener calls under way
  std::condition_variable calling_;
  std::thread watcher_;
  bool quitting_ = false;
};

Player& ThePlayer() {
  static Player player;
  return player;
}

}  // namespace

SoundInfo CheckSoundData(std::span<const uint8_t> bytes) {
  if (LooksLikeRiffWave(bytes)) return CheckWave(bytes);
  return CheckMidi(bytes);
}

bool PlaySound(std::u16string_view name, uint32_t flags) {
  return ThePlayer().Play(name, flags);
}

void StopSound() {
  ThePlayer().Stop();
}

void StartVibrate() {
  ThePlayer().Vibrate(true);
}

void StopVibrate() {
  ThePlayer().Vibrate(false);
}

SoundState CurrentSoundState() {
  return ThePlayer().State();
}

void SetSoundListener(std::function<void(bool playing, bool vibrating)> listener) {
  ThePlayer().SetListener(std::move(listener));
}

}  // namespace os
