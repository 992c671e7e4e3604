#include "platform/os/sound_format.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace os {
namespace {

constexpr int kMaxChannels = 8;
constexpr uint32_t kMaxSampleRate = 384000;
// A quarter note lasts this long (microseconds) until a tempo event says
// otherwise.
constexpr uint32_t kDefaultTempo = 500000;

enum WaveEncoding : uint16_t {
  kPcm = 0x0001,
  kMsAdpcm = 0x0002,
  kFloat = 0x0003,
  kALaw = 0x0006,
  kMuLaw = 0x0007,
  kImaAdpcm = 0x0011,
  kExtensible = 0xFFFE,
};

// Bounded reads from a span; every read past the end fails.
class ByteReader {
 public:
  explicit ByteReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  size_t position() const { return position_; }
  size_t left() const { return bytes_.size() - position_; }
  bool Skip(size_t n) {
    if (n > left()) return false;
    position_ += n;
    return true;
  }
  std::optional<uint8_t> U8() {
    if (left() < 1) return std::nullopt;
    return bytes_[position_++];
  }
  std::optional<uint32_t> Big32() {
    if (left() < 4) return std::nullopt;
    const uint8_t* p = bytes_.data() + position_;
    position_ += 4;
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
  }
  // A MIDI variable-length number: at most four bytes of seven bits.
  std::optional<uint32_t> VarLength() {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const std::optional<uint8_t> byte = U8();
      if (!byte) return std::nullopt;
      value = (value << 7) | (*byte & 0x7F);
      if ((*byte & 0x80) == 0) return value;
    }
    return std::nullopt;
  }
  std::span<const uint8_t> Take(size_t n) {
    std::span<const uint8_t> part = bytes_.subspan(position_, n);
    position_ += n;
    return part;
  }

 private:
  std::span<const uint8_t> bytes_;
  size_t position_ = 0;
};

uint16_t Little16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t Little32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

bool HasTag(std::span<const uint8_t> bytes, size_t at, const char* tag) {
  return bytes.size() >= at + 4 && std::equal(tag, tag + 4, bytes.begin() + at);
}

// ---- WAVE ----

struct WaveFormat {
  uint16_t encoding = 0;
  int channels = 0;
  uint32_t rate = 0;
  uint16_t blockAlign = 0;
  uint16_t bits = 0;
  uint16_t samplesPerBlock = 0;  // ADPCM only
};

std::optional<WaveFormat> ReadWaveFormat(std::span<const uint8_t> chunk) {
  if (chunk.size() < 16) return std::nullopt;
  WaveFormat format;
  format.encoding = Little16(chunk.data());
  format.channels = Little16(chunk.data() + 2);
  format.rate = Little32(chunk.data() + 4);
  format.blockAlign = Little16(chunk.data() + 12);
  format.bits = Little16(chunk.data() + 14);
  const uint16_t extra = chunk.size() >= 18 ? Little16(chunk.data() + 16) : 0;
  if (chunk.size() >= 18 && extra > chunk.size() - 18) return std::nullopt;
  if (format.encoding == kExtensible) {
    // The real encoding is the first two bytes of the sub-format's GUID.
    if (extra < 22) return std::nullopt;
    format.encoding = Little16(chunk.data() + 24);
  }
  if (format.encoding == kImaAdpcm || format.encoding == kMsAdpcm) {
    if (extra < 2) return std::nullopt;
    format.samplesPerBlock = Little16(chunk.data() + 18);
  }
  return format;
}

// Frames in a block of `bytes` bytes of an ADPCM stream (the block's
// header holds the first samples of every channel).
int64_t AdpcmFrames(const WaveFormat& format, uint32_t bytes) {
  const uint32_t header =
      static_cast<uint32_t>(format.channels) * (format.encoding == kImaAdpcm ? 4u : 7u);
  if (bytes < header) return 0;
  const int64_t inHeader = format.encoding == kImaAdpcm ? 1 : 2;
  return inHeader + int64_t{bytes - header} * 2 / format.channels;
}

// Frames in `dataBytes` of audio data, or nullopt when the format is not
// one the phone plays or does not add up.
std::optional<int64_t> WaveFrames(const WaveFormat& format, uint32_t dataBytes) {
  if (format.channels < 1 || format.channels > kMaxChannels) return std::nullopt;
  if (format.rate == 0 || format.rate > kMaxSampleRate) return std::nullopt;
  const uint32_t channels = static_cast<uint32_t>(format.channels);
  switch (format.encoding) {
    case kPcm:
      if (format.bits != 8 && format.bits != 16 && format.bits != 24 && format.bits != 32) {
        return std::nullopt;
      }
      break;
    case kFloat:
      if (format.bits != 32 && format.bits != 64) return std::nullopt;
      break;
    case kALaw:
    case kMuLaw:
      if (format.bits != 8) return std::nullopt;
      break;
    case kImaAdpcm:
    case kMsAdpcm: {
      if (format.bits != 4 || format.samplesPerBlock == 0) return std::nullopt;
      if (AdpcmFrames(format, format.blockAlign) != format.samplesPerBlock) return std::nullopt;
      const int64_t whole = dataBytes / format.blockAlign;
      return whole * format.samplesPerBlock + AdpcmFrames(format, dataBytes % format.blockAlign);
    }
    default:
      return std::nullopt;
  }
  if (format.blockAlign != channels * format.bits / 8) return std::nullopt;
  return dataBytes / format.blockAlign;
}

SoundInfo CheckWave(std::span<const uint8_t> bytes) {
  SoundInfo info;
  // The RIFF size bounds the chunks; a file longer than it says holds
  // nothing more of the sound.
  const size_t end = std::min<size_t>(bytes.size(), size_t{Little32(bytes.data() + 4)} + 8);
  ByteReader reader(bytes.subspan(0, end));
  reader.Skip(12);
  std::optional<WaveFormat> format;
  std::optional<uint32_t> dataBytes;
  while (reader.left() >= 8 && !dataBytes) {
    const size_t at = reader.position();
    reader.Skip(4);
    const std::span<const uint8_t> sizeBytes = reader.Take(4);
    const uint32_t size = Little32(sizeBytes.data());
    // A chunk that runs past the end means the file lies or was cut.
    if (size > reader.left()) return info;
    const std::span<const uint8_t> body = reader.Take(size);
    if (size % 2 != 0) reader.Skip(1);
    if (HasTag(bytes, at, "fmt ")) {
      if (format) return info;
      format = ReadWaveFormat(body);
      if (!format) return info;
    } else if (HasTag(bytes, at, "data")) {
      // The audio must be described before it comes.
      if (!format) return info;
      dataBytes = size;
    }
  }
  if (!format || !dataBytes) return info;
  const std::optional<int64_t> frames = WaveFrames(*format, *dataBytes);
  if (!frames) return info;
  const int64_t durationMs = *frames * 1000 / format->rate;
  if (durationMs < 1 || durationMs > kMaxSoundMs) return info;
  info.kind = SoundKind::kWave;
  info.durationMs = durationMs;
  info.sampleRate = static_cast<int>(format->rate);
  info.channels = format->channels;
  return info;
}

// ---- MIDI ----

struct TempoChange {
  uint64_t tick = 0;
  uint32_t microsPerQuarter = kDefaultTempo;
};

// Reads one track's events; its length in ticks, or nullopt when an event
// is cut or unknown.
std::optional<uint64_t> ReadTrack(std::span<const uint8_t> track,
                                  std::vector<TempoChange>& tempos) {
  ByteReader reader(track);
  uint64_t tick = 0;
  uint8_t running = 0;  // the last channel status, reused by running status
  while (reader.left() > 0) {
    const std::optional<uint32_t> delta = reader.VarLength();
    std::optional<uint8_t> status = reader.U8();
    if (!delta || !status) return std::nullopt;
    tick += *delta;
    if (*status < 0x80) {
      if (running == 0) return std::nullopt;
      // The byte read is the event's first data byte.
      const int more = (running & 0xF0) == 0xC0 || (running & 0xF0) == 0xD0 ? 0 : 1;
      if (!reader.Skip(more)) return std::nullopt;
      continue;
    }
    if (*status < 0xF0) {
      running = *status;
      const int data = (*status & 0xF0) == 0xC0 || (*status & 0xF0) == 0xD0 ? 1 : 2;
      if (!reader.Skip(data)) return std::nullopt;
      continue;
    }
    running = 0;
    if (*status == 0xF0 || *status == 0xF7) {
      const std::optional<uint32_t> length = reader.VarLength();
      if (!length || !reader.Skip(*length)) return std::nullopt;
      continue;
    }
    if (*status != 0xFF) return std::nullopt;
    const std::optional<uint8_t> type = reader.U8();
    const std::optional<uint32_t> length = type ? reader.VarLength() : std::nullopt;
    if (!length || *length > reader.left()) return std::nullopt;
    const std::span<const uint8_t> data = reader.Take(*length);
    if (*type == 0x2F) return tick;  // end of track
    if (*type == 0x51 && data.size() == 3) {
      const uint32_t tempo = (uint32_t{data[0]} << 16) | (uint32_t{data[1]} << 8) | data[2];
      if (tempo == 0) return std::nullopt;
      tempos.push_back({tick, tempo});
    }
  }
  // Tracks without their end marker are common; the last event ends it.
  return tick;
}

// Milliseconds from tick 0 to `endTick`, with the tempo changes in force.
double MidiMs(std::vector<TempoChange> tempos, uint64_t endTick, uint32_t ticksPerQuarter) {
  std::stable_sort(tempos.begin(), tempos.end(),
                   [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
  double micros = 0;
  uint64_t tick = 0;
  uint32_t tempo = kDefaultTempo;
  for (const TempoChange& change : tempos) {
    if (change.tick >= endTick) break;
    micros += static_cast<double>(change.tick - tick) * tempo / ticksPerQuarter;
    tick = change.tick;
    tempo = change.microsPerQuarter;
  }
  micros += static_cast<double>(endTick - tick) * tempo / ticksPerQuarter;
  return micros / 1000;
}

SoundInfo CheckMidi(std::span<const uint8_t> bytes) {
  SoundInfo info;
  ByteReader reader(bytes);
  if (!HasTag(bytes, 0, "MThd")) return info;
  reader.Skip(4);
  const std::optional<uint32_t> headerLength = reader.Big32();
  if (!headerLength || *headerLength < 6 || *headerLength > reader.left()) return info;
  const std::span<const uint8_t> header = reader.Take(*headerLength);
  const int format = (header[0] << 8) | header[1];
  const int tracks = (header[2] << 8) | header[3];
  const uint16_t division = static_cast<uint16_t>((header[4] << 8) | header[5]);
  if (format > 2 || tracks == 0 || division == 0) return info;

  std::vector<TempoChange> tempos;
  uint64_t endTick = 0;
  int found = 0;
  while (found < tracks && reader.left() >= 8) {
    const size_t at = reader.position();
    reader.Skip(4);
    const uint32_t length = *reader.Big32();
    if (length > reader.left()) return info;
    const std::span<const uint8_t> body = reader.Take(length);
    if (!HasTag(bytes, at, "MTrk")) continue;  // chunks of other kinds are skipped
    const std::optional<uint64_t> ticks = ReadTrack(body, tempos);
    if (!ticks) return info;
    endTick = std::max(endTick, *ticks);
    ++found;
  }
  // A header that promises more tracks than the file holds is a lie.
  if (found < tracks) return info;

  double ms;
  if (division & 0x8000) {
    // Frames per second and ticks per frame; tempo does not apply.
    const int framesPerSecond = -static_cast<int8_t>(division >> 8);
    const int ticksPerFrame = division & 0xFF;
    if (framesPerSecond <= 0 || ticksPerFrame == 0) return info;
    ms = static_cast<double>(endTick) * 1000 / (framesPerSecond * ticksPerFrame);
  } else {
    ms = MidiMs(std::move(tempos), endTick, division);
  }
  if (ms < 1 || ms > static_cast<double>(kMaxSoundMs)) return info;
  info.kind = SoundKind::kMidi;
  info.durationMs = static_cast<int64_t>(ms);
  return info;
}

bool LooksLikeRiffWave(std::span<const uint8_t> bytes) {
  return HasTag(bytes, 0, "RIFF") && HasTag(bytes, 8, "WAVE");
}

}  // namespace

SoundInfo CheckSoundData(std::span<const uint8_t> bytes) {
  if (LooksLikeRiffWave(bytes)) return CheckWave(bytes);
  return CheckMidi(bytes);
}

}  // namespace os
