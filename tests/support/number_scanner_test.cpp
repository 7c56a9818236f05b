// One field, every reader: the float reader, the double of a data value, the
// CSV twin's text and the workbook cell all come from the one scanner, so a
// field is a number (or not) for all of them, with the same digits.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "csv/csv_twin.h"
#include "support/fixed_io/fixed_io.h"
#include "workbook/workbook_cells.h"

namespace quintrel {
namespace {

using Kind = FieldCell::Kind;

TEST(NumberScannerTest, AFieldIsTheSameNumberForEveryReader) {
  struct Case {
    const char* field;
    bool real;        // parse_real_field (no implied decimals) takes it
    float as_float;   // its value there
    const char* csv;  // what the CSV twin writes
    Kind cell;
    double number;       // the cell's number, and field_double's value
    const char* format;  // the cell's number format, or its text
  } cases[] = {
      {"   0.000", true, 0.0f, "0.000", Kind::kNumber, 0.0, "0.000"},
      {"  -2.473", true, -2.473f, "-2.473", Kind::kNumber, -2.473, "0.000"},
      {"   -.500", true, -0.5f, "-.500", Kind::kNumber, -0.5, "0.000"},
      {"+1.5", true, 1.5f, "+1.5", Kind::kNumber, 1.5, "0.0"},
      {"12.", true, 12.0f, "12.", Kind::kNumber, 12.0, "0"},
      // Blanks inside a field are ignored by every reader.
      {"- 0.5", true, -0.5f, "-0.5", Kind::kNumber, -0.5, "0.0"},
      {"1 234", true, 1234.0f, "1234", Kind::kNumber, 1234.0, "0"},
      {"1.5 E+02", true, 150.0f, "1.5E+02", Kind::kNumber, 150.0, "0.0E+00"},
      {" 5.52 E 01", true, 55.2f, "5.52E+01", Kind::kNumber, 55.2, "0.00E+00"},
      {"- .2091E02", true, -20.91f, "-.2091E02", Kind::kNumber, -20.91, "0.000E+00"},
      {"-2.5E - 04", true, -0.00025f, "-2.5E-04", Kind::kNumber, -0.00025, "0.0E+00"},
      // Exponents: a letter (any case, "D" too) or a bare sign.
      {" .105E 00", true, 0.105f, ".105E+00", Kind::kNumber, 0.105, "0.00E+00"},
      {"0.1234D+01", true, 1.234f, "0.1234E+01", Kind::kNumber, 1.234, "0.000E+00"},
      {"0.1234d-01", true, 0.01234f, "0.1234E-01", Kind::kNumber, 0.01234, "0.000E+00"},
      {"1.5e2", true, 150.0f, "1.5e2", Kind::kNumber, 150.0, "0.0E+0"},
      {"1.5-03", true, 0.0015f, "1.5E-03", Kind::kNumber, 0.0015, "0.0E+00"},
      {"1.0E-400", true, 0.0f, "1.0E-400", Kind::kNumber, 0.0, "0.0E+000"},  // underflow
      // No number: the twin writes the text (marked where it reads as a formula).
      {"", true, 0.0f, "", Kind::kBlank, 0, ""},
      {"          ", true, 0.0f, "", Kind::kBlank, 0, ""},
      {"  ********", false, 0, "********", Kind::kText, 0, "********"},
      {"-", false, 0, "'-", Kind::kText, 0, "-"},
      {".", false, 0, ".", Kind::kText, 0, "."},
      {"1.5E", false, 0, "1.5E", Kind::kText, 0, "1.5E"},
      {"1.5E+", false, 0, "1.5E+", Kind::kText, 0, "1.5E+"},
      {"E5", false, 0, "E5", Kind::kText, 0, "E5"},
      {"1.2.3", false, 0, "1.2.3", Kind::kText, 0, "1.2.3"},
      {"1.5E+02x", false, 0, "1.5E+02x", Kind::kText, 0, "1.5E+02x"},
      {"5 -", false, 0, "5 -", Kind::kText, 0, "5 -"},
      {"--1", false, 0, "'--1", Kind::kText, 0, "--1"},
      {"0x10", false, 0, "0x10", Kind::kText, 0, "0x10"},
      {"nan", false, 0, "nan", Kind::kText, 0, "nan"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    float f = -1.0f;
    EXPECT_EQ(parse_real_field(c.field, 0, f), c.real);
    if (c.real) {
      EXPECT_EQ(f, c.as_float);
    }
    std::string csv;
    append_csv_value(csv, c.field);
    EXPECT_EQ(csv, c.csv);
    FieldCell cell = field_cell(c.field);
    ASSERT_EQ(cell.kind, c.cell);
    double d = -1;
    EXPECT_EQ(field_double(c.field, d), c.cell == Kind::kNumber);
    if (c.cell == Kind::kNumber) {
      EXPECT_EQ(cell.number, c.number);
      EXPECT_EQ(d, c.number);
      EXPECT_EQ(cell.format, c.format);
    } else {
      EXPECT_EQ(cell.text, c.format);
    }
  }
}

TEST(NumberScannerTest, BeyondDoubleRangeOnlyTheTextIsKept) {
  // The digits are a number's, the value is none: the twin keeps them as they are, and
  // the cell, having no number to hold, holds the text.
  std::string csv;
  append_csv_value(csv, "1.0E+400");
  EXPECT_EQ(csv, "1.0E+400");
  EXPECT_EQ(field_cell("1.0E+400").kind, Kind::kText);
  double d = 0;
  EXPECT_FALSE(field_double("1.0E+400", d));
  float f = 0;
  EXPECT_FALSE(parse_real_field("1.0E+40", 0, f));  // beyond single precision
}

TEST(NumberScannerTest, DecimalsAreImpliedOnlyWhereTheFieldsDecimalsAreKnown) {
  // A header field without a point has its decimals implied by the format; a data
  // value, a twin's text and a cell never do.
  struct Case {
    const char* field;
    int implied;
    float value;
  } cases[] = {
      {"    1234", 3, 1.234f}, {" 1 234", 3, 1.234f},         {"  12.5", 3, 12.5f},
      {"1234E+1", 3, 12.34f},  {"   -50", 2, -0.5f},          {"1234", 0, 1234.0f},
      {"        ", 3, 0.0f},   {"123456789", 3, 123456.789f},
  };
  for (const Case& c : cases) {
    float f = 0;
    ASSERT_TRUE(parse_real_field(c.field, c.implied, f)) << c.field;
    EXPECT_EQ(f, c.value) << c.field;
  }
  FieldNumber n;
  ASSERT_TRUE(parse_field_number("    1234", n));
  EXPECT_EQ(n.value, 1234.0);
}

// The double from_chars gives for the field's canonical text: the reference the
// scanner's own shortcut must meet exactly.
double reference(std::string_view field) {
  std::string text;
  EXPECT_TRUE(append_number_text(text, field)) << field;
  const char* first = text.data() + (text[0] == '+' ? 1 : 0);
  double v = 0;
  auto [ptr, ec] = std::from_chars(first, text.data() + text.size(), v);
  EXPECT_TRUE(ec == std::errc() && ptr == text.data() + text.size()) << field;
  return v;
}

void expect_bits(std::string_view field) {
  double got = 0;
  ASSERT_TRUE(field_double(field, got)) << field;
  double want = reference(field);
  EXPECT_EQ(std::signbit(got), std::signbit(want)) << field;
  EXPECT_EQ(got, want) << field;
}

TEST(NumberScannerTest, PlainFieldsGiveExactlyTheDoubleFromCharsGives) {
  // Near the edges of the one-operation shortcut and on either side of them.
  for (const char* field : {
           "0",
           "-0",
           "-0.0",
           "+0.000",
           "0.1",
           "-.1",
           "0.3",
           "2.675",
           "1.005",
           "9007199254740992",      // 2^53, the largest exact whole number taken
           "9007199254740993",      // 2^53 + 1: not exact, from_chars decides
           "0.9007199254740993",    // the same digits with 16 decimals
           "1234567890123456789",   // 19 digits
           "12345678901234567890",  // 20 digits
           "1e22",
           "1e23",
           "1.5e-22",
           "1.5e-23",
           "0.1234567E+02",
           "-0.1234567E-01",
           "1e0000",
           "1e00001",
           ".0000000000000000000001",
           "123456.789012345678",
           "4.9406564584124654e-324",
           "1.7976931348623157e308",
           "0.1e-21",
           "5.",
       }) {
    expect_bits(field);
  }
}

TEST(NumberScannerTest, RandomFieldsGiveExactlyTheDoubleFromCharsGives) {
  std::mt19937_64 random(20261231);
  std::uniform_int_distribution<int> digits(1, 19), exponents(-30, 30), pick(0, 9);
  char field[64];
  for (int i = 0; i < 200000; ++i) {
    int n = digits(random);
    int point = std::uniform_int_distribution<int>(0, n)(random);
    int k = 0;
    if (pick(random) < 3) field[k++] = '-';
    for (int j = 0; j < n; ++j) {
      if (j == point) field[k++] = '.';
      field[k++] = static_cast<char>('0' + pick(random));
    }
    if (pick(random) < 4) {
      k += std::snprintf(field + k, sizeof field - static_cast<std::size_t>(k), "E%+03d",
                         exponents(random));
    }
    expect_bits(std::string_view(field, static_cast<std::size_t>(k)));
    if (HasFailure()) return;
  }
}

// A data field as a block holds it: right-aligned in its width (or filling it, or
// left-aligned), with any sign, digit count, point and exponent.
std::string data_field(std::mt19937_64& random) {
  std::uniform_int_distribution<int> digits(1, 17), pick(0, 9), width(6, 24);
  int n = digits(random);
  int point = std::uniform_int_distribution<int>(-1, n)(random);  // -1: none
  std::string number;
  int sign = pick(random);
  if (sign < 4) number += sign < 3 ? '-' : '+';
  // Mostly leading digits that are not all zeros; sometimes a run of zeros.
  bool zeros = pick(random) == 0;
  for (int j = 0; j < n; ++j) {
    if (j == point) number += '.';
    number += static_cast<char>('0' + (zeros && j < n - 1 ? 0 : pick(random)));
  }
  switch (pick(random)) {
    case 0:
    case 1:
    case 2: {
      int e = std::uniform_int_distribution<int>(-40, 40)(random);
      char text[16];
      std::snprintf(text, sizeof text, pick(random) < 5 ? "E%+03d" : "e%d", e);
      number += text;
      break;
    }
    case 3: {
      // Far out: subnormal, underflowing or near the largest double.
      int e = std::uniform_int_distribution<int>(-340, 310)(random);
      number += "E" + std::to_string(e);
      break;
    }
    default:
      break;
  }
  int w = std::max(width(random), static_cast<int>(number.size()));
  std::size_t blanks = static_cast<std::size_t>(w) - number.size();
  switch (pick(random)) {
    case 0:
      return number;  // the field filled to its width
    case 1:
      return number + std::string(blanks, ' ');
    case 2:
      return std::string(blanks / 2, ' ') + number + std::string(blanks - blanks / 2, ' ');
    default:
      return std::string(blanks, ' ') + number;
  }
}

TEST(NumberScannerTest, DataFieldsOfEveryShapeGiveExactlyTheDoubleFromCharsGives) {
  std::mt19937_64 random(20270101);
  for (int i = 0; i < 300000; ++i) {
    std::string field = data_field(random);
    double got = 0;
    std::string text;
    ASSERT_TRUE(append_number_text(text, field)) << field;
    const char* first = text.data() + (text[0] == '+' ? 1 : 0);
    double want = 0;
    auto [ptr, ec] = std::from_chars(first, text.data() + text.size(), want);
    ASSERT_EQ(ptr, text.data() + text.size()) << field;
    if (ec == std::errc::result_out_of_range) {
      // Beyond the doubles: an underflow is a signed zero, an overflow no value.
      bool under = text.find("E-") != std::string::npos || text.find("e-") != std::string::npos;
      ASSERT_EQ(field_double(field, got), under) << field;
      if (under) {
        EXPECT_EQ(std::signbit(got), text[0] == '-') << field;
        EXPECT_EQ(got, 0.0) << field;
      }
      continue;
    }
    ASSERT_TRUE(field_double(field, got)) << field;
    EXPECT_EQ(std::signbit(got), std::signbit(want)) << field;
    EXPECT_EQ(got, want) << field;
    if (HasFailure()) return;
  }
}

TEST(NumberScannerTest, QuotientsNearTheMiddleOfTwoDoublesRoundAsFromCharsDoes) {
  // The point half-way from a double to the next (exact in a wider type where there is
  // one), cut after k decimals, and the same digits one less and one more at the end.
  for (int k = 1; k <= 22; ++k) {
    for (double x : {0.1, 0.3, 1.0, 2.5, 7.0, 123.456, 98765.4321, 4503599627370495.5}) {
      long double half = static_cast<long double>(x) +
                         (static_cast<long double>(std::nextafter(x, 2 * x + 1)) - x) / 2;
      char text[96];
      std::snprintf(text, sizeof text, "%.*Lf", k, half);
      std::string cut = text;
      std::string stem = cut.substr(0, cut.size() - 1);
      char last = cut.back();
      for (const std::string& field : {cut, stem + static_cast<char>(last == '0' ? '1' : last - 1),
                                       stem + static_cast<char>(last == '9' ? '8' : last + 1)}) {
        expect_bits(field);
        expect_bits("   " + field);
        expect_bits("-" + field + "  ");
      }
    }
  }
}

}  // namespace
}  // namespace quintrel
