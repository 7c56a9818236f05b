#include "plot/axis_ticks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quintrel {
namespace {

// The tick labels of an axis, blank-separated: values and decimals at one glance.
std::string labels(const Axis& axis) {
  std::string s;
  for (double t : axis.ticks) s += (s.empty() ? "" : " ") + tick_label(axis, t);
  return s;
}

TEST(AxisTicksTest, LinearAxesStepByOneTwoOrFiveAndEndOnTicks) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double lo, hi;
    int most;
    const char* ticks;
  } cases[] = {
      {0, 10, 5, "0 2 4 6 8 10"},
      {0, 1, 4, "0.0 0.5 1.0"},
      {-0.3, 0.7, 5, "-0.5 0.0 0.5 1.0"},
      // Moving the ends out to a tick adds a step: 2 would need 6 steps here.
      {1, 11, 5, "0 5 10 15"},
      {-263.818, 482.151, 4, "-500 0 500"},
      {-263.818, 482.151, 10, "-300 -200 -100 0 100 200 300 400 500"},
      {0, 0.04, 10, "0.000 0.005 0.010 0.015 0.020 0.025 0.030 0.035 0.040"},
      {1000.2, 1000.8, 3, "1000.2 1000.4 1000.6 1000.8"},
      {10, 0, 5, "0 2 4 6 8 10"},                        // ends given the wrong way round
      {5, 5, 4, "4.5 5.0 5.5"},                          // one value: a tenth of it each side
      {0, 0, 4, "-1.0 -0.5 0.0 0.5 1.0"},                // zero: one each side
      {nan, 1, 4, "0.0 0.5 1.0"},                        // not a number: 0 to 1
      {0, 1e-7, 2, "0.00000000 0.00000005 0.00000010"},  // decimals follow the step
      {-2, 2, 4, "-2 -1 0 1 2"},
      {0, 10, 0, "0 10"},  // at least one step
  };
  for (const Case& c : cases) {
    Axis a = linear_axis(c.lo, c.hi, c.most);
    EXPECT_EQ(labels(a), c.ticks) << c.lo << " to " << c.hi << " in " << c.most;
    EXPECT_FALSE(a.log);
    ASSERT_FALSE(a.ticks.empty());
    EXPECT_DOUBLE_EQ(a.lo, a.ticks.front()) << c.lo << " to " << c.hi;
    EXPECT_DOUBLE_EQ(a.hi, a.ticks.back()) << c.lo << " to " << c.hi;
    EXPECT_LE(static_cast<int>(a.ticks.size()) - 1, std::max(c.most, 1)) << c.lo << " to " << c.hi;
    if (std::isfinite(c.lo)) {
      EXPECT_LE(a.lo, std::min(c.lo, c.hi)) << c.lo << " to " << c.hi;
      EXPECT_GE(a.hi, std::max(c.lo, c.hi)) << c.lo << " to " << c.hi;
    }
  }
}

TEST(AxisTicksTest, LogAxesTickAtDecadesAndAtTwoAndFiveOverFewDecades) {
  struct Case {
    double lo, hi;
    const char* ticks;
  } cases[] = {
      {0.04, 20, "0.01 0.1 1 10 100"},
      {0.05, 2, "0.01 0.1 1 10"},
      {0.1, 10, "0.1 0.2 0.5 1 2 5 10"},
      {3, 3, "1 2 5 10"},
      {1, 1, "1 2 5 10"},
      {0.001, 0.001, "0.001 0.002 0.005 0.01"},
      {0, 5, "1 2 5 10"},  // no place for 0: the unit decade
      {150, 30000, "100 1000 10000 100000"},
  };
  for (const Case& c : cases) {
    Axis a = log_axis(c.lo, c.hi);
    EXPECT_TRUE(a.log);
    EXPECT_EQ(labels(a), c.ticks) << c.lo << " to " << c.hi;
  }
}

TEST(AxisTicksTest, FractionsRunFromTheLowEndToTheHighEnd) {
  Axis lin = linear_axis(0, 10, 5);
  Axis log = log_axis(0.1, 10);
  struct Case {
    const Axis* axis;
    double value, fraction;
  } cases[] = {
      {&lin, 0, 0},   {&lin, 10, 1}, {&lin, 2.5, 0.25}, {&lin, -5, -0.5},
      {&log, 0.1, 0}, {&log, 10, 1}, {&log, 1, 0.5},    {&log, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(axis_fraction(*c.axis, c.value), c.fraction, 1e-12)
        << c.value << (c.axis->log ? " on the log axis" : "");
  }
}

TEST(AxisTicksTest, ANegativeZeroLabelReadsZero) {
  Axis a = linear_axis(-1, 1, 4);
  EXPECT_EQ(tick_label(a, -0.0), "0.0");
  EXPECT_EQ(tick_label(a, -1e-12), "0.0");
  EXPECT_EQ(tick_label(a, -0.5), "-0.5");
}

}  // namespace
}  // namespace quintrel
