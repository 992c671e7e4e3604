// A phone whose screen server serves on a thread of the test, for tests that
// reach the server through its socket: it listens and serves from SetUp and
// is stopped in TearDown. Fixtures that add to SetUp call it first.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "phone/control_client.h"
#include "phone/screen_server.h"
#include "tests/support/temp_phone.h"

namespace testing_support {

class ServedPhoneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(server_.Listen(error)) << error;
    serving_ = std::thread([this] { server_.Run(); });
  }
  void TearDown() override {
    if (!serving_.joinable()) return;
    server_.Stop();
    serving_.join();
  }

  TempPhone phone_;
  phone::ScreenServer server_;
  std::thread serving_;
};

// The same, with a control connection to the phone made in SetUp.
class ControlledPhoneTest : public ServedPhoneTest {
 protected:
  void SetUp() override {
    ServedPhoneTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(control_.Connect(phone_.root())) << control_.error();
  }

  phone::ControlClient control_;
};

}  // namespace testing_support
