// The phone's audio device heard through SDL's disk driver, which writes
// what the device plays to a file (signed 16-bit stereo samples): a WAVE
// file and a MIDI file both come out as sound, not silence.
#include "phone/audio_output.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "tests/support/temp_phone.h"
#include "tests/support/wave_file.h"

namespace {

// The largest sample in the captured file, as a share of full scale.
double PeakOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
  int peak = 0;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const int16_t sample = static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) |
                                                (static_cast<uint8_t>(bytes[i + 1]) << 8));
    peak = std::max(peak, std::abs(static_cast<int>(sample)));
  }
  return peak / 32768.0;
}

int64_t SizeOf(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_size : 0;
}

TEST(AudioOutputTest, AWaveAndAMidiFileSoundThroughTheDevice) {
  if (phone::AudioOutput::SoundFontPath().empty()) GTEST_SKIP() << "no General MIDI sound font";
  testing_support::TempPhone phone;
  struct Case {
    const char* name;
    std::string bytes;
    os::SoundKind kind;
  };
  const Case cases[] = {
      {"wave", testing_support::MakeWave({.rate = 22050, .frames = 11025}), os::SoundKind::kWave},
      {"midi", testing_support::MakeMidi(1, 192), os::SoundKind::kMidi},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string capture = phone.Host(std::string(c.name) + ".raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
    // A buffer every few milliseconds instead of in real time.
    setenv("SDL_DISKAUDIODELAY", "4", 1);
    {
      phone::AudioOutput output;
      output.AllowDevice(true);
      ASSERT_TRUE(output.EnsureOpen()) << output.problem();
      const std::vector<uint8_t> bytes(c.bytes.begin(), c.bytes.end());
      ASSERT_TRUE(output.Play(bytes, c.kind)) << output.problem();
      // Whatever the device wrote before, then a second of what plays
      // (22050 frames of 4 bytes).
      const int64_t enough = SizeOf(capture) + 22050 * 4;
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (SizeOf(capture) < enough && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    const double peak = PeakOf(capture);
    std::printf("%s: peak level %.3f of full scale\n", c.name, peak);
    EXPECT_GT(peak, 0.01);
  }
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("SDL_DISKAUDIOFILE");
  unsetenv("SDL_DISKAUDIODELAY");
}

TEST(AudioOutputTest, WithoutADeviceNothingIsHeard) {
  phone::AudioOutput output;  // a headless phone's
  const std::string wave = testing_support::MakeWave({});
  EXPECT_FALSE(output.Play({reinterpret_cast<const uint8_t*>(wave.data()), wave.size()},
                           os::SoundKind::kWave));
  EXPECT_FALSE(output.EnsureOpen());
}

}  // namespace
