// A phone whose screen server serves on a thread of the test, for tests that
// reach the server through its socket: it listens and serves from SetUp and
// is stopped in TearDown. Fixtures that add to either call these first.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <thread>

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

}  // namespace testing_support
