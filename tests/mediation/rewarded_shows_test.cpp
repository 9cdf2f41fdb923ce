// The show book of the rewarded formats on its own: each show settles once, by its own result, whatever order the
// reward, the close and the late-reward wait come in.
#include "mediation/rewarded_shows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using quantora::RewardedShows;

class RewardedShowsTest : public ::testing::Test {
 protected:
  RewardedShows Book(std::size_t capacity, RewardedShows::Bound bound) {
    return RewardedShows(
        capacity, bound,
        [this](RewardedShows::Callback result, bool paid) {
          delivered_.push_back(paid ? "paid" : "failed");
          result();
        },
        [this](const RewardedShows::Show& show) { settledIds_.push_back(show.id); });
  }
  // A show whose callbacks record "<name> completed" or "<name> failed".
  RewardedShows::Id Start(RewardedShows& book, const std::string& name, bool networkA = false) {
    return book.Start(
        networkA, [this, name] { results_.push_back(name + " completed"); },
        [this, name] { results_.push_back(name + " failed"); });
  }

  std::vector<std::string> results_, delivered_;
  std::vector<RewardedShows::Id> settledIds_;
};

TEST_F(RewardedShowsTest, EachShowSettlesOnceByItsRewardAndCloseInEitherOrderOrByTheWait) {
  struct Case {
    const char* name;
    // Steps on one show: 'e' earn, 'c' close at t=0, 'w' expire at t=1 (after the 0.5 s wait), 'f' fail.
    const char* steps;
    const char* result;  // empty: still open
  };
  const Case cases[] = {
      {"reward then close", "ec", "s completed"},
      {"close then a late reward", "ce", "s completed"},
      {"close and no reward in time", "cw", "s failed"},
      {"a reward after the wait pays nothing", "cwe", "s failed"},
      {"failed to show, then its close and reward", "fce", "s failed"},
      {"earned but still on screen", "ew", ""},
      {"everything twice", "eecc", "s completed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    results_.clear();
    RewardedShows book = Book(4, RewardedShows::Bound::AllShows);
    const RewardedShows::Id id = Start(book, "s");
    for (const char* step = c.steps; *step; ++step) {
      switch (*step) {
        case 'e':
          book.Earn(id);
          break;
        case 'c':
          book.Close(id, 0);
          break;
        case 'w':
          book.Expire(1, 0.5);
          break;
        case 'f':
          book.Fail(id);
          break;
      }
    }
    const std::vector<std::string> expected =
        *c.result ? std::vector<std::string>{c.result} : std::vector<std::string>{};
    EXPECT_EQ(results_, expected);
    EXPECT_EQ(book.Open(), *c.result ? 0u : 1u);
  }
}

TEST_F(RewardedShowsTest, ARewardNeverPaysAnotherShowAndALateOneAfterAFailureIsNamed) {
  RewardedShows book = Book(4, RewardedShows::Bound::AllShows);
  const RewardedShows::Id first = Start(book, "first"), second = Start(book, "second");
  book.Close(first, 0);
  book.Expire(0.6, 0.5);
  bool afterFailure = false;
  EXPECT_FALSE(book.Earn(first, &afterFailure));
  EXPECT_TRUE(afterFailure) << "a settled show is recognised";
  EXPECT_TRUE(book.Earn(second));
  book.Close(second, 1);
  EXPECT_EQ(results_, (std::vector<std::string>{"first failed", "second completed"}));
  EXPECT_EQ(settledIds_, (std::vector<RewardedShows::Id>{first, second}));
  EXPECT_EQ(delivered_, (std::vector<std::string>{"failed", "paid"}));
}

TEST_F(RewardedShowsTest, TooManyShowsFailTheOldestOpenOneUnderEitherBound) {
  RewardedShows open = Book(2, RewardedShows::Bound::OpenShows);
  const RewardedShows::Id a = Start(open, "a");
  Start(open, "b");
  open.Earn(a);
  Start(open, "c");  // three open: a fails although earned, as it never closed
  EXPECT_EQ(results_, (std::vector<std::string>{"a failed"}));
  EXPECT_EQ(open.Open(), 2u);
  EXPECT_EQ(open.Find(a), nullptr) << "settled shows are forgotten under the open-shows bound";

  results_.clear();
  RewardedShows all = Book(2, RewardedShows::Bound::AllShows);
  const RewardedShows::Id x = Start(all, "x");
  all.Fail(x);
  Start(all, "y");
  Start(all, "z");  // three kept: x, already settled, is dropped without a second result
  EXPECT_EQ(results_, (std::vector<std::string>{"x failed"}));
  Start(all, "w");
  EXPECT_EQ(results_, (std::vector<std::string>{"x failed", "y failed"}));
  ASSERT_NE(all.Latest(), nullptr);
  EXPECT_EQ(all.Open(), 2u);
}

}  // namespace
