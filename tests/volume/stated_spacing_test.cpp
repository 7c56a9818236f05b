#include "volume/stated_spacing.h"

#include <gtest/gtest.h>

namespace quintrel {
namespace {

TEST(StatedSpacingTest, LinesThatStateASpacing) {
  struct Case {
    const char* line;
    const char* text;
    float seconds;
  } cases[] = {
      {" 3251 POINTS OF VELOC DATA EQUALLY SPACED AT  .020 SEC.  (UNITS: CM/SEC)", ".020", 0.02f},
      {"  7500 points of veloc data equally spaced at  .010 sec, in cm/sec.  (8f10.7)", ".010",
       0.01f},
      {"    20 POINTS OF ACCEL DATA EQUALLY SPACED AT 0.010 SEC, IN CM/SEC2.  (8F10.3)", "0.010",
       0.01f},
      // Letters in any case, blanks around the number free.
      {"Equally Spaced At.005Sec (8f10.3)", ".005", 0.005f},
      {"spaced   at   0.0025   seconds (8f10.3)", "0.0025", 0.0025f},
      {"spaced at 1 sec (8f10.3)", "1", 1.0f},
      {"spaced at 2. sec", "2.", 2.0f},
      // Only the first statement counts.
      {"spaced at .02 sec, resampled from spaced at .01 sec", ".02", 0.02f},
  };
  for (const Case& c : cases) {
    std::optional<StatedSpacing> s = stated_spacing(c.line);
    ASSERT_TRUE(s.has_value()) << c.line;
    EXPECT_EQ(s->text, c.text) << c.line;
    EXPECT_EQ(s->seconds, c.seconds) << c.line;
  }
}

TEST(StatedSpacingTest, LinesThatStateNone) {
  const char* lines[] = {
      "(8f10.3)",
      "ACCEL   2000 POINTS AT .005 SEC, UNITS CM/SEC2, 1ST VALUE 0.0 (8f10.3)",
      "    20 POINTS OF ACCEL DATA EQUALLY SPACED AT 0.010 MSEC (8F10.3)",
      "    20 POINTS OF ACCEL DATA EQUALLY SPACED AT 0.010",      // line cut before the unit
      "    20 POINTS OF ACCEL DATA EQUALLY SPACED AT     SEC",    // no number
      "    20 POINTS OF ACCEL DATA EQUALLY SPACED AT . SEC",      // a point, no digit
      "    20 POINTS OF ACCEL DATA EQUALLY SPACED AT 0.0.1 SEC",  // two points
      "    20 POINTS OF ACCEL DATA EQUALLY SPACED AT -.01 SEC",   // a sign is no spacing
      "    20 POINTS OF ACCEL DATA EQUALLY SPACED AT 0.000 SEC",  // zero is no spacing
      "    20 POINTS OF ACCEL DATA EQUALLY SPACEDAT .01 SEC",
      "    20 POINTS OF ACCEL DATA SPACED EVENLY AT .01 SEC",
      "    20 POINTS OF ACCEL DATA EQUALLY SPACED AT 1"
      "000000000000000000000000000000000000000 SEC",
      "",
  };
  for (const char* line : lines) {
    EXPECT_FALSE(stated_spacing(line).has_value()) << line;
  }
}

TEST(StatedSpacingTest, DiffersBeyondHalfAMillisecond) {
  struct Case {
    float header, stated;
    bool differs;
  } cases[] = {
      {0.200f, 0.020f, true},   {0.020f, 0.020f, false},  {0.005f, 0.0055f, false},
      {0.0055f, 0.005f, false}, {0.005f, 0.0056f, true},  {0.010f, 0.0094f, true},
      {0.0f, 0.010f, true},     {1.000f, 1.0005f, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(spacing_differs(c.header, c.stated), c.differs) << c.header << " " << c.stated;
  }
}

TEST(StatedSpacingTest, HeaderStepsWithThreeDecimalsAndNoLeadingZero) {
  struct Case {
    float dt;
    const char* text;
  } cases[] = {
      {0.2f, ".200"},   {0.02f, ".020"},  {0.0054f, ".005"},       {0.0f, ".000"},
      {1.25f, "1.250"}, {-0.5f, "-.500"}, {12345.0f, "12345.000"},
  };
  for (const Case& c : cases) EXPECT_EQ(header_time_step(c.dt), c.text) << c.dt;
}

}  // namespace
}  // namespace quintrel
