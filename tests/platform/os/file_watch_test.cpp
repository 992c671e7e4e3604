#include "platform/os/file_watch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <utility>

#include "tests/support/temp_phone.h"

namespace {

using testing_support::TempPhone;

// A phone with Pictures/a.bmp watched from the root down.
struct Watched {
  Watched() {
    phone.WriteHostFile("Pictures/a.bmp", "12345");
    phone.WriteHostFile("Other/b.bmp", "12345");
    started = watch.Start(phone.root(), phone.Host("Pictures/a.bmp"));
  }
  TempPhone phone;
  os::FileWatch watch;
  bool started = false;
};

TEST(FileWatchTest, EveryChangeOnTheWayIsNoticedAndNothingElse) {
  struct Case {
    const char* change;
    std::function<void(const TempPhone&)> make;
    bool unchanged;
  } cases[] = {
      {"none", [](const TempPhone&) {}, true},
      {"the file read",
       [](const TempPhone& p) { EXPECT_EQ(p.ReadHostFile("Pictures/a.bmp"), "12345"); }, true},
      {"a file in another folder written",
       [](const TempPhone& p) { p.WriteHostFile("Other/b.bmp", "123456"); }, true},
      {"a file made in another folder",
       [](const TempPhone& p) { p.WriteHostFile("Other/c.bmp", "1"); }, true},
      {"written over with the same bytes",
       [](const TempPhone& p) { p.WriteHostFile("Pictures/a.bmp", "12345"); }, false},
      {"cut short",
       [](const TempPhone& p) { ASSERT_EQ(truncate(p.Host("Pictures/a.bmp").c_str(), 2), 0); },
       false},
      {"its time set",
       [](const TempPhone& p) {
         const struct timespec times[2] = {{1577836800, 0}, {1577836800, 0}};
         ASSERT_EQ(utimensat(AT_FDCWD, p.Host("Pictures/a.bmp").c_str(), times, 0), 0);
       },
       false},
      {"made read-only",
       [](const TempPhone& p) { ASSERT_EQ(chmod(p.Host("Pictures/a.bmp").c_str(), 0444), 0); },
       false},
      {"replaced by another file",
       [](const TempPhone& p) {
         p.WriteHostFile("Pictures/b.bmp", "12345");
         ASSERT_EQ(rename(p.Host("Pictures/b.bmp").c_str(), p.Host("Pictures/a.bmp").c_str()), 0);
       },
       false},
      {"deleted",
       [](const TempPhone& p) { ASSERT_EQ(unlink(p.Host("Pictures/a.bmp").c_str()), 0); }, false},
      {"a file made beside it", [](const TempPhone& p) { p.WriteHostFile("Pictures/c.bmp", "1"); },
       false},
      {"its folder renamed away and back",
       [](const TempPhone& p) {
         ASSERT_EQ(rename(p.Host("Pictures").c_str(), p.Host("Away").c_str()), 0);
         ASSERT_EQ(rename(p.Host("Away").c_str(), p.Host("Pictures").c_str()), 0);
       },
       false},
      {"its folder replaced by a link",
       [](const TempPhone& p) {
         ASSERT_EQ(rename(p.Host("Pictures").c_str(), p.Host("Away").c_str()), 0);
         ASSERT_EQ(symlink("Other", p.Host("Pictures").c_str()), 0);
       },
       false},
      {"a folder made at the top", [](const TempPhone& p) { p.MakeHostFolder("New"); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    Watched w;
    ASSERT_TRUE(w.started);
    EXPECT_TRUE(w.watch.Unchanged());
    c.make(w.phone);
    EXPECT_EQ(w.watch.Unchanged(), c.unchanged);
    // A change stays noticed.
    EXPECT_EQ(w.watch.Unchanged(), c.unchanged);
  }
}

TEST(FileWatchTest, WhatCannotBeWatchedWholeIsNotWatched) {
  TempPhone phone;
  phone.WriteHostFile("Pictures/a.bmp", "12345");
  ASSERT_EQ(symlink("Pictures", phone.Host("Linked").c_str()), 0);
  ASSERT_EQ(symlink("a.bmp", phone.Host("Pictures/link.bmp").c_str()), 0);
  const std::string cases[] = {
      phone.Host("Linked/a.bmp"),    // a link on the way
      phone.Host("Pictures/b.bmp"),  // no such file
      phone.root(),                  // the top itself
      phone.root() + "x/a.bmp",      // beside the top, not inside it
  };
  for (const std::string& path : cases) {
    SCOPED_TRACE(path);
    os::FileWatch watch;
    EXPECT_FALSE(watch.Start(phone.root(), path));
    EXPECT_FALSE(watch.Unchanged());
  }
  // A link at the end is watched as itself: a change to what it leads to is
  // not seen, which is why callers do not watch one.
  os::FileWatch link;
  ASSERT_TRUE(link.Start(phone.root(), phone.Host("Pictures/link.bmp")));
  EXPECT_TRUE(link.Unchanged());
  os::FileWatch never;
  EXPECT_FALSE(never.Unchanged());
}

TEST(FileWatchTest, WatchesOfOneFileEndApart) {
  Watched w;
  ASSERT_TRUE(w.started);
  os::FileWatch second;
  ASSERT_TRUE(second.Start(w.phone.root(), w.phone.Host("Pictures/a.bmp")));
  {
    // Moved into a new owner, then dropped: the kernel's watches the other
    // shares stay.
    os::FileWatch moved = std::move(second);
    EXPECT_TRUE(moved.Unchanged());
  }
  w.phone.WriteHostFile("Pictures/a.bmp", "123456");
  EXPECT_FALSE(w.watch.Unchanged());
  // Watched afresh, only what comes next counts.
  ASSERT_TRUE(w.watch.Start(w.phone.root(), w.phone.Host("Pictures/a.bmp")));
  EXPECT_TRUE(w.watch.Unchanged());
  ASSERT_EQ(unlink(w.phone.Host("Pictures/a.bmp").c_str()), 0);
  EXPECT_FALSE(w.watch.Unchanged());
  // A file made again under the same name is a new watch of its own.
  w.phone.WriteHostFile("Pictures/a.bmp", "1");
  ASSERT_TRUE(w.watch.Start(w.phone.root(), w.phone.Host("Pictures/a.bmp")));
  EXPECT_TRUE(w.watch.Unchanged());
  w.phone.WriteHostFile("Pictures/a.bmp", "12");
  EXPECT_FALSE(w.watch.Unchanged());
}

}  // namespace
