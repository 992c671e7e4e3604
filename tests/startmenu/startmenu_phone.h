// The phone the startmenu tests run on: a temporary root with the Start Menu
// folder, My Documents and a storage card, the program's resources loaded.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/registry_key.h"
#include "platform/os/text.h"
#include "platform/ui/message_box.h"
#include "platform/ui/resources.h"
#include "platform/ui/test_driver.h"
#include "startmenu/order_editor_dialog.h"
#include "startmenu/resources.h"
#include "tests/support/temp_phone.h"

namespace startmenu_testing {

class StartmenuTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder : {"Windows/Start Menu", "My Documents", "Storage Card", "temp"}) {
      phone_.MakeHostFolder(folder);
    }
    startmenu::AddStartmenuResources();
  }
  void TearDown() override { ui::Resources::Program().Clear(); }

  std::vector<std::u16string> SavedOrder() {
    common::RegistryKey key(os::kHkeyCurrentUser, startmenu::kStartMenuKey);
    std::vector<std::u16string> order;
    key.GetStringList(startmenu::kOrderValue, order);
    return order;
  }
  void SetSavedOrder(const std::vector<std::u16string>& order) {
    common::RegistryKey key(os::kHkeyCurrentUser, startmenu::kStartMenuKey);
    ASSERT_TRUE(key.SetStringList(startmenu::kOrderValue, order));
  }

  // The message box in front, answered with `answer`; its text and caption.
  ui::MessageBoxInfo Answer(int answer) {
    ui::MessageBoxInfo box;
    EXPECT_TRUE(ui::ActiveMessageBox(box));
    EXPECT_TRUE(ui::AnswerMessageBox(driver_, answer));
    return box;
  }

  testing_support::TempPhone phone_;
  ui::TestDriver driver_;
};

}  // namespace startmenu_testing
