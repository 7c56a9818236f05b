/*
 * Checks the reading and writing of numbers and text in fixed columns, from single fields up to
 * whole records read from an in-memory file. Tables of hand-made rows settle the edge cases:
 * blanks, signs, overflow, rounding and width. Long sweeps then set the quick paths against a
 * slower reference: an exact decimal expansion, from_chars, or the general field writer. The
 * random generators have constant seeds, so the cases that one build draws stay the same from run
 * to run.
 */
#include "support/fixed_io/fixed_io.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <vector>

#include "doubles/memory_file_system.h"
#include "platform/stop.h"

namespace quintrel {
namespace {

// Blanks count for nothing wherever they stand, so " 1 2 " is 12 and an all-blank or empty field
// is 0. A sign needs a digit after it and may not follow one. 2147483648, one more than a signed
// 32-bit integer holds, is refused instead of wrapping.
TEST(FixedIoTest, IntegerFields) {
  struct Case {
    const char* field;
    bool ok;
    std::int32_t value;
  } cases[] = {
      {"    5", true, 5},
      {"   -5", true, -5},
      {"  + 5", true, 5},
      {"-   5", true, -5},
      {"     ", true, 0},
      {"", true, 0},
      {" 1 2 ", true, 12},
      {"00042", true, 42},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, -2147483647 - 1},
      {"2147483648", false, 0},
      {"99999999999", false, 0},
      {"  5-", false, 0},
      {"--5", false, 0},
      {"    -", false, 0},
      {"  1.0", false, 0},
      {"  abc", false, 0},
      {" 5 x ", false, 0},
  };
  for (const Case& c : cases) {
    std::int32_t v = 77;
    EXPECT_EQ(parse_int_field(c.field, v), c.ok) << '"' << c.field << '"';
    if (c.ok) {
      EXPECT_EQ(v, c.value) << '"' << c.field << '"';
    }
  }
}

// The exponent may start with E or D in either case or with just its sign, so 1.5+2 is 150. Too
// small a number reads as 0, but one too large for a float is refused.
TEST(FixedIoTest, RealFields) {
  struct Case {
    const char* field;
    // Decimals assumed when the field has no point: 12345 with 5 is 0.12345, with 0 it is 12345.
    int implied;
    bool ok;
    float value;
  } cases[] = {
      {"     1.500", 3, true, 1.5f},
      {"      1500", 3, true, 1.5f},
      {"     -1500", 3, true, -1.5f},
      {"  1 2 3 4 ", 3, true, 1.234f},
      {"          ", 3, true, 0.0f},
      {"", 3, true, 0.0f},
      {"   1234567", 3, true, 1234.567f},
      {"     12345", 0, true, 12345.0f},
      {"     12345", 5, true, 0.12345f},
      {"  12.5", 3, true, 12.5f},  // an explicit point wins over the implied decimals
      {"      .5", 3, true, 0.5f},
      {"      5.", 3, true, 5.0f},
      {"     -.5", 3, true, -0.5f},
      {"   0.1", 3, true, 0.1f},
      {"1.5E+02", 3, true, 150.0f},
      {"1.5D+02", 3, true, 150.0f},
      {"1.5e-02", 3, true, 0.015f},
      {"1.5d2", 3, true, 150.0f},
      {"1.5+2", 3, true, 150.0f},
      {"1.5-2", 3, true, 0.015f},
      {"1.5 E 0 2", 3, true, 150.0f},
      {"   15E2", 3, true, 1.5f},  // no point: the implied decimals hold before the exponent
      {"-5.220555", 3, true, -5.220555f},
      {"1e-99", 3, true, 0.0f},
      {"1.2.3", 3, false, 0},
      {"12a", 3, false, 0},
      {"1.5E", 3, false, 0},
      {"1.5E+", 3, false, 0},
      {"E5", 3, false, 0},
      {"--1", 3, false, 0},
      {"+-1", 3, false, 0},
      {".", 3, false, 0},
      {"   -  ", 3, false, 0},
      {"  -.", 3, false, 0},
      {"1e99", 3, false, 0},
      {"1.5E2x", 3, false, 0},
  };
  for (const Case& c : cases) {
    float v = 77;
    EXPECT_EQ(parse_real_field(c.field, c.implied, v), c.ok) << '"' << c.field << '"';
    if (c.ok) {
      EXPECT_EQ(v, c.value) << '"' << c.field << '"';
    }
  }
}

// The sign takes a column: -9999 fills five, while -10000 needs six and turns the whole field into
// asterisks. The digits are not cut to fit.
TEST(FixedIoTest, WritesIntegersRightAligned) {
  struct Case {
    long long value;
    int width;
    const char* text;
  } cases[] = {
      {5, 5, "    5"},      {-5, 5, "   -5"},    {0, 3, "  0"},
      {99999, 5, "99999"},  {-9999, 5, "-9999"}, {100000, 5, "*****"},
      {-10000, 5, "*****"}, {12, 2, "12"},       {123, 2, "**"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_int(c.value, c.width), c.text) << c.value << " in " << c.width;
  }
}

// The zero before the point is given up only if the field is one column short: 0.5 with 3 decimals
// is 0.500 in five columns and .500 in four. For -0.5 four columns are too few even so.
TEST(FixedIoTest, WritesRealsRightAligned) {
  struct Case {
    float value;
    int width, decimals;
    const char* text;
  } cases[] = {
      {1.5f, 10, 3, "     1.500"},
      {0.5f, 8, 3, "   0.500"},
      {0.5f, 5, 3, "0.500"},
      {0.5f, 4, 3, ".500"},  // no room for the leading zero
      {-0.5f, 6, 3, "-0.500"},
      {-0.5f, 5, 3, "-.500"},
      {-0.5f, 4, 3, "****"},
      {1234.5f, 8, 3, "1234.500"},
      {12345.5f, 8, 3, "********"},
      {12.345f, 11, 3, "     12.345"},
      {-0.12f, 11, 3, "     -0.120"},
      {10.0f, 8, 3, "  10.000"},
      // The single-precision value 2.0005f is 2.000499963...: it rounds down.
      {2.0005f, 8, 3, "   2.000"},
      {0.1f, 8, 3, "   0.100"},
      // Exact halves go away from zero.
      {0.0625f, 8, 3, "   0.063"},
      {-0.0625f, 8, 3, "  -0.063"},
      {0.125f, 5, 2, " 0.13"},
      {2.5f, 3, 0, "  3"},
      {1.0e10f, 8, 3, "********"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_real(c.value, c.width, c.decimals), c.text)
        << c.value << " as f" << c.width << "." << c.decimals;
  }
}

// An exact half goes away from zero, so 0.5 without decimals is 1, where printf under its usual
// rounding gives 0. A negative number that rounds to nothing keeps its sign.
TEST(FixedIoTest, WritesRealsOfEveryShape) {
  struct Case {
    // A double, because the 20 decimals of 0.1 below differ between float and double; the rows
    // marked f widen to double without change.
    double value;
    int width, decimals;
    const char* text;
  } cases[] = {
      {-0.0f, 8, 3, "  -0.000"},  // printf keeps the sign of a negative zero
      {-0.0004f, 8, 3, "  -0.000"},
      {0.0004f, 8, 3, "   0.000"},
      {0.0f, 1, 0, "0"},
      {-0.4f, 3, 0, " -0"},
      {0.5f, 3, 0, "  1"},
      {-0.5f, 3, 0, " -1"},
      {1.5f, 3, 0, "  2"},
      {0.5f, 1, 1, "*"},  // "0.5" is one too wide twice over
      {-0.25f, 3, 1, "-.3"},
      {123456.789f, 13, 9, "*************"},
      {123456.789f, 18, 9, "  123456.789062500"},
      {0.001f, 11, 9, "0.001000000"},
      {1.0e-7f, 11, 9, "0.000000100"},
      {4294967040.0f, 14, 3, "4294967040.000"},  // the largest float below 2^32
      {4294967296.0f, 14, 3, "4294967296.000"},  // 2^32 itself goes to printf
      {1.0e10f, 15, 3, "10000000000.000"},
      {0.1, 22, 20, "0.10000000000000000555"},  // more decimals than the integer way takes
      {-0.0625, 6, 3, "-0.063"},
      {9.9995f, 6, 3, "10.000"},  // 9.99950027...
      {9.9994f, 6, 3, " 9.999"},
      {999.9995f, 8, 3, "1000.000"},  // 999.999511...: the carry reaches the front
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_real(c.value, c.width, c.decimals), c.text)
        << c.value << " as f" << c.width << "." << c.decimals;
  }
  EXPECT_EQ(format_real(std::nan(""), 5, 3), "  nan");
  EXPECT_EQ(format_real(-INFINITY, 5, 3), " -inf");
}

// The text "%.*f" gives for `value`, but with an exact half going away from zero,
// worked out on the exact decimal expansion, which printf writes when asked for as many
// digits as the value has (`exact` decimals). One expansion serves every `decimals`.
class ExactDecimal {
 public:
  // exact must be at least 1, so that a point is there to split at, and large enough that printf
  // has nothing left to round; a float ends within 149 decimals. The 400 spare characters hold the
  // sign, the point and the up to 309 digits a double has before it.
  ExactDecimal(double value, int exact) {
    std::vector<char> buf(static_cast<std::size_t>(exact) + 400);
    std::snprintf(buf.data(), buf.size(), "%.*f", exact, value);
    std::string s = buf.data();
    negative_ = s[0] == '-';
    if (negative_) s.erase(0, 1);
    std::size_t point = s.find('.');
    whole_ = s.substr(0, point);
    frac_ = s.substr(point + 1);
  }
  // Needs fewer decimals than the expansion has, as the next digit is looked at. For 0.0625 to 3
  // decimals the digits are 0062 and the next is 5, so they become 0063 and the text 0.063.
  std::string rounded(int decimals) const {
    std::string digits = whole_ + frac_.substr(0, static_cast<std::size_t>(decimals));
    // The rest is at least half a unit exactly when its first digit is 5 or more.
    if (frac_[static_cast<std::size_t>(decimals)] >= '5') {
      // Carries by hand: nines at the end become zeros and the digit before them goes up by one.
      // When nothing but nines was there, as with 999.9995f to 3 decimals, 999999 becomes 000000
      // and a 1 is put in front.
      std::size_t i = digits.size();
      while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
      if (i == 0) {
        digits.insert(0, 1, '1');
      } else {
        ++digits[i - 1];
      }
    }
    std::size_t whole = digits.size() - static_cast<std::size_t>(decimals);
    std::string text = digits.substr(0, whole);
    while (text.size() > 1 && text[0] == '0') text.erase(0, 1);
    if (decimals > 0) text += "." + digits.substr(whole);
    return (negative_ ? "-" : "") + text;
  }

 private:
  bool negative_ = false;
  std::string whole_, frac_;
};

// With width 0 every number overflows its field and comes out at its natural length, without
// padding, asterisks or a dropped zero.
std::string widened(double value, int decimals) {
  std::string s;
  append_real_widening(s, value, 0, decimals);
  return s;
}

TEST(FixedIoTest, RealsMatchTheirExactDecimalExpansion) {
  // Floats of every exponent, taken across all bit patterns, and every exact half
  // that 0 to 9 decimals meet among small multiples: a float's expansion ends
  // within 150 decimals.
  std::vector<float> floats;
  // A 64-bit counter, as the end value 2^32 does not fit in 32 bits. The step gives some 214 600
  // patterns, positive and negative.
  for (std::uint64_t bits = 0; bits < 0x100000000; bits += 20011) {
    float f = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
    if (std::isfinite(f)) floats.push_back(f);
  }
  for (int d = 0; d <= 9; ++d) {
    // An odd k over 2^(d+1) lies exactly halfway between two numbers of d decimals: for d = 3 and
    // k = 1 it is 0.0625, that is 62.5 thousandths.
    for (int k = -2001; k <= 2001; k += 2) floats.push_back(std::ldexp(float(k), -(d + 1)));
  }
  for (float f : floats) {
    ExactDecimal exact(f, 160);
    for (int d = 0; d <= 9; ++d) {
      ASSERT_EQ(widened(f, d), exact.rounded(d))
          << std::hexfloat << f << " to " << d << " decimals";
    }
  }
  // Doubles of 53 bits below 2^32, whose expansions end within 100 decimals.
  std::mt19937_64 random(17);
  for (int i = 0; i < 100000; ++i) {
    // The shift leaves 53 random bits, as many as a double holds, so the conversion is exact.
    // Scaling by 2^-21 keeps the largest just below 2^32, and 2^-92 is the finest step, so 100
    // decimals show every value in full.
    double v =
        std::ldexp(static_cast<double>(random() >> 11), -21 - static_cast<int>(random() % 72));
    if (i % 2) v = -v;
    ExactDecimal exact(v, 100);
    for (int d = 0; d <= 9; ++d) {
      ASSERT_EQ(widened(v, d), exact.rounded(d))
          << std::hexfloat << v << " to " << d << " decimals";
    }
  }
}

// The column files' times take a shortcut of their own; it must give what the general
// writer gives, for the times of real time steps and for every float it takes.
TEST(FixedIoTest, TimeFieldsAsTheGeneralWriter) {
  std::vector<float> times;
  for (float dt : {0.005f, 0.01f, 0.02f, 0.0055f, 0.0049999f, 0.1f}) {
    for (int j = 0; j < 100000; ++j) times.push_back(dt * static_cast<float>(j));
  }
  // Non-negative floats sort like their bit patterns, so counting the bits up walks through all
  // sizes from 0 towards 10000.
  for (std::uint32_t bits = 0; bits < 0x461C4000u; bits += 997) {  // 0 to 10000
    times.push_back(std::bit_cast<float>(bits));
  }
  // k stays odd because the step is even, and an odd k over 2000 lies half a thousandth off, such
  // as 9999 / 2000 = 4.9995. There the nearest float decides which way to round.
  for (int k = 1; k < 20000000; k += 2 * 4999) times.push_back(static_cast<float>(k) / 2000.0f);
  for (float t : times) {
    char field[9] = {};
    bool fast = write_time_field(field, t);
    std::string general = format_real(t, 8, 3);
    // 10000.000 would need nine columns, so near that value the shortcut has to decline; below the
    // limit it must both accept and agree with format_real.
    if (t < 9999.9995f) {
      ASSERT_TRUE(fast) << std::hexfloat << t;
      ASSERT_EQ(std::string(field, 8), general) << std::hexfloat << t;
    } else {
      EXPECT_FALSE(fast) << std::hexfloat << t;
    }
  }
  // The shortcut turns down values with a minus sign, even -0.0, and those too large or not
  // finite. The field must then be left as it was.
  for (float t : {-0.0f, -0.001f, -5.0f, 10000.0f, 10000.001f, 1e30f,
                  std::numeric_limits<float>::infinity(), std::nanf("")}) {
    char field[9] = "unwrit.";
    EXPECT_FALSE(write_time_field(field, t)) << t;
    EXPECT_STREQ(field, "unwrit.") << t;
  }
}

// Where format_real would give asterisks, the widening writer lets the field grow: 12345.5 in 8
// columns takes nine. append_text pads on the right and cuts what is too long.
TEST(FixedIoTest, WideningAndTextFields) {
  std::string s;
  append_real_widening(s, 1.5f, 8, 3);
  EXPECT_EQ(s, "   1.500");
  s.clear();
  append_real_widening(s, 12345.5f, 8, 3);
  EXPECT_EQ(s, "12345.500");
  s.clear();
  append_real_widening(s, 0.0625f, 5, 3);
  EXPECT_EQ(s, "0.063");
  s.clear();
  append_text(s, "abc", 5);
  append_text(s, "abcdef", 3);
  append_text(s, "", 2);
  EXPECT_EQ(s, "abc  abc  ");
}

// The float from_chars reads for the field's value written out canonically.
float canonical(bool negative, const std::string& digits, int exp10) {
  // For "12345" and -3 the text is 12345e-3, which from_chars turns into the float nearest to
  // 12.345 in a single rounding.
  std::string text = (negative ? "-" : "") + digits + "e" + std::to_string(exp10);
  float v = 0;
  std::from_chars(text.data(), text.data() + text.size(), v);
  return v;
}

TEST(FixedIoTest, RealFieldsReadAsTheNearestFloat) {
  // Every 7-column integer field of a film record, and decimal fields of every shape
  // the quick reading takes or leaves to the full one (exponents, long digit runs).
  for (long k = -999999; k <= 9999999; k += 7) {
    char field[16];
    std::snprintf(field, sizeof field, "%7ld", k);
    std::string digits = std::to_string(k < 0 ? -k : k);
    float v = 77;
    ASSERT_TRUE(parse_real_field(field, 3, v)) << field;
    // Compared as bits, because == takes 0.0 and -0.0 for equal and would miss a lost sign.
    ASSERT_EQ(std::bit_cast<std::uint32_t>(v),
              std::bit_cast<std::uint32_t>(canonical(k < 0, digits, -3)))
        << '"' << field << '"';
  }
  std::mt19937_64 random(5);
  for (int i = 0; i < 300000; ++i) {
    bool negative = random() % 2;
    std::string digits = std::to_string(random() % (i % 3 ? 100000000 : 100000000000ull));
    std::size_t point = random() % (digits.size() + 1);
    // From -20 to 20: with at most 11 digits the result stays well inside the range of a float, so
    // no field may be refused.
    int exp10 = static_cast<int>(random() % 41) - 20;
    bool with_exponent = i % 4 == 0;
    std::string field = std::string(random() % 3, ' ') + (negative ? "-" : "") +
                        digits.substr(0, point) + "." + digits.substr(point);
    if (with_exponent) field += "E" + std::to_string(exp10);
    // Digits behind the point lower the exponent: 12.345E3 has three of them, so it equals 12345
    // with exponent 0. The implied 3 plays no part, since each field has a point.
    int scale = (with_exponent ? exp10 : 0) - static_cast<int>(digits.size() - point);
    float v = 77;
    ASSERT_TRUE(parse_real_field(field, 3, v)) << field;
    ASSERT_EQ(std::bit_cast<std::uint32_t>(v),
              std::bit_cast<std::uint32_t>(canonical(negative, digits, scale)))
        << '"' << field << '"';
  }
}

TEST(FixedIoTest, RealFieldsGoStraightToTheirText) {
  struct Case {
    const char* field;
    int implied, width, decimals;
    const char* text;  // null: not a number
  } cases[] = {
      {"  12345", 3, 11, 3, "     12.345"},
      {"   -123", 3, 11, 3, "     -0.123"},
      {"     -0", 3, 11, 3, "     -0.000"},
      {"       ", 3, 11, 3, "      0.000"},
      {"   1.5 ", 3, 11, 3, "      1.500"},
      {"  -.5  ", 3, 11, 3, "     -0.500"},
      {"9999999", 3, 11, 3, "   9999.999"},
      {"9999999", 3, 8, 3, "9999.999"},
      {"9999999", 3, 7, 3, "*******"},
      {"   -123", 3, 5, 3, "-.123"},
      {"  12345", 0, 11, 3, "  12345.000"},
      {"1.23456", 3, 11, 3, "      1.235"},  // more decimals than written: rounded as a float
      {"1.5E+02", 3, 11, 3, "    150.000"},
      {" 1 2 3 ", 3, 11, 3, "      0.123"},
      {"  12x45", 3, 11, 3, nullptr},
      {"  -    ", 3, 11, 3, nullptr},
  };
  for (const Case& c : cases) {
    // The mark in front shows that text is appended, and that a refused field adds nothing. Too
    // narrow a width is no refusal: 9999999 in 7 columns gives asterisks and true.
    std::string out = "|";
    bool ok = append_real_field(out, c.field, c.implied, c.width, c.decimals);
    EXPECT_EQ(ok, c.text != nullptr) << '"' << c.field << '"';
    EXPECT_EQ(out, std::string("|") + (c.text ? c.text : "")) << '"' << c.field << '"';
  }
  // Whatever the field, the text is that of the float it reads as.
  std::mt19937_64 random(11);
  const char alphabet[] = " 0123456789.-+E";
  for (int i = 0; i < 400000; ++i) {
    std::string field;
    for (std::size_t n = 1 + random() % 9; n > 0; --n) {
      field += alphabet[random() % (i % 3 ? 13 : 15)];
    }
    int implied = static_cast<int>(random() % 5), width = 1 + static_cast<int>(random() % 12);
    int decimals = static_cast<int>(random() % 6);
    std::string direct, through_float;
    float v = 0;
    bool ok = parse_real_field(field, implied, v);
    if (ok) append_real(through_float, v, width, decimals);
    ASSERT_EQ(append_real_field(direct, field, implied, width, decimals), ok) << field;
    ASSERT_EQ(direct, through_float)
        << '"' << field << "\" with " << implied << " implied, f" << width << "." << decimals;
  }
}

// Fields are cut by column alone, without a look at what they hold: the 19 characters of the first
// row give ten and nine, the second filled up with a blank. Columns past the line's end count as
// blanks too.
TEST(FixedIoTest, FieldsGoOnePerLine) {
  struct Case {
    std::string line;
    int n, width;
    const char* lines;
  } cases[] = {
      {"-5.220555-10.468224", 2, 10, "-5.220555-\n10.468224 \n"},  // values that touch
      {"  1.000  2.000  3.000", 2, 7, "  1.000\n  2.000\n"},       // fewer than the line holds
      {"  1.0", 3, 4, "  1.\n0   \n    \n"},                       // a short line gives blanks
      {"", 2, 3, "   \n   \n"},
      {"12345678123456781234567812345678", 4, 8, "12345678\n12345678\n12345678\n12345678\n"},
      {"123456789123456789", 2, 9, "123456789\n123456789\n"},
      {"123456789012123456789012", 2, 12, "123456789012\n123456789012\n"},
      {"123456789012345123456789012345", 2, 15, "123456789012345\n123456789012345\n"},
      {"  0.1234567E+01 -0.1234567E-01", 2, 15, "  0.1234567E+01\n -0.1234567E-01\n"},
      {"12345678901234567890abcdefghij", 1, 20, "12345678901234567890\n"},
      {"abc", 0, 5, ""},
  };
  for (const Case& c : cases) {
    std::string out = "|";
    append_fields_as_lines(out, c.line, c.n, c.width);
    EXPECT_EQ(out, std::string("|") + c.lines)
        << '"' << c.line << "\" " << c.n << " of " << c.width;
  }
}

TEST(FixedIoTest, FieldCopiesOfEveryLength) {
  const std::string text = "abcdefghijklmnopqrstuvwxyz";
  for (std::size_t width : {1, 7, 8, 9, 15, 16, 17, 20}) {
    for (std::size_t n = 0; n <= 20; ++n) {
      // One # on either side of the field shows a write outside its bounds: 3 characters in width
      // 7 must give #abc, four blanks and #.
      std::string field(width + 2, '#');
      char* end = copy_field(field.data() + 1, std::string_view(text).substr(0, n), width);
      std::string want = "#" + text.substr(0, std::min(n, width)) +
                         std::string(width - std::min(n, width), ' ') + "#";
      EXPECT_EQ(field, want) << n << " characters in " << width;
      EXPECT_EQ(end, field.data() + 1 + width);
    }
  }
}

class ReadValuesTest : public ::testing::Test {
 protected:
  // Puts the text into the file f and reads it from the start. The reader made before is
  // destroyed, so a reference from an earlier call must not be used again.
  TextReader& reader(const std::string& text) {
    fs_.files()["f"] = text;
    int err = 0;
    reader_ = std::make_unique<TextReader>(fs_.open_read("f", err), "f");
    return *reader_;
  }
  MemoryFileSystem fs_;
  std::unique_ptr<TextReader> reader_;
};

TEST_F(ReadValuesTest, IntegersAcrossLinesSkipTheRestOfTheLastLine) {
  //                    1    2    3    4    5    6    7    8    9   10   11   12   13   14   15   16
  TextReader& in = reader(
      "    1    2    3    4    5    6    7    8    9   10   11   12   13   14   15   16 \r\n"
      "   17   18   19   20  999  999\r\n"
      "next\r\n");
  std::vector<std::int32_t> v(20);
  // Twenty values at 16 to a line take all of the first line and four fields of the second. The
  // two 999 are dropped with the rest of that line.
  ReadResult r = read_int_values(in, v, 16, 5);
  EXPECT_EQ(r.status, kReadOk);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(v[i], i + 1) << "value " << i + 1;
  std::string_view line;
  ASSERT_TRUE(in.next_line(line));
  EXPECT_EQ(line, "next");
}

TEST_F(ReadValuesTest, ShortLinesAreBlankFilled) {
  TextReader& in = reader("   1.5    -2\r\n\r\n     3\r\n");
  std::vector<float> v(8, 77.0f);
  EXPECT_EQ(read_real_values(in, std::span<float>(v).first(4), 4, 6, 3).status, kReadOk);
  EXPECT_EQ(v[0], 1.5f);
  EXPECT_EQ(v[1], -0.002f);
  EXPECT_EQ(v[2], 0.0f);
  EXPECT_EQ(v[3], 0.0f);
  EXPECT_EQ(v[4], 77.0f);  // only the values asked for are read
  std::vector<float> w(1);
  EXPECT_EQ(read_real_values(in, w, 4, 6, 3).status, kReadOk);  // starts on a fresh line
  // The empty second line is a record like any other and reads as 0. Only the call after it
  // reaches the 3, which means 0.003 with 3 implied decimals.
  EXPECT_EQ(w[0], 0.0f);
  EXPECT_EQ(read_real_values(in, w, 4, 6, 3).status, kReadOk);
  EXPECT_EQ(w[0], 0.003f);
}

TEST_F(ReadValuesTest, TextFieldsKeepTheirWidth) {
  TextReader& in = reader("  -0.12345  0.678\r\n");
  std::vector<std::string> v(3);
  // Each text is filled up with blanks to the full 10 columns, also when its field is cut short by
  // the line's end or lies wholly behind it.
  EXPECT_EQ(read_text_values(in, v, 8, 10).status, kReadOk);
  EXPECT_EQ(v[0], "  -0.12345");
  EXPECT_EQ(v[1], "  0.678   ");
  EXPECT_EQ(v[2], "          ");
}

TEST_F(ReadValuesTest, RealsAreCopiedAsTheyWouldBeWritten) {
  //                          1         2         3         4         5         6         7
  //                 1234567890123456789012345678901234567890123456789012345678901234567890
  TextReader& in = reader(
      "      0  -1234     10   2345     20 -12345     30     -0     40   7777\r\n"
      "     50     12   skip\r\n"
      "next\r\n");
  std::string out = "|";
  ReadResult r = copy_real_values(in, 12, 10, 7, 3, out, RealRows{11, 3, 2});
  EXPECT_EQ(r.status, kReadOk);
  EXPECT_EQ(out,
            "|      0.000     -1.234\n"
            "      0.010      2.345\n"
            "      0.020    -12.345\n"
            "      0.030     -0.000\n"
            "      0.040      7.777\n"
            "      0.050      0.012\n");
  std::string_view line;
  ASSERT_TRUE(in.next_line(line));
  EXPECT_EQ(line, "next");

  // A failure leaves nothing of the call behind, and says what read_real_values says.
  for (const std::string& text :
       {std::string("      1      2\r\n      3    x 4\r\n"), std::string("      1      2\r\n")}) {
    std::vector<float> v(4);
    ReadResult want = read_real_values(reader(text), v, 2, 7, 3);
    std::string kept = "before";
    ReadResult got = copy_real_values(reader(text), 4, 2, 7, 3, kept, RealRows{11, 3, 2});
    EXPECT_NE(got.status, kReadOk);
    EXPECT_EQ(got.status, want.status);
    EXPECT_EQ(got.line, want.line);
    EXPECT_EQ(got.detail, want.detail);
    EXPECT_EQ(kept, "before");
  }
}

// Plain fields take a shortcut; every field, plain or not, must come out as
// append_real_field writes it, and a field it refuses must end the read naming it.
TEST_F(ReadValuesTest, CopiedRealsAreThoseOfTheGeneralWriter) {
  std::mt19937 random(11);
  const std::string alphabet = "       0123456789012345678901234567890123456789..--+eEx";
  for (int trial = 0; trial < 20000; ++trial) {
    int width = trial % 3 == 0 ? 7 : static_cast<int>(1 + random() % 12);
    int decimals = static_cast<int>(random() % 5), implied = static_cast<int>(random() % 4);
    std::string line, want;
    bool ok = true;
    for (int k = 0; k < 4; ++k) {
      std::string f;
      // Mostly number-shaped fields: blanks, perhaps a sign, digits, perhaps a point.
      if (random() % 4) {
        int blanks = static_cast<int>(random() % static_cast<unsigned>(width));
        f.assign(static_cast<std::size_t>(blanks), ' ');
        if (random() % 3 == 0) f += '-';
        while (static_cast<int>(f.size()) < width) {
          f += random() % 6 ? static_cast<char>('0' + random() % 10) : '.';
        }
      } else {
        for (int i = 0; i < width; ++i) f += alphabet[random() % alphabet.size()];
      }
      f.resize(static_cast<std::size_t>(width), ' ');
      line += f;
      if (ok && !append_real_field(want, f, implied, 11, decimals)) ok = false;
      if (ok && k % 2 == 1) want += '\n';
    }
    std::string got;
    ReadResult r = copy_real_values(reader(line + "\r\n"), 4, 4, width, implied, got,
                                    RealRows{11, decimals, 2});
    ASSERT_EQ(r.status == kReadOk, ok)
        << "\"" << line << "\" " << width << " " << implied << " " << decimals << " " << r.detail;
    if (ok) {
      ASSERT_EQ(got, want) << "\"" << line << "\" " << implied << " " << decimals;
    }
  }
}

// Short fields written with 3 decimals (film pairs) are read a word at a time: each
// place of a field in its line (first, inside, last, cut by the line end), each
// number shape and each stray character must come out as append_real_field has it.
TEST_F(ReadValuesTest, ShortFieldsWithThreeDecimalsAsTheGeneralWriter) {
  std::mt19937 random(5);
  const std::string odd = " .-+eE0x\t\x7f\x80\xff";
  for (int trial = 0; trial < 40000; ++trial) {
    int width = trial % 2 == 0 ? 7 : static_cast<int>(1 + random() % 8);
    int implied = static_cast<int>(random() % 5) - 1;
    int out_width = random() % 3 == 0 ? 9 : 11;
    int per_line = static_cast<int>(1 + random() % 10);
    std::string line, want;
    bool ok = true;
    for (int k = 0; k < per_line; ++k) {
      std::string f;
      int blanks = static_cast<int>(random() % static_cast<unsigned>(width + 1));
      f.assign(static_cast<std::size_t>(blanks), ' ');
      if (random() % 2) f += '-';
      int point = random() % 3 ? -1 : static_cast<int>(random() % 8);
      while (static_cast<int>(f.size()) < width) {
        f += static_cast<int>(f.size()) == point ? '.' : static_cast<char>('0' + random() % 10);
      }
      if (random() % 8 == 0) f[random() % f.size()] = odd[random() % odd.size()];
      // All blanks and then a minus is one character too many; without the cut the fields after it
      // would move out of their columns.
      f.resize(static_cast<std::size_t>(width));
      line += f;
    }
    // Now and then the line stops inside or before its last field.
    if (random() % 6 == 0) line.resize(random() % (line.size() + 1));
    for (int k = 0; k < per_line && ok; ++k) {
      std::size_t at = static_cast<std::size_t>(k * width);
      // A field wholly behind the line's end is empty, one that is cut is short. The test on the
      // position is needed, as substr throws for a start beyond the end.
      std::string_view f = at < line.size() ? std::string_view(line).substr(at, width) : "";
      ok = append_real_field(want, f, implied, out_width, 3);
      // A row ends after two numbers or with the last one, so five numbers make rows of two, two
      // and one.
      if (ok && (k % 2 == 1 || k + 1 == per_line)) want += '\n';
    }
    std::string got;
    ReadResult r = copy_real_values(reader(line + "\r\n"), static_cast<std::size_t>(per_line),
                                    per_line, width, implied, got, RealRows{out_width, 3, 2});
    ASSERT_EQ(r.status == kReadOk, ok)
        << "\"" << line << "\" " << width << " " << implied << " " << r.detail;
    if (ok) {
      ASSERT_EQ(got, want) << "\"" << line << "\" " << width << " " << implied;
    }
  }
}

TEST_F(ReadValuesTest, FailuresNameTheLine) {
  TextReader& in = reader("    1    2\r\n    3   x4\r\n");
  std::vector<std::int32_t> v(4);
  ReadResult r = read_int_values(in, v, 2, 5);
  EXPECT_EQ(r.status, kReadBadField);
  EXPECT_EQ(r.line, 2);
  EXPECT_EQ(r.detail, "bad value \"   x4\" in columns 6-10");

  TextReader& in2 = reader("    1    2\r\n");
  r = read_int_values(in2, v, 2, 5);
  EXPECT_EQ(r.status, kReadEnd);
  // At the end of the file the line named is the one that was missing, here the second of a file
  // with one line.
  EXPECT_EQ(r.line, 2);

  TextReader& in3 = reader("a\r\nb\r\n");
  EXPECT_EQ(skip_lines(in3, 2).status, kReadOk);
  r = skip_lines(in3, 1);
  EXPECT_EQ(r.status, kReadEnd);
  EXPECT_EQ(r.line, 3);

  TextReader& in4 = reader("    1\r\n");
  EXPECT_EQ(read_int_values(in4, v, 0, 5).status, kReadBadField);  // no endless reading
}

// The items in a compact form: count, kind, width and decimals.
std::string dump(const RecordFormat& f) {
  // An x item has a count but no width, and only f has decimals, so (f8.3,1x,  3a10) becomes 1f8.3
  // 1x 3a10.
  std::string s;
  for (const FormatItem& it : f.items()) {
    if (!s.empty()) s += ' ';
    s += std::to_string(it.count) + it.kind;
    if (it.kind != 'x') s += std::to_string(it.width);
    if (it.kind == 'f') s += "." + std::to_string(it.decimals);
  }
  return s;
}

// Blanks and letter case in a format do not matter, and a missing count is 1. In these rows
// text_width is 0 when other items stand beside the text, while text_count still gives the number
// of texts.
TEST(RecordFormatTest, ParsesTheProgramsShapes) {
  struct Case {
    const char* text;
    const char* items;
    int text_width, text_count;
  } cases[] = {
      {"( 8a10)", "8a10", 10, 8},
      {"(8a10)", "8a10", 10, 8},
      {"(10a 8)", "10a8", 8, 10},
      {"(a10)", "1a10", 10, 1},
      {"(a10) ", "1a10", 10, 1},
      {"(a 8)", "1a8", 8, 1},
      {"(A15)", "1a15", 15, 1},
      {"(f8.3,1x,  3a10)", "1f8.3 1x 3a10", 0, 3},
      {"(f8.3,1x, 50a15)", "1f8.3 1x 50a15", 0, 50},
  };
  for (const Case& c : cases) {
    RecordFormat f = RecordFormat::parse(c.text);
    EXPECT_EQ(dump(f), c.items) << c.text;
    EXPECT_EQ(f.text_width(), c.text_width) << c.text;
    EXPECT_EQ(f.text_count(), c.text_count) << c.text;
  }
}

TEST(RecordFormatTest, RefusesOtherShapes) {
  for (const char* text : {"8a10", "(8a10", "()", "(8q10)", "(a)", "(f8)", "(f8.)", "(x)", "(0a10)",
                           "(a10,)x", "(a10;a10)"}) {
    try {
      RecordFormat::parse(text);
      // Reached only when parse returns; a refusal has to leave by throwing Stop with the format
      // quoted in its message.
      ADD_FAILURE() << text << " was accepted";
    } catch (const Stop& s) {
      EXPECT_EQ(std::string(s.what()),
                std::string("Internal error: unusable run-time format \"") + text + "\"");
      EXPECT_EQ(s.status(), kFailureStatus);
    }
  }
}

TEST(RecordFormatTest, SplitsRecordsIntoFields) {
  //                            1         2         3         4
  //                   1234567890123456789012345678901234567890123
  std::string_view line = "   0.005     -0.123     0.456     1.2";
  std::string_view f[3];
  // The format has room for four values, but the three views given set the limit. The x column is
  // skipped without using up a view. The format object is gone after this statement, so the views
  // must not refer to it.
  RecordFormat::parse("(f8.3,1x,  3a10)").split(line, std::span<std::string_view>(f, 3));
  EXPECT_EQ(f[0], "   0.005");
  EXPECT_EQ(f[1], "    -0.123");
  EXPECT_EQ(f[2], "     0.456");

  std::string_view g[8];
  RecordFormat::parse("( 8a10)").split("-5.220555-10.468224   3", g);
  EXPECT_EQ(g[0], "-5.220555-");
  EXPECT_EQ(g[1], "10.468224 ");
  EXPECT_EQ(g[2], "  3");  // cut off by the short line; readers take the rest as blanks
  EXPECT_EQ(g[3], "");
  EXPECT_EQ(g[7], "");
}

// Texts beyond the format's count start a new record: four texts with 3a5 give lines of three and
// one. Where values run out the record ends at once, so the 1x after a lone real leaves no blank.
TEST(RecordFormatTest, WritesRecords) {
  struct Case {
    const char* format;
    std::vector<double> reals;
    std::vector<std::string_view> texts;
    const char* file;
  } cases[] = {
      {"(f8.3,1x,  2a10)",
       {0.005f},
       {"    -0.123", "     0.456"},
       "   0.005     -0.123     0.456\n"},
      {"(a10) ", {}, {"  -0.12345", "   1.0", "2"}, "  -0.12345\n   1.0    \n2         \n"},
      {"( 3a5)", {}, {"    1", "    2", "    3", "    4"}, "    1    2    3\n    4\n"},
      {"(f8.3,1x,  3a10)", {12345.5f}, {}, "********\n"},
      {"(a10)", {}, {}, "\n"},
      {"(a10)", {1.0}, {}, "\n"},  // a real this format cannot take ends the write
  };
  for (const Case& c : cases) {
    MemoryFileSystem fs;
    int err = 0;
    TextWriter out(fs.open_write("out", false, err), "out");
    RecordFormat::parse(c.format).write(out, c.reals, c.texts);
    out.close();
    EXPECT_EQ(fs.files()["out"], c.file) << c.format;
  }
}

}  // namespace
}  // namespace quintrel
