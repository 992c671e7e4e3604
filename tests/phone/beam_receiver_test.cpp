/*
 * Plays the sending side of a beam against BeamReceiver: BeginPut with a name and size, Body for
 * each chunk, then EndPut or AbortPut. The tests check the answers and also list My Documents,
 * where a hidden partial file stands while a transfer runs. A finished beam leaves a file under a
 * free name and reports its path through received(); a broken one leaves neither. FreshPhonePath
 * is also called directly, for its numbering and path limit.
 */
#include "phone/irrx/beam_receiver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/os/find_file.h"
#include "platform/os/path.h"
#include "platform/os/text.h"
#include "tests/support/temp_phone.h"

namespace {

using phone::BeamReceiver;

// The view owns nothing: a temporary string passed here lives only until the end of the calling
// statement.
std::span<const uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

class BeamReceiverTest : public testing::Test {
 protected:
  void SetUp() override { phone_.MakeHostFolder("My Documents"); }
  // Every name in My Documents, hidden ones too.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    os::FindFile find(u"\\My Documents\\*");
    for (os::FindData data; find.Next(data);) names.push_back(os::ToUtf8(data.name));
    return names;
  }
  testing_support::TempPhone phone_;
};

TEST_F(BeamReceiverTest, TakesNamesAsSentAndNeverOverwrites) {
  phone_.WriteHostFile("My Documents/a.hme", "old");
  phone_.WriteHostFile("My Documents/A(1).hme", "older");
  struct Case {
    const char16_t* name;
    const char16_t* path;
  };
  // The order matters, as files stay between cases: the second b.wav becomes b(1).wav because of
  // the first. For a.hme, the existing A(1).hme also blocks a(1).hme, since case does not tell
  // names apart, so the number goes on to 2.
  const Case cases[] = {
      {u"a.hme", u"\\My Documents\\a(2).hme"}, {u"b.wav", u"\\My Documents\\b.wav"},
      {u"b.wav", u"\\My Documents\\b(1).wav"}, {u".profile", u"\\My Documents\\.profile"},
      {u"Тема", u"\\My Documents\\Тема"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(os::ToUtf8(c.name));
    BeamReceiver receiver;
    ASSERT_EQ(receiver.BeginPut(c.name, 5), os::kObexContinue);
    ASSERT_EQ(receiver.Body(Bytes("12")), os::kObexContinue);
    ASSERT_EQ(receiver.Body(Bytes("345")), os::kObexContinue);
    ASSERT_EQ(receiver.EndPut(), os::kObexSuccess);
    EXPECT_EQ(receiver.received(), c.path);
    // One beam per start.
    EXPECT_EQ(receiver.BeginPut(u"c.txt", -1), os::kObexForbidden);
  }
  EXPECT_EQ(phone_.ReadHostFile("My Documents/a.hme"), "old");
  EXPECT_EQ(phone_.ReadHostFile("My Documents/A(1).hme"), "older");
  EXPECT_EQ(phone_.ReadHostFile("My Documents/a(2).hme"), "12345");
  // Two files from the start and one from each of the five cases.
  EXPECT_EQ(Names().size(), 7u);  // no partial file left behind
}

TEST_F(BeamReceiverTest, RefusalsAndBrokenBeamsLeaveNothing) {
  enum class Break { kAbort, kShortBody, kLongBody, kTooBig, kLongName, kStop, kDestroyed };
  struct Case {
    Break how;
    uint8_t expected;  // the answer that ends it
  };
  const Case cases[] = {
      {Break::kAbort, 0},
      {Break::kShortBody, os::kObexBadRequest},
      {Break::kLongBody, os::kObexEntityTooLarge},
      {Break::kTooBig, os::kObexEntityTooLarge},
      {Break::kLongName, os::kObexForbidden},
      {Break::kStop, os::kObexUnavailable},
      {Break::kDestroyed, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.how));
    {
      BeamReceiver receiver;
      // One byte over the limit is refused on the announced size, before a body arrives. The
      // continue skips the folder check below, so a leftover would show up in the count of a later
      // case that opens a partial.
      if (c.how == Break::kTooBig) {
        EXPECT_EQ(receiver.BeginPut(u"big.bin", phone::kMaxBeamBytes + 1), c.expected);
        continue;
      }
      if (c.how == Break::kLongName) {
        // Fits a name, not a path inside My Documents.
        EXPECT_EQ(receiver.BeginPut(std::u16string(250, u'x'), -1), c.expected);
        continue;
      }
      // Four bytes are announced and two sent. Ending there is too short, and three more make
      // five, which Body itself refuses.
      ASSERT_EQ(receiver.BeginPut(u"x.bin", 4), os::kObexContinue);
      EXPECT_EQ(Names().size(), 1u);  // the hidden partial
      ASSERT_EQ(receiver.Body(Bytes("12")), os::kObexContinue);
      switch (c.how) {
        case Break::kAbort:
          receiver.AbortPut();
          break;
        case Break::kShortBody:
          EXPECT_EQ(receiver.EndPut(), c.expected);
          break;
        case Break::kLongBody:
          EXPECT_EQ(receiver.Body(Bytes("345")), c.expected);
          receiver.AbortPut();
          break;
        case Break::kStop:
          receiver.Stop();
          // These two bytes would complete the four, so the refusal comes from Stop and not from
          // the size.
          EXPECT_EQ(receiver.Body(Bytes("34")), c.expected);
          receiver.AbortPut();
          break;
        // kDestroyed makes no closing call: the receiver's destructor at the end of this scope has
        // to remove the partial.
        default:
          break;
      }
      EXPECT_TRUE(receiver.received().empty());
    }
    EXPECT_TRUE(Names().empty());
  }
}

TEST(FreshPhonePathTest, NumbersBeforeTheExtensionAndGivesUpPastThePathLimit) {
  testing_support::TempPhone phone;
  phone.WriteHostFile("d/x.tar.gz", "");
  phone.WriteHostFile("d/noext", "");
  EXPECT_EQ(phone::FreshPhonePath(u"\\d\\", u"x.tar.gz"), u"\\d\\x.tar(1).gz");
  EXPECT_EQ(phone::FreshPhonePath(u"\\d\\", u"noext"), u"\\d\\noext(1)");
  EXPECT_EQ(phone::FreshPhonePath(u"\\d\\", u"new.txt"), u"\\d\\new.txt");
  // The folder "\d\" takes three characters, so this name makes a path of exactly kMaxPath, which
  // is still accepted; one more character gives an empty result.
  const std::u16string longest(os::kMaxPath - 3, u'n');
  EXPECT_EQ(phone::FreshPhonePath(u"\\d\\", longest), u"\\d\\" + longest);
  EXPECT_EQ(phone::FreshPhonePath(u"\\d\\", longest + u"n"), u"");
}

}  // namespace
