// The wire format's framing and readers, and the keypad's layout.
#include "platform/ui/server_protocol.h"

#include <gtest/gtest.h>

#include "phone/phone_skin.h"
#include "platform/gfx/canvas.h"
#include "platform/ui/keys.h"

namespace {

namespace pr = ui::protocol;

// The two entries differ in each field, and the second has empty texts, so a reader that mixed up
// entries or fields would show it.
std::vector<uint8_t> WindowsMessage() {
  pr::Writer w(pr::Type::kWindows);
  pr::WriteWindows(w, {{1, u"Dialog", u"Тема", true, u"Theme"}, {2, u"Other", u"", false, u""}});
  return w.Finish();
}

TEST(ServerProtocol, MessagesSplitAnywhereComeOutWhole) {
  std::vector<uint8_t> stream = WindowsMessage();
  const std::vector<uint8_t> second = WindowsMessage();
  stream.insert(stream.end(), second.begin(), second.end());
  // One byte at a time splits the header and each field. 3 does not line up with the 8-byte
  // header, 8 delivers the first header alone, and the full size hands over both messages in one
  // call.
  for (size_t step : {size_t{1}, size_t{3}, size_t{8}, stream.size()}) {
    SCOPED_TRACE(step);
    pr::Framer framer(pr::kMaxToServer);
    std::vector<pr::Packet> packets;
    for (size_t at = 0; at < stream.size(); at += step) {
      // The last piece is cut to what is left; a full step there would read past the end of the
      // stream.
      framer.Feed(stream.data() + at, std::min(step, stream.size() - at));
      // Next is called until it gives nothing, because one Feed may complete both messages.
      pr::Packet p;
      while (framer.Next(p)) packets.push_back(p);
    }
    ASSERT_EQ(packets.size(), 2u);
    std::vector<pr::WindowInfo> windows;
    // The second packet is the one read: it comes out right only if the framer took exactly the
    // first message's bytes before it.
    ASSERT_TRUE(pr::ReadWindows(packets[1], windows));
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[0].title, u"Тема");
    EXPECT_EQ(windows[0].instanceTitle, u"Theme");
    EXPECT_TRUE(windows[0].visible);
    EXPECT_EQ(windows[1].className, u"Other");
    EXPECT_FALSE(windows[1].visible);
  }
}

TEST(ServerProtocol, OversizedMessageIsRefusedOnItsHeader) {
  pr::Framer framer(100);
  // The length comes first, lowest byte first: 101, one over the limit of 100. No payload follows,
  // so the refusal has to come from the header alone.
  const uint8_t header[8] = {101, 0, 0, 0, 3, 0, 0, 0};
  framer.Feed(header, sizeof header);
  pr::Packet p;
  EXPECT_FALSE(framer.Next(p));
  EXPECT_TRUE(framer.failed());
  EXPECT_EQ(framer.buffered(), 0u);
  // Nothing more is taken once the stream is broken.
  const std::vector<uint8_t> good = WindowsMessage();
  // A well-formed message does not revive the framer: the failure is lasting, since after a
  // refused header there is no known place where the next message begins.
  framer.Feed(good.data(), good.size());
  EXPECT_FALSE(framer.Next(p));
}

TEST(ServerProtocol, ReadersRefuseWhatDoesNotFitThePayload) {
  pr::Writer tooMany(pr::Type::kWindows);
  // The count alone, one above the limit, with no entries behind it.
  tooMany.U32(pr::kMaxWindows + 1);
  pr::Writer trailing(pr::Type::kWindows);
  pr::WriteWindows(trailing, {{1, u"A", u"B", true, u""}});
  // One byte more than the list needs: the payload must be used up exactly.
  trailing.U8(0);
  pr::Writer badFlag(pr::Type::kWindows);
  // Written field by field to place a 2 where the visible flag belongs: count 1, id 1, class name,
  // title, flag.
  badFlag.U32(1), badFlag.U32(1), badFlag.Text(u"A"), badFlag.Text(u"B"), badFlag.U8(2);
  pr::Writer nullId(pr::Type::kWindows);
  pr::WriteWindows(nullId, {{0, u"A", u"B", true, u""}});
  for (pr::Writer* w : {&tooMany, &trailing, &badFlag, &nullId}) {
    const std::vector<uint8_t>& bytes = w->Finish();
    // A packet holds the payload without its header, so the header is skipped here by hand.
    pr::Packet p{pr::Type::kWindows, {bytes.begin() + pr::kHeaderSize, bytes.end()}};
    std::vector<pr::WindowInfo> windows;
    EXPECT_FALSE(pr::ReadWindows(p, windows));
    // A refused list leaves nothing behind, even when, as in the trailing case, its entry could be
    // read before the surplus byte was met.
    EXPECT_TRUE(windows.empty());
  }

  // A picture announcing more pixels than allowed, or more than it carries.
  pr::Writer big(pr::Type::kScreen);
  // 1000 x 1000 is 1,000,000 pixels, while the reader below allows 176 x 220 = 38,720.
  big.U32(1000), big.U32(1000);
  pr::Writer cut(pr::Type::kScreen);
  // A 2 x 2 picture needs four pixels and gets one.
  cut.U32(2), cut.U32(2), cut.U32(0);
  for (pr::Writer* w : {&big, &cut}) {
    const std::vector<uint8_t>& bytes = w->Finish();
    pr::Reader reader(bytes.data() + pr::kHeaderSize, bytes.size() - pr::kHeaderSize);
    gfx::Bitmap picture;
    EXPECT_FALSE(pr::ReadPicture(reader, picture, 176 * 220));
    EXPECT_TRUE(picture.IsEmpty());
  }
}

TEST(ServerProtocol, PictureKeepsItsPixels) {
  gfx::Bitmap screen(3, 2, gfx::Rgb(1, 2, 3));
  screen.SetPixel(2, 1, gfx::Rgb(200, 100, 50));
  pr::Writer w(pr::Type::kScreen);
  pr::WritePicture(w, screen);
  const std::vector<uint8_t>& bytes = w.Finish();
  pr::Reader reader(bytes.data() + pr::kHeaderSize, bytes.size() - pr::kHeaderSize);
  gfx::Bitmap back;
  // The limit is inclusive: 3 x 2 is exactly 6 pixels. The sides differ, so swapped width and
  // height would show as well.
  ASSERT_TRUE(pr::ReadPicture(reader, back, 6));
  EXPECT_TRUE(reader.Done());
  EXPECT_EQ(back.GetPixel(0, 0), gfx::Rgb(1, 2, 3));
  EXPECT_EQ(back.GetPixel(2, 1), gfx::Rgb(200, 100, 50));
}

TEST(ServerProtocol, ChangedPartsCarryWhatChangedAndRebuildTheScreen) {
  const gfx::Color kGrey = gfx::Rgb(9, 9, 9);
  gfx::Bitmap before(20, 30, kGrey);
  gfx::Bitmap after = before.Clone();
  after.SetPixel(3, 2, gfx::Rgb(1, 2, 3));  // one band: rows 2 to 4, columns 3 to 12
  after.SetPixel(5, 3, gfx::Rgb(1, 2, 3));
  after.SetPixel(12, 4, gfx::Rgb(4, 5, 6));
  after.SetPixel(19, 20, gfx::Rgb(7, 8, 9));  // a second band, the last column
  const gfx::Rect all{0, 0, 20, 30};
  EXPECT_TRUE(pr::ChangedParts(before, before, all).empty());
  const std::vector<gfx::Rect> parts = pr::ChangedParts(before, after, all);
  ASSERT_EQ(parts.size(), 2u);
  // Right and bottom are exclusive: the last changed column 12 gives 13, the last changed row 4
  // gives 5.
  EXPECT_EQ(parts[0], (gfx::Rect{3, 2, 13, 5}));
  EXPECT_EQ(parts[1], (gfx::Rect{19, 20, 20, 21}));
  // Too many bands: the two closest are joined.
  after.SetPixel(0, 7, gfx::Rgb(1, 1, 1));
  const std::vector<gfx::Rect> joined = pr::ChangedParts(before, after, all, 2);
  // Looked for only where the screen may have changed.
  const std::vector<gfx::Rect> within = pr::ChangedParts(before, after, {4, 0, 20, 10});
  ASSERT_EQ(within.size(), 1u);
  // The search area starts at column 4 and ends before row 10, which leaves out the changes at (3,
  // 2), (0, 7) and (19, 20). What remains is (5, 3) and (12, 4).
  EXPECT_EQ(within[0], (gfx::Rect{5, 3, 13, 5}));
  ASSERT_EQ(joined.size(), 2u);
  // The bands are rows 2 to 4, row 7 and row 20. Two unchanged rows part the first pair and twelve
  // the second, so the first pair is joined, and the pixel in column 0 widens it to the left edge.
  EXPECT_EQ(joined[0], (gfx::Rect{0, 2, 13, 8}));
  EXPECT_EQ(joined[1], parts[1]);

  pr::Writer w(pr::Type::kScreenParts);
  pr::WriteScreenParts(w, after, joined);
  const std::vector<uint8_t>& bytes = w.Finish();
  pr::Reader reader(bytes.data() + pr::kHeaderSize, bytes.size() - pr::kHeaderSize);
  // The parts are painted over the earlier screen, so the receiver must hold the same picture the
  // parts were computed against.
  gfx::Bitmap rebuilt = before.Clone();
  ASSERT_TRUE(pr::ReadScreenParts(reader, rebuilt));
  EXPECT_TRUE(reader.Done());
  EXPECT_TRUE(pr::ChangedParts(rebuilt, after, all).empty());
}

TEST(ServerProtocol, ChangedPartsOfAWideRowReachExactlyItsOuterChanges) {
  // Changes at the ends of a screen-wide row, next to and inside the runs
  // of unchanged pixels a row is looked through quickly.
  const gfx::Color kGrey = gfx::Rgb(9, 9, 9);
  const gfx::Bitmap before(176, 3, kGrey);
  // Columns 15, 16, 17, 31, 32, 159 and 160 lie at or beside multiples of 16; 0 and 175 are the
  // ends of the row.
  const struct {
    int first, last;  // the outermost changed pixels of row 1
  } cases[] = {{0, 0},    {175, 175}, {15, 15}, {16, 16},   {17, 17},  {0, 175},
               {15, 160}, {16, 159},  {31, 32}, {100, 100}, {143, 150}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << " to " << c.last);
    gfx::Bitmap after = before.Clone();
    after.SetPixel(c.first, 1, gfx::kWhite);
    // Where first and last are the same column, this overwrites the white pixel; black still
    // differs from the grey, so one changed pixel remains.
    after.SetPixel(c.last, 1, gfx::kBlack);
    const std::vector<gfx::Rect> parts = pr::ChangedParts(before, after, before.Bounds());
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0], (gfx::Rect{c.first, 1, c.last + 1, 2}));
    // Looked for within a part of the row only.
    const gfx::Rect within{c.first, 0, 176, 3};
    // The area begins right at the first changed column, so the row is searched from a different
    // offset in each case, down to a single column for 175.
    const std::vector<gfx::Rect> inside = pr::ChangedParts(before, after, within);
    ASSERT_EQ(inside.size(), 1u);
    EXPECT_EQ(inside[0], (gfx::Rect{c.first, 1, c.last + 1, 2}));
  }
}

TEST(ServerProtocol, ScreenPartsOutsideTheScreenOrWithoutOneAreRefused) {
  // Builds a raw payload that WriteScreenParts is not asked to produce: the count, the rectangle's
  // numbers as given, then that many zero pixels.
  auto parts = [](uint32_t count, const std::vector<uint32_t>& rect, uint32_t pixels) {
    pr::Writer w(pr::Type::kScreenParts);
    w.U32(count);
    for (uint32_t v : rect) w.U32(v);
    for (uint32_t i = 0; i < pixels; ++i) w.U32(0);
    const std::vector<uint8_t>& bytes = w.Finish();
    return std::vector<uint8_t>(bytes.begin() + pr::kHeaderSize, bytes.end());
  };
  // On the wire a part is left, top, width, height, unlike gfx::Rect. On the 4 x 3 screen {3, 0,
  // 2, 1} ends at 3 + 2 = 5. With left 0xFFFFFFFF the 32-bit sum wraps to 1, which would pass a
  // plain check of the right edge.
  const struct {
    const char* what;
    std::vector<uint8_t> payload;
    bool withScreen;
  } cases[] = {
      {"no screen to change", parts(1, {0, 0, 1, 1}, 1), false},
      {"more parts than allowed", parts(pr::kMaxScreenParts + 1, {}, 0), true},
      {"an empty part", parts(1, {0, 0, 0, 1}, 0), true},
      {"a part past the right edge", parts(1, {3, 0, 2, 1}, 2), true},
      {"a part past the bottom", parts(1, {0, 2, 1, 2}, 2), true},
      {"a part far outside", parts(1, {0xFFFFFFFF, 0, 2, 1}, 2), true},
      {"fewer pixels than the part", parts(1, {0, 0, 2, 2}, 3), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    gfx::Bitmap screen = c.withScreen ? gfx::Bitmap(4, 3) : gfx::Bitmap();
    pr::Reader reader(c.payload.data(), c.payload.size());
    EXPECT_FALSE(pr::ReadScreenParts(reader, screen));
  }
}

TEST(ServerProtocol, SharedScreenPartsComeBackAsSentAndNeverReachOutside) {
  // Both rectangles touch an edge of the 4 x 3 screen, right 4 and bottom 3, which is still inside
  // because these ends are exclusive.
  const std::vector<gfx::Rect> sent = {{0, 0, 4, 1}, {1, 1, 3, 3}};
  pr::Writer w(pr::Type::kSharedScreenParts);
  pr::WriteSharedScreenParts(w, sent);
  const std::vector<uint8_t>& bytes = w.Finish();
  pr::Reader reader(bytes.data() + pr::kHeaderSize, bytes.size() - pr::kHeaderSize);
  std::vector<gfx::Rect> read;
  // This message carries rectangles without pixels, so the screen's size is passed in for the
  // bounds check.
  ASSERT_TRUE(pr::ReadSharedScreenParts(reader, 4, 3, read));
  EXPECT_TRUE(reader.Done());
  EXPECT_EQ(read, sent);

  auto parts = [](uint32_t count, const std::vector<uint32_t>& fields) {
    pr::Writer w(pr::Type::kSharedScreenParts);
    w.U32(count);
    for (uint32_t v : fields) w.U32(v);
    const std::vector<uint8_t>& bytes = w.Finish();
    return std::vector<uint8_t>(bytes.begin() + pr::kHeaderSize, bytes.end());
  };
  const struct {
    const char* what;
    std::vector<uint8_t> payload;
  } cases[] = {
      {"more parts than allowed", parts(pr::kMaxScreenParts + 1, {})},
      {"an empty part", parts(1, {0, 0, 1, 0})},
      {"a part past the right edge", parts(1, {3, 0, 2, 1})},
      {"a part past the bottom", parts(1, {0, 2, 1, 2})},
      {"a part far outside", parts(1, {0, 0xFFFFFFFF, 1, 2})},
      {"a good part, then one outside", parts(2, {0, 0, 1, 1, 4, 0, 1, 1})},
      {"fewer parts than counted", parts(2, {0, 0, 1, 1})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    pr::Reader bad(c.payload.data(), c.payload.size());
    // The list starts out filled, so a refusal must clear old entries as well as good parts read
    // before the bad one.
    std::vector<gfx::Rect> rects = sent;
    EXPECT_FALSE(pr::ReadSharedScreenParts(bad, 4, 3, rects));
    EXPECT_TRUE(rects.empty());
  }
}

TEST(ServerProtocol, KeyNames) {
  // Digits map to their character codes, 48 to 57. Names are matched whole and by case, so "10"
  // and "Back" give -1, as does an empty name.
  const struct {
    const char* name;
    int code;
  } cases[] = {{"left-soft", 0x70}, {"right-soft", 0x71}, {"back", 27},  {"up", 38}, {"down", 40},
               {"left", 37},        {"right", 39},        {"enter", 13}, {"0", 48},  {"9", 57},
               {"10", -1},          {"Back", -1},         {"", -1},      {"f1", -1}};
  for (const auto& c : cases) EXPECT_EQ(pr::KeyCodeFromName(c.name), c.code) << c.name;
}

TEST(PhoneSkin, EveryDrawnKeyIsFoundUnderItsMiddleAtEveryScale) {
  for (int scale = phone::PhoneSkin::kMinScale; scale <= phone::PhoneSkin::kMaxScale; ++scale) {
    phone::PhoneSkin skin(scale);
    for (const auto& key : skin.keys()) {
      // Key rectangles are in unscaled units, while KeyAt takes points on the magnified face,
      // hence the factor.
      const int x = (key.rect.left + key.rect.right) / 2 * scale;
      const int y = (key.rect.top + key.rect.bottom) / 2 * scale;
      EXPECT_EQ(skin.KeyAt(x, y), key.code) << "scale " << scale;
      EXPECT_LE(key.rect.right * scale, skin.width());
      EXPECT_LE(key.rect.bottom * scale, skin.height());
    }
    // The screen is no key.
    EXPECT_EQ(skin.KeyAt(88 * scale, 110 * scale), 0u);
  }
  // A scale of 9 is brought to the largest one instead of being refused.
  EXPECT_EQ(phone::PhoneSkin(9).scale(), phone::PhoneSkin::kMaxScale);
}

TEST(PhoneSkin, ScreenIsShownMagnifiedWithThePressedKeyLit) {
  gfx::Bitmap screen(176, 220, gfx::Rgb(10, 20, 30));
  screen.SetPixel(175, 219, gfx::Rgb(250, 0, 0));
  phone::PhoneSkin skin(3);
  const gfx::Bitmap face = skin.Render(screen, {}, ui::VK_RETURN);
  // The screen's last pixel is a 3 x 3 square at the screen's corner.
  const int right = (8 + 176) * 3, bottom = (18 + 220) * 3;
  // Offsets start at 1 because right (552) and bottom (714) are exclusive: the square covers
  // columns 549 to 551 and rows 711 to 713.
  for (int dy = 1; dy <= 3; ++dy) {
    for (int dx = 1; dx <= 3; ++dx) {
      EXPECT_EQ(face.GetPixel(right - dx, bottom - dy), gfx::Rgb(250, 0, 0));
    }
  }
  // Column 548 already belongs to the screen's pixel 174, which has the background colour.
  EXPECT_EQ(face.GetPixel(right - 4, bottom - 1), gfx::Rgb(10, 20, 30));
  auto corner = [&](uint32_t code) {
    for (const auto& key : skin.keys()) {
      if (key.code == code) return face.GetPixel(key.rect.left * 3 + 4, key.rect.top * 3 + 4);
    }
    return gfx::Color{};
  };
  // Two keys that are not pressed look alike, as the next check shows, so the difference here
  // comes from the pressed key being lit.
  EXPECT_NE(corner(ui::VK_RETURN), corner(ui::VK_DOWN));
  EXPECT_EQ(corner(ui::VK_DOWN), corner(ui::VK_UP));
}

TEST(PhoneSkin, IndicatorsShowAboveTheScreenAndLeaveTheCaptionAlone) {
  // A screen whose title band is red: the marks never cover any of it.
  gfx::Bitmap screen(176, 220, gfx::kBlack);
  // At scale 1 the screen's corner lies at (8, 18) on the face, so this band appears there in rows
  // 18 to 37.
  gfx::Canvas(screen).FillRect({0, 0, 176, 20}, gfx::Rgb(200, 0, 0));
  phone::PhoneSkin skin(1);
  const gfx::Bitmap quiet = skin.Render(screen, {}, 0);
  const gfx::Bitmap playing = skin.Render(screen, {true, false}, 0);
  const gfx::Bitmap both = skin.Render(screen, {true, true}, 0);
  // The first mark's box in the strip above the screen, then the second's
  // beside it.
  const gfx::Color body = quiet.GetPixel(8 + 3, 2 + 4);
  EXPECT_NE(playing.GetPixel(8 + 3, 2 + 4), body);
  // With the first indicator alone, the second's place keeps the colour of the bare body; marks do
  // not spread or shift.
  EXPECT_EQ(playing.GetPixel(8 + 19, 2 + 4), body);
  EXPECT_NE(both.GetPixel(8 + 19, 2 + 4), body);
  for (const gfx::Bitmap* face : {&playing, &both}) {
    for (int y = 18; y < 18 + 20; ++y) {
      for (int x = 8; x < 8 + 176; ++x) EXPECT_EQ(face->GetPixel(x, y), gfx::Rgb(200, 0, 0));
    }
  }
}

}  // namespace
