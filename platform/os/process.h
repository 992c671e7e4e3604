// Phone programs as host processes. A program is started by its phone path
// with one command-line string, which it receives exactly as given: on the
// host the string is the program's only argument (argv[1]), passed without
// any shell, and CommandLine() hands it back inside the program. A started
// program belongs to the same phone: PHONE_ROOT names it in its environment.
//
// Exit codes: the host keeps only the low 8 bits of a program's exit
// status, so ExitCode() reports 0..255 (a program ending with -1 reads as
// 255, where the phone would say 0xFFFFFFFF). A program killed by a signal
// reads as 128 + the signal's number, or as the code given to Terminate().
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/os/clock.h"

namespace os {

class Process {
 public:
  struct State;  // shared with the thread that reaps the child; opaque

  // No process.
  Process() = default;
  ~Process();
  Process(Process&& other) noexcept;
  Process& operator=(Process&& other) noexcept;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  bool valid() const { return state_ != nullptr; }
  // True when the program has ended, false when `timeoutMs` (on the phone's
  // clock) ran out first or there is no process.
  bool Wait(uint32_t timeoutMs = kInfinite) const;
  // The exit code once the program has ended; false while it runs.
  bool ExitCode(uint32_t& code) const;
  // Ends the program at once; its exit code becomes `exitCode`. False when
  // it had ended already.
  bool Terminate(uint32_t exitCode);
  // The host's process id (0 for no process).
  int id() const;
  // Lets go of the process without ending or waiting for it.
  void Close();

 private:
  friend Process Spawn(const std::string&, std::u16string_view, std::u16string_view);
  std::shared_ptr<State> state_;
};

// The variable that tells a started program its own phone path, since its
// host executable lies outside the phone's files.
inline constexpr char kProgramPathVariable[] = "PHONE_PROGRAM";

// True when `phonePath` is a file of the phone that is one of the programs
// the phone was made with (phone_programs.h). Any other file is data: it is
// never executed, whatever its name or content.
bool IsPhoneProgram(std::u16string_view phonePath);

// Starts the phone program at `phonePath` with `commandLine`: the host
// executable recorded for it runs. An empty Process when the path is no
// program of this phone (IsPhoneProgram) or it cannot be started.
Process StartProgram(std::u16string_view phonePath, std::u16string_view commandLine);

// The same for a program given by its host path (tools, and tests whose
// programs live in the build tree); it still runs on the current phone. A
// host path among the phone's files is refused: those files are data.
Process StartHostProgram(const std::string& hostPath, std::u16string_view commandLine);

// Inside a program: the command line it was started with ("" when none).
// A program started from a host shell with several arguments sees them
// joined by single spaces.
std::u16string CommandLine();

}  // namespace os
