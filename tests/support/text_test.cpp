/*
 * Checks the helpers that change letter case, fit text to a width and break long text into lines.
 * Most inputs sit in tables of cases, and a failing row prints its own text. Bytes beyond ASCII
 * appear as single-byte codes, which pins down that case changes and comparisons without case
 * leave them alone.
 */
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
    // The two case functions change their argument in place, so each works on its own copy and
    // c.in stays whole for the comparisons below.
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

TEST(TextTest, WrapAtCommas) {
  struct Case {
    const char* text;
    std::size_t width;
    std::vector<std::string> lines;
  } cases[] = {
      {"short, enough", 20, {"short, enough"}},
      {"", 20, {""}},
      {"alpha, beta, gamma", 12, {"alpha, beta,", "  gamma"}},
      {"alpha, beta, gamma", 11, {"alpha,", "  beta,", "  gamma"}},
      // Exactly the width fits.
      {"alpha, beta, gamma", 18, {"alpha, beta, gamma"}},
      // Only after a comma: a long piece stays whole.
      {"one long piece without commas", 10, {"one long piece without commas"}},
      {"a long first piece, b", 5, {"a long first piece,", "  b"}},
      // Blanks that do not follow a comma stay.
      {"File  x,  y", 7, {"File  x,", "   y"}},
      {"a,b, c", 4, {"a,b,", "  c"}},
  };
  for (const Case& c : cases) {
    // At width 11 "alpha, beta," (12 characters) no longer fits, so the break moves back behind
    // "alpha,". A break drops one blank after its comma: "File  x,  y" keeps the second one, which
    // with the two-blank indent makes three before "y".
    EXPECT_EQ(wrap_at_commas(c.text, c.width, "  "), c.lines) << c.text << " / " << c.width;
  }
}

}  // namespace
}  // namespace quintrel
