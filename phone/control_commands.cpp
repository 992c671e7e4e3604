/*
 * Carries out the requests of control connections on the server's side. Handle picks a handler by
 * message type; each handler reads the request number and its fields, and acts only once the
 * reader confirms that the message was whole. A handler returns false for a malformed message,
 * while a request that merely cannot be met gets an ordinary failed reply and returns true. The
 * work itself is done by the objects in `rooms_`, and answers go out through the hub under the
 * asker's request number.
 */
#include "phone/control_commands.h"
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/os/clock.h"
#include "platform/os/process.h"
#include "platform/os/text.h"

namespace phone {

namespace pr = ui::protocol;
using pr::Reader;
using pr::Type;

bool ControlCommands::Handle(Connection& asker, const pr::Packet& packet) {
  Reader reader(packet.payload.data(), packet.payload.size());
  switch (packet.type) {
    case Type::kKey:
      return Key(asker, reader);
    case Type::kShot:
      return Shot(asker, reader);
    case Type::kWait:
      return Wait(asker, reader);
    case Type::kStart:
      return Start(asker, reader);
    case Type::kStop:
      return Stop(asker, reader);
    case Type::kClock:
      return Clock(asker, reader);
    case Type::kEvent:
      return Event(asker, reader);
    case Type::kStatus:
      return Status(asker, reader);
    // Types that are not control requests are reported like malformed ones.
    default:
      return false;
  }
}

namespace {

// The phone path a program was started by: the platform hands it to the
// program's process in its environment. Empty for a process started from
// outside the phone (a test's helper program).
std::u16string PhonePathOfProcess(pid_t pid) {
  char file[64];
  std::snprintf(file, sizeof file, "/proc/%d/environ", static_cast<int>(pid));
  std::ifstream in(file, std::ios::binary);
  const std::string prefix = std::string(os::kProgramPathVariable) + "=";
  // Entries in environ end in a zero byte, not a newline. If the file cannot be opened, as for a
  // process that has gone, the loop never runs and the path is empty.
  for (std::string entry; std::getline(in, entry, '\0');) {
    if (entry.compare(0, prefix.size(), prefix) == 0)
      return os::FromUtf8(entry.substr(prefix.size()));
  }
  return {};
}

}  // namespace

bool ControlCommands::Key(Connection& asker, Reader& reader) {
  const uint64_t request = reader.U64();
  const uint32_t key = reader.U32();
  if (!reader.Done()) return false;
  rooms_.windows.PressKey(key);
  // The reply is a fixed yes: it tells the asker that the key was passed on, not what a program
  // made of it.
  rooms_.hub.Reply(asker, request, true);
  rooms_.services.KeyPressed(os::NowMs());
  return true;
}

bool ControlCommands::Shot(Connection& asker, Reader& reader) {
  const uint64_t request = reader.U64();
  const uint8_t what = reader.U8();
  // 0 asks for the phone's screen and 1 for the whole window; any other value counts as malformed.
  if (!reader.Done() || what > 1) return false;
  const bool window = what == 1;
  const gfx::Bitmap picture =
      window ? rooms_.windows.WindowPicture() : rooms_.windows.CurrentScreen();
  if (picture.IsEmpty()) {
    // Sent as a plain result instead of a picture; the client tells the two apart by type and
    // shows this text as its error.
    rooms_.hub.Reply(asker, request, false,
                     window ? u"the phone runs without a window" : u"nothing on the screen yet");
    return true;
  }
  pr::Writer reply(Type::kPicture);
  reply.U64(request);
  pr::WritePicture(reply, picture);
  rooms_.hub.Queue(asker, reply.Finish());
  return true;
}

bool ControlCommands::Wait(Connection& asker, Reader& reader) {
  const uint64_t request = reader.U64();
  const uint32_t timeoutMs = reader.U32();
  if (!reader.Done()) return false;
  // Nothing is answered here. The waiter is given the asker and the request number, which the
  // answer has to carry for the client to accept it.
  rooms_.waiter.Begin(asker, request, timeoutMs);
  return true;
}

bool ControlCommands::Start(Connection& asker, Reader& reader) {
  const uint64_t request = reader.U64();
  const std::u16string path = reader.Text(pr::kMaxCommandText);
  const std::u16string commandLine = reader.Text(pr::kMaxCommandText);
  if (!reader.Done()) return false;
  const bool ok = rooms_.processes.Start(path, commandLine);
  rooms_.hub.Reply(asker, request, ok, ok ? u"" : u"cannot start that program");
  return true;
}

bool ControlCommands::Stop(Connection& asker, Reader& reader) {
  const uint64_t request = reader.U64();
  if (!reader.Done()) return false;
  // Queued before stop_() so that the confirmation is already in the asker's backlog when the
  // shutdown begins; the client's Stop fails without it.
  rooms_.hub.Reply(asker, request, true);
  stop_();
  return true;
}

bool ControlCommands::Clock(Connection& asker, Reader& reader) {
  const uint64_t request = reader.U64();
  const int64_t ms = reader.I64();
  if (!reader.Done()) return false;
  const bool ok = os::AdvancePhoneTime(ms);
  // Timed runs and the shell hear of the move only if it took place, and before the reply is
  // queued, so a client that has its answer knows both were told.
  if (ok) {
    rooms_.services.RunDueTimedRuns();
    rooms_.shell.ClockMoved();
  }
  rooms_.hub.Reply(asker, request, ok, ok ? u"" : u"the phone's time cannot move that far");
  return true;
}

bool ControlCommands::Status(Connection& asker, Reader& reader) {
  const uint64_t request = reader.U64();
  if (!reader.Done()) return false;
  const SoundService::Indicators shown = rooms_.services.SoundIndicators();
  const std::vector<WindowManager::ProgramState> programs = rooms_.windows.ProgramStates();
  pr::Writer reply(Type::kStatusReport);
  reply.U64(request);
  reply.U8(shown.sound ? 1 : 0);
  reply.U8(shown.vibration ? 1 : 0);
  // The client reads exactly this many entries, each as pid, path, title and flags, so a change to
  // the order or the fields has to be made in ControlClient::Status too.
  reply.U32(static_cast<uint32_t>(programs.size()));
  for (const WindowManager::ProgramState& program : programs) {
    const Connection* connection = rooms_.hub.Find(program.id);
    // A program whose connection is no longer found is still listed, with pid 0; there is no
    // /proc/0, so its path comes out empty.
    const pid_t pid = connection ? connection->pid : 0;
    reply.I32(static_cast<int32_t>(pid));
    reply.Text(PhonePathOfProcess(pid).substr(0, pr::kMaxCommandText));
    reply.Text(program.title.substr(0, pr::kMaxCommandText));
    // Bit 0 is visible and bit 1 is front: a visible program in front gives 1 | 2 = 3.
    reply.U8(static_cast<uint8_t>((program.visible ? 1 : 0) | (program.front ? 2 : 0)));
  }
  rooms_.hub.Queue(asker, reply.Finish());
  return true;
}

}  // namespace phone

namespace phone {

bool ControlCommands::Event(Connection& asker, Reader& reader) {
  const uint64_t request = reader.U64();
  const std::u16string name = reader.Text(pr::kMaxCommandText);
  if (!reader.Done()) return false;
  std::string text;
  const bool ok = rooms_.services.Event(os::ToUtf8(name), text);
  // The text goes back on success as well as on failure, since it may be the list of events that
  // was asked for and not only a reason.
  rooms_.hub.Reply(asker, request, ok, os::FromUtf8(text));
  return true;
}

}  // namespace phone
