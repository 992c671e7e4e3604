/*
 * Turns each control command into one request and one blocking exchange over a single connection
 * to the screen server. The command methods number their request, write that number first and then
 * the fields, and pass it to Call, which sends it and reads until the answer with the same number
 * arrives. Plain yes-or-no answers are decoded by ResultOf, while pictures, events and status
 * reports are decoded where they are asked for. A failure leaves its reason in error_ for the
 * caller to read. Connect has to succeed before the other calls can work.
 */
#include "phone/control_client.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/os/text.h"

namespace phone {

namespace pr = ui::protocol;

std::string SocketPathOf(const std::string& root) {
  return root + "/.phone/run/" + pr::kSocketName;
}

namespace {

// True while some process holds the phone's server lock: its server runs or
// is on its way to listening.
bool ServerLockHeld(const std::string& root) {
  // Opened without O_CREAT, so asking never makes the file; when it is missing, nobody can be
  // holding it.
  const int fd = ::open((root + "/.phone/run/server.lock").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // A shared lock is refused only while someone holds an exclusive one, so several clients asking
  // at once do not take each other for a server. If it is granted, closing the descriptor gives it
  // back.
  const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
  ::close(fd);
  return held;
}

}  // namespace

// Tries to connect every 50 ms. A refusal ends the wait at once, since a server that answers is
// already running, and so does a free server lock, since then nothing is starting. The deadline is
// looked at only after a failed try, so a `startingMs` of 0 still makes one attempt.
bool ControlClient::Connect(const std::string& root, int startingMs) {
  root_ = root;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(startingMs);
  while (!connection_.Connect(SocketPathOf(root), pr::Role::kControl)) {
    if (!connection_.refusal().empty()) {
      SayBusy(connection_.refusal());
      return false;
    }
    if (!ServerLockHeld(root)) {
      error_ = "no phone runs in " + root + " (start it with: phone run " + root + ")";
      return false;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      error_ = "the phone in " + root + " is still starting; try again later";
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

void ControlClient::SayBusy(const std::u16string& reason) {
  error_ = "the phone in " + root_ + " is busy (" + os::ToUtf8(reason) + "); try again in a moment";
}

// `request` must already begin with `id`. True means only that the matching answer came: it may be
// a refusal or of another type, so the caller still has to check `reply.type` and decode it.
bool ControlClient::Call(pr::Writer& request, uint64_t id, pr::Packet& reply) {
  if (!connection_.Send(request.Finish())) {
    // A server that refused the connection said why before closing it.
    if (connection_.Receive(reply) && reply.type == pr::Type::kBusy) {
      pr::Reader reader(reply.payload.data(), reply.payload.size());
      SayBusy(reader.Text());
    } else {
      error_ = "the phone stopped";
    }
    return false;
  }
  while (connection_.Receive(reply)) {
    pr::Reader reader(reply.payload.data(), reply.payload.size());
    // Checked before the number is read, because a busy message starts with its text and carries
    // no request number.
    if (reply.type == pr::Type::kBusy) {
      SayBusy(reader.Text());
      return false;
    }
    // Answers to other requests are skipped. The ok() test keeps a payload too short to hold a
    // number from passing as a match.
    if (reader.U64() == id && reader.ok()) return true;
  }
  error_ = "the phone stopped";
  return false;
}

// Reads all the fields first and judges them once at the end: Done() fails for a payload that is
// cut short or has bytes left over, so nothing read from one is used.
bool ControlClient::ResultOf(const pr::Packet& reply) {
  pr::Reader reader(reply.payload.data(), reply.payload.size());
  reader.U64();
  const bool ok = reader.U8() == 1;
  const std::u16string text = reader.Text();
  if (reply.type != pr::Type::kResult || !reader.Done()) {
    error_ = "the phone answered something unexpected";
    return false;
  }
  if (!ok) error_ = text.empty() ? "the phone refused" : os::ToUtf8(text);
  return ok;
}

bool ControlClient::Key(uint32_t key) {
  const uint64_t id = nextRequest_++;
  pr::Writer request(pr::Type::kKey);
  request.U64(id);
  request.U32(key);
  pr::Packet reply;
  return Call(request, id, reply) && ResultOf(reply);
}

bool ControlClient::Shot(gfx::Bitmap& picture, bool window) {
  const uint64_t id = nextRequest_++;
  pr::Writer request(pr::Type::kShot);
  request.U64(id);
  request.U8(window ? 1 : 0);
  pr::Packet reply;
  if (!Call(request, id, reply)) return false;
  // A result instead of a picture is the server's refusal. ResultOf is called for the reason it
  // puts in error_, and `&& false` makes the call fail whatever the result says.
  if (reply.type != pr::Type::kPicture) return ResultOf(reply) && false;
  pr::Reader reader(reply.payload.data(), reply.payload.size());
  reader.U64();
  if (!pr::ReadPicture(reader, picture, pr::kMaxToClient / 4) || !reader.Done()) {
    error_ = "the phone sent a damaged picture";
    return false;
  }
  return true;
}

bool ControlClient::Wait(uint32_t timeoutMs) {
  const uint64_t id = nextRequest_++;
  pr::Writer request(pr::Type::kWait);
  request.U64(id);
  request.U32(timeoutMs);
  pr::Packet reply;
  return Call(request, id, reply) && ResultOf(reply);
}

bool ControlClient::Start(const std::u16string& phonePath, const std::u16string& commandLine) {
  const uint64_t id = nextRequest_++;
  pr::Writer request(pr::Type::kStart);
  request.U64(id);
  // The server reads the path and then the command line with this same limit, so both are cut to
  // it here and must stay in this order.
  request.Text(phonePath.substr(0, pr::kMaxCommandText));
  request.Text(commandLine.substr(0, pr::kMaxCommandText));
  pr::Packet reply;
  return Call(request, id, reply) && ResultOf(reply);
}

bool ControlClient::Stop() {
  const uint64_t id = nextRequest_++;
  pr::Writer request(pr::Type::kStop);
  request.U64(id);
  pr::Packet reply;
  if (!Call(request, id, reply) || !ResultOf(reply)) return false;
  // The server closes the connection once its programs have ended.
  while (connection_.Receive(reply)) {
  }
  return true;
}

bool ControlClient::AdvanceClock(int64_t ms) {
  const uint64_t id = nextRequest_++;
  pr::Writer request(pr::Type::kClock);
  request.U64(id);
  request.I64(ms);
  pr::Packet reply;
  return Call(request, id, reply) && ResultOf(reply);
}

bool ControlClient::Event(const std::string& name, std::string& text) {
  const uint64_t id = nextRequest_++;
  pr::Writer request(pr::Type::kEvent);
  request.U64(id);
  request.Text(os::FromUtf8(name).substr(0, pr::kMaxCommandText));
  pr::Packet reply;
  if (!Call(request, id, reply)) return false;
  // Decoded here rather than by ResultOf, which reads its text with the default limit and hands it
  // on only for a refusal. Here `text` is filled either way, and a refusal's text is also the
  // error.
  pr::Reader reader(reply.payload.data(), reply.payload.size());
  reader.U64();
  const bool ok = reader.U8() == 1;
  // The list of events is longer than other answers.
  const std::u16string answer = reader.Text(pr::kMaxCommandText);
  if (reply.type != pr::Type::kResult || !reader.Done()) {
    error_ = "the phone answered something unexpected";
    return false;
  }
  text = os::ToUtf8(answer);
  if (!ok) error_ = text;
  return ok;
}

bool ControlClient::Status(PhoneStatus& status) {
  const uint64_t id = nextRequest_++;
  pr::Writer request(pr::Type::kStatus);
  request.U64(id);
  pr::Packet reply;
  if (!Call(request, id, reply)) return false;
  if (reply.type != pr::Type::kStatusReport) return ResultOf(reply) && false;
  pr::Reader reader(reply.payload.data(), reply.payload.size());
  reader.U64();
  // Starts from an empty report, so programs from an earlier call do not stay in the list.
  status = PhoneStatus{};
  status.sound = reader.U8() != 0;
  status.vibration = reader.U8() != 0;
  const uint32_t count = reader.U32();
  // The count comes from the message, so ok() ends the loop as soon as the payload runs out; the
  // Done() check afterwards then rejects the report.
  for (uint32_t i = 0; i < count && reader.ok(); ++i) {
    PhoneStatus::Program program;
    program.pid = reader.I32();
    program.path = reader.Text(pr::kMaxCommandText);
    program.title = reader.Text(pr::kMaxCommandText);
    const uint8_t flags = reader.U8();
    // Bit 0 is shown and bit 1 is front, as the server packs them: 3 is a shown program in front,
    // 1 a shown one behind it.
    program.shown = (flags & 1) != 0;
    program.front = (flags & 2) != 0;
    status.programs.push_back(std::move(program));
  }
  if (!reader.Done()) {
    error_ = "the phone answered something unexpected";
    return false;
  }
  return true;
}

}  // namespace phone
