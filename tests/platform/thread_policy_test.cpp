/*
 * Pins how many helpers a run gets: one fewer than its processors, and zero for zero processors.
 */
#include "platform/thread_policy.h"

#include <gtest/gtest.h>

namespace quintrel {
namespace {

TEST(ThreadPolicyTest, HelpersFollowProcessors) {
  struct Case {
    std::size_t processors;
    std::size_t helpers;
  } cases[] = {
      {1, 0},
      {2, 1},
      {16, 15},
      {0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ThreadPolicy::for_run(c.processors).helpers, c.helpers)
        << c.processors << " processors";
  }
  EXPECT_EQ(ThreadPolicy::in_turn().helpers, 0u);
}

TEST(ThreadPolicyTest, WorkTakesNoMoreHelpersThanItCanShare) {
  // 16 processors give 15 helpers, so a limit of 3 cuts the count while a limit of 20 leaves it at
  // 15.
  ThreadPolicy p = ThreadPolicy::for_run(16);
  EXPECT_EQ(p.at_most(3), 3u);
  EXPECT_EQ(p.at_most(20), 15u);
  EXPECT_EQ(ThreadPolicy::in_turn().at_most(3), 0u);
}

}  // namespace
}  // namespace quintrel
