// The wire format between the phone's screen server and the programs (and
// the `phone` command's control connections): length-prefixed binary
// messages over a Unix socket in the phone's run folder.
//
// A message is an 8-byte header — payload length (32-bit little-endian),
// type (16-bit), 16 zero bits — followed by the payload. Payload fields are
// little-endian integers and texts as a 32-bit count of UTF-16 units
// followed by the units. A message longer than its direction's cap, with an
// unknown type, a non-zero reserved field, or a payload that does not parse
// to exactly its length is malformed; the receiver drops the connection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/rect.h"

namespace ui::protocol {

inline constexpr uint32_t kVersion = 1;
inline constexpr size_t kHeaderSize = 8;
// What the server accepts from a client: a screen (176 x 220 x 4 bytes)
// and some room.
inline constexpr uint32_t kMaxToServer = 256u << 10;
// What a client accepts from the server (a picture of the emulator's whole
// window at 4x fits).
inline constexpr uint32_t kMaxToClient = 16u << 20;
// Longest class name or title, and most windows one program registers.
inline constexpr uint32_t kMaxText = 1024;
inline constexpr uint32_t kMaxWindows = 512;
// Most rectangles one kScreenParts message carries.
inline constexpr uint32_t kMaxScreenParts = 32;
// Longest path or command line a control connection may send.
inline constexpr uint32_t kMaxCommandText = 4096;

// The name of the socket file in the phone's run folder.
inline constexpr const char* kSocketName = "screen.sock";

enum class Type : uint16_t {
  // Client to server.
  kHello = 1,    // u32 version, u8 role, i32 host process id
  kWindows = 2,  // u32 count, then per window: u32 id, text class, text title, u8 visible,
                 // text instance title
  kScreen =
      3,  // u32 width, u32 height, width*height u32 pixels (0x00BBGGRR; the top byte is ignored)
  kIdle = 4,       // u64 ping sequence: every UI thread of the program waits
  kFind = 5,       // u64 request, u8 has class, text class, u8 has title, text title
  kRaise = 6,      // u64 request, u64 window
  kClose = 7,      // u64 request, u64 window
  kPost = 8,       // u64 request, u64 window, u32 message, u64 wParam, i64 lParam
  kIndicator = 9,  // u8 indicator, u8 on
  // The phone's sound service (the program's sound calls).
  kSoundPlay = 10,   // u64 request, text phone path
  kSoundStop = 11,   // nothing
  kVibrate = 12,     // u8 on
  kSoundQuery = 13,  // u64 request
  // u32 count, then per rectangle: u32 left, u32 top, u32 width, u32 height,
  // width*height u32 pixels (as kScreen's): what changed of the screen the
  // program sent before, which stays as it was elsewhere.
  kScreenParts = 14,
  // u32 width, u32 height, with the descriptor of the program's shared
  // screen (platform/ui/shared_screen.h) passed alongside: the memory holds
  // the program's whole screen now. Sent once, in place of kScreen.
  kSharedScreen = 15,
  // u32 count, then per rectangle: u32 left, u32 top, u32 width, u32
  // height: the parts of the shared screen that changed since the program's
  // screen before (none when nothing did), in place of kScreenParts.
  kSharedScreenParts = 16,
  // Control connection to server.
  kKey = 20,     // u64 request, u32 key code
  kShot = 21,    // u64 request, u8 what (0 the phone's screen, 1 the emulator's window)
  kWait = 22,    // u64 request, u32 timeout ms
  kStart = 23,   // u64 request, text phone path, text command line
  kStop = 24,    // u64 request
  kClock = 25,   // u64 request, i64 milliseconds
  kEvent = 26,   // u64 request, text event name ("" lists the events)
  kStatus = 30,  // u64 request
  // Server to client.
  kFound = 40,         // u64 request, u64 window (0 none)
  kResult = 41,        // u64 request, u8 ok, text message
  kPicture = 42,       // u64 request, u32 width, u32 height, pixels
  kKeyEvent = 43,      // u32 key, u8 down
  kRaiseLocal = 44,    // u32 local window
  kDestroyLocal = 45,  // u32 local window
  kPostLocal = 46,     // u32 local window, u32 message, u64 wParam, i64 lParam
  kPing = 47,          // u64 sequence
  kShutdown = 48,      // the phone is being switched off
  kSoundState = 49,    // u64 request, u8 accepted, then a SoundReport
  kBusy = 50,          // text reason: the phone is busy and refuses this connection
  // u64 request, u8 sound on, u8 vibration on, u32 count, then per program
  // (front first): i32 host process id, text phone path, text title,
  // u8 flags (1 a window shown, 2 in front)
  kStatusReport = 60,
};

enum class Role : uint8_t { kProgram = 1, kControl = 2 };
enum class Indicator : uint8_t { kSound = 1, kVibration = 2 };

// Builds one message's payload.
class Writer {
 public:
  explicit Writer(Type type);
  void U8(uint8_t v);
  void U16(uint16_t v);
  void U32(uint32_t v);
  void U64(uint64_t v);
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void I64(int64_t v) { U64(static_cast<uint64_t>(v)); }
  void Text(std::u16string_view text);
  void Bytes(const void* data, size_t size);
  // Room for `size` more bytes, to be filled in by the caller.
  uint8_t* Extend(size_t size);
  // The whole message, header included.
  const std::vector<uint8_t>& Finish();

 private:
  std::vector<uint8_t> bytes_;
};

// Reads one payload; every read past the end or of an oversized text fails
// and leaves the reader failed, so a caller checks once at the end.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t U8();
  uint16_t U16();
  uint32_t U32();
  uint64_t U64();
  int32_t I32() { return static_cast<int32_t>(U32()); }
  int64_t I64() { return static_cast<int64_t>(U64()); }
  std::u16string Text(uint32_t maxUnits = kMaxText);
  // A pointer to `size` bytes in the payload, or null.
  const uint8_t* Bytes(size_t size);
  bool ok() const { return ok_; }
  // True when everything was read without error and nothing is left.
  bool Done() const { return ok_ && position_ == size_; }

 private:
  bool Take(size_t n);
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
  bool ok_ = true;
};

// A message taken off a byte stream.
struct Packet {
  Type type{};
  std::vector<uint8_t> payload;
};

// Splits a byte stream into messages. Feed it what the socket gives; Next
// hands out whole messages. Once the stream is malformed it stays failed.
class Framer {
 public:
  explicit Framer(uint32_t maxPayload) : maxPayload_(maxPayload) {}
  void Feed(const uint8_t* data, size_t size);
  // Room for `size` bytes read straight into the buffer, then Commit(n)
  // for the n bytes that came.
  uint8_t* Space(size_t size);
  void Commit(size_t size);
  // True with a message; false when more bytes are needed or the stream is
  // malformed (failed()).
  bool Next(Packet& message);
  bool failed() const { return failed_; }
  size_t buffered() const { return end_ - start_; }

 private:
  uint32_t maxPayload_;
  std::vector<uint8_t> buffer_;
  size_t start_ = 0;
  size_t end_ = 0;  // bytes in buffer_ that hold data
  bool failed_ = false;
};

bool IsKnownType(uint16_t type);

// A window as a program registers it.
struct WindowInfo {
  uint32_t id = 0;
  std::u16string className;
  std::u16string title;
  bool visible = false;
  std::u16string instanceTitle;  // a second title Find matches (may be empty)
};

// The payload readers for the messages with lists and pictures, shared by
// both ends and the fuzz target. False when the payload is malformed.
bool ReadWindows(const Packet& message, std::vector<WindowInfo>& windows);
void WriteWindows(Writer& writer, const std::vector<WindowInfo>& windows);
// A picture at the reader's position: u32 width, u32 height, pixels; at
// most `maxPixels` pixels. A `picture` of that size already is overwritten
// in place.
bool ReadPicture(Reader& reader, gfx::Bitmap& picture, uint64_t maxPixels);
void WritePicture(Writer& writer, const gfx::Bitmap& picture);
// A whole message of `type` holding just the picture, built in `out`
// (whose storage is reused from one screen to the next).
void BuildPictureMessage(Type type, const gfx::Bitmap& picture, std::vector<uint8_t>& out);

// The rectangles in which `next` differs from `previous` (of the same
// size), looked for only `within` that part of them, top to bottom, at most
// `maxParts` of them: the changed rows run together in bands, each as wide
// as its changes, and the bands closest to each other are joined while
// there are too many. None when nothing changed.
std::vector<gfx::Rect> ChangedParts(const gfx::Bitmap& previous, const gfx::Bitmap& next,
                                    const gfx::Rect& within, size_t maxParts = kMaxScreenParts);
// The same against a previous screen of `next`'s size held elsewhere, its
// rows one after the other from `previous`.
std::vector<gfx::Rect> ChangedParts(const gfx::Color* previous, const gfx::Bitmap& next,
                                    const gfx::Rect& within, size_t maxParts = kMaxScreenParts);
// The parts of `picture` inside `rects` (each within it, at most
// kMaxScreenParts), as kScreenParts carries them.
void WriteScreenParts(Writer& writer, const gfx::Bitmap& picture,
                      const std::vector<gfx::Rect>& rects);
// Copies the parts at the reader's position into `screen`; false when
// there are too many, one is empty or reaches outside the screen, or the
// screen is empty (no whole screen came first). Zero parts change nothing.
// `changed`, when given, gets each part appended.
bool ReadScreenParts(Reader& reader, gfx::Bitmap& screen,
                     std::vector<gfx::Rect>* changed = nullptr);
// The rectangles of a kSharedScreenParts message (each within the screen,
// at most kMaxScreenParts).
void WriteSharedScreenParts(Writer& writer, const std::vector<gfx::Rect>& rects);
// Reads them into `rects`; false when there are too many, or one is empty
// or reaches outside a screen of `width` x `height`.
bool ReadSharedScreenParts(Reader& reader, int width, int height, std::vector<gfx::Rect>& rects);

// What the sound service reports of its sound and vibrator: times are
// counted back from the moment of the report, so that the two ends need not
// share a clock.
struct SoundReport {
  bool playing = false;
  std::u16string file;
  int64_t elapsedMs = 0;
  int64_t durationMs = -1;
  bool toDevice = false;
  bool vibrating = false;
  int64_t vibratingForMs = 0;
};
// u8 playing, text file, i64 elapsed, i64 duration, u8 to device,
// u8 vibrating, i64 vibrating for.
void WriteSoundReport(Writer& writer, const SoundReport& report);
bool ReadSoundReport(Reader& reader, SoundReport& report);

// The key names of `phone key` and the phone's key codes.
int KeyCodeFromName(std::string_view name);

}  // namespace ui::protocol
