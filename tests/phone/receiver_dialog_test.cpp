#include "phone/irrx/receiver_dialog.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <thread>

#include "platform/os/obex.h"
#include "platform/os/phone_root.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/keys.h"
#include "platform/ui/resources.h"
#include "platform/ui/test_driver.h"
#include "tests/support/temp_phone.h"

namespace {

class ReceiverDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    phone_.MakeHostFolder("My Documents");
    setenv(os::kInfraredFolderVariable, phone_.Host("ir").c_str(), 1);
    ui::RegisterControlClasses();
    phone::AddReceiverResources();
  }
  void TearDown() override {
    ui::Resources::Program().Clear();
    unsetenv(os::kInfraredFolderVariable);
  }
  std::u16string Status() const { return dialog_.Item(phone::kReceiverStatus).Text(); }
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
    os::SetPhoneRoot(phone_.root());
    return devices.size();
  }

  testing_support::TempPhone phone_;
  ui::TestDriver driver_;
  phone::ReceiverDialog dialog_;
};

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
  setenv(os::kInfraredFolderVariable, "/proc/no-such-folder", 1);
  const int run = driver_.Start([&] { return dialog_.Run(); });
  ASSERT_TRUE(WaitFor([&] { return Status() == u"Infrared is not available"; }));
  driver_.Press(ui::VK_TBACK);
  ASSERT_TRUE(WaitFor([&] { return driver_.Finished(run); }));
  EXPECT_EQ(driver_.Finish(run), 1);
}

}  // namespace
