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
    PutLittle32(body, wave.frames * block);
    for (uint32_t i = 0; i < wave.frames; ++i) {
      for (int c = 0; c < wave.channels; ++c) {
        const bool high = (i / 10) % 2 != 0;
        if (wave.bits == 16) {
          PutLittle16(body, static_cast<uint16_t>(high ? 8000 : -8000));
        } else {
          body.push_back(static_cast<char>(high ? 200 : 56));
        }
      }
    }
  }
  std::string file = "RIFF";
  PutLittle32(file, static_cast<uint32_t>(body.size()));
  return file + body;
}

// A MIDI file of one empty track (MIDI numbers are big-endian).
inline std::string MakeMidi(uint16_t tracks = 1) {
  std::string s("MThd\0\0\0\6\0\0", 10);
  s.push_back(static_cast<char>(tracks >> 8));
  s.push_back(static_cast<char>(tracks & 0xFF));
  s += std::string("\x00\x60", 2);
  s += std::string("MTrk\0\0\0\4\x00\xFF\x2F\x00", 12);
  return s;
}

}  // namespace testing_support
