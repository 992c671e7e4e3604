// The subcommands of `phone`, each a function taking its parsed options and
// returning the process's exit code: 0 done, 1 it could not be done (the
// reason printed as one line on stderr). main.cpp parses the command line
// and calls them; a command line that does not parse exits 2 there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/bitmap.h"

namespace phone {

inline constexpr char kPhoneVersion[] = "0.9";

struct RunOptions {
  std::string dir;
  bool headless = false;
  // Serve headless in this process instead of detaching a server.
  bool foreground = false;
  // The window's scale; 0 picks the largest that fits the display.
  int scale = 0;
  std::string startPath;  // empty: the launcher
  std::vector<std::string> startArgs;
  // A detached server writes one byte here once its first program takes keys.
  int readyFd = -1;
};

int CreateCommand(const std::string& dir, const std::string& ownExecutable);
int RunCommand(RunOptions options, const std::string& ownExecutable);
int ServeCommand(RunOptions options);
int StartCommand(std::string dir, const std::string& path, const std::vector<std::string>& args);
int KeyCommand(std::string dir, const std::vector<std::string>& keys);
int ShotCommand(std::string dir, const std::string& file, bool window, int scale);
int RecordCommand(std::string dir, const std::string& file, int seconds, int scale);
int WaitCommand(std::string dir, uint32_t seconds);
// `amount` is "reset" or a duration CheckDuration accepts.
int ClockCommand(std::string dir, const std::string& amount);
int StatusCommand(std::string dir);
// Fires the phone event `name`, or lists the events when it is empty.
int EventCommand(std::string dir, const std::string& name);
int StopCommand(std::string dir);
int RegGetCommand(std::string dir, const std::string& key, const std::string& value);
// `type` is "auto" (a number when the data reads as one), "text" or "number".
int RegSetCommand(std::string dir, const std::string& key, const std::string& value,
                  const std::string& data, const std::string& type);

// Checks of the command line's values: an empty string when `text` is
// good, else what is wrong with it.
std::string CheckPhonePath(const std::string& text);
std::string CheckKeyName(const std::string& text);
std::string CheckPngName(const std::string& text);
std::string CheckGifName(const std::string& text);
std::string CheckClockAmount(const std::string& text);

// The key names `phone key` takes, for help texts.
std::string KeyNames();
// "+15m", "90s", "-2h", "1d" in milliseconds; false for anything else.
bool ParseDuration(const std::string& text, int64_t& ms);

namespace internal {
// DIR without trailing "/"; false (with the message printed) when DIR holds
// no phone.
bool CheckPhoneFolder(const std::string& command, std::string& dir);
int Fail(const std::string& command, const std::string& message);
// The picture `scale` times as large, each pixel a square.
gfx::Bitmap Enlarged(const gfx::Bitmap& picture, int scale);
}  // namespace internal

}  // namespace phone
