/*
 * Runs an infrared send dialog against a second phone simulated in the same process and checks
 * what the user sees and what arrives. The test thread presses keys, moves the phone's clock by
 * hand and reads the dialog's items, while a receiver answers on a thread of its own. Time is
 * therefore of two kinds: the dialog's start and discovery wait for the driver's clock, but the
 * exchange with the other phone runs in real time. The phone root, the program resources and the
 * folder variable are shared by the whole process, so each is set before a dialog opens and put
 * back afterwards.
 */
#include "common/infrared_send_dialog.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/os/obex.h"
#include "platform/os/phone_root.h"
#include "platform/os/text.h"
#include "platform/ui/keys.h"
#include "platform/ui/progress_bar.h"
#include "platform/ui/resources.h"
#include "platform/ui/static_control.h"
#include "platform/ui/test_driver.h"
#include "tests/support/temp_phone.h"

namespace {

using common::InfraredSendDialog;

// Goes into item 1007 of the template. Finding it right after opening shows that the worker has
// not written a status yet.
constexpr char16_t kTemplateStatus[] = u"Сканирование устройства ...";

// The sounds program's form of template 114 and its menu bar.
void AddSoundsResources() {
  auto& resources = ui::Resources::Program();
  resources.AddString(10, u"Стоп");
  resources.AddString(11, u"Выход");
  resources.AddMenuBar(102, {0, {{101, 10, false, 0}, {2, 11, false, 0}}});
  ui::DialogTemplate t{u"Отправка Файла", 0, {0, 0, 117, 120}, {}};
  const uint32_t text = ui::SS_LEFT | ui::WS_VISIBLE;
  // The tests find these items by id and rely on two starting texts: "-" in 1004 for a size not
  // yet known, and the status in 1007.
  t.items = {
      {1001, u"Static", u"Отправка файла используя ИК", text, {4, 2, 113, 12}},
      {1008, u"Static", u"Звуковой файл: ", text, {4, 16, 113, 26}},
      {1005, u"Static", u"...", text, {4, 28, 113, 48}},
      {1009, u"Static", u"Размер файла:", text, {4, 50, 60, 60}},
      {1004, u"Static", u"-", text, {62, 50, 113, 60}},
      {1002, u"msctls_progress32", u"", ui::WS_VISIBLE, {4, 64, 113, 72}},
      {1007, u"Static", kTemplateStatus, text, {4, 76, 113, 96}},
  };
  resources.AddDialog(common::kInfraredSendTemplate, t);
}

// Since 13 is odd, the 256 bytes of one full chunk all differ (1, 14, 27, ...), so bytes lost or
// shifted inside a chunk show when the data is compared.
std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 13 + 1);
  return bytes;
}

// The other phone's infrared receiver, serving in this process: it keeps
// what it is sent and can hold or refuse chunks.
class Receiver : public os::ObexPutHandler {
 public:
  // The listener has to be made while the root is the other phone's, and the root put back before
  // the dialog opens, because the dialog must run as the own phone. The thread starts in the body,
  // when the members declared after thread_ are already initialised.
  Receiver(const testing_support::TempPhone& phone, const std::string& ownRoot) {
    os::SetPhoneRoot(phone.root());
    listener_ = os::ObexListener::Listen();
    os::SetPhoneRoot(ownRoot);
    thread_ = std::thread([this] {
      while (!stop_) {
        os::ObexConnection connection = listener_.Accept(50);
        if (!connection.valid()) continue;
        os::ServeObexSession(connection, *this, 5000);
        // A session that never reached BeginPut leaves begun at 0 and the loop accepts again.
        // After one put the thread ends, so every transfer needs a new Receiver.
        if (begun) return;  // discovery's look-ins do not count
      }
    });
  }
  // The order matters: a chunk still held in Body would keep the thread from ending, so it is
  // released before the join. The join comes before the members the thread uses are destroyed.
  ~Receiver() override {
    Release();
    stop_ = true;
    thread_.join();
  }
  bool listening() const { return listener_.valid(); }

  // The chunk with this index waits until Release.
  void HoldChunk(int index) { holdAt_ = index; }
  // released_ is never cleared, so a release that comes before the held chunk still lets it
  // through, and calling it again from the destructor does no harm.
  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  // Gives false after ten seconds instead of hanging the test. As held_ stays true, it also
  // succeeds when the chunk was held before this call.
  bool WaitUntilHeld() {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return held_; });
  }

  uint8_t BeginPut(std::u16string_view name, int64_t length) override {
    this->name = name;
    this->length = length;
    ++begun;
    return refuseBegin;
  }
  // Runs on the receiver's thread. The chunk is recorded before it is held or refused: with
  // HoldChunk(2), three chunks are already in `chunks` while the sender waits for the third
  // answer.
  uint8_t Body(std::span<const uint8_t> part) override {
    const int index = static_cast<int>(chunks.size());
    chunks.push_back(part.size());
    data.append(part.begin(), part.end());
    if (index == holdAt_) {
      std::unique_lock<std::mutex> lock(mutex_);
      held_ = true;
      changed_.notify_all();
      changed_.wait(lock, [&] { return released_; });
    }
    return index == refuseAt ? os::kObexUnavailable : os::kObexContinue;
  }
  uint8_t EndPut() override {
    ++ended;
    return os::kObexSuccess;
  }
  void AbortPut() override { ++aborted; }

  uint8_t refuseBegin = os::kObexContinue;
  int refuseAt = -1;
  // Atomic because the test reads them while the receiver's thread may still be changing them.
  std::atomic<int> begun{0}, ended{0}, aborted{0};
  std::u16string name;
  // Starts at -2 so that "no put began" can be told from -1, the value reported for a put that
  // states no length.
  int64_t length = -2;
  std::string data;
  std::vector<size_t> chunks;

 private:
  os::ObexListener listener_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  int holdAt_ = -1;
  std::mutex mutex_;
  std::condition_variable changed_;
  // Both are guarded by mutex_, and each goes from false to true once.
  bool held_ = false, released_ = false;
};

class InfraredSendDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = phone_.Host("ir");
    setenv(os::kInfraredFolderVariable, folder_.c_str(), 1);
    AddSoundsResources();
  }
  // Resources and environment outlive the fixture, so they are cleared for the next test.
  void TearDown() override {
    ui::Resources::Program().Clear();
    unsetenv(os::kInfraredFolderVariable);
  }

  std::u16string Status() const { return dialog_->Item(common::kInfraredStatus).Text(); }
  std::u16string SizeText() const { return dialog_->Item(common::kInfraredSize).Text(); }
  int Progress() const { return ui::ProgressBar(dialog_->Item(common::kInfraredProgress)).Pos(); }

  // Moves the phone's clock in small steps until `done` holds; the worker
  // runs on real time in between. The time it took, or -1.
  int64_t AdvanceUntil(const std::function<bool()>& done) {
    // The condition is tried before the clock moves, so one that already holds gives 0. Otherwise
    // the answer is a multiple of 50, up to a minute of phone time.
    for (int64_t spent = 0; spent < 60'000; spent += 50) {
      driver_.PumpUntilIdle();
      if (done()) return spent;
      driver_.Advance(50);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return -1;
  }
  // Waits in real time (the clock standing) for `done`.
  bool WaitFor(const std::function<bool()>& done) {
    // 5000 rounds of at least 2 ms give the condition ten seconds or more.
    for (int i = 0; i < 5000; ++i) {
      driver_.PumpUntilIdle();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  bool StatusIs(std::u16string_view text) {
    return WaitFor([&] { return Status() == text; });
  }

  void Open(std::u16string_view path) {
    dialog_ = std::make_unique<InfraredSendDialog>(path, common::kSoundsInfraredStyle);
    run_ = driver_.Start([this] { return dialog_->Run(); });
    ASSERT_TRUE(dialog_->window().IsValid());
  }
  // Past the worker's first half second and the discovery.
  void ThroughDiscovery() {
    // The scanning text must be seen first. Without this step the next wait would end at once on
    // the template's text.
    ASSERT_GE(AdvanceUntil([&] { return Status() == u"Scaning devices..."; }), 0);
    // Counted from the moment the text was seen: the scan must last at least 6000 ms of phone
    // time, or 120 steps of 50.
    ASSERT_GE(AdvanceUntil([&] { return Status() != u"Scaning devices..."; }), 6000);
  }
  // Also drops the dialog, so that a loop over cases can open the next one.
  void CloseWithBack() {
    driver_.Press(ui::VK_TBACK);
    ASSERT_TRUE(WaitFor([&] { return driver_.Finished(run_); }));
    EXPECT_EQ(driver_.Finish(run_), ui::IDCANCEL);
    dialog_.reset();
  }

  testing_support::TempPhone otherPhone_;
  testing_support::TempPhone phone_;  // made last: current
  std::string folder_;
  ui::TestDriver driver_;
  std::unique_ptr<InfraredSendDialog> dialog_;
  int run_ = -1;
};

TEST_F(InfraredSendDialogTest, SendsTheFileInChunksOf256AndShowsSizeProgressAndDone) {
  struct Case {
    size_t size;
    const char16_t* sizeText;
    std::vector<size_t> chunks;
  };
  // Sizes are shown in units of 1024 bytes with two decimals: 300 / 1024 = 0.293 gives "0.29K",
  // and 300 bytes travel as 256 + 44.
  const Case cases[] = {
      {1536, u"1.50K", {256, 256, 256, 256, 256, 256}},
      {256, u"0.25K", {256}},
      {300, u"0.29K", {256, 44}},
      {0, u"0.00K", {}},  // an empty object: only the final packet
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    phone_.WriteHostFile("Storage Card/Tunes/a.wav", Pattern(c.size));
    Receiver receiver(otherPhone_, phone_.root());
    ASSERT_TRUE(receiver.listening());
    Open(u"\\Storage Card\\Tunes\\a.wav");
    EXPECT_EQ(dialog_->Item(common::kInfraredPath).Text(), u"\\Storage Card\\Tunes\\a.wav");
    EXPECT_EQ(Status(), kTemplateStatus);
    EXPECT_EQ(SizeText(), u"-");
    EXPECT_EQ(Progress(), 0);
    ThroughDiscovery();
    ASSERT_TRUE(StatusIs(u"Send file done.")) << os::ToUtf8(Status());
    EXPECT_EQ(SizeText(), c.sizeText);
    EXPECT_EQ(Progress(), 100);
    EXPECT_EQ(receiver.name, u"a.wav");
    EXPECT_EQ(receiver.length, -1);  // nothing but the name goes with it
    EXPECT_EQ(receiver.data, Pattern(c.size));
    EXPECT_EQ(receiver.chunks, c.chunks);
    EXPECT_EQ(receiver.ended, 1);
    // The outcome stays on the screen until the user closes the dialog.
    driver_.Advance(60'000);
    EXPECT_TRUE(dialog_->window().IsValid());
    CloseWithBack();
  }
}

TEST_F(InfraredSendDialogTest, EveryFailureEndsWithItsOwnText) {
  enum class Setup {
    kNoDevice,
    kUnsafeFolder,
    kFolderLostInDiscovery,
    kRefusedName,
    kMissingFile,
    kSilentDevice,
  };
  struct Case {
    Setup setup;
    const char16_t* status;
  };
  const Case cases[] = {
      {Setup::kNoDevice, u"Not device detect"},
      {Setup::kUnsafeFolder, u"Initialize OBEX failed"},
      {Setup::kRefusedName, u"Send file failed."},
      {Setup::kMissingFile, u"Read file failed"},
      {Setup::kFolderLostInDiscovery, u"Scaning devices failed."},
      // It takes the connection and never answers: cut off by the time-out.
      {Setup::kSilentDevice, u"Send file failed."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.setup));
    // Written for every case. The missing-file case opens another name that does not exist.
    phone_.WriteHostFile("My Documents/a.hme", Pattern(10));
    std::unique_ptr<Receiver> receiver;
    os::ObexListener silent;
    if (c.setup == Setup::kRefusedName || c.setup == Setup::kMissingFile) {
      receiver = std::make_unique<Receiver>(otherPhone_, phone_.root());
      if (c.setup == Setup::kRefusedName) receiver->refuseBegin = os::kObexForbidden;
    }
    if (c.setup == Setup::kSilentDevice) {
      os::SetPhoneRoot(otherPhone_.root());
      silent = os::ObexListener::Listen();
      os::SetPhoneRoot(phone_.root());
    }
    if (c.setup == Setup::kUnsafeFolder) {
      ASSERT_EQ(chmod(folder_.c_str(), 0777), 0);
    }
    Open(c.setup == Setup::kMissingFile ? u"\\My Documents\\none.hme" : u"\\My Documents\\a.hme");
    if (c.setup == Setup::kUnsafeFolder) {
      ASSERT_GE(AdvanceUntil([&] { return Status() == c.status; }), 0);
      chmod(folder_.c_str(), 0700);
    } else if (c.setup == Setup::kFolderLostInDiscovery) {
      ASSERT_GE(AdvanceUntil([&] { return Status() == u"Scaning devices..."; }), 0);
      // Changed only once the scan is under way. Done earlier, it would give the failure of the
      // kUnsafeFolder case instead.
      ASSERT_EQ(chmod(folder_.c_str(), 0777), 0);
      ASSERT_GE(AdvanceUntil([&] { return Status() != u"Scaning devices..."; }), 6000);
      chmod(folder_.c_str(), 0700);
    } else {
      ThroughDiscovery();
    }
    // The worker ends, and its last word is the outcome.
    ASSERT_TRUE(WaitFor([&] { return !dialog_->sending(); }));
    driver_.PumpUntilIdle();
    EXPECT_EQ(Status(), c.status);
    EXPECT_EQ(SizeText(), u"-");
    if (receiver) {
      // Neither put reaches its end. The refused one never got going, so nothing is aborted; the
      // one for the missing file was accepted before the read failed, so the receiver sees one
      // abort.
      EXPECT_EQ(receiver->ended, 0);
      // A put made and then given up is aborted on the other side.
      EXPECT_EQ(receiver->aborted, c.setup == Setup::kRefusedName ? 0 : 1);
    }
    CloseWithBack();
  }
}

TEST_F(InfraredSendDialogTest, ExitWhileConnectingToADeviceThatNeverAnswersClosesAtOnce) {
  phone_.WriteHostFile("My Documents/a.hme", Pattern(10));
  os::SetPhoneRoot(otherPhone_.root());
  os::ObexListener silent = os::ObexListener::Listen();  // never accepts
  os::SetPhoneRoot(phone_.root());
  ASSERT_TRUE(silent.valid());
  Open(u"\\My Documents\\a.hme");
  ThroughDiscovery();
  ASSERT_TRUE(StatusIs(u"Connecting..."));
  // Real time is measured here, since the connection's time-out does not depend on the driver's
  // clock.
  const auto pressed = std::chrono::steady_clock::now();
  driver_.Press(ui::VK_TBACK);
  ASSERT_TRUE(WaitFor([&] { return driver_.Finished(run_); }));
  // Closed by the stop, not by the connection's time-out running out.
  EXPECT_LT(std::chrono::steady_clock::now() - pressed,
            std::chrono::milliseconds(os::kObexDefaultTimeoutMs));
  EXPECT_EQ(driver_.Finish(run_), ui::IDCANCEL);
  dialog_.reset();
}

TEST_F(InfraredSendDialogTest,
       StopDuringDiscoveryOrBeforeTheWorkerStartsSaysCancelAndKeepsTheDialog) {
  for (bool early : {true, false}) {
    SCOPED_TRACE(early);
    phone_.WriteHostFile("My Documents/a.wav", Pattern(10));
    Receiver receiver(otherPhone_, phone_.root());
    Open(u"\\My Documents\\a.wav");
    if (!early) {
      ASSERT_GE(AdvanceUntil([&] { return Status() == u"Scaning devices..."; }), 0);
    }
    driver_.Press(ui::VK_TSOFT1);  // Stop (command 101)
    // Pressed before the clock has moved, the stop is only noticed when the worker's first wait
    // runs on, so here the clock must be advanced.
    if (early) {
      ASSERT_GE(AdvanceUntil([&] { return Status() == u"Cancel"; }), 0);
    } else {
      ASSERT_TRUE(StatusIs(u"Cancel"));  // at once: the clock did not move
    }
    ASSERT_TRUE(WaitFor([&] { return !dialog_->sending(); }));
    EXPECT_TRUE(dialog_->window().IsValid());
    EXPECT_EQ(receiver.begun, 0);
    CloseWithBack();
  }
}

TEST_F(InfraredSendDialogTest, StopOrCloseMidTransferAbortsThePutOnTheOtherPhone) {
  for (bool close : {false, true}) {
    SCOPED_TRACE(close);
    phone_.WriteHostFile("My Documents/a.wav", Pattern(2000));
    Receiver receiver(otherPhone_, phone_.root());
    receiver.HoldChunk(2);
    Open(u"\\My Documents\\a.wav");
    ThroughDiscovery();
    ASSERT_TRUE(receiver.WaitUntilHeld());
    // Only answered chunks count: chunks 0 and 1 make 512 bytes, 25.6 percent, shown as 25. The
    // third is held, so the value stays there.
    EXPECT_TRUE(WaitFor([&] { return Progress() == 25; }));  // 512 of 2000 bytes
    EXPECT_EQ(Status(), u"Sending file...");
    EXPECT_EQ(SizeText(), u"1.95K");
    if (close) {
      // At once, with the other phone still holding the chunk under way.
      driver_.Press(ui::VK_TBACK);
      ASSERT_TRUE(WaitFor([&] { return driver_.Finished(run_); }));
      EXPECT_EQ(driver_.Finish(run_), ui::IDCANCEL);
      dialog_.reset();
      receiver.Release();
    } else {
      driver_.Press(ui::VK_TSOFT1);
      ASSERT_TRUE(StatusIs(u"Cancel"));  // without waiting for the other phone
      EXPECT_EQ(Progress(), 25);         // the chunk under way was cut short
      receiver.Release();
      CloseWithBack();
    }
    // The abort is recorded on the receiver's thread some time after Release, so it is polled for.
    // The dialog is already gone by now, and only the driver is used.
    ASSERT_TRUE(WaitFor([&] { return receiver.aborted == 1; }));
    EXPECT_EQ(receiver.ended, 0);
  }
}

TEST_F(InfraredSendDialogTest, AReceiverGivingUpMidwayIsSendFileFailed) {
  phone_.WriteHostFile("My Documents/a.wav", Pattern(1024));
  Receiver receiver(otherPhone_, phone_.root());
  // The second of four chunks is refused, so one answered chunk of 256 out of 1024 bytes leaves
  // the bar at 25.
  receiver.refuseAt = 1;
  Open(u"\\My Documents\\a.wav");
  ThroughDiscovery();
  ASSERT_TRUE(StatusIs(u"Send file failed."));
  EXPECT_EQ(Progress(), 25);
  EXPECT_EQ(receiver.ended, 0);
  EXPECT_EQ(receiver.aborted, 1);
  CloseWithBack();
}

}  // namespace
