/*
 * Checks how prepared statements behave when the same SQL text is used again, on a three-row table
 * made afresh for each test. SetUp takes the connection from Current() and fills the table, the
 * tests run os::Statement objects on it, mostly with the one text kSelect, and TearDown closes the
 * thread's connections. Repeating that text in successive or nested scopes shows whether a
 * position, a bound value or a lock leaks from one use to the next.
 */
#include "platform/os/phone_database.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/temp_phone.h"

namespace {

class PhoneDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = os::PhoneDatabase::Current();
    ASSERT_NE(db_, nullptr);
    ASSERT_TRUE(
        db_->Exec("CREATE TABLE t(k INTEGER PRIMARY KEY, v TEXT);"
                  "INSERT INTO t VALUES (1, 'one'), (2, 'two'), (3, 'three');"));
  }
  // Runs before phone_ is destroyed, so the connections close while the temporary phone still
  // exists.
  void TearDown() override { os::PhoneDatabase::CloseThreadConnections(); }

  std::vector<std::string> ValuesFrom(int64_t first) {
    std::vector<std::string> values;
    os::Statement select(*db_, kSelect);
    select.Bind(1, first);
    while (select.Step()) values.push_back(select.Text(0));
    return values;
  }

  static constexpr char kSelect[] = "SELECT v FROM t WHERE k >= ? ORDER BY k";
  testing_support::TempPhone phone_;
  os::PhoneDatabase* db_ = nullptr;
};

TEST_F(PhoneDatabaseTest, AStatementUsedAgainStartsAfreshWithNewValues) {
  EXPECT_EQ(ValuesFrom(2), (std::vector<std::string>{"two", "three"}));
  EXPECT_EQ(ValuesFrom(1), (std::vector<std::string>{"one", "two", "three"}));
  {
    // Left after its first row: the next use still starts at the top.
    os::Statement select(*db_, kSelect);
    select.Bind(1, 1);
    ASSERT_TRUE(select.Step());
  }
  EXPECT_EQ(ValuesFrom(3), (std::vector<std::string>{"three"}));
  {
    // Values bound last time are not carried over: an unbound one is null.
    os::Statement select(*db_, kSelect);
    // In SQL, k >= NULL is true for no row, so the query ends normally at once, with SQLITE_DONE
    // instead of an error.
    EXPECT_FALSE(select.Step());
    EXPECT_EQ(select.last(), SQLITE_DONE);
  }
}

TEST_F(PhoneDatabaseTest, TheSameTextInUseTwiceAtOnceGivesTwoStatements) {
  os::Statement outer(*db_, kSelect);
  outer.Bind(1, 1);
  std::vector<std::string> pairs;
  // ValuesFrom(3) binds and steps the same text while outer is mid-read. If the two shared one
  // statement, the inner run would move outer's position and the three pairs would not come out.
  while (outer.Step()) {
    const std::string value = outer.Text(0);
    for (const std::string& inner : ValuesFrom(3)) pairs.push_back(value + "/" + inner);
  }
  EXPECT_EQ(pairs, (std::vector<std::string>{"one/three", "two/three", "three/three"}));
}

TEST_F(PhoneDatabaseTest, AKeptStatementHoldsNoLockAgainstWriters) {
  {
    os::Statement select(*db_, kSelect);
    select.Bind(1, 1);
    ASSERT_TRUE(select.Step());
  }
  // A statement left mid-read would keep its read transaction open; a
  // schema change and a write transaction then still go through.
  ASSERT_TRUE(db_->Exec("ALTER TABLE t ADD COLUMN w INTEGER DEFAULT 0"));
  os::PhoneDatabase::Transaction write(*db_);
  ASSERT_TRUE(write.ok());
  os::Statement insert(*db_, "INSERT INTO t(k, v) VALUES (?, ?)");
  EXPECT_TRUE(insert.Bind(1, 4).Bind(2, "four").Run());
  EXPECT_TRUE(write.Commit());
  EXPECT_EQ(ValuesFrom(3), (std::vector<std::string>{"three", "four"}));
}

TEST_F(PhoneDatabaseTest, FaultyTextIsRefusedEveryTime) {
  // The second round meets text that has already failed once, so a failed preparation must not
  // come back as a usable statement.
  for (int i = 0; i < 2; ++i) {
    os::Statement broken(*db_, "SELECT nothing FROM nowhere");
    EXPECT_FALSE(broken.ok());
    EXPECT_FALSE(broken.Step());
    EXPECT_NE(broken.last(), SQLITE_OK);
  }
}

}  // namespace
