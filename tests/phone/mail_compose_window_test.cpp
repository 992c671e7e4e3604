/*
 * Checks how a command line becomes a list of attachment paths, then runs the compose window under
 * a test driver, finds it by class, reads its child controls and closes it with a key.
 */
#include "phone/tmail/mail_compose_window.h"

#include <gtest/gtest.h>

#include "platform/ui/common_controls.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/test_driver.h"

namespace {

TEST(MailAttachmentsTest, EachAttachTakesOneQuotedOrPlainPath) {
  struct Case {
    const char16_t* line;
    std::vector<std::u16string> attachments;
  };
  // Quotes are stripped and keep spaces inside a path; an empty pair adds nothing, an unclosed one
  // runs to the end of the line, and a quoted -attach does not count as the option.
  const Case cases[] = {
      {u"-attach \"\\Storage Card\\My Tunes\\a b.wav\"", {u"\\Storage Card\\My Tunes\\a b.wav"}},
      {u"-attach \\temp\\x.hme", {u"\\temp\\x.hme"}},
      {u"-attach \"\"", {}},
      {u"", {}},
      {u"-attach", {}},
      {u"-attach \"\\a.wav\"  -attach \"\\b c.wav\"", {u"\\a.wav", u"\\b c.wav"}},
      {u"-to x -attach \"\\unclosed b", {u"\\unclosed b"}},
      {u"\"-attach\" \\a.wav", {}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(phone::ParseMailAttachments(c.line), c.attachments);
  }
}

TEST(MailComposeWindowTest, ShowsTheAttachmentsUnderItsClassAndBackClosesIt) {
  ui::TestDriver driver;
  ui::RegisterControlClasses();
  const int run = driver.Start([] {
    phone::RegisterMailComposeClass({u"\\Storage Card\\My Tunes\\a b.wav"});
    // The -1 sets a failed creation apart from the 0 expected of Finish below.
    if (phone::CreateMailComposeWindow().IsNull()) return -1;
    return ui::RunMessageLoop();
  });
  const ui::Window window = ui::FindWindow(phone::kMailWindowClass, std::nullopt);
  ASSERT_TRUE(window.IsValid());
  EXPECT_EQ(driver.ActiveWindow(), window);
  EXPECT_EQ(window.Child(3).Text(), u"Attachments:");
  // The folders are dropped from the path given at registration, leaving the file name.
  EXPECT_EQ(window.Child(100).Text(), u"a b.wav");
  driver.Press(ui::VK_TBACK);
  EXPECT_EQ(driver.Finish(run), 0);
  EXPECT_FALSE(window.IsValid());
}

}  // namespace
