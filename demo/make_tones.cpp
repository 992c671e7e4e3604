// Makes the demo phone's sound files: short tones synthesised here (sine
// notes with soft edges, 22,050 Hz, 16-bit mono), so every sample of the demo
// is our own, and one small MIDI tune.
//
// Usage: make_tones CONTENT_DIR
// writes CONTENT_DIR/Windows/{Alarm1,Chime,Ring,Click}.wav and Tune.mid, and
// CONTENT_DIR/My Documents/Melody.wav.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

struct Note {
  double hz;  // 0 is a rest
  int ms;
};

void Put16(std::string& s, uint16_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>(v >> 8));
}
void Put32(std::string& s, uint32_t v) {
  Put16(s, static_cast<uint16_t>(v & 0xFFFF));
  Put16(s, static_cast<uint16_t>(v >> 16));
}

// Each note fades in and out over a few milliseconds so that it does not
// click; `decay` makes it ring away like a bell instead of holding.
std::vector<int16_t> Synthesise(const std::vector<Note>& notes, bool decay) {
  std::vector<int16_t> samples;
  for (const Note& note : notes) {
    const int count = kRate * note.ms / 1000;
    const int edge = std::min(count / 4, kRate / 200);
    for (int i = 0; i < count; ++i) {
      double amplitude = 0.45;
      if (i < edge) amplitude *= static_cast<double>(i) / edge;
      if (count - i < edge) amplitude *= static_cast<double>(count - i) / edge;
      if (decay) amplitude *= std::exp(-3.0 * i / count);
      const double t = static_cast<double>(i) / kRate;
      // A touch of the octave above makes the tone less bare.
      const double wave = note.hz > 0 ? 0.8 * std::sin(2 * kPi * note.hz * t) +
                                            0.2 * std::sin(4 * kPi * note.hz * t)
                                      : 0;
      samples.push_back(static_cast<int16_t>(std::lround(wave * amplitude * 32767)));
    }
  }
  return samples;
}

std::string WaveFile(const std::vector<int16_t>& samples) {
  std::string data;
  for (int16_t s : samples) Put16(data, static_cast<uint16_t>(s));
  std::string file = "RIFF";
  Put32(file, static_cast<uint32_t>(4 + 24 + 8 + data.size()));
  file += "WAVEfmt ";
  Put32(file, 16);
  Put16(file, 1);  // PCM
  Put16(file, 1);  // mono
  Put32(file, kRate);
  Put32(file, kRate * 2);
  Put16(file, 2);
  Put16(file, 16);
  file += "data";
  Put32(file, static_cast<uint32_t>(data.size()));
  return file + data;
}

// A format 0 MIDI file playing `keys` (MIDI note numbers) one after another.
std::string MidiFile(const std::vector<int>& keys) {
  std::string track;
  auto delta = [&](uint32_t ticks) {
    // Variable-length quantity, most significant group first.
    std::string bytes(1, static_cast<char>(ticks & 0x7F));
    while (ticks >>= 7) bytes.insert(bytes.begin(), static_cast<char>(0x80 | (ticks & 0x7F)));
    track += bytes;
  };
  for (int key : keys) {
    delta(0);
    track += {'\x90', static_cast<char>(key), '\x60'};
    delta(96);
    track += {'\x80', static_cast<char>(key), '\x40'};
  }
  delta(0);
  track += {'\xFF', '\x2F', '\x00'};
  std::string file("MThd\0\0\0\6\0\0\0\1\0\x60", 14);
  file += "MTrk";
  file.push_back(static_cast<char>(track.size() >> 24));
  file.push_back(static_cast<char>(track.size() >> 16));
  file.push_back(static_cast<char>(track.size() >> 8));
  file.push_back(static_cast<char>(track.size()));
  return file + track;
}

bool MakeFolders(const std::string& path) {
  for (size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    mkdir(path.substr(0, slash).c_str(), 0755);
  }
  return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

bool Write(const std::string& path, const std::string& content) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(content.data(), 1, content.size(), f) == content.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_tones CONTENT_DIR\n");
    return 2;
  }
  const std::string content = argv[1];
  const std::string windows = content + "/Windows";
  const std::string documents = content + "/My Documents";
  if (!MakeFolders(windows) || !MakeFolders(documents)) return 1;

  // Notes of the equal-tempered scale around A 440.
  const double c5 = 523.25, e5 = 659.25, g5 = 783.99, a5 = 880.0, c6 = 1046.5, b4 = 493.88;
  const struct {
    std::string path;
    std::vector<Note> notes;
    bool decay;
  } tones[] = {
      {windows + "/Alarm1.wav",
       {{a5, 150}, {0, 50}, {a5, 150}, {0, 50}, {a5, 150}, {0, 400}},
       false},
      {windows + "/Chime.wav", {{g5, 350}, {e5, 350}, {c5, 700}}, true},
      {windows + "/Ring.wav",
       {{e5, 60}, {c5, 60}, {e5, 60}, {c5, 60}, {e5, 60}, {c5, 60}, {0, 600}},
       false},
      {windows + "/Click.wav", {{2000, 15}}, true},
      {documents + "/Melody.wav",
       {{c5, 200}, {e5, 200}, {g5, 200}, {c6, 400}, {b4, 200}, {c5, 600}},
       true},
  };
  for (const auto& tone : tones) {
    if (!Write(tone.path, WaveFile(Synthesise(tone.notes, tone.decay)))) {
      std::fprintf(stderr, "make_tones: cannot write %s\n", tone.path.c_str());
      return 1;
    }
  }
  if (!Write(windows + "/Tune.mid", MidiFile({72, 76, 79, 84, 79, 76, 72}))) return 1;
  return 0;
}
