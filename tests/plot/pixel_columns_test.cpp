/*
 * Feeds x and y values to PixelColumns one by one, then compares the spans it returns: one for
 * each column that received a value, in column order, holding that column's two extremes in the
 * order they arrived. A table of small series covers ordering, range ends and empty input, with
 * dump turning the spans into text. A long series with two planted spikes is checked against
 * extremes tracked alongside it.
 */
#include "plot/pixel_columns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace quintrel {
namespace {

// The spans kept, as "column:first/second" ("column:value" for one value).
std::string dump(const std::vector<PixelSpan>& spans) {
  std::string s;
  for (const PixelSpan& p : spans) {
    char buf[64];
    // Equal extremes print as one number, so a column of several equal values looks the same as a
    // column of one.
    if (p.first == p.second) {
      std::snprintf(buf, sizeof buf, "%d:%g", p.column, p.first);
    } else {
      std::snprintf(buf, sizeof buf, "%d:%g/%g", p.column, p.first, p.second);
    }
    s += (s.empty() ? "" : " ") + std::string(buf);
  }
  return s;
}

TEST(PixelColumnsTest, EachColumnKeepsItsExtremesInTheOrderTheyCame) {
  using Series = std::vector<std::pair<double, float>>;
  struct Case {
    const char* what;
    double x0, x1;
    int columns;
    Series values;
    const char* kept;
  } cases[] = {
      {"one value a column",
       0,
       10,
       5,
       {{0, 1}, {2, 2}, {4, 3}, {6, 4}, {8, 5}},
       "0:1 1:2 2:3 3:4 4:5"},
      {"highest first, then lowest", 0, 4, 2, {{0, 0}, {0.5, 5}, {1, -3}, {1.5, 1}}, "0:5/-3"},
      {"a spike one value wide", 0, 4, 2, {{2, 1}, {2.5, 1}, {3, 100}, {3.5, 1}}, "1:1/100"},
      {"a negative spike", 0, 4, 1, {{0, 2}, {1, 2}, {2, -50}, {3, 2}}, "0:2/-50"},
      {"the later of two new extremes comes second",
       0,
       1,
       1,
       {{0, 0}, {0.1, -10}, {0.2, 10}},
       "0:-10/10"},
      {"and the other way", 0, 1, 1, {{0, 0}, {0.1, 10}, {0.2, -10}}, "0:10/-10"},
      {"values between the extremes are dropped",
       0,
       1,
       1,
       {{0, 0}, {0.1, 4}, {0.2, -4}, {0.3, 1}, {0.4, -1}},
       "0:4/-4"},
      {"the end of the range falls in the last column", 0, 10, 10, {{10, 7}}, "9:7"},
      {"outside the range: the nearest end column", 0, 10, 10, {{-5, 1}, {20, 2}}, "0:1 9:2"},
      {"columns without values are left out", 0, 10, 10, {{0, 1}, {9.5, 2}}, "0:1 9:2"},
      {"an empty range: one column", 3, 3, 8, {{3, 1}, {3, 6}, {3, -2}}, "0:6/-2"},
      {"column edges", 0, 8, 4, {{1.999, 1}, {2, 2}, {3.999, 3}, {4, 4}}, "0:1 1:2/3 2:4"},
      {"no values", 0, 1, 4, {}, ""},
  };
  for (const Case& c : cases) {
    // In the column edges case, 0 to 8 over 4 columns makes each 2 wide: 1.999 falls in column 0,
    // 2 and 3.999 in column 1, and 4 in column 2.
    PixelColumns cols(c.x0, c.x1, c.columns);
    for (const auto& [x, y] : c.values) cols.add(x, y);
    EXPECT_EQ(dump(cols.spans()), c.kept) << c.what;
  }
}

// 99,999 values into 800 columns: every column used once, at most two points each,
// and the highest and lowest of the whole series among them.
TEST(PixelColumnsTest, ALongSeriesKeepsAFewPointsAndItsPeaks) {
  const int n = 99999;
  const double dt = 0.01;
  PixelColumns cols(0, (n - 1) * dt, 800);
  float lo = 0, hi = 0;
  for (int i = 0; i < n; ++i) {
    float y = static_cast<float>(std::sin(i * 0.37) * 50);
    // Both spikes lie far outside the sine's range of -50 to 50 and are exact as floats, so losing
    // either one fails the equality checks below.
    if (i == 54321) y = 1e6f;
    if (i == 77777) y = -2e6f;
    lo = std::min(lo, y);
    hi = std::max(hi, y);
    cols.add(i * dt, y);
  }
  std::vector<PixelSpan> spans = cols.spans();
  // Stops the test before the fixed indexes below could run past the end; with all 800 columns
  // present, an index equals its column number.
  ASSERT_EQ(spans.size(), 800u);
  float kept_lo = 0, kept_hi = 0;
  for (const PixelSpan& s : spans) {
    kept_lo = std::min({kept_lo, s.first, s.second});
    kept_hi = std::max({kept_hi, s.first, s.second});
  }
  EXPECT_EQ(kept_hi, 1e6f);
  EXPECT_EQ(kept_lo, -2e6f);
  EXPECT_EQ(kept_hi, hi);
  EXPECT_EQ(kept_lo, lo);
  // The spikes stand in their own columns: 54321 of 99998 steps is column 434.
  EXPECT_EQ(std::max(spans[434].first, spans[434].second), 1e6f);
  // 77777 * 800 / 99998 is about 622.2, hence column 622.
  EXPECT_EQ(std::min(spans[622].first, spans[622].second), -2e6f);
}

}  // namespace
}  // namespace quintrel
