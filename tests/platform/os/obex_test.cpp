/*
 * Tests sending files over OBEX between phones, where Unix sockets in a shared folder stand for
 * infrared. The packet tests check encoding and parsing alone; the session tests run
 * ServeObexSession on a thread against a hand-driven client; the client tests run ObexClient
 * against hand-made peers. A session begins with Connect, then carries puts made of a name and
 * body parts, and ends with Disconnect or a broken connection. Collector records what reaches the
 * receiving side, and tests join the serving thread before reading a session's result.
 */
#include "platform/os/obex.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/phone_root.h"
#include "tests/support/temp_phone.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Keeps what was put to it in memory; refuses what it is told to.
class Collector : public os::ObexPutHandler {
 public:
  // The view is copied into the string member, so the name can still be checked after the session
  // is over. The counters add up over several puts, while data starts again with each one.
  uint8_t BeginPut(std::u16string_view name, int64_t length) override {
    ++begun;
    this->name = name;
    this->length = length;
    data.clear();
    return refuseBegin ? refuseBegin : os::kObexContinue;
  }
  // Adds the part before testing the limit, so a refused part is still in data: with a limit of
  // 300, two parts of 200 leave 400 bytes and the second is answered with kObexEntityTooLarge.
  // Exactly 300 would pass.
  uint8_t Body(std::span<const uint8_t> part) override {
    chunks.push_back(part.size());
    data.insert(data.end(), part.begin(), part.end());
    return data.size() > limit ? os::kObexEntityTooLarge : os::kObexContinue;
  }
  uint8_t EndPut() override {
    ++ended;
    return os::kObexSuccess;
  }
  void AbortPut() override { ++aborted; }

  uint8_t refuseBegin = 0;
  size_t limit = 1 << 20;
  int begun = 0, ended = 0, aborted = 0;
  std::u16string name;
  int64_t length = -2;
  Bytes data;
  std::vector<size_t> chunks;
};

// Bytes run 3, 10, 17 and so on, modulo 256. As 7 is odd, no value comes back within 256 bytes, so
// shifted or swapped bytes show in a comparison.
Bytes Pattern(size_t size) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
  return bytes;
}

// Encodes under the largest packet size; a failure marks the test as failed but still returns
// whatever is in the buffer.
Bytes Encode(const os::ObexPacket& packet) {
  Bytes out;
  EXPECT_TRUE(os::EncodeObexPacket(packet, os::kObexPacketCap, out));
  return out;
}

// Connect is the one request here with extra fields between its length and its headers;
// hasConnectFields makes the encoder write them.
os::ObexPacket ConnectRequest(uint16_t maxPacket = os::kObexPacketCap) {
  os::ObexPacket packet;
  packet.code = os::kObexConnect;
  packet.hasConnectFields = true;
  packet.maxPacket = maxPacket;
  return packet;
}

// Two ends of a socket: one served by ServeObexSession on a thread.
class ServedPair {
 public:
  // The collector is used from the server thread, so it must be declared before the pair and
  // outlive it.
  explicit ServedPair(Collector& collector, int timeoutMs = 2000) {
    int fds[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    client = os::ObexConnection(fds[0]);
    // The descriptor is captured by value because fds is gone once the constructor returns,
    // perhaps before the thread first runs.
    server_ = std::thread([this, &collector, timeoutMs, fd = fds[1]] {
      os::ObexConnection connection(fd);
      result = os::ServeObexSession(connection, collector, timeoutMs);
    });
  }
  // The client end is still open while this waits, so an unfinished session ends only at its
  // timeout.
  ~ServedPair() { Join(); }
  // May be called early to read result, which the server thread writes; the destructor's second
  // call then does nothing.
  void Join() {
    if (server_.joinable()) server_.join();
  }
  os::ObexConnection client;
  os::ObexSessionResult result;

 private:
  std::thread server_;
};

TEST(ObexPacketTest, EveryHeaderFormSurvivesEncodingAndParsing) {
  os::ObexPacket packet = ConnectRequest(1000);
  // The top two bits of a header's id select its form: 0x05 is text, kObexHeaderBody a byte
  // sequence, 0x93 a single byte and kObexHeaderLength four bytes. The clef in the name takes two
  // UTF-16 units, so surrogate pairs are covered as well.
  packet.headers = {os::ObexTextHeader(os::kObexHeaderName, u"Тема 𝄞.hme"),
                    os::ObexTextHeader(0x05, u""),
                    os::ObexValueHeader(os::kObexHeaderLength, 0x01020304),
                    os::ObexValueHeader(0x93, 0x7F),
                    os::ObexBytesHeader(os::kObexHeaderBody, Pattern(40)),
                    os::ObexBytesHeader(os::kObexHeaderEndOfBody, {})};
  const Bytes bytes = Encode(packet);
  // The length is read from the packet's own prefix and counts the whole packet, prefix included.
  ASSERT_EQ(os::ObexDeclaredLength(bytes), bytes.size());
  os::ObexPacket back;
  ASSERT_TRUE(os::ParseObexPacket(bytes, true, os::kObexPacketCap, back));
  EXPECT_EQ(back.code, os::kObexConnect);
  EXPECT_EQ(back.maxPacket, 1000);
  ASSERT_EQ(back.headers.size(), packet.headers.size());
  EXPECT_EQ(back.Find(os::kObexHeaderName)->text, u"Тема 𝄞.hme");
  EXPECT_EQ(back.headers[1].text, u"");
  EXPECT_EQ(back.Find(os::kObexHeaderLength)->value, 0x01020304u);
  EXPECT_EQ(back.headers[3].value, 0x7Fu);
  EXPECT_EQ(back.Find(os::kObexHeaderBody)->bytes, Pattern(40));
  EXPECT_TRUE(back.Find(os::kObexHeaderEndOfBody)->bytes.empty());
  // Too big for what the peer takes.
  Bytes out;
  // One byte less than needed makes the encoder fail; it does not shorten the packet.
  EXPECT_FALSE(os::EncodeObexPacket(packet, bytes.size() - 1, out));
}

TEST(ObexPacketTest, MalformedPacketsAreRefused) {
  struct Case {
    const char* what;
    Bytes bytes;
  };
  // A packet is a code, a two-byte length with the high byte first, then headers. Text and byte
  // headers carry a length of their own that includes their three-byte prefix: in "header runs
  // past the packet" the header claims 9 bytes where 4 remain, and in "odd text" 4 - 3 leaves one
  // byte, half a UTF-16 unit.
  const Case cases[] = {
      {"shorter than its prefix", {0x02, 0x00}},
      {"declares fewer bytes than it has", {0x02, 0x00, 0x03, 0x49}},
      {"declares more bytes than it has", {0x02, 0x00, 0x08, 0x49, 0x00, 0x03}},
      {"declares less than three", {0x02, 0x00, 0x02}},
      {"header length below three", {0x02, 0x00, 0x06, 0x48, 0x00, 0x02}},
      {"header runs past the packet", {0x02, 0x00, 0x07, 0x48, 0x00, 0x09, 0x00}},
      {"four-byte header cut", {0x02, 0x00, 0x06, 0xC3, 0x00, 0x00}},
      {"one-byte header cut", {0x02, 0x00, 0x04, 0x93}},
      {"odd text", {0x02, 0x00, 0x07, 0x01, 0x00, 0x04, 0x61}},
      {"text without its zero", {0x02, 0x00, 0x08, 0x01, 0x00, 0x05, 0x00, 0x61}},
      {"text with a zero inside",
       {0x02, 0x00, 0x0C, 0x01, 0x00, 0x09, 0x00, 0x00, 0x00, 0x61, 0x00, 0x00}},
      {"lone surrogate", {0x02, 0x00, 0x0A, 0x01, 0x00, 0x07, 0xD8, 0x00, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    os::ObexPacket packet;
    EXPECT_FALSE(os::ParseObexPacket(c.bytes, false, os::kObexPacketCap, packet));
  }
  os::ObexPacket packet;
  // Connect fields missing; a packet beyond the agreed maximum.
  EXPECT_FALSE(os::ParseObexPacket(Bytes{0x80, 0x00, 0x05, 0x10, 0x00}, true, 4096, packet));
  // 3 bytes of packet prefix, 3 of header prefix and 300 of body make 306.
  Bytes big = Encode([] {
    os::ObexPacket p;
    p.code = os::kObexPut;
    p.headers.push_back(os::ObexBytesHeader(os::kObexHeaderBody, Pattern(300)));
    return p;
  }());
  // A packet of exactly the maximum is accepted; with the maximum one lower, at 305, the same
  // bytes are refused.
  EXPECT_TRUE(os::ParseObexPacket(big, false, big.size(), packet));
  EXPECT_FALSE(os::ParseObexPacket(big, false, big.size() - 1, packet));
}

// Sets up two phones that share one infrared folder, named by an environment variable. The current
// phone decides who is listening or searching, so tests switch it only through ListenAs.
class ObexTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = sender_.Host("ir");
    setenv(os::kInfraredFolderVariable, folder_.c_str(), 1);
  }
  // The variable belongs to the whole process, so it must not stay set for later tests.
  void TearDown() override { unsetenv(os::kInfraredFolderVariable); }

  // A listener for `phone`, leaving the sender's phone current.
  os::ObexListener ListenAs(const testing_support::TempPhone& phone) {
    // Listen acts for whichever phone is current, so the root is changed around the call and put
    // back for the sending side.
    os::SetPhoneRoot(phone.root());
    os::ObexListener listener = os::ObexListener::Listen();
    os::SetPhoneRoot(sender_.root());
    return listener;
  }

  testing_support::TempPhone receiverPhone_;
  testing_support::TempPhone sender_;  // made last: current
  std::string folder_;
};

TEST_F(ObexTest, AFileCrossesTheSocketToTheOtherPhoneInAgreedChunks) {
  os::ObexListener own = ListenAs(sender_);  // our own receiver is no device
  os::ObexListener listener = ListenAs(receiverPhone_);
  ASSERT_TRUE(listener.valid());
  struct stat info {};
  // lstat looks at the folder itself and would not follow a link. Only the owner may have access.
  ASSERT_EQ(lstat(folder_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  Collector collector;
  os::ObexSessionResult result;
  std::thread receiver([&] {
    // Discovery looks in without a word; the receiver waits for a real sender.
    while (true) {
      // The wait is bounded, so if the sending side fails early the thread still ends and the join
      // below returns.
      os::ObexConnection connection = listener.Accept(5000);
      if (!connection.valid()) return;
      result = os::ServeObexSession(connection, collector);
      // A discovery visit ends with no puts and nothing begun, which sends the loop back to
      // Accept. Anything more was the real transfer.
      if (result.puts || collector.begun) return;
    }
  });

  os::ObexService service;
  ASSERT_TRUE(service.Initialize());
  service.StartDeviceDiscovery();
  std::vector<os::ObexDevice> devices;
  ASSERT_TRUE(service.EnumDevices(devices));
  service.StopDeviceDiscovery();
  // Two listeners share the folder, but the sender's own is left out.
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0].address, listener.address());

  const Bytes file = Pattern(1000);
  {
    os::ObexClient client;
    ASSERT_TRUE(client.Connect(devices[0]));
    // The size given here reaches the receiver as the put's length, checked below against 1000.
    os::ObexPutStream put = client.Put(u"a b.wav", static_cast<int64_t>(file.size()));
    ASSERT_TRUE(put.valid());
    // 1000 bytes go out as three parts of 256 and a last one of 232.
    for (size_t at = 0; at < file.size(); at += 256) {
      size_t taken = 0;
      const size_t part = std::min<size_t>(256, file.size() - at);
      ASSERT_TRUE(put.Write(file.data() + at, part, &taken));
      EXPECT_EQ(taken, part);
    }
    // Finish closes the put and comes before Disconnect, so the receiver counts one completed put
    // and a proper goodbye.
    EXPECT_TRUE(put.Finish());
    EXPECT_TRUE(client.Disconnect());
  }
  // The thread writes collector and result, so they are read only after it has ended.
  receiver.join();
  EXPECT_EQ(collector.name, u"a b.wav");
  EXPECT_EQ(collector.length, 1000);
  EXPECT_EQ(collector.data, file);
  EXPECT_EQ(collector.ended, 1);
  EXPECT_EQ(collector.aborted, 0);
  EXPECT_EQ(result.puts, 1);
  EXPECT_TRUE(result.disconnected);
}

TEST_F(ObexTest, DiscoverySkipsDeadSocketsAndAnUnsafeFolderIsRefused) {
  os::ObexService service;
  ASSERT_TRUE(service.Initialize());
  {
    // A socket left by a receiver that died: nobody listens there.
    const std::string stale = folder_ + "/0000000000000000-1";
    // Binding without listening and then closing leaves the socket's file in the folder while
    // connections to it are refused.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    // The structure starts zeroed and the copy stops one short, so the path stays terminated.
    std::strncpy(where.sun_path, stale.c_str(), sizeof where.sun_path - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof where), 0);
    close(fd);
  }
  std::vector<os::ObexDevice> devices;
  // A dead socket is passed over; the search itself still succeeds, with an empty list.
  ASSERT_TRUE(service.EnumDevices(devices));
  EXPECT_TRUE(devices.empty());

  ASSERT_EQ(chmod(folder_.c_str(), 0755), 0);  // open to others: not private
  // The service was initialized while the folder was private, so this shows that the folder is
  // examined again at each search.
  EXPECT_FALSE(service.EnumDevices(devices));
  EXPECT_EQ(os::InfraredFolder(), "");
  EXPECT_FALSE(os::ObexListener::Listen().valid());
  // Private again, so that the link is the only reason for the refusals that follow.
  ASSERT_EQ(chmod(folder_.c_str(), 0700), 0);

  const std::string link = sender_.Host("link");
  ASSERT_EQ(symlink(folder_.c_str(), link.c_str()), 0);
  setenv(os::kInfraredFolderVariable, link.c_str(), 1);
  EXPECT_EQ(os::InfraredFolder(), "");
  os::ObexService throughLink;
  EXPECT_FALSE(throughLink.Initialize());
}

TEST(ObexSessionTest, MalformedAndUnsafeRequestsNeverReachTheHandler) {
  // Builds a complete final put with a name and four bytes of body, leaving the name as the only
  // thing to object to.
  auto put = [](std::u16string_view name) {
    os::ObexPacket packet;
    packet.code = os::kObexPutFinal;
    packet.headers = {os::ObexTextHeader(os::kObexHeaderName, name),
                      os::ObexBytesHeader(os::kObexHeaderEndOfBody, Pattern(4))};
    return Encode(packet);
  };
  struct Case {
    const char* what;
    Bytes request;
    uint8_t answer;  // 0: dropped without an answer
  };
  const Case cases[] = {
      {"parent folder", put(u".."), os::kObexForbidden},
      {"a path", put(u"..\\Windows\\x.exe"), os::kObexForbidden},
      {"a host path", put(u"/etc/passwd"), os::kObexForbidden},
      {"a colon", put(u"c:x"), os::kObexForbidden},
      {"an empty name", put(u""), os::kObexForbidden},
      {"no name at all", Encode([] {
         os::ObexPacket p;
         p.code = os::kObexPutFinal;
         p.headers = {os::ObexBytesHeader(os::kObexHeaderEndOfBody, {})};
         return p;
       }()),
       os::kObexBadRequest},
      {"a header overrunning its packet", {0x82, 0x00, 0x06, 0x48, 0x00, 0x09}, 0},
      {"a packet longer than announced",
       [] {
         // The length 0x1003 is 4099 and the body header's 0x1000 fills the rest exactly. The
         // packet agrees with itself, and only its size beyond the agreed maximum is wrong.
         Bytes b{0x02, 0x10, 0x03, 0x48, 0x10, 0x00};
         b.resize(0x1003, 0);
         return b;
       }(),
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Collector collector;
    ServedPair pair(collector);
    os::ObexPacket answer;
    // Connecting first matters: a put before Connect is answered with kObexForbidden too, which
    // would hide the reason under test.
    ASSERT_TRUE(pair.client.Exchange(ConnectRequest(), answer));
    ASSERT_EQ(answer.code, os::kObexSuccess);
    // Sent as raw bytes, because some of these requests are ones the encoder would not produce.
    ASSERT_TRUE(pair.client.SendBytes(c.request));
    if (c.answer) {
      ASSERT_TRUE(pair.client.Receive(answer, false, 2000));
      EXPECT_EQ(answer.code, c.answer);
      // An answered refusal leaves the session open; closing the client ends it at once instead of
      // at the timeout.
      pair.client.Close();
    } else {
      EXPECT_FALSE(pair.client.Receive(answer, false, 2000));  // dropped
    }
    pair.Join();
    // The refusal comes before the handler is told of a put at all.
    EXPECT_EQ(collector.begun, 0);
    EXPECT_EQ(pair.result.puts, 0);
  }
}

TEST(ObexSessionTest, PutsBeforeConnectAndUnknownRequestsAreRefusedButTheSessionGoesOn) {
  Collector collector;
  ServedPair pair(collector);
  os::ObexPacket request, answer;
  // A whole file in one final packet. The same request is sent before and after Connect, so only
  // the session's state can change the answer.
  request.code = os::kObexPutFinal;
  request.headers = {os::ObexTextHeader(os::kObexHeaderName, u"a.txt"),
                     os::ObexBytesHeader(os::kObexHeaderEndOfBody, Pattern(3))};
  ASSERT_TRUE(pair.client.Exchange(request, answer));
  EXPECT_EQ(answer.code, os::kObexForbidden);
  os::ObexPacket get;
  // A code the session does not handle; it answers and keeps the connection.
  get.code = 0x83;
  ASSERT_TRUE(pair.client.Exchange(get, answer));
  EXPECT_EQ(answer.code, os::kObexNotImplemented);
  ASSERT_TRUE(pair.client.Exchange(ConnectRequest(), answer));
  ASSERT_TRUE(pair.client.Exchange(request, answer));
  EXPECT_EQ(answer.code, os::kObexSuccess);
  EXPECT_EQ(collector.data, Pattern(3));
  // A final put without any body asks for a delete, which a receiver does not do.
  request.headers.pop_back();
  // With the body header gone only the name is left, which makes the put a delete request.
  ASSERT_TRUE(pair.client.Exchange(request, answer));
  EXPECT_EQ(answer.code, os::kObexNotImplemented);
  os::ObexPacket bye;
  bye.code = os::kObexDisconnect;
  ASSERT_TRUE(pair.client.Exchange(bye, answer));
  pair.Join();
  // Only the put that completed is counted; the early one and the delete are not.
  EXPECT_EQ(pair.result.puts, 1);
  EXPECT_EQ(collector.aborted, 1);  // the delete request
  EXPECT_TRUE(pair.result.disconnected);
}

TEST(ObexSessionTest, PiecesAreJoinedWhileLiesAndSilenceAreCutOffWithTheirReason) {
  enum class Peer { kInPieces, kLongerThanSent, kShorterThanItsHeaders, kNothing, kHelloOnly };
  struct Case {
    Peer peer;
    os::ObexFailure failure;  // why the session ended
    bool putBroken;
  };
  const Case cases[] = {
      {Peer::kInPieces, os::ObexFailure::kClosed, true},  // aborted, then the sender goes
      {Peer::kLongerThanSent, os::ObexFailure::kTimedOut, true},
      {Peer::kShorterThanItsHeaders, os::ObexFailure::kMalformed, true},
      {Peer::kNothing, os::ObexFailure::kTimedOut, false},
      {Peer::kHelloOnly, os::ObexFailure::kTimedOut, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.peer));
    Collector collector;
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    os::ObexSessionResult result;
    // The short limit of 300 ms keeps the silent cases quick.
    std::thread server([&, fd = fds[1]] {
      os::ObexConnection connection(fd);
      result = os::ServeObexSession(connection, collector, 300);
    });
    {
      os::ObexConnection raw(fds[0]);
      os::ObexPacket answer;
      os::ObexPacket put;
      put.code = os::kObexPut;
      // The code is kObexPut and not the final one, so the put stays open after this packet and
      // can be broken by what follows.
      put.headers = {os::ObexTextHeader(os::kObexHeaderName, u"x.bin"),
                     os::ObexBytesHeader(os::kObexHeaderBody, Pattern(100))};
      const Bytes packet = Encode(put);
      if (c.peer == Peer::kInPieces) {
        // Connect and a put, a few bytes at a time.
        Bytes all = Encode(ConnectRequest());
        all.insert(all.end(), packet.begin(), packet.end());
        // Three bytes every two milliseconds make the server assemble packets from many short
        // reads. The put is sent before the answer to Connect has been read, so both answers are
        // waiting afterwards.
        for (size_t at = 0; at < all.size(); at += 3) {
          ASSERT_TRUE(raw.SendBytes({all.data() + at, std::min<size_t>(3, all.size() - at)}));
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // True because the answer to Connect carries the extra fields; the put's answer does not.
        ASSERT_TRUE(raw.Receive(answer, true));
        EXPECT_EQ(answer.code, os::kObexSuccess);
        ASSERT_TRUE(raw.Receive(answer, false));
        EXPECT_EQ(answer.code, os::kObexContinue);
        os::ObexPacket abort;
        abort.code = os::kObexAbort;
        ASSERT_TRUE(raw.Exchange(abort, answer));
        EXPECT_EQ(answer.code, os::kObexSuccess);
        // The server is still running, but it has answered the abort, so its work on this put is
        // done.
        EXPECT_EQ(collector.name, u"x.bin");
        EXPECT_EQ(collector.data, Pattern(100));
        raw.Close();
      } else if (c.peer != Peer::kNothing) {
        ASSERT_TRUE(raw.Exchange(ConnectRequest(), answer));
        if (c.peer != Peer::kHelloOnly) {
          ASSERT_TRUE(raw.Exchange(put, answer));  // the put begins
          Bytes lie = packet;
          if (c.peer == Peer::kLongerThanSent) {
            // The packet is 3 + 15 + 103 = 121 bytes long, so adding 40 fits in the low length
            // byte. The server waits for the rest until its time is up.
            lie[2] = static_cast<uint8_t>(lie[2] + 40);  // 40 bytes that never come
          } else {
            // A length of 6 leaves three bytes for headers, just the prefix of the name header,
            // which declares 15.
            lie[1] = 0;
            lie[2] = 6;  // its headers run past its end
          }
          ASSERT_TRUE(raw.SendBytes(lie));
        }
      }
      // Joined while raw is still open: closing it first would turn the expected timeouts into
      // kClosed.
      server.join();
    }
    EXPECT_EQ(result.failure, c.failure);
    EXPECT_EQ(result.putBroken, c.putBroken);
    EXPECT_EQ(collector.ended, 0);
  }
}

TEST(ObexSessionTest, AbortRefusalAndAVanishingSenderDropThePut) {
  enum class End { kAbort, kRefusedBody, kSenderGone };
  for (End end : {End::kAbort, End::kRefusedBody, End::kSenderGone}) {
    SCOPED_TRACE(static_cast<int>(end));
    Collector collector;
    // Lets the first body of 200 bytes through and stops the second, at 400.
    collector.limit = 300;
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    os::ObexSessionResult result;
    std::thread server([&, fd = fds[1]] {
      os::ObexConnection connection(fd);
      result = os::ServeObexSession(connection, collector, 2000);
    });
    // The client side through the real client classes, over the pair.
    {
      os::ObexConnection raw(fds[0]);
      os::ObexPacket answer;
      ASSERT_TRUE(raw.Exchange(ConnectRequest(), answer));
      // From here on the client keeps to the packet size the server announced in its answer.
      raw.SetSendLimit(answer.maxPacket);
      os::ObexPacket first;
      first.code = os::kObexPut;
      // The first packet carries only the name; an empty start is answered with Continue like any
      // other part.
      first.headers = {os::ObexTextHeader(os::kObexHeaderName, u"x.bin")};
      ASSERT_TRUE(raw.Exchange(first, answer));
      EXPECT_EQ(answer.code, os::kObexContinue);
      os::ObexPacket body;
      body.code = os::kObexPut;
      body.headers = {os::ObexBytesHeader(os::kObexHeaderBody, Pattern(200))};
      ASSERT_TRUE(raw.Exchange(body, answer));
      EXPECT_EQ(answer.code, os::kObexContinue);
      if (end == End::kAbort) {
        os::ObexPacket abort;
        abort.code = os::kObexAbort;
        ASSERT_TRUE(raw.Exchange(abort, answer));
        EXPECT_EQ(answer.code, os::kObexSuccess);
      } else if (end == End::kRefusedBody) {
        ASSERT_TRUE(raw.Exchange(body, answer));  // 400 bytes: over the receiver's limit
        EXPECT_EQ(answer.code, os::kObexEntityTooLarge);
      }
    }  // the sender goes
    // Here the join follows the closing of the client, which ends the session in all three cases
    // without waiting for the timeout.
    server.join();
    // Exactly one: a put dropped by an abort or a refusal is not dropped again when the sender
    // leaves.
    EXPECT_EQ(collector.aborted, 1);
    EXPECT_EQ(collector.ended, 0);
    EXPECT_EQ(result.puts, 0);
  }
}

// A receiver of our own making that announces a small packet size and
// answers as told, to see what the client sends and how it takes refusals.
TEST(ObexClientTest, WritesFitThePeersPacketSizeAndRefusalsEndThePut) {
  testing_support::TempPhone phone;
  const std::string folder = phone.Host("ir");
  setenv(os::kInfraredFolderVariable, folder.c_str(), 1);
  // The folder must be in place before a socket can be bound inside it.
  ASSERT_NE(os::InfraredFolder(), "");
  const std::string address = folder + "/peer";
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un where{};
  where.sun_family = AF_UNIX;
  std::strncpy(where.sun_path, address.c_str(), sizeof where.sun_path - 1);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof where), 0);
  // Listening before the thread starts lets the client connect even if accept has not been reached
  // yet.
  ASSERT_EQ(listen(fd, 2), 0);

  std::vector<size_t> sizes;
  std::thread peer([&] {
    const int session = accept(fd, nullptr, nullptr);
    os::ObexConnection connection(session);
    os::ObexPacket request;
    while (connection.Receive(request, false, 2000)) {
      // Encoding the parsed request again gives its size on the wire, prefixes included.
      sizes.push_back(Encode(request).size());
      os::ObexPacket answer;
      answer.code = os::kObexContinue;
      if (request.code == os::kObexConnect) {
        answer.code = os::kObexSuccess;
        answer.hasConnectFields = true;
        // Small enough that the 700 bytes written below must be split.
        answer.maxPacket = 300;
      } else if (request.Find(os::kObexHeaderName) &&
                 request.Find(os::kObexHeaderName)->text == u"refused.txt") {
        answer.code = os::kObexForbidden;
      } else if (sizes.size() == 7) {
        // The seventh packet is the ten-byte write: before it come Connect, two heads and three
        // bodies.
        answer.code = os::kObexUnavailable;  // the receiver gives up midway
      }
      connection.SetSendLimit(os::kObexPacketCap);
      if (!connection.Send(answer)) break;
    }
  });

  os::ObexClient client;
  ASSERT_TRUE(client.Connect({address, "peer"}));
  os::ObexPutStream refused = client.Put(u"refused.txt");
  EXPECT_FALSE(refused.valid());
  // The peer's answer stays readable on a put that never became valid, so the caller can tell why.
  EXPECT_EQ(refused.lastResponse(), os::kObexForbidden);
  os::ObexPutStream put = client.Put(u"big.bin", 2000);
  ASSERT_TRUE(put.valid());
  const Bytes data = Pattern(700);
  size_t taken = 0;
  // Each packet of 300 bytes spends 3 on its own prefix and 3 on the body header's, leaving 294
  // for data.
  ASSERT_TRUE(put.Write(data.data(), data.size(), &taken));  // 294 + 294 + 112
  EXPECT_EQ(taken, 700u);
  EXPECT_FALSE(put.Write(data.data(), 10, &taken));  // answered Unavailable
  EXPECT_EQ(put.lastResponse(), os::kObexUnavailable);
  EXPECT_FALSE(put.valid());
  // Once refused, the put is over: Finish fails and sends nothing, which the packet count below
  // confirms.
  EXPECT_FALSE(put.Finish());
  // The connection outlives the failed put, so Disconnect still goes out as the eighth packet.
  client.Disconnect();
  peer.join();
  close(fd);
  unsetenv(os::kInfraredFolderVariable);
  // Connect, two puts' heads, three bodies, the refused body, Disconnect.
  ASSERT_EQ(sizes.size(), 8u);
  EXPECT_EQ(sizes[3], 300u);
  EXPECT_EQ(sizes[4], 300u);
  // The last 112 bytes plus the two prefixes of 3.
  EXPECT_EQ(sizes[5], 118u);
}

TEST(ObexClientTest, APeerThatAnswersConnectWrongIsNoDevice) {
  struct Case {
    const char* what;
    Bytes answer;
  };
  // Each answer has one fault: a length of 2, below the prefix itself; a maximum packet of 0x10,
  // only 16 bytes; a well-formed answer with a refusing code; and 4 bytes where 7 are declared.
  const Case cases[] = {
      {"garbage", {0xA0, 0x00, 0x02}},
      {"too small a packet size", {0xA0, 0x00, 0x07, 0x10, 0x00, 0x00, 0x10}},
      {"refusal", {0xC3, 0x00, 0x07, 0x10, 0x00, 0x10, 0x00}},
      {"cut short", {0xA0, 0x00, 0x07, 0x10}},
  };
  testing_support::TempPhone phone;
  const std::string address = phone.Host("peer.sock");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The socket file of the previous round would make bind fail.
    unlink(address.c_str());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    std::strncpy(where.sun_path, address.c_str(), sizeof where.sun_path - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof where), 0);
    ASSERT_EQ(listen(fd, 1), 0);
    std::thread peer([&] {
      // The connection closes when the thread ends, so the client in the cut-short case has no
      // more bytes to wait for.
      os::ObexConnection connection(accept(fd, nullptr, nullptr));
      os::ObexPacket request;
      if (connection.Receive(request, false, 2000)) connection.SendBytes(c.answer);
    });
    os::ObexClient client;
    EXPECT_FALSE(client.Connect({address, "peer"}, 1000));
    EXPECT_FALSE(client.connected());
    peer.join();
    close(fd);
  }
}

// A peer that answers Connect and then neither reads nor writes: the
// receiving side of the session, played by hand.
class StuckPeer {
 public:
  // The socket is listening before the constructor returns, so a client may connect at once. One
  // must connect, or accept never returns and the destructor waits with it.
  explicit StuckPeer(const std::string& address) {
    unlink(address.c_str());
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    std::strncpy(where.sun_path, address.c_str(), sizeof where.sun_path - 1);
    EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&where), sizeof where), 0);
    EXPECT_EQ(listen(fd_, 1), 0);
    thread_ = std::thread([this] {
      // Kept as a member so that it stays open after the thread ends: the client then meets
      // silence, not a closed connection.
      connection_ = os::ObexConnection(accept(fd_, nullptr, nullptr));
      os::ObexPacket request;
      if (!connection_.Receive(request, false, 2000)) return;
      os::ObexPacket answer;
      answer.code = os::kObexSuccess;
      answer.hasConnectFields = true;
      answer.maxPacket = os::kObexPacketCap;
      connection_.Send(answer);
      // The flag is read after Connect has been answered, so AnswerPut must be called before the
      // client connects.
      if (!answerPut_ || !connection_.Receive(request, false, 2000)) return;
      answer = {};
      answer.code = os::kObexContinue;
      connection_.Send(answer);
    });
  }
  ~StuckPeer() {
    // The thread uses the listening socket and the members, so it has to end before either goes.
    thread_.join();
    close(fd_);
  }
  void AnswerPut() { answerPut_ = true; }

 private:
  int fd_ = -1;
  std::atomic<bool> answerPut_{false};
  os::ObexConnection connection_;
  std::thread thread_;
};

TEST(ObexClientTest, APeerThatStopsReadingOrAnsweringIsCutOffAndAStopCutsAnyWaitShort) {
  testing_support::TempPhone phone;
  const std::string address = phone.Host("peer.sock");
  enum class Stop { kTimeOut, kCancel };
  for (const Stop stop : {Stop::kTimeOut, Stop::kCancel}) {
    SCOPED_TRACE(static_cast<int>(stop));
    // Writing: the peer takes the put and then reads nothing more, so the
    // socket fills up.
    {
      StuckPeer peer(address);
      peer.AnswerPut();
      std::shared_ptr<os::ObexCancel> cancel = os::ObexCancel::Create();
      ASSERT_TRUE(cancel);
      os::ObexClient client;
      // In the cancel round the limit is a full minute, so a quick end can only come from the
      // cancel.
      ASSERT_TRUE(client.Connect({address, "peer"}, stop == Stop::kTimeOut ? 300 : 60'000, cancel));
      os::ObexPutStream put = client.Put(u"a.wav");
      ASSERT_TRUE(put.valid());
      std::thread stopper;
      if (stop == Stop::kCancel) {
        stopper = std::thread([&] {
          // Gives the writer time to get stuck, so that the cancel interrupts a wait already under
          // way.
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
          cancel->Set();
        });
      }
      const Bytes chunk = Pattern(4000);
      bool written = true;
      // Stops at the first failed write. The bound of 100,000 chunks only keeps a client that
      // never gives up from looping forever.
      for (int i = 0; i < 100'000 && written; ++i) written = put.Write(chunk.data(), chunk.size());
      EXPECT_FALSE(written);
      // A thread that is still joinable when destroyed ends the program, and this one also uses
      // cancel.
      if (stopper.joinable()) stopper.join();
    }
    // Reading: the peer never answers the put.
    {
      StuckPeer peer(address);
      std::shared_ptr<os::ObexCancel> cancel = os::ObexCancel::Create();
      os::ObexClient client;
      ASSERT_TRUE(client.Connect({address, "peer"}, stop == Stop::kTimeOut ? 300 : 60'000, cancel));
      // Set before the wait begins: an earlier cancel must count as much as one that arrives
      // during it.
      if (stop == Stop::kCancel) cancel->Set();
      EXPECT_FALSE(client.Put(u"a.wav").valid());
      // Both rounds give an invalid put, so only the recorded failure tells a timeout from a
      // cancel.
      EXPECT_EQ(client.lastFailure(),
                stop == Stop::kTimeOut ? os::ObexFailure::kTimedOut : os::ObexFailure::kCancelled);
    }
  }
}

TEST(ObexServiceTest, CreatingTheServiceFailsWhenTheProcessHasNoDescriptorLeft) {
  // The limit is lowered in a child process, so the test program keeps its own descriptors.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rlimit none{0, 0};
    getrlimit(RLIMIT_NOFILE, &none);
    // Only the soft limit drops to zero. Descriptors already open stay usable, but no new one can
    // be made.
    none.rlim_cur = 0;
    setrlimit(RLIMIT_NOFILE, &none);
    // Reports through the exit code, 0 when creation failed as expected. _exit skips the exit
    // handlers and buffered output copied from the parent.
    _exit(os::ObexService::Create() == nullptr ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A child killed by a signal has no exit code, so a crash fails here.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The parent's limit is unchanged, which shows that the failure came from the missing
  // descriptors.
  EXPECT_NE(os::ObexService::Create(), nullptr);
}

}  // namespace
