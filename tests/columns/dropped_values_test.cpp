#include "columns/dropped_values.h"

#include <gtest/gtest.h>

#include <vector>

namespace quintrel {
namespace {

TEST(DroppedValuesTest, NamesTheValuesPastTheShortestChannel) {
  struct Case {
    int npts;
    std::vector<int> chns, counts;
    const char* line;  // after "ciwlt.acc ends at row <npts> with the shortest channel: "
  } cases[] = {
      {15029,
       {1, 2, 3},
       {15050, 15029, 15050},
       "values 15030 to 15050 of Chn 1 and Chn 3 are not in it"},
      // One value of one channel.
      {9, {14, 15}, {10, 9}, "value 10 of Chn 14 is not in it"},
      {9, {14, 15}, {9, 12}, "values 10 to 12 of Chn 15 are not in it"},
      // One value of several channels.
      {9, {4, 5, 6}, {10, 9, 10}, "value 10 of Chn 4 and Chn 6 are not in it"},
      // Three or more channels of one count.
      {20,
       {1, 2, 3, 4},
       {22, 22, 20, 22},
       "values 21 to 22 of Chn 1, Chn 2 and Chn 4 are not in it"},
      // Different counts: a clause each, in the order of their first channel.
      {18,
       {10, 12, 13},
       {20, 18, 22},
       "values 19 to 20 of Chn 10, and values 19 to 22 of Chn 13 are not in it"},
      {100,
       {7, 8, 9, 11, 12},
       {103, 100, 101, 103, 150},
       "values 101 to 103 of Chn 7 and Chn 11, value 101 of Chn 9, and values 101 to 150 of "
       "Chn 12 are not in it"},
  };
  for (const Case& c : cases) {
    std::string want =
        "ciwlt.acc ends at row " + std::to_string(c.npts) + " with the shortest channel: " + c.line;
    EXPECT_EQ(dropped_values_line("ciwlt.acc", c.npts, c.chns, c.counts), want) << c.line;
  }
}

TEST(DroppedValuesTest, NothingWhenEveryValueIsWritten) {
  struct Case {
    int npts;
    std::vector<int> chns, counts;
  } cases[] = {
      {10, {1, 2, 3}, {10, 10, 10}},
      {10, {1}, {10}},
      {10, {1, 2}, {}},  // no counts given
      {0, {}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dropped_values_line("quake.acc", c.npts, c.chns, c.counts), "") << c.npts;
  }
}

}  // namespace
}  // namespace quintrel
