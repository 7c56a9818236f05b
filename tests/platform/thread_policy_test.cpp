#include "platform/thread_policy.h"

#include <gtest/gtest.h>

namespace quintrel {
namespace {

TEST(ThreadPolicyTest, HelpersFollowProcessorsAndInput) {
  struct Case {
    std::size_t processors;
    bool rereadable;
    std::size_t helpers;
  } cases[] = {
      {1, true, 0}, {2, true, 1}, {16, true, 15}, {16, false, 0}, {0, true, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ThreadPolicy::for_run(c.processors, c.rereadable).helpers, c.helpers)
        << c.processors << " processors, rereadable " << c.rereadable;
  }
  EXPECT_EQ(ThreadPolicy::in_turn().helpers, 0u);
}

TEST(ThreadPolicyTest, WorkTakesNoMoreHelpersThanItCanShare) {
  ThreadPolicy p = ThreadPolicy::for_run(16, true);
  EXPECT_EQ(p.at_most(3), 3u);
  EXPECT_EQ(p.at_most(20), 15u);
  EXPECT_EQ(ThreadPolicy::in_turn().at_most(3), 0u);
}

}  // namespace
}  // namespace quintrel
