/*
 * Runs the window procedure behind text labels and pictures, and decodes picture files held in
 * memory. A bitmap control loads its picture from the program's resources while being created and
 * keeps its own copy, which STM_SETIMAGE replaces; a label keeps nothing and reads the window's
 * text at each paint. DecodePicture hands PNG data to the PNG decoder and other data to the
 * general image decoder, which pulls its bytes through ReadMemory.
 */
#include "platform/ui/static_control.h"

#include <algorithm>
#include <cstring>

#include "platform/gfx/canvas.h"
#include "platform/gfx/image_decoder.h"
#include "platform/gfx/png.h"
#include "platform/os/text.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/dialog_navigation.h"
#include "platform/ui/paint_scope.h"
#include "platform/ui/resources.h"
#include "platform/ui/screen.h"

namespace ui {
namespace {

// A read cursor over bytes it does not own; they must outlive the decoding. `position` never
// passes `size`.
struct MemoryReader {
  const uint8_t* data;
  size_t size;
  size_t position = 0;
};

// Returns the number of bytes copied, and 0 at the end of the data. A 1500-byte picture read 1024
// bytes at a time gives 1024, then 476, then 0.
int ReadMemory(uint8_t* buffer, int count, void* value) {
  auto* reader = static_cast<MemoryReader*>(value);
  if (count <= 0 || reader->position >= reader->size) return 0;
  const size_t n = std::min(static_cast<size_t>(count), reader->size - reader->position);
  std::memcpy(buffer, reader->data + reader->position, n);
  reader->position += n;
  return static_cast<int>(n);
}

// The bitmap resource a picture's text names ("#107" or "107"), or 0.
int PictureResource(std::u16string_view text) {
  if (!text.empty() && text.front() == u'#') text.remove_prefix(1);
  // A single non-digit rejects the whole text, so "10a" gives 0 and not 10.
  if (text.empty() ||
      !std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; })) {
    return 0;
  }
  return static_cast<int>(os::ParseDecimal(text));
}

class StaticProcedure : public WindowProcedure {
 public:
  bool OnMessage(const Message& m, LResult& result) override {
    switch (m.id) {
      case WM_CREATE:
        // The type is a number in the low five bits, not a set of flags: SS_BITMAP (0x0E) contains
        // the bits of SS_LEFTNOWORDWRAP (0x0C). It must be masked and compared as a whole.
        if ((m.window.Style() & SS_TYPEMASK) == SS_BITMAP) {
          const auto data = Resources::Program().Bitmap(PictureResource(m.window.Text()));
          picture_ = DecodePicture(data.data(), data.size());
        }
        return false;
      case WM_GETDLGCODE:
        result = DLGC_STATIC;
        return true;
      case STM_SETIMAGE: {
        const auto* picture = reinterpret_cast<const gfx::Bitmap*>(m.lParam);
        // Cloned because the message carries only a pointer to the sender's bitmap, which may be
        // gone by the next paint.
        picture_ = picture ? picture->Clone() : gfx::Bitmap();
        m.window.Invalidate();
        result = 0;
        return true;
      }
      case WM_SETFOCUS:
        ScrollIntoView(m.window);
        return false;
      case WM_PAINT:
        Paint(m.window);
        result = 0;
        return true;
      default:
        return false;
    }
  }

 private:
  void Paint(Window window) {
    PaintScope paint(window);
    gfx::Canvas& canvas = paint.canvas();
    const uint32_t style = window.Style();
    const gfx::Rect client = window.ClientRect();
    if ((style & SS_TYPEMASK) == SS_BITMAP) {
      if (picture_.IsEmpty()) return;
      gfx::Point at{0, 0};
      if (style & SS_CENTERIMAGE) {
        // A client 100 wide and a picture 40 wide give x = 30. A picture wider than the control
        // gives a negative x, which keeps its middle in the control's middle.
        at = {(client.Width() - picture_.width()) / 2, (client.Height() - picture_.height()) / 2};
      }
      canvas.Copy(gfx::Rect::FromSize(at.x, at.y, picture_.width(), picture_.height()), picture_,
                  {0, 0});
      return;
    }
    unsigned flags = (style & SS_NOPREFIX) ? gfx::DT_NOPREFIX : 0;
    switch (style & SS_TYPEMASK) {
      case SS_CENTER:
        flags |= gfx::DT_CENTER | gfx::DT_WORDBREAK;
        break;
      case SS_RIGHT:
        flags |= gfx::DT_RIGHT | gfx::DT_WORDBREAK;
        break;
      case SS_LEFTNOWORDWRAP:
        flags |= gfx::DT_LEFT | gfx::DT_SINGLELINE;
        break;
      default:
        flags |= gfx::DT_LEFT | gfx::DT_WORDBREAK;
        break;
    }
    // Applies to each text type, so a centred or right-aligned label with SS_CENTERIMAGE is also
    // drawn as a single line.
    if (style & SS_CENTERIMAGE) flags |= gfx::DT_VCENTER | gfx::DT_SINGLELINE;
    // A word wider than the control (a path, a package name) is broken
    // rather than cut.
    if (flags & gfx::DT_WORDBREAK) flags |= gfx::DT_EDITCONTROL;
    if (style & SS_ENDELLIPSIS) flags |= gfx::DT_END_ELLIPSIS;
    canvas.SetTextColor(window.IsEnabled() ? kWindowTextColor : kGrayTextColor);
    canvas.DrawText(window.Text(), client, flags);
  }

  gfx::Bitmap picture_;
};

}  // namespace

// Passes the address of the caller's bitmap, which the procedure clones while it handles the
// message. True means the window was valid and the message was sent.
bool StaticControl::SetImage(const gfx::Bitmap& picture) const {
  if (!window_.IsValid()) return false;
  window_.Send(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LParam>(&picture));
  return true;
}

void RegisterStaticClass() {
  RegisterClass(kStaticClass, [] { return std::make_unique<StaticProcedure>(); });
}

gfx::Bitmap DecodePicture(const uint8_t* data, size_t size) {
  gfx::Bitmap picture;
  if (!data || size == 0) return picture;
  static constexpr uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G'};
  // The size is tested first so that data shorter than the signature is not read past its end.
  if (size >= 4 && std::memcmp(data, kPngSignature, 4) == 0) {
    if (!gfx::DecodePng(data, size, picture)) picture = gfx::Bitmap();
    return picture;
  }
  uint8_t buffer[1024];
  MemoryReader reader{data, size};
  gfx::DecodeRequest request;
  request.buffer = buffer;
  request.bufferSize = sizeof buffer;
  request.output = &picture;
  request.callerValue = &reader;
  request.reader = ReadMemory;
  request.maxWidth = 4096;
  request.maxHeight = 4096;
  // A failed decode may have written part of the output, so it is replaced by an empty bitmap,
  // which callers take as "no picture".
  if (!gfx::DecodeImage(request)) picture = gfx::Bitmap();
  return picture;
}

}  // namespace ui
