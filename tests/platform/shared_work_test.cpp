/*
 * Counts the calls that SharedWork::run makes of a job: h helpers give h + 1 threads, and part
 * numbers stay below both that and the number asked for.
 */
#include "platform/shared_work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace quintrel {
namespace {

TEST(SharedWorkTest, EveryPartRunsOnceEachTime) {
  for (std::size_t helpers : {0u, 3u}) {
    SharedWork work;
    work.set_helpers(helpers);
    ASSERT_EQ(work.threads(), helpers + 1);
    std::vector<int> hits(work.threads(), 0);
    for (int round = 0; round < 50; ++round) {
      // Plain ints are enough here: each part adds to its own element, and they are read only
      // after run has returned.
      work.run(hits.size(), [&](std::size_t k) { ++hits[k]; });
    }
    EXPECT_EQ(hits, std::vector<int>(helpers + 1, 50)) << helpers << " helpers";
  }
}

TEST(SharedWorkTest, MorePartsThanThreadsAreCutAndFewerLeaveTheRestIdle) {
  SharedWork work;
  work.set_helpers(3);
  std::atomic<int> ran{0};
  work.run(10, [&](std::size_t k) {
    EXPECT_LT(k, 4u);
    ++ran;
  });
  EXPECT_EQ(ran, 4);
  ran = 0;
  work.run(2, [&](std::size_t k) {
    EXPECT_LT(k, 2u);
    ++ran;
  });
  EXPECT_EQ(ran, 2);
  work.run(0, [&](std::size_t) { ++ran; });
  EXPECT_EQ(ran, 2);
}

}  // namespace
}  // namespace quintrel
