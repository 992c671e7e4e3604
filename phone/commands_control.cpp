// The subcommands that script a running phone: start, key, shot, wait,
// clock, status, reg and stop.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "phone/commands.h"
#include "phone/control_client.h"
#include "platform/gfx/png.h"
#include "platform/os/clock.h"
#include "platform/os/phone_root.h"
#include "platform/os/registry.h"
#include "platform/os/text.h"
#include "platform/ui/server_protocol.h"

namespace phone {

using internal::Fail;

namespace {

// How long `phone key` waits for the phone to take in a key.
constexpr uint32_t kKeyIdleMs = 30000;

// Takes decimal or 0x hexadecimal from -2147483648 to 4294967295; `number` is set only on success.
// A negative value wraps into the unsigned range, so "-1" is stored as 4294967295. The limit of 12
// characters keeps strtoll far from overflowing.
bool ParseNumber(const std::string& text, uint32_t& number) {
  if (text.empty() || text.size() > 12) return false;
  char* end = nullptr;
  // A bare "0x" is too short to count as hexadecimal: it is read as decimal, stops at the x and is
  // refused by the check of `end`.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const long long v = std::strtoll(text.c_str(), &end, hex ? 16 : 10);
  if (*end != 0 || v < INT32_MIN || v > UINT32_MAX) return false;
  number = static_cast<uint32_t>(v);
  return true;
}

// The phone at `dir`, connected; false (with the message printed) when
// there is none or it does not run.
bool ConnectTo(const std::string& command, std::string& dir, ControlClient& phone) {
  // `dir` loses its trailing slashes here, so Connect and the caller go on with the trimmed path.
  if (!internal::CheckPhoneFolder(command, dir)) return false;
  if (!phone.Connect(dir)) {
    Fail(command, phone.error());
    return false;
  }
  return true;
}

// "\Program Files\Stylekit\sounds.exe, window "Sounds"" and the like.
std::string Described(const PhoneStatus::Program& p) {
  std::string text = p.path.empty() ? "a program from outside the phone" : os::ToUtf8(p.path);
  if (!p.shown) return text + ", no window shown";
  if (p.title.empty()) return text + ", an untitled window";
  return text + ", window \"" + os::ToUtf8(p.title) + "\"";
}

// Seconds are cut off in the readable part, and the exact figure follows in brackets: -5400000 ms
// is 90 minutes and prints as "-0d 01h 30m (-5400000 ms)".
std::string FormatOffset(int64_t ms) {
  if (ms == 0) return "none (the host's time)";
  const int64_t minutes = (ms < 0 ? -ms : ms) / 60000;
  char text[96];
  std::snprintf(text, sizeof text, "%c%lldd %02lldh %02lldm (%+lld ms)", ms < 0 ? '-' : '+',
                static_cast<long long>(minutes / 1440), static_cast<long long>(minutes / 60 % 24),
                static_cast<long long>(minutes % 60), static_cast<long long>(ms));
  return text;
}

// The registry value's data as `phone reg get` prints it.
void PrintValue(uint32_t type, const std::string& data) {
  // The bytes are put together lowest first, whatever the host's own order: 10 27 00 00 (hex)
  // prints as 10000. A number value that is not 4 bytes long falls through to the last branch.
  if (type == os::kRegDword && data.size() == 4) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
      v |= static_cast<uint32_t>(static_cast<uint8_t>(data[i])) << (8 * i);
    std::printf("%u\n", v);
  } else if (type == os::kRegSz || type == os::kRegExpandSz || type == os::kRegMultiSz) {
    // Strings are stored as 16-bit units, low byte first; an odd last byte is left out by the
    // division.
    std::u16string text(data.size() / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i) {
      text[i] = static_cast<char16_t>(static_cast<uint8_t>(data[2 * i]) |
                                      (static_cast<uint8_t>(data[2 * i + 1]) << 8));
    }
    while (!text.empty() && text.back() == u'\0') text.pop_back();
    // The closing NULs are gone by now, so those still in the text separate strings: "a", NUL,
    // "b", NUL, NUL prints as two lines.
    for (char16_t& c : text) {
      if (c == u'\0') c = u'\n';  // a list, one string a line
    }
    std::printf("%s\n", os::ToUtf8(text).c_str());
  } else {
    std::printf("(%zu bytes of type %u)\n", data.size(), type);
  }
}

}  // namespace

namespace internal {

// The result is the exit code for failure, which lets a command print its reason and end in one
// statement, `return Fail(...)`.
int Fail(const std::string& command, const std::string& message) {
  std::fprintf(stderr, "phone %s: %s\n", command.c_str(), message.c_str());
  return 1;
}

// The picture `scale` times as large, each pixel a square.
gfx::Bitmap Enlarged(const gfx::Bitmap& picture, int scale) {
  // Zero and negative scales also end here with a plain copy, which keeps them out of the
  // divisions below.
  if (scale <= 1) return picture.Clone();
  gfx::Bitmap large(picture.width() * scale, picture.height() * scale);
  for (int y = 0; y < large.height(); ++y) {
    const gfx::Color* from = picture.Row(y / scale);
    gfx::Color* to = large.Row(y);
    // The integer division repeats the source pixels: at scale 3, columns 0 to 2 come from source
    // column 0 and columns 3 to 5 from column 1.
    for (int x = 0; x < large.width(); ++x) to[x] = from[x / scale];
  }
  return large;
}

// Trims `dir` in place, even when the check then fails; a lone "/" stays as it is. What makes a
// folder a phone is a directory named .phone in it, and whether a server runs there is not looked
// at.
bool CheckPhoneFolder(const std::string& command, std::string& dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  struct stat info {};
  if (::stat((dir + "/.phone").c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    Fail(command, "no phone in " + dir + " (make one with: phone create " + dir + ")");
    return false;
  }
  return true;
}

}  // namespace internal

// The form is an optional sign, digits and exactly one unit letter. "-2h" gives value 2 and unit
// 3600000, so `ms` becomes -7200000. On failure `ms` keeps its old value.
bool ParseDuration(const std::string& text, int64_t& ms) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  const size_t digits = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    value = value * 10 + (text[i++] - '0');
    // Checked after each digit, so `value` cannot overflow however long the text is. The largest
    // result, 1000000000 days, is 8.64e16 ms and still fits 64 bits.
    if (value > 1'000'000'000) return false;
  }
  // Refuses text without digits ("+m"), without a unit ("15") or with more than one character
  // after the digits ("1h30m"). Past this line text[i] is the last character, so the switch can
  // read it.
  if (i == digits || i + 1 != text.size()) return false;
  int64_t unit = 0;
  switch (text[i]) {
    case 's':
      unit = 1000;
      break;
    case 'm':
      unit = 60 * 1000;
      break;
    case 'h':
      unit = 3600 * 1000;
      break;
    case 'd':
      unit = 24 * 3600 * 1000;
      break;
    default:
      return false;
  }
  ms = (negative ? -value : value) * unit;
  return true;
}

// The list is written out by hand, not derived from KeyCodeFromName, so a change to the names
// there has to be made here as well.
std::string KeyNames() {
  return "left-soft right-soft back up down left right enter star pound 0-9";
}

std::string CheckPhonePath(const std::string& text) {
  if (text.find('/') != std::string::npos) {
    return "phone paths use \\, not / (for example '\\Windows\\sounds.exe'): " + text;
  }
  if (text.empty() || text[0] != '\\') {
    return "a phone path starts with \\ (for example '\\Windows\\sounds.exe'): " + text;
  }
  return {};
}

std::string CheckKeyName(const std::string& text) {
  if (ui::protocol::KeyCodeFromName(text) >= 0) return {};
  return "unknown key '" + text + "' (keys: " + KeyNames() + ")";
}

namespace {

// Ignores the case of `text` but not of `end`, which must be given in lower case: "Shot.PNG" ends
// with ".png". A text that is nothing but the ending is refused, as a file needs a name before it.
bool EndsWith(const std::string& text, const std::string& end) {
  if (text.size() <= end.size()) return false;
  for (size_t i = 0; i < end.size(); ++i) {
    const char c = text[text.size() - end.size() + i];
    if ((c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) != end[i]) return false;
  }
  return true;
}

}  // namespace

std::string CheckPngName(const std::string& text) {
  return EndsWith(text, ".png") ? std::string()
                                : "the picture is written as PNG: name it FILE.png, not " + text;
}

std::string CheckGifName(const std::string& text) {
  return EndsWith(text, ".gif") ? std::string()
                                : "the recording is an animated GIF: name it FILE.gif, not " + text;
}

// The parsed time is thrown away, since just its validity matters here; ClockCommand parses the
// text again.
std::string CheckClockAmount(const std::string& text) {
  int64_t ms = 0;
  if (text == "reset" || ParseDuration(text, ms)) return {};
  return "'" + text + "' is no time: give +15m, 90s, -2h, 1d (s m h d) or reset";
}

int StartCommand(std::string dir, const std::string& path, const std::vector<std::string>& args) {
  ControlClient phone;
  if (!ConnectTo("start", dir, phone)) return 1;
  std::string line;
  // The phone takes one command line, so the arguments are joined with single spaces and without
  // quotes: "a" and "b" become "a b".
  for (const std::string& a : args) line += (line.empty() ? "" : " ") + a;
  if (!phone.Start(os::FromUtf8(path), os::FromUtf8(line))) {
    return Fail("start", phone.error() + ": " + path);
  }
  return 0;
}

// Keys are sent one at a time in the order given. The first failure ends the command, and the keys
// sent before it stay pressed in the phone.
int KeyCommand(std::string dir, const std::vector<std::string>& keys) {
  ControlClient phone;
  if (!ConnectTo("key", dir, phone)) return 1;
  for (const std::string& name : keys) {
    // A key goes to the window in front when it is pressed: the phone
    // takes in what came before (a program still starting, the previous
    // key) first, as under a user's thumb.
    if (!phone.Wait(kKeyIdleMs)) return Fail("key", phone.error());
    // Expects names that passed CheckKeyName: an unknown one has a negative code, which the cast
    // would turn into a huge number.
    if (!phone.Key(static_cast<uint32_t>(ui::protocol::KeyCodeFromName(name)))) {
      return Fail("key", phone.error());
    }
  }
  return 0;
}

int ShotCommand(std::string dir, const std::string& file, bool window, int scale) {
  ControlClient phone;
  if (!ConnectTo("shot", dir, phone)) return 1;
  gfx::Bitmap picture;
  if (!phone.Shot(picture, window)) return Fail("shot", phone.error());
  // The phone is asked for the picture at its own size; the enlarging is done in this process,
  // just before writing.
  if (!gfx::SavePng(internal::Enlarged(picture, scale), file))
    return Fail("shot", "cannot write " + file);
  return 0;
}

int WaitCommand(std::string dir, uint32_t seconds) {
  ControlClient phone;
  if (!ConnectTo("wait", dir, phone)) return 1;
  if (!phone.Wait(seconds * 1000)) return Fail("wait", phone.error());
  return 0;
}

int ClockCommand(std::string dir, const std::string& amount) {
  ControlClient phone;
  if (!ConnectTo("clock", dir, phone)) return 1;
  int64_t ms = 0;
  if (amount == "reset") {
    // AdvanceClock moves the clock by an amount, so a reset sends the current offset negated: an
    // offset of 900000 ms is undone by -900000. The root is set first because the offset is read
    // through it.
    os::SetPhoneRoot(dir);
    ms = -os::PhoneTimeOffset();
  } else if (!ParseDuration(amount, ms)) {
    return Fail("clock", CheckClockAmount(amount));
  }
  if (!phone.AdvanceClock(ms)) return Fail("clock", phone.error());
  return 0;
}

int StatusCommand(std::string dir) {
  if (!internal::CheckPhoneFolder("status", dir)) return 1;
  os::SetPhoneRoot(dir);
  // Read through the phone root rather than from the server, which is why it can be printed for a
  // phone that is off as well.
  const std::string offset = FormatOffset(os::PhoneTimeOffset());
  ControlClient phone;
  PhoneStatus status;
  // A phone that is not running is a status too, not a failure.
  if (!phone.Connect(dir, 0)) {
    std::printf("phone in %s: not running\nclock offset: %s\n", dir.c_str(), offset.c_str());
    return 0;
  }
  if (!phone.Status(status)) return Fail("status", phone.error());
  std::printf("phone in %s: running\n", dir.c_str());
  // Stays as it is when no program is marked as being in front.
  std::string front = "the home screen";
  for (const PhoneStatus::Program& p : status.programs) {
    if (p.front) front = Described(p);
  }
  std::printf("in front: %s\n", front.c_str());
  std::printf("programs:%s\n", status.programs.empty() ? " none" : "");
  for (const PhoneStatus::Program& p : status.programs) {
    std::printf("  %s  (pid %d)\n", Described(p).c_str(), p.pid);
  }
  std::printf("clock offset: %s\n", offset.c_str());
  std::printf("sound: %s\nvibration: %s\n", status.sound ? "on" : "off",
              status.vibration ? "on" : "off");
  return 0;
}

int EventCommand(std::string dir, const std::string& name) {
  ControlClient phone;
  if (!ConnectTo("event", dir, phone)) return 1;
  std::string text;
  if (!phone.Event(name, text)) return Fail("event", phone.error());
  // Adds a line end just when the answer lacks one, so an empty answer prints an empty line.
  std::printf("%s%s", text.c_str(), !text.empty() && text.back() == '\n' ? "" : "\n");
  return 0;
}

int StopCommand(std::string dir) {
  ControlClient phone;
  if (!ConnectTo("stop", dir, phone)) return 1;
  if (!phone.Stop()) return Fail("stop", phone.error());
  return 0;
}

int RegGetCommand(std::string dir, const std::string& keyPath, const std::string& valueName) {
  ControlClient phone;
  if (!ConnectTo("reg", dir, phone)) return 1;
  // The value is read through the os:: registry calls on this root, not over the connection. The
  // connection made above serves as the check that the phone runs.
  os::SetPhoneRoot(dir);
  os::RegKey key;
  if (os::RegOpenKey(os::kHkeyCurrentUser, os::FromUtf8(keyPath), key) != os::kErrorSuccess) {
    return Fail("reg", "no key HKCU\\" + keyPath);
  }
  const std::u16string name = os::FromUtf8(valueName);
  uint32_t type = 0, size = 0;
  // The first query passes no buffer and asks for the size alone; the second fills a string of
  // that size. `size` is updated again by the second call, hence the resize after it.
  if (os::RegQueryValue(key, name, &type, nullptr, &size) != os::kErrorSuccess) {
    return Fail("reg", "no value \"" + valueName + "\" in HKCU\\" + keyPath);
  }
  std::string data(size, '\0');
  if (os::RegQueryValue(key, name, &type, data.data(), &size) != os::kErrorSuccess) {
    return Fail("reg", "cannot read the value");
  }
  data.resize(size);
  PrintValue(type, data);
  return 0;
}

int RegSetCommand(std::string dir, const std::string& keyPath, const std::string& valueName,
                  const std::string& data, const std::string& type) {
  ControlClient phone;
  if (!ConnectTo("reg", dir, phone)) return 1;
  os::SetPhoneRoot(dir);
  uint32_t number = 0;
  // With "auto", "0x10" is stored as the number 16 and "12a" as text; with "text", "12" stays
  // text.
  const bool isNumber = type != "text" && ParseNumber(data, number);
  // Refused before RegCreateKey, so a bad number does not leave a new key behind.
  if (type == "number" && !isNumber) return Fail("reg", data + " is not a number");
  os::RegKey key;
  if (os::RegCreateKey(os::kHkeyCurrentUser, os::FromUtf8(keyPath), key) != os::kErrorSuccess) {
    return Fail("reg", "cannot open HKCU\\" + keyPath);
  }
  const std::u16string name = os::FromUtf8(valueName);
  long result = 0;
  if (isNumber) {
    result = os::RegSetValue(key, name, os::kRegDword, &number, 4);
  } else {
    std::u16string text = os::FromUtf8(data);
    // The closing NUL is part of the stored data and of its size: "on" is written as 3 units, 6
    // bytes. PrintValue takes it off again.
    text.push_back(u'\0');
    result =
        os::RegSetValue(key, name, os::kRegSz, text.data(), static_cast<uint32_t>(text.size() * 2));
  }
  if (result != os::kErrorSuccess) return Fail("reg", "cannot write the value");
  return 0;
}

}  // namespace phone
