/*
 * Converts between a packet's raw bytes and an ObexPacket. Parsing, sizing and encoding all switch
 * on FormOf(id), so they must keep agreeing on each form's layout. ParseObexPacket moves one
 * offset across the headers and hands text bodies to DecodeText. EncodeObexPacket adds up
 * ObexHeaderSize first, because the total length goes out ahead of the headers.
 */
#include "platform/os/obex_packet.h"

namespace os {

namespace {

enum class Form { kText, kBytes, kByte, kFour };

// An 8-bit id shifted by 6 leaves 0 to 3, so the default case is exactly 3. For example, 0x48
// gives 1, a byte sequence, and 0xC3 gives 3, four bytes.
Form FormOf(uint8_t id) {
  switch (id >> 6) {
    case 0:
      return Form::kText;
    case 1:
      return Form::kBytes;
    case 2:
      return Form::kByte;
    default:
      return Form::kFour;
  }
}

uint16_t ReadBig16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

// Keeps only the low 16 bits of the value; the 0xFFFF check in EncodeObexPacket keeps lengths from
// being cut here.
void PutBig16(std::vector<uint8_t>& out, size_t value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

// UTF-16BE with exactly one terminating zero, at the end, and no lone
// surrogate. An empty sequence is the empty text (a header of length 3).
bool DecodeText(std::span<const uint8_t> data, std::u16string& text) {
  text.clear();
  if (data.empty()) return true;
  if (data.size() % 2 != 0 || data.size() < 2) return false;
  const size_t units = data.size() / 2;
  // At least one unit exists by now, so the subtraction cannot wrap.
  text.reserve(units - 1);
  for (size_t i = 0; i < units; ++i) {
    char16_t c = static_cast<char16_t>(ReadBig16(data.data() + 2 * i));
    if (c == 0) {
      // The bytes 00 41 00 00 give "A". A lone 00 00 gives the empty text too, so such a header of
      // length 5 is encoded again with length 3.
      if (i != units - 1) return false;
      break;
    }
    if (i == units - 1) return false;  // no terminator
    text.push_back(c);
  }
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
      // Steps over the low half just checked, which the next round would otherwise refuse as a
      // lone surrogate.
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

}  // namespace

const ObexHeader* ObexPacket::Find(uint8_t id) const {
  for (const ObexHeader& header : headers) {
    if (header.id == id) return &header;
  }
  return nullptr;
}

size_t ObexDeclaredLength(std::span<const uint8_t> prefix) {
  if (prefix.size() < 3) return 0;
  return ReadBig16(prefix.data() + 1);
}

bool ParseObexPacket(std::span<const uint8_t> data, bool connectFields, size_t maxPacket,
                     ObexPacket& packet) {
  packet = {};
  if (data.size() < 3 || data.size() > maxPacket) return false;
  // Equality also refuses bytes left over after the declared end.
  if (ObexDeclaredLength(data) != data.size()) return false;
  packet.code = data[0];
  size_t at = 3;
  if (connectFields) {
    if (data.size() < 7) return false;
    packet.hasConnectFields = true;
    packet.version = data[3];
    packet.flags = data[4];
    packet.maxPacket = ReadBig16(data.data() + 5);
    at = 7;
  }
  while (at < data.size()) {
    ObexHeader header;
    header.id = data[at];
    const size_t left = data.size() - at;
    switch (FormOf(header.id)) {
      case Form::kText:
      case Form::kBytes: {
        if (left < 3) return false;
        const size_t length = ReadBig16(data.data() + at + 1);
        // The length counts the id and its own two bytes, so 3 means an empty body. A smaller
        // value would wrap the subtraction below.
        if (length < 3 || length > left) return false;
        std::span<const uint8_t> body = data.subspan(at + 3, length - 3);
        if (FormOf(header.id) == Form::kText) {
          if (!DecodeText(body, header.text)) return false;
        } else {
          header.bytes.assign(body.begin(), body.end());
        }
        at += length;
        break;
      }
      case Form::kByte:
        if (left < 2) return false;
        header.value = data[at + 1];
        at += 2;
        break;
      case Form::kFour:
        if (left < 5) return false;
        // The casts come before the shifts because a plain byte promotes to signed int, where 0x80
        // or more shifted by 24 reaches the sign bit.
        header.value = static_cast<uint32_t>(data[at + 1]) << 24 |
                       static_cast<uint32_t>(data[at + 2]) << 16 |
                       static_cast<uint32_t>(data[at + 3]) << 8 | data[at + 4];
        at += 5;
        break;
    }
    packet.headers.push_back(std::move(header));
  }
  return true;
}

size_t ObexHeaderSize(const ObexHeader& header) {
  switch (FormOf(header.id)) {
    case Form::kText:
      // "A" takes 3 + 2 * 2 = 7 bytes; an empty text is sent without its terminator and takes 3.
      return 3 + (header.text.empty() ? 0 : 2 * (header.text.size() + 1));
    case Form::kBytes:
      return 3 + header.bytes.size();
    case Form::kByte:
      return 2;
    default:
      return 5;
  }
}

bool EncodeObexPacket(const ObexPacket& packet, size_t maxPacket, std::vector<uint8_t>& out) {
  out.clear();
  size_t total = packet.hasConnectFields ? 7 : 3;
  for (const ObexHeader& header : packet.headers) total += ObexHeaderSize(header);
  // Each header's size is part of the total, so this bound also guarantees that its own length
  // field fits. On failure `out` stays empty.
  if (total > maxPacket || total > 0xFFFF) return false;
  out.reserve(total);
  out.push_back(packet.code);
  PutBig16(out, total);
  if (packet.hasConnectFields) {
    out.push_back(packet.version);
    out.push_back(packet.flags);
    PutBig16(out, packet.maxPacket);
  }
  for (const ObexHeader& header : packet.headers) {
    out.push_back(header.id);
    switch (FormOf(header.id)) {
      case Form::kText:
        PutBig16(out, ObexHeaderSize(header));
        if (!header.text.empty()) {
          for (char16_t c : header.text) PutBig16(out, c);
          PutBig16(out, 0);
        }
        break;
      case Form::kBytes:
        PutBig16(out, ObexHeaderSize(header));
        out.insert(out.end(), header.bytes.begin(), header.bytes.end());
        break;
      case Form::kByte:
        // Only the low byte of the value is sent.
        out.push_back(static_cast<uint8_t>(header.value));
        break;
      case Form::kFour:
        for (int shift = 24; shift >= 0; shift -= 8) {
          out.push_back(static_cast<uint8_t>(header.value >> shift));
        }
        break;
    }
  }
  return true;
}

// The id is not checked against the form: if its top two bits are not 00, the encoder ignores the
// text.
ObexHeader ObexTextHeader(uint8_t id, std::u16string_view text) {
  ObexHeader header;
  header.id = id;
  header.text = std::u16string(text);
  return header;
}

ObexHeader ObexBytesHeader(uint8_t id, std::span<const uint8_t> bytes) {
  ObexHeader header;
  header.id = id;
  header.bytes.assign(bytes.begin(), bytes.end());
  return header;
}

ObexHeader ObexValueHeader(uint8_t id, uint32_t value) {
  ObexHeader header;
  header.id = id;
  header.value = value;
  return header;
}

}  // namespace os
