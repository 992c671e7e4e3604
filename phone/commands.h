// The emulator's subcommands of `phone`: run, start, key, shot, wait, clock,
// reg and stop (and serve, the detached server behind `phone run
// --headless`).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace phone {

bool IsEmulatorCommand(std::string_view command);
// `args` starts with the command's name; returns the process exit code.
int RunEmulatorCommand(const std::vector<std::string>& args, const std::string& ownExecutable);
void PrintEmulatorUsage();

// Parts shared by the subcommands' files.
namespace internal {
// DIR without trailing "/"; false (with the message printed) when DIR holds
// no phone.
bool CheckPhoneFolder(const std::string& command, std::string& dir);
int RunCommand(const std::vector<std::string>& args, const std::string& ownExecutable);
int ServeCommand(const std::vector<std::string>& args);
int ControlCommand(const std::vector<std::string>& args);
}  // namespace internal

}  // namespace phone
