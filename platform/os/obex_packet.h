// OBEX packets as they cross the infrared link: a one-byte opcode (or
// response code), a two-byte big-endian length counting the whole packet,
// for Connect and its answer four bytes of connection fields, then headers.
// A header's id says its form in its top two bits: Unicode text (UTF-16BE
// with a terminating zero, length-prefixed), a byte sequence
// (length-prefixed), one byte, or four bytes.
//
// The parser trusts nothing: every length is checked against what holds it,
// a packet longer than the agreed maximum is refused, texts must be proper
// UTF-16 ending in exactly one zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace os {

// Requests.
inline constexpr uint8_t kObexConnect = 0x80;
inline constexpr uint8_t kObexDisconnect = 0x81;
inline constexpr uint8_t kObexPut = 0x02;
inline constexpr uint8_t kObexPutFinal = 0x82;
inline constexpr uint8_t kObexAbort = 0xFF;

// Responses (all carry the final bit).
inline constexpr uint8_t kObexContinue = 0x90;
inline constexpr uint8_t kObexSuccess = 0xA0;
inline constexpr uint8_t kObexBadRequest = 0xC0;
inline constexpr uint8_t kObexForbidden = 0xC3;
inline constexpr uint8_t kObexNotAcceptable = 0xC6;
inline constexpr uint8_t kObexLengthRequired = 0xCB;
inline constexpr uint8_t kObexEntityTooLarge = 0xCD;
inline constexpr uint8_t kObexInternalError = 0xD0;
inline constexpr uint8_t kObexNotImplemented = 0xD1;
inline constexpr uint8_t kObexUnavailable = 0xD3;

// Headers.
inline constexpr uint8_t kObexHeaderName = 0x01;
inline constexpr uint8_t kObexHeaderLength = 0xC3;
inline constexpr uint8_t kObexHeaderBody = 0x48;
inline constexpr uint8_t kObexHeaderEndOfBody = 0x49;

inline constexpr uint8_t kObexVersion = 0x10;
// The smallest maximum a peer may announce, and the largest we accept or
// announce ourselves: a peer asking for more gets this.
inline constexpr size_t kObexMinPacket = 255;
inline constexpr size_t kObexPacketCap = 4096;

struct ObexHeader {
  uint8_t id = 0;
  std::u16string text;         // Unicode headers
  std::vector<uint8_t> bytes;  // byte-sequence headers
  uint32_t value = 0;          // one-byte and four-byte headers
};

struct ObexPacket {
  uint8_t code = 0;
  // Connect and the answer to it carry these.
  bool hasConnectFields = false;
  uint8_t version = kObexVersion;
  uint8_t flags = 0;
  uint16_t maxPacket = 0;
  std::vector<ObexHeader> headers;

  // The first header with this id, or null.
  const ObexHeader* Find(uint8_t id) const;
};

// The length the first three bytes of a packet declare; 0 when there are
// fewer than three.
size_t ObexDeclaredLength(std::span<const uint8_t> prefix);

// Parses one whole packet: `data` is exactly the packet, its declared length
// matches, is at least 3 and at most `maxPacket`. `connectFields` says
// whether the packet carries connection fields (a Connect request, or the
// answer to one). False, `packet` unspecified, on anything malformed.
bool ParseObexPacket(std::span<const uint8_t> data, bool connectFields, size_t maxPacket,
                     ObexPacket& packet);

// The packet's bytes; false when a header cannot be encoded (a text or
// byte sequence too long for its length field) or the packet would be
// longer than `maxPacket`.
bool EncodeObexPacket(const ObexPacket& packet, size_t maxPacket, std::vector<uint8_t>& out);

// Bytes a header takes in a packet.
size_t ObexHeaderSize(const ObexHeader& header);

ObexHeader ObexTextHeader(uint8_t id, std::u16string_view text);
ObexHeader ObexBytesHeader(uint8_t id, std::span<const uint8_t> bytes);
ObexHeader ObexValueHeader(uint8_t id, uint32_t value);

}  // namespace os
