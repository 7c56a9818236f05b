#include "support/text.h"

#include <gtest/gtest.h>

namespace quintrel {
namespace {

TEST(TextTest, CaseChangesOnlyAsciiLetters) {
  struct Case {
    std::string in, lower, upper;
  } cases[] = {
      {"InPuT", "input", "INPUT"},
      {"UNCORRECTED", "uncorrected", "UNCORRECTED"},
      {"(8F10.3)", "(8f10.3)", "(8F10.3)"},
      {"     ", "     ", "     "},
      {"\xc9t\xe9 Z", "\xc9t\xe9 z", "\xc9T\xe9 Z"},
      {"i", "i", "I"},
  };
  for (const Case& c : cases) {
    std::string lo = c.in, up = c.in;
    lower_case(lo);
    upper_case(up);
    EXPECT_EQ(lo, c.lower) << c.in;
    EXPECT_EQ(up, c.upper) << c.in;
    EXPECT_TRUE(same_nocase(c.in, c.lower)) << c.in;
    EXPECT_TRUE(same_nocase(c.upper, c.in)) << c.in;
  }
  EXPECT_FALSE(same_nocase("A_chn.001", "A_chn.002"));
  EXPECT_FALSE(same_nocase("quake.v2", "quake.v2 "));
  EXPECT_FALSE(same_nocase("\xc9", "\xe9"));  // only A-Z have another case
  EXPECT_FALSE(same_nocase("[", "{"));        // '[' + 32 is '{', but '[' is no letter
}

TEST(TextTest, FitCutsOrPads) {
  EXPECT_EQ(fit("abc", 5), "abc  ");
  EXPECT_EQ(fit("abcdef", 3), "abc");
  EXPECT_EQ(fit("", 2), "  ");
  EXPECT_EQ(trim_right("ab  "), "ab");
  EXPECT_EQ(trim("  ab  "), "ab");
  EXPECT_EQ(zero_padded(7, 3), "007");
  EXPECT_EQ(zero_padded(123, 3), "123");
  EXPECT_TRUE(same_text("help   ", "help"));
  EXPECT_FALSE(same_text(" help", "help"));
}

}  // namespace
}  // namespace quintrel
