#include "support/fixed_io.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include "support/memory_file_system.h"
#include "support/stop.h"

namespace quintrel {
namespace {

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

TEST(FixedIoTest, RealFields) {
  struct Case {
    const char* field;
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

class ReadValuesTest : public ::testing::Test {
 protected:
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
  EXPECT_EQ(w[0], 0.0f);
  EXPECT_EQ(read_real_values(in, w, 4, 6, 3).status, kReadOk);
  EXPECT_EQ(w[0], 0.003f);
}

TEST_F(ReadValuesTest, TextFieldsKeepTheirWidth) {
  TextReader& in = reader("  -0.12345  0.678\r\n");
  std::vector<std::string> v(3);
  EXPECT_EQ(read_text_values(in, v, 8, 10).status, kReadOk);
  EXPECT_EQ(v[0], "  -0.12345");
  EXPECT_EQ(v[1], "  0.678   ");
  EXPECT_EQ(v[2], "          ");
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
  std::string s;
  for (const FormatItem& it : f.items()) {
    if (!s.empty()) s += ' ';
    s += std::to_string(it.count) + it.kind;
    if (it.kind != 'x') s += std::to_string(it.width);
    if (it.kind == 'f') s += "." + std::to_string(it.decimals);
  }
  return s;
}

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
