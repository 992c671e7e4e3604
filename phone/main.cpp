// The `phone` command: makes phones, runs them and scripts them. This file
// is its command line (CLI11); the commands themselves live in
// commands_*.cpp. A command line that does not parse is answered with one
// line naming the problem and exit code 2.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "phone/commands.h"
#include "phone/event_sounds.h"

namespace {

// Returns the path of the running binary, which main hands to CreateCommand and RunCommand.
// readlink writes no terminating zero, so the string is built from the returned length. A failed
// call gives an empty string.
std::string OwnExecutable() {
  char buffer[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return length > 0 ? std::string(buffer, static_cast<size_t>(length)) : std::string();
}

// Has to name each subcommand that main declares: main refuses a first word missing from here
// before CLI11 sees it. "serve" is listed so that it gets through, and CommandList leaves it out
// of what the user reads.
constexpr const char* kCommands[] = {"create", "run",    "start", "key", "shot", "record", "wait",
                                     "clock",  "status", "event", "reg", "stop", "serve"};

// A validator from one of the commands' checks (empty text: good).
CLI::Validator Check(std::string (*check)(const std::string&), const std::string& what) {
  // CLI11 reads an empty result as accepted and any other text as the error to report. The check
  // takes the text as const, so the value itself stays as typed.
  return CLI::Validator([check](std::string& text) { return check(text); }, what);
}

// The second argument is what the help shows as the kind of value expected.
const CLI::Validator kPhonePath = Check(phone::CheckPhonePath, "PHONE-PATH");
const CLI::Validator kKeyName = Check(phone::CheckKeyName, "KEY");
const CLI::Validator kPngName = Check(phone::CheckPngName, "FILE.png");
const CLI::Validator kGifName = Check(phone::CheckGifName, "FILE.gif");
const CLI::Validator kClockAmount = Check(phone::CheckClockAmount, "AMOUNT");

// The program and its arguments after the phone path of `start` or `run
// --start` belong to the program, options included ("-T"): they are taken
// off the command line before it is parsed.
std::vector<std::string> TakeProgramArguments(std::vector<std::string>& args) {
  // The program name is still args[0] here. A cut at the size means there is nothing to take off.
  size_t cut = args.size();
  if (args.size() > 1 && args[1] == "start") {
    // In `phone start DIR PATH -T` the words 0 to 3 stay and word 4, "-T", goes to the program. A
    // short line such as `phone start --help` has only 3 words, so the size test below leaves it
    // whole for CLI11.
    cut = 4;  // phone start DIR PATH ...
  } else if (args.size() > 1 && (args[1] == "run" || args[1] == "serve")) {
    // In `phone run DIR --start PATH -T`, --start is word 3, so the cut is 5 and "-T" is taken.
    // The phone's own options therefore have to come before --start. The bound i + 1 leaves a
    // final --start without a path in place, for CLI11 to report.
    for (size_t i = 2; i + 1 < args.size(); ++i) {
      if (args[i] == "--start") {
        cut = i + 2;
        break;
      }
    }
  }
  if (cut >= args.size()) return {};
  std::vector<std::string> rest(args.begin() + static_cast<long>(cut), args.end());
  args.resize(cut);
  return rest;
}

bool KnownCommand(const std::string& name) {
  for (const char* c : kCommands) {
    if (name == c) return true;
  }
  return false;
}

std::string CommandList() {
  std::string list;
  for (const char* c : kCommands) {
    if (std::string(c) != "serve") list += (list.empty() ? "" : " ") + std::string(c);
  }
  return list;
}

void AddDir(CLI::App* command, std::string& dir) {
  // CLI11 keeps a reference to `dir` and writes it during the parse, so the string has to outlive
  // the parse.
  command->add_option("DIR", dir, "the phone's host folder")->required();
}

// A whole number from `low` to `high`, said so when the value is not one.
CLI::Validator WholeNumber(int low, int high) {
  return CLI::Validator(
      [low, high](std::string& text) -> std::string {
        const std::string range = std::to_string(low) + " to " + std::to_string(high);
        size_t digits = 0;
        while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
        // The order of the tests matters: std::stoi runs only on text that is all digits and at
        // most 9 long, so it cannot throw, as 999999999 still fits an int. Empty text, "-1" and
        // "2x" fail on the digit count.
        if (digits == 0 || digits != text.size() || digits > 9 || std::stoi(text) < low ||
            std::stoi(text) > high) {
          return "takes a whole number from " + range + ", not '" + text + "'";
        }
        return {};
      },
      std::to_string(low) + "-" + std::to_string(high));
}

void AddScale(CLI::App* command, int& scale, const std::string& what) {
  command->add_option("--scale", scale, what)->check(WholeNumber(1, 4));
}

// CLI11's words for an argument that fits nowhere, said as the user sees it.
std::string Unexpected(const CLI::ExtrasError& e) {
  // Takes the first word after the colon in CLI11's text: a list ending in ": -x foo" becomes
  // "unknown option -x". With no further space, the end position is npos and substr simply takes
  // the rest. Text without a colon is passed on unchanged.
  std::string message = e.what();
  const size_t colon = message.find(": ");
  if (colon == std::string::npos) return message;
  const std::string first = message.substr(colon + 2, message.find(' ', colon + 2) - colon - 2);
  return (first[0] == '-' ? "unknown option " : "unexpected argument ") + first;
}

}  // namespace

// CLI11's parse errors are caught where the command line is parsed; what else
// it throws comes from declaring the options wrongly here, a fault the tests
// of every command reach.
// NOLINTNEXTLINE(bugprone-exception-escape)
int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  // Has to come before the parse, or CLI11 would take the program's options for the phone's own
  // and reject them.
  const std::vector<std::string> programArgs = TakeProgramArguments(args);
  // A first word with a dash is left to CLI11, so that --help and --version work without a
  // command.
  if (args.size() > 1 && args[1][0] != '-' && !KnownCommand(args[1])) {
    std::fprintf(stderr, "phone: unknown command '%s' (commands: %s; see phone --help)\n",
                 args[1].c_str(), CommandList().c_str());
    return 2;
  }

  CLI::App app{
      "Makes, runs and scripts the Stylekit phones: a phone is a host folder, "
      "its programs run as processes and share its screen."};
  app.name("phone");
  app.set_version_flag("--version", std::string("phone ") + phone::kPhoneVersion);
  // Exactly one command per line. The variables that several commands share below rely on this,
  // since only the chosen command writes to them.
  app.require_subcommand(1);
  app.footer("Key names: " + phone::KeyNames() + "\nEvent names: " + phone::EventSounds::Names() +
             "\nPhone paths use \\ (quote them): '\\Program Files\\Stylekit\\sounds.exe'."
             "\nExit codes: 0 done, 1 it could not be done, 2 the command line is wrong.");

  // The options declared below write into these locals by reference, so they have to live until
  // the parse and the dispatch after it are done.
  std::string dir;
  phone::RunOptions run;

  CLI::App* create =
      app.add_subcommand("create",
                         "lay out a phone in DIR with the suite's programs and the demo content "
                         "(or bring those of an existing phone up to date)");
  AddDir(create, dir);

  // One loop declares both commands, so `serve` accepts whatever `run` does and fills the same
  // RunOptions. No pointer to either outlives the loop, which is why the dispatch at the end finds
  // them by name.
  for (const bool hidden : {false, true}) {
    CLI::App* command = app.add_subcommand(
        hidden ? "serve" : "run",
        "run the phone in its window, or headless in the background, with the launcher or "
        "PATH in front; returns (headless) once that program takes keys");
    AddDir(command, run.dir);
    command->add_flag("--headless", run.headless, "no window: serve in the background");
    AddScale(command, run.scale,
             "the window's size, 1 to 4 times the phone's (default: the largest that fits "
             "the display)");
    command
        ->add_option("--start", run.startPath,
                     "the program to start instead of the launcher, then its arguments")
        ->check(kPhonePath);
    if (hidden) {
      // The detached server behind `phone run --headless`.
      command->group("");
      command->add_option("--ready-fd", run.readyFd);
      command->add_flag("--foreground", run.foreground);
    } else {
      command->add_flag("--foreground", run.foreground,
                        "with --headless: serve in this process until stopped");
    }
  }

  std::string path;
  CLI::App* start = app.add_subcommand("start", "start a program of the running phone");
  AddDir(start, dir);
  start->add_option("PATH", path, "its phone path; what follows goes to the program")
      ->required()
      ->check(kPhonePath);

  std::vector<std::string> keys;
  CLI::App* key = app.add_subcommand(
      "key", "press keys, each once the phone is idle (it has taken in what came before)");
  AddDir(key, dir);
  // Takes one or more names and checks each of them during the parse, so one wrong name ends the
  // line with exit code 2 before any key is pressed.
  key->add_option("KEY", keys, "key names")->required()->check(kKeyName);
  key->footer("Key names: " + phone::KeyNames());

  std::string file;
  bool window = false;
  // Shared by `shot` and `record`, as `file` is; without --scale both save at the phone's own
  // size.
  int scale = 1;
  CLI::App* shot = app.add_subcommand("shot", "save the phone's screen as a PNG picture");
  AddDir(shot, dir);
  shot->add_option("FILE", file, "the picture, FILE.png")->required()->check(kPngName);
  shot->add_flag("--window", window, "the emulator's whole window instead of the screen");
  AddScale(shot, scale, "each pixel as N x N pixels (1 to 4)");

  int seconds = 5;
  CLI::App* record = app.add_subcommand("record", "record the phone's screen as an animated GIF");
  AddDir(record, dir);
  record->add_option("FILE", file, "the recording, FILE.gif")->required()->check(kGifName);
  record->add_option("--seconds", seconds, "how long to record (1 to 600, default 5)")
      ->check(WholeNumber(1, 600));
  AddScale(record, scale, "each pixel as N x N pixels (1 to 4)");

  uint32_t timeout = 30;
  CLI::App* wait = app.add_subcommand("wait", "wait until every program of the phone is idle");
  AddDir(wait, dir);
  wait->add_option("--timeout", timeout, "at most this many seconds (default 30)")
      ->check(WholeNumber(1, 3600));

  std::string amount;
  CLI::App* clock = app.add_subcommand(
      "clock",
      "move the phone's time (timed runs that fall due start), or reset it to the "
      "host's time");
  AddDir(clock, dir);
  clock->add_option("AMOUNT", amount, "+15m, 90s, -2h, 1d (s m h d), or reset")
      ->required()
      ->check(kClockAmount);

  CLI::App* status =
      app.add_subcommand("status",
                         "whether the phone runs, its programs and the window in front, the clock "
                         "offset, sound and vibration");
  AddDir(status, dir);

  std::string eventName;
  CLI::App* event =
      app.add_subcommand("event",
                         "a phone event sounds (or vibrates) as the sounds program set it; without "
                         "NAME, lists the events");
  AddDir(event, dir);
  // NAME is optional: when it is absent, eventName stays empty and EventCommand receives the empty
  // string.
  event->add_option("NAME", eventName, phone::EventSounds::Names());

  std::string regKey, regValue, regData;
  CLI::App* reg = app.add_subcommand("reg", "read or write a HKEY_CURRENT_USER value");
  AddDir(reg, dir);
  // DIR belongs to `reg` itself and `get` or `set` follows it, as in `phone reg DIR get KEY
  // VALUE`. One of the two has to be given.
  reg->require_subcommand(1);
  CLI::App* regGet = reg->add_subcommand("get", "print a value");
  regGet->add_option("KEY", regKey, "the key's path under HKEY_CURRENT_USER")->required();
  regGet->add_option("VALUE", regValue, "the value's name")->required();
  CLI::App* regSet = reg->add_subcommand("set", "write a value");
  regSet->add_option("KEY", regKey, "the key's path under HKEY_CURRENT_USER")->required();
  regSet->add_option("VALUE", regValue, "the value's name")->required();
  regSet->add_option("DATA", regData, "a number when it reads as one, else text")->required();
  bool asText = false, asNumber = false;
  CLI::Option* text = regSet->add_flag("--text", asText, "write DATA as text");
  // Giving both flags is a parse error, so at most one of asText and asNumber is true when the
  // dispatch picks the type.
  regSet->add_flag("--number", asNumber, "write DATA as a number")->excludes(text);

  CLI::App* stop =
      app.add_subcommand("stop", "switch the phone off (its programs end, its socket goes)");
  AddDir(stop, dir);

  try {
    // CLI11's vector form of parse wants the words last to first and without the program name.
    // rend() - 1 stops short of args[0], so {phone, stop, DIR} becomes {DIR, stop}.
    std::vector<std::string> reversed(args.rbegin(), args.rend() - 1);
    app.parse(reversed);
  } catch (const CLI::CallForHelp& e) {
    // The help and version requests are ParseErrors too, so they have to be caught before the
    // general handler, which would report them as mistakes with exit code 2. app.exit prints the
    // text asked for and returns 0.
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::string command = "phone";
    // Follows the commands recognized before the error, so that the message points at the right
    // help: a missing DATA is reported under "phone reg set", an error before any command under
    // "phone".
    for (const CLI::App* sub = &app; !sub->get_subcommands().empty();) {
      sub = sub->get_subcommands().front();
      command += " " + sub->get_name();
    }
    const auto* extras = dynamic_cast<const CLI::ExtrasError*>(&e);
    const std::string problem = extras ? Unexpected(*extras) : e.what();
    std::fprintf(stderr, "%s: %s (see %s --help)\n", command.c_str(), problem.c_str(),
                 command.c_str());
    return 2;
  }

  const std::string own = OwnExecutable();
  // An App counts as true when its command was on the command line.
  if (*create) return phone::CreateCommand(dir, own);
  for (CLI::App* command : app.get_subcommands()) {
    if (command->get_name() == "run" || command->get_name() == "serve") {
      // The words taken off before the parse come back here; `start` passes them on directly.
      run.startArgs = programArgs;
      if (command->get_name() == "serve") return phone::ServeCommand(run);
      return phone::RunCommand(run, own);
    }
  }
  if (*start) return phone::StartCommand(dir, path, programArgs);
  if (*key) return phone::KeyCommand(dir, keys);
  if (*shot) return phone::ShotCommand(dir, file, window, scale);
  if (*record) return phone::RecordCommand(dir, file, seconds, scale);
  if (*wait) return phone::WaitCommand(dir, timeout);
  if (*clock) return phone::ClockCommand(dir, amount);
  if (*status) return phone::StatusCommand(dir);
  if (*event) return phone::EventCommand(dir, eventName);
  if (*stop) return phone::StopCommand(dir);
  // `reg` has no branch of its own: its nested command decides.
  if (*regGet) return phone::RegGetCommand(dir, regKey, regValue);
  if (*regSet) {
    return phone::RegSetCommand(dir, regKey, regValue, regData,
                                asText     ? "text"
                                : asNumber ? "number"
                                           : "auto");
  }
  // A successful parse has chosen one of the commands handled above, so this only completes the
  // function.
  return 2;
}
