// Small sound files made by tests: a RIFF/WAVE file with a PCM format chunk
// (whose pieces can be bent to make malformed ones) and a MIDI file.
#pragma once

#include <cstdint>
#include <string>

namespace testing_support {

struct WaveSpec {
  uint16_t format = 1;  // PCM
  uint16_t channels = 1;
  uint32_t rate = 8000;
  uint16_t bits = 16;
  uint32_t frames = 4000;
  bool withFormat = true;
  bool withData = true;
  // When not 0, the data chunk claims this many bytes whatever it holds.
  uint32_t claimedDataBytes = 0;
};

inline void PutLittle16(std::string& s, uint16_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>(v >> 8));
}
inline void PutLittle32(std::string& s, uint32_t v) {
  PutLittle16(s, static_cast<uint16_t>(v & 0xFFFF));
  PutLittle16(s, static_cast<uint16_t>(v >> 16));
}

// A square wave of `frames` frames.
inline std::string MakeWave(const WaveSpec& wave) {
  std::string body = "WAVE";
  const uint16_t block = static_cast<uint16_t>(wave.channels * (wave.bits / 8));
  if (wave.withFormat) {
    body += "fmt ";
    PutLittle32(body, 16);
    PutLittle16(body, wave.format);
    PutLittle16(body, wave.channels);
    PutLittle32(body, wave.rate);
    PutLittle32(body, wave.rate * block);
    PutLittle16(body, block);
    PutLittle16(body, wave.bits);
  }
  if (wave.withData) {
    body += "data";
    PutLittle32(body, wave.claimedDataBytes ? wave.claimedDataBytes : wave.frames * block);
    for (uint32_t i = 0; i < wave.frames; ++i) {
      for (int c = 0; c < wave.channels; ++c) {
        const bool high = (i / 10) % 2 != 0;
        if (wave.bits == 16) {
          PutLittle16(body, static_cast<uint16_t>(high ? 8000 : -8000));
        } else if (wave.bits == 8) {
          body.push_back(static_cast<char>(high ? 200 : 56));
        } else {
          body.append(wave.bits / 8, static_cast<char>(high ? 0x40 : 0));
        }
      }
    }
  }
  std::string file = "RIFF";
  PutLittle32(file, static_cast<uint32_t>(body.size()));
  return file + body;
}

// A MIDI number of variable length (seven bits a byte, high bit: more).
inline std::string MidiVarLength(uint32_t value) {
  std::string bytes(1, static_cast<char>(value & 0x7F));
  while (value >>= 7) bytes.insert(bytes.begin(), static_cast<char>(0x80 | (value & 0x7F)));
  return bytes;
}

// A MIDI file whose header names `tracks` tracks and which holds one: a
// piano note held for `ticks` at 96 ticks a quarter note, at the default
// tempo (half a second a quarter) unless `tempo` (microseconds a quarter)
// is set at the start. MIDI numbers are big-endian.
inline std::string MakeMidi(uint16_t tracks = 1, uint32_t ticks = 960, uint32_t tempo = 0) {
  std::string s("MThd\0\0\0\6\0\0", 10);
  s.push_back(static_cast<char>(tracks >> 8));
  s.push_back(static_cast<char>(tracks & 0xFF));
  s += std::string("\x00\x60", 2);
  std::string events;
  if (tempo != 0) {
    events += std::string("\x00\xFF\x51\x03", 4);
    events.push_back(static_cast<char>(tempo >> 16));
    events.push_back(static_cast<char>(tempo >> 8));
    events.push_back(static_cast<char>(tempo));
  }
  events += std::string("\x00\x90\x3C\x64", 4);  // note on, middle C
  events += MidiVarLength(ticks) + std::string("\x80\x3C\x00", 3);
  events += std::string("\x00\xFF\x2F\x00", 4);
  s += "MTrk";
  const uint32_t length = static_cast<uint32_t>(events.size());
  for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<char>(length >> shift));
  return s + events;
}

}  // namespace testing_support
