/*
 * Checks how a fixed-width text field becomes a spreadsheet cell, and how computed values are
 * rounded to the decimals they are written with. Table-driven tests pass sample texts to
 * field_cell and parse_field_number and compare the kind, number, format or text that comes back;
 * the last test covers the rounding and format helpers. Rows share no state, and a failing row
 * prints its input.
 */
#include "workbook/workbook_cells.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/fixed_io/fixed_io.h"

namespace quintrel {
namespace {

using Kind = FieldCell::Kind;

TEST(WorkbookCellsTest, FieldTextsGiveTheirNumberAndFormat) {
  // A scientific format has one digit before the point and the other significant digits after it.
  // 12.50E+100 has four digits and a three-digit exponent, hence 0.000E+000; the leading zero of
  // 0.1234D+01 does not count, hence 0.000E+00.
  struct Case {
    const char* field;
    double value;
    const char* format;
  } cases[] = {
      // Fixed decimals, as the column files hold them.
      {"   0.000", 0.0, "0.000"},
      {"  -2.473", -2.473, "0.000"},
      {"-18.925", -18.925, "0.000"},
      {"-5.220555", -5.220555, "0.000000"},
      {"-10.468224", -10.468224, "0.000000"},
      {"0.47006186", 0.47006186, "0.00000000"},
      {"   -.500", -0.5, "0.000"},  // a tight field dropped its leading zero
      {"+1.5", 1.5, "0.0"},
      {"12.", 12.0, "0"},
      {"   12345", 12345.0, "0"},  // no point: a whole number, as it reads
      {"  10000.000", 10000.0, "0.000"},
      {"0.1234567890123", 0.1234567890123, "0.0000000000000"},
      // Exponent forms: scientific with the field's significant and exponent digits.
      {" .105E 00", 0.105, "0.00E+00"},
      {".105E+00", 0.105, "0.00E+00"},
      {"-0.1234567E+01", -1.234567, "0.000000E+00"},
      {"0.1234D+01", 1.234, "0.000E+00"},
      {"0.1234d-01", 0.01234, "0.000E+00"},
      {"1.5-03", 0.0015, "0.0E+00"},
      {"1.5+3", 1500.0, "0.0E+0"},
      {"-2.5E - 04", -0.00025, "0.0E+00"},
      {"12.50E+100", 1.25e101, "0.000E+000"},
      {"0.000E+00", 0.0, "0.000E+00"},  // a zero keeps all its digits
      {"1E5", 1e5, "0E+0"},
      {"1.0E-400", 0.0, "0.0E+000"},  // below the smallest double: a zero
  };
  for (const Case& c : cases) {
    FieldCell cell = field_cell(c.field);
    // A wrong kind ends the whole test here, while a mismatch in the two checks below lets later
    // rows run.
    ASSERT_EQ(cell.kind, Kind::kNumber) << c.field;
    EXPECT_EQ(cell.number, c.value) << c.field;
    EXPECT_EQ(cell.format, c.format) << c.field;
  }
}

TEST(WorkbookCellsTest, TheNumberIsTheDoubleNearestTheText) {
  // Not the float a single-precision reading gives: every digit of the text counts.
  struct Case {
    const char* field;
    double value;
  } cases[] = {
      {"0.1", 0.1},
      {"-2.473", -2.473},
      {"0.47006186", 0.47006186},
      {"123456789.123456789", 123456789.123456789},
      {"0.1234567D+01", 1.234567},
      {"-.1E-05", -1e-6},
  };
  for (const Case& c : cases) {
    FieldNumber n;
    ASSERT_TRUE(parse_field_number(c.field, n)) << c.field;
    EXPECT_EQ(n.value, c.value) << c.field;
    // Each value in the table must be one that float cannot hold exactly: 0.1 comes back from
    // float as about 0.1000000015, but 0.5 would come back unchanged and fail here on a right
    // answer.
    EXPECT_NE(n.value, static_cast<double>(static_cast<float>(c.value))) << c.field;
  }
}

TEST(WorkbookCellsTest, OtherFieldsAreTextOrNothing) {
  // Text loses its leading spaces but is otherwise kept as it stands. The C library's strtod would
  // accept nan, inf and 0x10, so those rows hold the parser to plain decimal forms. Overflow stays
  // text, unlike the underflow above, which becomes zero.
  struct Case {
    const char* field;
    Kind kind;
    const char* text;
  } cases[] = {
      {"", Kind::kBlank, ""},
      {"          ", Kind::kBlank, ""},
      {"  ********", Kind::kText, "********"},
      {"  A_ch012", Kind::kText, "A_ch012"},
      {"Sa05%Ch01", Kind::kText, "Sa05%Ch01"},
      {"-", Kind::kText, "-"},
      {".", Kind::kText, "."},
      {"1.5E", Kind::kText, "1.5E"},
      {"1.5E+", Kind::kText, "1.5E+"},
      {"E5", Kind::kText, "E5"},
      {"1.2.3", Kind::kText, "1.2.3"},
      {"1.5E+02x", Kind::kText, "1.5E+02x"},
      {"1.0E+400", Kind::kText, "1.0E+400"},  // beyond double precision
      {"nan", Kind::kText, "nan"},
      {"inf", Kind::kText, "inf"},
      {"0x10", Kind::kText, "0x10"},
      {"--1", Kind::kText, "--1"},
  };
  for (const Case& c : cases) {
    FieldCell cell = field_cell(c.field);
    EXPECT_EQ(cell.kind, c.kind) << c.field;
    EXPECT_EQ(cell.text, c.text) << c.field;
  }
}

TEST(WorkbookCellsTest, ValuesAsTheFilesWriteThem) {
  // The results are compared exactly. -2.0625 is a true tie in binary, 2 + 1/16, so rounding half
  // to even would give -2.062 instead.
  struct Case {
    double value;
    int decimals;
    double written;
  } cases[] = {
      {static_cast<double>(0.01f * 183.0f), 3, 1.83},
      {static_cast<double>(0.005f * 3.0f), 3, 0.015},
      {0.0004999, 3, 0.0},
      {0.0005, 3, 0.001},  // an exact half goes away from zero
      {-2.0625, 3, -2.063},
      {12345.6789, 3, 12345.679},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(written_with(c.value, c.decimals), c.written) << c.value;
  }
  // Widened to double, 0.01f is about 0.00999999978; the result must be the double of the short
  // decimal.
  EXPECT_EQ(float_as_written(static_cast<double>(0.01f)), 0.01);
  EXPECT_EQ(float_as_written(static_cast<double>(0.0025f)), 0.0025);
  // With no decimals the point goes too, giving the same format field_cell gives a whole number.
  EXPECT_EQ(decimals_format(0), "0");
  EXPECT_EQ(decimals_format(4), "0.0000");
}

}  // namespace
}  // namespace quintrel
