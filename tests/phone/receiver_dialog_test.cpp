/*
 * Runs the infrared receiver's dialog against real local sockets, with the test playing the
 * sending phone. The usual path is to start the dialog, wait until another phone can see it, open
 * a put with StartPut, and then break the beam, press Back or let time run out. Two kinds of time
 * meet here: Advance moves the driver's clock for the dialog's own delays, while WaitFor lets real
 * time pass for the sockets. Both phones live in one process, so the helpers that act as the other
 * one must make the receiver's phone current again.
 */
#include "phone/irrx/receiver_dialog.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/os/obex.h"
#include "platform/os/phone_root.h"
#include "platform/os/text.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/keys.h"
#include "platform/ui/resources.h"
#include "platform/ui/test_driver.h"
#include "tests/support/temp_phone.h"

namespace {

class ReceiverDialogTest : public testing::Test {
 protected:
  // The variable has to be set before a dialog runs. It points into the temporary phone, which
  // keeps the beams of this test away from any others on the host.
  void SetUp() override {
    phone_.MakeHostFolder("My Documents");
    setenv(os::kInfraredFolderVariable, phone_.Host("ir").c_str(), 1);
    ui::RegisterControlClasses();
    phone::AddReceiverResources();
  }
  // Resources and environment belong to the whole process and would otherwise reach the next test.
  void TearDown() override {
    ui::Resources::Program().Clear();
    unsetenv(os::kInfraredFolderVariable);
  }
  std::u16string Status() const { return dialog_.Item(phone::kReceiverStatus).Text(); }
  // Tries 3000 times with 2 ms between, so it gives up after 6 s or a little more. The driver is
  // pumped before each look, since the dialog's texts change only when its messages are handled.
  bool WaitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 3000; ++i) {
      driver_.PumpUntilIdle();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  // Devices another phone would see.
  size_t Seen() {
    testing_support::TempPhone other;  // current while it lives
    os::ObexService service;
    std::vector<os::ObexDevice> devices;
    service.Initialize();
    service.EnumDevices(devices);
    // `other` is still alive here, so the root is put back by hand; the dialog goes on running as
    // phone_. A failed search leaves the list empty and counts as 0.
    os::SetPhoneRoot(phone_.root());
    return devices.size();
  }

  // A sender on another phone, connected to this phone's receiver and
  // past Connect and the first packet of a put of `name`. `raw` (optional)
  // gets a second descriptor of its socket, to write to as a broken
  // sender would.
  os::ObexConnection StartPut(std::u16string_view name, int* raw = nullptr) {
    os::ObexDevice device;
    {
      testing_support::TempPhone other;
      os::ObexService service;
      std::vector<os::ObexDevice> devices;
      EXPECT_TRUE(service.Initialize() && service.EnumDevices(devices));
      // Comes before the early return, so phone_ is current again on both ways out. Only `device`
      // is kept from this block.
      os::SetPhoneRoot(phone_.root());
      // An ASSERT cannot be used in a function that returns a value. The empty connection is left
      // for the caller to notice.
      if (devices.size() != 1) return {};
      device = devices.front();
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    // Copies at most one byte less than the array holds; the last byte stays 0 from where{}, so
    // even a path that is too long is terminated.
    std::strncpy(where.sun_path, device.address.c_str(), sizeof where.sun_path - 1);
    EXPECT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&where), sizeof where), 0);
    // Both descriptors lead to one socket, which stays open until both are closed. The caller owns
    // this one and has to close it.
    if (raw) *raw = dup(fd);
    os::ObexConnection sender(fd);
    os::ObexPacket connect;
    connect.code = os::kObexConnect;
    connect.hasConnectFields = true;
    connect.maxPacket = os::kObexPacketCap;
    os::ObexPacket answer;
    EXPECT_TRUE(sender.Exchange(connect, answer));
    // The receiver's answer to Connect says how large a packet it takes, so the limit can be set
    // only now, before the put.
    sender.SetSendLimit(answer.maxPacket);
    os::ObexPacket put;
    put.code = os::kObexPut;
    put.headers.push_back(os::ObexTextHeader(os::kObexHeaderName, name));
    put.headers.push_back(os::ObexBytesHeader(os::kObexHeaderBody, Body()));
    EXPECT_TRUE(sender.Exchange(put, answer));
    // "Continue" means the receiver took the 1000 bytes and expects more, which leaves the put
    // open for the test to break.
    EXPECT_EQ(answer.code, os::kObexContinue);
    return sender;
  }
  static std::vector<uint8_t> Body() { return std::vector<uint8_t>(1000, 0x5A); }
  // Counts hidden entries too, because directory_iterator leaves out only "." and "..". That is
  // how the partial file is seen.
  size_t FilesInDocuments() const {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(phone_.Host("My Documents"))) {
      ++count;
    }
    return count;
  }

  testing_support::TempPhone phone_;
  ui::TestDriver driver_;
  phone::ReceiverDialog dialog_;
};

TEST_F(ReceiverDialogTest, ABeamThatBreaksEndsTheScreenWithItsFailureAndNoPartialFile) {
  enum class Break { kAbort, kSenderGone, kGarbage, kSilence, kNeverReads };
  struct Case {
    Break how;
    const char16_t* status;
  };
  const Case cases[] = {
      {Break::kAbort, u"Receiving failed: aborted"},
      {Break::kSenderGone, u"Receiving failed: sender lost"},
      {Break::kGarbage, u"Receiving failed: bad data"},
      // Nothing more comes: cut off by the time-out.
      {Break::kSilence, u"Receiving failed: stalled"},
      // The sender goes on putting and never reads an answer: the answers
      // fill the socket and the receiver gives up on it.
      {Break::kNeverReads, u"Receiving failed: stalled"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.how));
    phone::ReceiverDialog dialog;
    const int run = driver_.Start([&] { return dialog.Run(); });
    // Reads this round's own dialog; the fixture's Status() would look at dialog_, which does not
    // run here.
    const auto status = [&] { return dialog.Item(phone::kReceiverStatus).Text(); };
    // StartPut looks for a device only once, so the receiver must already be visible.
    ASSERT_TRUE(WaitFor([&] { return Seen() == 1; }));
    int raw = -1;
    os::ObexConnection sender = StartPut(u"Big.wav", &raw);
    ASSERT_TRUE(sender.valid());
    // 1000 / 1024 is 0.98, so this text shows that the first body has arrived and the break comes
    // in the middle of a file.
    ASSERT_TRUE(WaitFor([&] { return status() == u"Receiving... 0.98K"; }));
    std::thread flood;
    EXPECT_EQ(FilesInDocuments(), 1u);  // the hidden partial file
    os::ObexPacket packet;
    switch (c.how) {
      case Break::kAbort:
        packet.code = os::kObexAbort;
        EXPECT_TRUE(sender.Send(packet));
        break;
      case Break::kSenderGone:
        sender.Close();
        // Closing `sender` alone would leave the socket open through the duplicate, and the
        // receiver would see silence instead of a lost sender. The -1 keeps the common clean-up
        // from closing it again.
        close(raw);
        raw = -1;
        break;
      case Break::kGarbage:
        // An OBEX length counts its own three leading bytes, so no packet can be shorter than 3.
        EXPECT_TRUE(sender.SendBytes(std::vector<uint8_t>{0x02, 0x00, 0x01}));  // length 1
        break;
      case Break::kSilence:
        break;
      case Break::kNeverReads: {
        packet.code = os::kObexPut;
        const std::vector<uint8_t> body(10, 1);
        packet.headers.push_back(os::ObexBytesHeader(os::kObexHeaderBody, body));
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(os::EncodeObexPacket(packet, os::kObexPacketCap, bytes));
        // Puts until the receiver lets go of the socket.
        flood = std::thread([raw, bytes] {
          for (int i = 0; i < 20'000; ++i) {
            pollfd entry{raw, POLLOUT, 0};
            // Neither poll nor send may block for good here: a full socket gives EAGAIN and
            // another try. Any other error means the receiver has let go. MSG_NOSIGNAL turns a
            // write to a closed socket into such an error, where SIGPIPE would end the whole test
            // program.
            if (poll(&entry, 1, 10) == 1 &&
                send(raw, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0 &&
                errno != EAGAIN) {
              return;
            }
          }
        });
        break;
      }
    }
    // Waiting twice allows about 12 s of real time, as the stalled cases end only after the
    // receiver's time-out.
    const bool ended = WaitFor([&] { return status() == c.status; }) ||
                       WaitFor([&] { return status() == c.status; });
    // Joined before `raw` is closed, because the thread still writes to it, and before the next
    // ASSERT, because destroying a joinable thread ends the program.
    if (flood.joinable()) flood.join();
    if (raw >= 0) close(raw);
    ASSERT_TRUE(ended) << os::ToUtf8(status());
    EXPECT_EQ(FilesInDocuments(), 0u);
    // The failure stays on the screen for this long before the dialog closes by itself with 1.
    driver_.Advance(phone::kFailureShownMs);
    ASSERT_TRUE(WaitFor([&] { return driver_.Finished(run); }));
    EXPECT_EQ(driver_.Finish(run), 1);
    EXPECT_TRUE(dialog.received().empty());
  }
}

TEST_F(ReceiverDialogTest, BackDuringABeamEndsItAtOnceAndTheSenderIsCutOff) {
  const int run = driver_.Start([&] { return dialog_.Run(); });
  ASSERT_TRUE(WaitFor([&] { return Seen() == 1; }));
  os::ObexConnection sender = StartPut(u"Big.wav");
  ASSERT_TRUE(WaitFor([&] { return Status() == u"Receiving... 0.98K"; }));
  driver_.Press(ui::VK_TBACK);
  ASSERT_TRUE(WaitFor([&] { return driver_.Finished(run); }));
  EXPECT_EQ(driver_.Finish(run), 1);
  EXPECT_EQ(FilesInDocuments(), 0u);
  // The sender's next packet finds nobody.
  os::ObexPacket put, answer;
  put.code = os::kObexPut;
  put.headers.push_back(os::ObexBytesHeader(os::kObexHeaderBody, Body()));
  EXPECT_FALSE(sender.Exchange(put, answer));
  // kClosed tells that the receiver dropped the connection, so the sender learns of it at once and
  // does not run into a time-out.
  EXPECT_EQ(sender.lastFailure(), os::ObexFailure::kClosed);
}

TEST_F(ReceiverDialogTest, BackWhileListeningEndsItWithNothingReceived) {
  const int run = driver_.Start([&] { return dialog_.Run(); });
  EXPECT_EQ(Status(), u"Waiting for a beam...");
  ASSERT_TRUE(WaitFor([&] { return Seen() == 1; }));
  driver_.Press(ui::VK_TBACK);
  ASSERT_TRUE(WaitFor([&] { return driver_.Finished(run); }));
  EXPECT_EQ(driver_.Finish(run), 1);
  EXPECT_TRUE(dialog_.received().empty());
  EXPECT_EQ(Seen(), 0u);  // its socket went with it
}

TEST_F(ReceiverDialogTest, NoSenderInTwoMinutesEndsItByItself) {
  const int run = driver_.Start([&] { return dialog_.Run(); });
  ASSERT_TRUE(WaitFor([&] { return Seen() == 1; }));
  driver_.Advance(phone::kListenMs - 1000);
  // Real time for the receiver to act, so that a limit reached too early would show in the check
  // below. The last 1000 ms then complete kListenMs exactly.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  driver_.PumpUntilIdle();
  EXPECT_EQ(Status(), u"Waiting for a beam...");
  driver_.Advance(1000);
  ASSERT_TRUE(WaitFor([&] { return Status() == u"Nothing received"; }));
  EXPECT_FALSE(driver_.Finished(run));  // the outcome stays a moment
  driver_.Advance(phone::kFailureShownMs);
  ASSERT_TRUE(WaitFor([&] { return driver_.Finished(run); }));
  EXPECT_EQ(driver_.Finish(run), 1);
}

TEST_F(ReceiverDialogTest, WithoutASafeRendezvousFolderInfraredIsNotAvailable) {
  // Replaces the folder from SetUp before the dialog starts. Nobody can create a folder in /proc,
  // not even root, so the failure does not depend on who runs the test.
  setenv(os::kInfraredFolderVariable, "/proc/no-such-folder", 1);
  const int run = driver_.Start([&] { return dialog_.Run(); });
  ASSERT_TRUE(WaitFor([&] { return Status() == u"Infrared is not available"; }));
  driver_.Press(ui::VK_TBACK);
  ASSERT_TRUE(WaitFor([&] { return driver_.Finished(run); }));
  EXPECT_EQ(driver_.Finish(run), 1);
}

}  // namespace
