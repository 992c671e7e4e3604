/*
 * Plays sounds through SDL_mixer where it is built in; otherwise playing just reports failure. The
 * device is opened by the first sound that needs it. One main sound, wave or MIDI, plays at a
 * time, and feedback has its own channel, so neither cuts the other off.
 */
#include "phone/audio_output.h"

#include <unistd.h>

#ifdef STYLEKIT_HAVE_MIXER
#include <SDL.h>
#include <SDL_mixer.h>
#endif

namespace phone {

namespace {

// Tried in this order; the first readable file wins.
constexpr const char* kSoundFonts[] = {
    "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
};

#ifdef STYLEKIT_HAVE_MIXER
constexpr int kSoundChannel = 0;
constexpr int kFeedbackChannel = 1;

Mix_Chunk* LoadChunk(std::span<const uint8_t> bytes) {
  SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  // The 1 makes the mixer close the stream, even on failure. The wave is decoded into the chunk's
  // own memory, so PlayFeedback need not keep its bytes.
  return stream ? Mix_LoadWAV_RW(stream, 1) : nullptr;
}
#endif

}  // namespace

std::string AudioOutput::SoundFontPath() {
  for (const char* path : kSoundFonts) {
    if (::access(path, R_OK) == 0) return path;
  }
  return {};
}

AudioOutput::~AudioOutput() {
  Close();
}

#ifdef STYLEKIT_HAVE_MIXER

bool AudioOutput::EnsureOpen() {
  // The device gets one attempt: after a failure, or after Close, later calls return false without
  // trying again.
  if (tried_) return open_;
  tried_ = true;
  if (!useDevice_) return false;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    problem_ = SDL_GetError();
    return false;
  }
  // MIDI goes through the synthesiser with the General MIDI font.
  const std::string font = SoundFontPath();
  if (!font.empty()) Mix_SetSoundFonts(font.c_str());
  Mix_Init(MIX_INIT_MID);
  if (Mix_OpenAudio(22050, AUDIO_S16SYS, 2, 1024) != 0) {
    problem_ = Mix_GetError();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  // One channel each for kSoundChannel and kFeedbackChannel.
  Mix_AllocateChannels(2);
  open_ = true;
  return true;
}

bool AudioOutput::Play(std::span<const uint8_t> bytes, os::SoundKind kind) {
  // Comes first, so the earlier sound ends even when the new one cannot be played.
  Stop();
  // SDL takes the length as an int, so anything above 0x7FFFFFFF bytes is refused before the
  // casts.
  if (bytes.size() > 0x7FFFFFFF || !EnsureOpen()) return false;
  playing_.assign(bytes.begin(), bytes.end());
  if (kind == os::SoundKind::kWave) {
    Mix_Chunk* chunk = LoadChunk(playing_);
    if (!chunk) return false;
    chunk_ = chunk;
    if (Mix_PlayChannel(kSoundChannel, chunk, 0) < 0) {
      Stop();
      return false;
    }
    return true;
  }
  if (kind != os::SoundKind::kMidi) return false;
  // Music is read from this memory while it plays, so the stream uses the copy in playing_, not
  // the caller's bytes.
  SDL_RWops* stream = SDL_RWFromConstMem(playing_.data(), static_cast<int>(playing_.size()));
  Mix_Music* music = stream ? Mix_LoadMUS_RW(stream, 1) : nullptr;
  if (!music) {
    problem_ = Mix_GetError();
    return false;
  }
  music_ = music;
  if (Mix_PlayMusic(music, 0) != 0) {
    Stop();
    return false;
  }
  return true;
}

void AudioOutput::Stop() {
  if (!open_) return;
  if (chunk_) {
    Mix_HaltChannel(kSoundChannel);
    Mix_FreeChunk(static_cast<Mix_Chunk*>(chunk_));
    chunk_ = nullptr;
  }
  if (music_) {
    Mix_HaltMusic();
    Mix_FreeMusic(static_cast<Mix_Music*>(music_));
    music_ = nullptr;
  }
  // Cleared last, after the music that may still be reading these bytes has been halted and freed.
  playing_.clear();
}

bool AudioOutput::PlayFeedback(std::span<const uint8_t> wave) {
  if (!EnsureOpen()) return false;
  if (feedback_) {
    Mix_HaltChannel(kFeedbackChannel);
    Mix_FreeChunk(static_cast<Mix_Chunk*>(feedback_));
    feedback_ = nullptr;
  }
  Mix_Chunk* chunk = LoadChunk(wave);
  if (!chunk) return false;
  feedback_ = chunk;
  return Mix_PlayChannel(kFeedbackChannel, chunk, 0) >= 0;
}

void AudioOutput::Close() {
  if (!open_) return;
  // Sounds are freed while the mixer is still open; closing the device comes after.
  Stop();
  if (feedback_) {
    Mix_HaltChannel(kFeedbackChannel);
    Mix_FreeChunk(static_cast<Mix_Chunk*>(feedback_));
    feedback_ = nullptr;
  }
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  open_ = false;
}

#else

bool AudioOutput::EnsureOpen() {
  // The reason is recorded on the first attempt, and not at all when no device is wanted.
  if (!tried_ && useDevice_) problem_ = "built without an audio mixer";
  tried_ = true;
  return false;
}
bool AudioOutput::Play(std::span<const uint8_t>, os::SoundKind) {
  return EnsureOpen();
}
void AudioOutput::Stop() {}
bool AudioOutput::PlayFeedback(std::span<const uint8_t>) {
  return EnsureOpen();
}
void AudioOutput::Close() {}

#endif

}  // namespace phone
