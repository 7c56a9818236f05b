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

}  // namespace
}  // namespace quintrel
