// The subcommands that script a running phone: start, key, shot, wait,
// clock, reg and stop.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "phone/commands.h"
#include "phone/control_client.h"
#include "platform/gfx/png.h"
#include "platform/os/phone_root.h"
#include "platform/os/registry.h"
#include "platform/os/text.h"
#include "platform/ui/server_protocol.h"

namespace phone {

namespace {

int Fail(const std::string& command, const std::string& message) {
  std::fprintf(stderr, "phone %s: %s\n", command.c_str(), message.c_str());
  return 1;
}

// "+15m", "90s", "-2h", "1d"; false for anything else.
bool ParseDuration(const std::string& text, int64_t& ms) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  const size_t digits = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    value = value * 10 + (text[i++] - '0');
    if (value > 1'000'000'000) return false;
  }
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

bool ParseNumber(const std::string& text, uint32_t& number) {
  if (text.empty() || text.size() > 12) return false;
  char* end = nullptr;
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const long long v = std::strtoll(text.c_str(), &end, hex ? 16 : 10);
  if (*end != 0 || v < INT32_MIN || v > UINT32_MAX) return false;
  number = static_cast<uint32_t>(v);
  return true;
}

int Registry(const std::vector<std::string>& args, const std::string& dir) {
  os::SetPhoneRoot(dir);
  const std::string& action = args.size() > 2 ? args[2] : "";
  if (action == "get" && args.size() == 5) {
    os::RegKey key;
    if (os::RegOpenKey(os::kHkeyCurrentUser, os::FromUtf8(args[3]), key) != os::kErrorSuccess) {
      return Fail("reg", "no key HKCU\\" + args[3]);
    }
    const std::u16string name = os::FromUtf8(args[4]);
    uint32_t type = 0, size = 0;
    if (os::RegQueryValue(key, name, &type, nullptr, &size) != os::kErrorSuccess) {
      return Fail("reg", "no value \"" + args[4] + "\" in HKCU\\" + args[3]);
    }
    std::string data(size, '\0');
    if (os::RegQueryValue(key, name, &type, data.data(), &size) != os::kErrorSuccess) {
      return Fail("reg", "cannot read the value");
    }
    if (type == os::kRegDword && size == 4) {
      uint32_t v = 0;
      for (int i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(static_cast<uint8_t>(data[i])) << (8 * i);
      std::printf("%u\n", v);
    } else if (type == os::kRegSz || type == os::kRegExpandSz || type == os::kRegMultiSz) {
      std::u16string text(size / 2, u'\0');
      for (size_t i = 0; i < text.size(); ++i) {
        text[i] = static_cast<char16_t>(static_cast<uint8_t>(data[2 * i]) |
                                        (static_cast<uint8_t>(data[2 * i + 1]) << 8));
      }
      while (!text.empty() && text.back() == u'\0') text.pop_back();
      for (char16_t& c : text) {
        if (c == u'\0') c = u'\n';  // a list, one string a line
      }
      std::printf("%s\n", os::ToUtf8(text).c_str());
    } else {
      std::printf("(%zu bytes of type %u)\n", data.size(), type);
    }
    return 0;
  }
  if (action == "set" && (args.size() == 6 || args.size() == 7)) {
    // The data is a number when it reads as one, unless --text says
    // otherwise; --number insists on a number.
    std::string data = args[5];
    std::string force = args.size() == 7 ? args[6] : "";
    if (data == "--text" || data == "--number") std::swap(data, force);
    if (!force.empty() && force != "--text" && force != "--number") {
      return Fail("reg", "unknown option " + force);
    }
    os::RegKey key;
    if (os::RegCreateKey(os::kHkeyCurrentUser, os::FromUtf8(args[3]), key) != os::kErrorSuccess) {
      return Fail("reg", "cannot open HKCU\\" + args[3]);
    }
    const std::u16string name = os::FromUtf8(args[4]);
    uint32_t number = 0;
    const bool isNumber = force != "--text" && ParseNumber(data, number);
    if (force == "--number" && !isNumber) return Fail("reg", data + " is not a number");
    long result = 0;
    if (isNumber) {
      result = os::RegSetValue(key, name, os::kRegDword, &number, 4);
    } else {
      std::u16string text = os::FromUtf8(data);
      text.push_back(u'\0');
      result = os::RegSetValue(key, name, os::kRegSz, text.data(),
                               static_cast<uint32_t>(text.size() * 2));
    }
    if (result != os::kErrorSuccess) return Fail("reg", "cannot write the value");
    return 0;
  }
  return Fail("reg", "usage: phone reg DIR get KEY VALUE | phone reg DIR set KEY VALUE DATA");
}

}  // namespace

namespace internal {

bool CheckPhoneFolder(const std::string& command, std::string& dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  struct stat info {};
  if (::stat((dir + "/.phone").c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    std::fprintf(stderr, "phone %s: no phone in %s (make one with: phone create %s)\n",
                 command.c_str(), dir.c_str(), dir.c_str());
    return false;
  }
  return true;
}

int ControlCommand(const std::vector<std::string>& args) {
  const std::string& command = args[0];
  if (args.size() < 2) {
    PrintEmulatorUsage();
    return 2;
  }
  std::string dir = args[1];
  if (!CheckPhoneFolder(command, dir)) return 1;
  ControlClient phone;
  if (!phone.Connect(dir)) return Fail(command, phone.error());

  if (command == "reg") return Registry(args, dir);
  if (command == "start") {
    if (args.size() < 3) return Fail(command, "usage: phone start DIR PATH [ARGS...]");
    std::string rest;
    for (size_t i = 3; i < args.size(); ++i) rest += (rest.empty() ? "" : " ") + args[i];
    if (!phone.Start(os::FromUtf8(args[2]), os::FromUtf8(rest))) {
      return Fail(command, phone.error() + ": " + args[2]);
    }
    return 0;
  }
  if (command == "key") {
    std::vector<uint32_t> keys;
    for (size_t i = 2; i < args.size(); ++i) {
      const int key = ui::protocol::KeyCodeFromName(args[i]);
      if (key < 0) {
        return Fail(command, "unknown key '" + args[i] +
                                 "' (keys: left-soft right-soft back up down left right "
                                 "enter star pound 0-9)");
      }
      keys.push_back(static_cast<uint32_t>(key));
    }
    if (keys.empty()) return Fail(command, "usage: phone key DIR KEY...");
    for (size_t i = 0; i < keys.size(); ++i) {
      // A key goes to the window in front when it is pressed: the phone
      // takes in the previous one before the next, as under a user's thumb.
      if (i > 0 && !phone.Wait(30000)) return Fail(command, phone.error());
      if (!phone.Key(keys[i])) return Fail(command, phone.error());
    }
    return 0;
  }
  if (command == "shot") {
    const bool window = args.size() == 4 && args[3] == "--window";
    if (args.size() != 3 && !window)
      return Fail(command, "usage: phone shot DIR FILE.png [--window]");
    gfx::Bitmap picture;
    if (!phone.Shot(picture, window)) return Fail(command, phone.error());
    if (!gfx::SavePng(picture, args[2])) return Fail(command, "cannot write " + args[2]);
    return 0;
  }
  if (command == "wait") {
    uint32_t seconds = 30;
    if (args.size() == 4 && args[2] == "--timeout" && ParseNumber(args[3], seconds)) {
    } else if (args.size() != 2) {
      return Fail(command, "usage: phone wait DIR [--timeout SECONDS]");
    }
    if (!phone.Wait(seconds * 1000)) return Fail(command, phone.error());
    return 0;
  }
  if (command == "clock") {
    int64_t ms = 0;
    if (args.size() != 3 || !ParseDuration(args[2], ms)) {
      return Fail(command, "usage: phone clock DIR +15m (s, m, h or d)");
    }
    if (!phone.AdvanceClock(ms)) return Fail(command, phone.error());
    return 0;
  }
  if (command == "event") {
    if (args.size() > 3) return Fail(command, "usage: phone event DIR [NAME]");
    std::string text;
    if (!phone.Event(args.size() == 3 ? args[2] : "", text)) return Fail(command, phone.error());
    std::printf("%s%s", text.c_str(), !text.empty() && text.back() == '\n' ? "" : "\n");
    return 0;
  }
  if (command == "stop") {
    if (!phone.Stop()) return Fail(command, phone.error());
    return 0;
  }
  PrintEmulatorUsage();
  return 2;
}

}  // namespace internal

bool IsEmulatorCommand(std::string_view command) {
  for (std::string_view c :
       {"run", "serve", "start", "key", "shot", "wait", "clock", "reg", "event", "stop"}) {
    if (c == command) return true;
  }
  return false;
}

int RunEmulatorCommand(const std::vector<std::string>& args, const std::string& ownExecutable) {
  if (args.empty()) return 2;
  if (args[0] == "run") return internal::RunCommand(args, ownExecutable);
  if (args[0] == "serve") return internal::ServeCommand(args);
  return internal::ControlCommand(args);
}

void PrintEmulatorUsage() {
  std::fprintf(stderr,
               "       phone run DIR [--headless] [--scale 1-4] [--start PATH [ARGS]]\n"
               "                          run the phone (its window, or headless in the\n"
               "                          background) with the launcher or PATH\n"
               "       phone start DIR PATH [ARGS]   start a program of the phone\n"
               "       phone key DIR KEY...          left-soft right-soft back up down left\n"
               "                                     right enter star pound 0-9\n"
               "       phone shot DIR FILE.png [--window]\n"
               "       phone wait DIR [--timeout SECONDS]   until every program is idle\n"
               "       phone clock DIR +15m          move the phone's time (s m h d)\n"
               "       phone reg DIR get KEY VALUE | set KEY VALUE DATA [--text|--number]\n"
               "       phone event DIR [NAME]        a phone event sounds as the sounds program\n"
               "                                     set it; alone, lists the events:\n"
               "                                     ring ring2 reminder mail sms voicemail im\n"
               "                                     broadcast alarm toolkit exclamation\n"
               "                                     question warning\n"
               "       phone stop DIR\n");
}

}  // namespace phone
