/*
 * Tests the CSV twin, a comma-separated copy of a finished fixed-column file. The first tests call
 * the append functions directly, from a single field up to a full record. The next ones announce a
 * file through TwinRun, whose extras then read it back and write "<name>.csv". The last ones let
 * the column, pair and spectra writers make the announcement themselves. For a pair file that
 * happens in report(), so the twin must not exist before it.
 */
#include "csv/csv_twin.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "columns/vol1_pairs.h"
#include "columns/write_cols.h"
#include "driver/run_extras.h"
#include "platform/stop.h"
#include "spectra/spectra_file_writer.h"
#include "testing/volume_files.h"

namespace quintrel {
namespace {

using testing::crlf;
using testing::lf;
using testing::MemoryRun;

// A run that asks for CSV twins: its extras follow it while this lives.
struct TwinRun : MemoryRun {
  // The base class is built first and the member extras second, so the run exists when extras
  // takes hold of it, and extras is ready when the body passes on the words.
  explicit TwinRun(bool csv = true, int ktest = 0) { extras.take_words(csv, "", "", ktest); }
  /// Announces the fixed-column file `name`, whose lines `layout` cuts.
  void announce(const std::string& name, CellLayout layout) {
    // Sends the notice by hand, so a test can pair any file text with any layout without running a
    // writer.
    run.news.finished(FinishedFile{name, "A", std::move(layout)});
  }
  RunExtras extras{run};
};

TEST(CsvTwinTest, FieldsAreTrimmedAndQuotedWhenNeeded) {
  struct Case {
    const char* text;
    const char* field;
  } cases[] = {
      {"  -0.123", "-0.123"},
      {"-10.468224", "-10.468224"},
      {"   V_ch001", "V_ch001"},
      {"0.5   ", "0.5"},
      {"", ""},
      {"     ", ""},
      {" 1 234 ", "1 234"},  // inner blanks are the field's own
      {"1,234.5", "\"1,234.5\""},
      {" 12\"3 ", "\"12\"\"3\""},
      {"\"", "\"\"\"\""},
      {"a\rb", "\"a\rb\""},
      {"a\nb", "\"a\nb\""},
      {"********", "********"},
      {"\t0.5", "'\t0.5"},  // only blanks are trimmed; a tab leads a formula
  };
  for (const Case& c : cases) {
    // The text already in `out` shows that the function appends and leaves what stands before it
    // alone.
    std::string out = "x,";
    append_csv_field(out, c.text);
    EXPECT_EQ(out, std::string("x,") + c.field) << "text [" << c.text << "]";
  }
}

TEST(CsvTwinTest, ValueFieldsAreWrittenAsTheNumbersTheyStandFor) {
  // The rewriting is all or nothing: when the text as a whole reads as a number, its blanks go and
  // its exponent is put in the "E" form, so "1.5 -03" becomes 1.5E-03. Otherwise the text is
  // merely trimmed, quoted or marked as any other: "1.5-" has no exponent digits and stays, and "1
  // ,5" keeps its inner blank.
  struct Case {
    const char* text;
    const char* field;
  } cases[] = {
      // A blank for the exponent's sign is the "+" it stands for.
      {"  .105E 00", ".105E+00"},
      {" -.275E 02", "-.275E+02"},
      {".105E  5", ".105E+5"},
      {".105e 00", ".105e+00"},
      {"  .275E-02", ".275E-02"},
      {".275E -02", ".275E-02"},
      {"1.5E+03", "1.5E+03"},
      {"1.5E03", "1.5E03"},
      // A "D" exponent becomes "E".
      {"  0.1234567D+01", "0.1234567E+01"},
      {"-1.5d-03", "-1.5E-03"},
      {"1.5D 02", "1.5E+02"},
      // A bare-sign exponent gets its "E".
      {"1.5-03", "1.5E-03"},
      {"-1.5+03", "-1.5E+03"},
      {".5-10", ".5E-10"},
      {"12-3", "12E-3"},
      {"1.5 -03", "1.5E-03"},
      // Blanks inside a number go; its digits stay as they are.
      {" 1 234 ", "1234"},
      {"- 0.5", "-0.5"},
      {"1.2 E 03", "1.2E+03"},
      {"-10.468224", "-10.468224"},
      {"0.000", "0.000"},
      {"007.50", "007.50"},
      {"+.5", "+.5"},
      {"12345", "12345"},
      {"5.", "5."},
      // A field that is no number stays as it is.
      {"", ""},
      {"     ", ""},
      {"********", "********"},
      {"-", "'-"},
      {".", "."},
      {"1.5E", "1.5E"},
      {"1.5E+", "1.5E+"},
      {"1.5E 0x", "1.5E 0x"},
      {"1.2.3", "1.2.3"},
      {"E05", "E05"},
      {"-+5", "'-+5"},
      {"1.5-", "1.5-"},
      {"1 ,5", "\"1 ,5\""},
      {"n/a", "n/a"},
  };
  for (const Case& c : cases) {
    std::string out = "x,";
    append_csv_value(out, c.text);
    EXPECT_EQ(out, std::string("x,") + c.field) << "text [" << c.text << "]";
  }
}

// A spreadsheet runs a field that starts as a formula does; the apostrophe keeps it
// text. Numbers, whatever their sign, are left alone.
TEST(CsvTwinTest, TextsThatReadAsFormulasAreKeptText) {
  // The two columns part where a text is a number in Fortran style only: "-1.5D-03" is rewritten
  // as a value, but as plain text it keeps its "D" and gets the apostrophe for its leading minus.
  // The apostrophe goes inside the quotes when a field needs both.
  struct Case {
    const char* text;
    const char* value;  // as a data field
    const char* field;  // as a heading or any other text
  } cases[] = {
      {"=1+2*3", "'=1+2*3", "'=1+2*3"},
      {"  =1+2*3  ", "'=1+2*3", "'=1+2*3"},
      {"+1+2*3", "'+1+2*3", "'+1+2*3"},
      {"-1+2*3", "'-1+2*3", "'-1+2*3"},
      {"@SUM(A1)", "'@SUM(A1)", "'@SUM(A1)"},
      {"\t=1", "'\t=1", "'\t=1"},
      {"\r=1", "\"'\r=1\"", "\"'\r=1\""},
      {"=A1,2", "\"'=A1,2\"", "\"'=A1,2\""},
      {"=\"x\"", "\"'=\"\"x\"\"\"", "\"'=\"\"x\"\"\""},
      {"-x", "'-x", "'-x"},
      // Numbers stay as they are.
      {"-5.220555", "-5.220555", "-5.220555"},
      {"+.5", "+.5", "+.5"},
      {"-1.5E-03", "-1.5E-03", "-1.5E-03"},
      {"-1.5D-03", "-1.5E-03", "'-1.5D-03"},  // a spreadsheet reads no "D"
      {"-1.5-03", "-1.5E-03", "'-1.5-03"},
      {"-.105E 00", "-.105E+00", "'-.105E 00"},
      // Other texts too.
      {"A=1", "A=1", "A=1"},
      {"********", "********", "********"},
  };
  for (const Case& c : cases) {
    std::string value = "x,", field = "x,";
    append_csv_value(value, c.text);
    append_csv_field(field, c.text);
    EXPECT_EQ(value, std::string("x,") + c.value) << "value [" << c.text << "]";
    EXPECT_EQ(field, std::string("x,") + c.field) << "field [" << c.text << "]";
  }
}

TEST(CsvTwinTest, RecordsAreCutByTheWidthsNotAtBlanks) {
  // Cells are found by position, so values that touch are still split: in the third case
  // characters 0 to 8 are the time, the next ten -5.2205551 and the last ten -10.468224. A line
  // that ends early gives empty cells, so a record has as many fields as there are widths; an
  // empty line with two widths becomes a single comma.
  struct Case {
    const char* name;
    const char* line;
    std::vector<int> widths;
    const char* record;
  } cases[] = {
      {"column heading", "    Time    A_ch001   A_ch002", {9, 10, 10}, "Time,A_ch001,A_ch002"},
      {"A1 heading", "    Time  A1_ch001 A1_ch002", {9, 9, 9}, "Time,A1_ch001,A1_ch002"},
      {"touching values",
       "   0.005 -5.2205551-10.468224",
       {9, 10, 10},
       "0.005,-5.2205551,-10.468224"},
      {"widths per channel",
       "   0.000   -123.456 -12.345-1234567.8901234567 ",
       {9, 10, 8, 20},
       "0.000,-123.456,-12.345,-1234567.8901234567"},
      {"time written in full", "10000.000  0.456 -0.001", {9, 7, 7}, "10000.000,0.456,-0.001"},
      {"pair of a long time", "1234567.000-123456.000", {11, 11}, "1234567.000,-123456.000"},
      {"spectra heading", "    Prd  Sa05%Ch01 Psv05%Ch12", {7, 11, 11}, "Prd,Sa05%Ch01,Psv05%Ch12"},
      {"spectra row", "  0.040 0.47006186-0.1996838", {7, 11, 11}, "0.040,0.47006186,-0.1996838"},
      {"short line", "    Prd  Sa05%Ch01", {7, 11, 11}, "Prd,Sa05%Ch01,"},
      {"blank field", "   0.000           0.5", {9, 10, 3}, "0.000,,0.5"},
      {"comma in a field", "   0.000   1,234.5", {9, 9}, "0.000,\"1,234.5\""},
      {"empty line", "", {9, 10}, ","},
  };
  for (const Case& c : cases) {
    std::string out;
    append_csv_record(out, c.line, c.widths);
    // Records end in CR LF, whatever line ends the fixed-column file has.
    EXPECT_EQ(out, std::string(c.record) + "\r\n") << c.name;
  }
}

TEST(CsvTwinTest, OnlyDataRowsAreReadAsNumbers) {
  // With values off, the heading cell "1D 2" stays as it is; read as a number it would turn into
  // 1E+2.
  struct Case {
    const char* name;
    const char* line;
    bool values;
    const char* record;
  } cases[] = {
      {"spectra row", "  0.040  .275E-02  .105E 00", true, "0.040,.275E-02,.105E+00"},
      {"bare signs", "   0.010  1.50-03 -2.5+01", true, "0.010,1.50E-03,-2.5E+01"},
      {"heading stays text", "  1D 2 Sa05%Ch01", false, "1D 2,Sa05%Ch01"},
  };
  // One list of widths per case, matched by index, so a new case needs a new list at the same
  // place.
  const std::vector<int> widths[] = {{7, 10, 10}, {9, 8, 8}, {6, 10}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    std::string out;
    append_csv_record(out, cases[i].line, widths[i], cases[i].values);
    EXPECT_EQ(out, std::string(cases[i].record) + "\r\n") << cases[i].name;
  }
}

TEST(CsvTwinTest, WritesTheTwinOfAFileOnDisk) {
  // The heading is not counted as a row: three lines give "(2 rows)", two give "(1 row)" in the
  // singular, and a heading alone gives "(0 rows)".
  struct Case {
    std::vector<std::string> lines;
    const char* twin;
    const char* summary;
  } cases[] = {
      {{"    Time    A_ch001   A_ch002", "   0.000 -5.2205551-10.468224",
        "   0.005      0.001     1.500"},
       "Time,A_ch001,A_ch002\r\n0.000,-5.2205551,-10.468224\r\n0.005,0.001,1.500\r\n",
       "File data/quake.acc.csv written as the CSV twin of data/quake.acc (2 rows)."},
      {{"    Time    A_ch001   A_ch002", "   0.000      0.001     1.500"},
       "Time,A_ch001,A_ch002\r\n0.000,0.001,1.500\r\n",
       "File data/quake.acc.csv written as the CSV twin of data/quake.acc (1 row)."},
      {{"    Time    A_ch001   A_ch002"},
       "Time,A_ch001,A_ch002\r\n",
       "File data/quake.acc.csv written as the CSV twin of data/quake.acc (0 rows)."},
  };
  for (const Case& c : cases) {
    TwinRun m;
    m.fs.files()["data/quake.acc"] = lf(c.lines);
    // An old twin must be replaced; if it were added to, its text would show in the comparison.
    m.fs.files()["data/quake.acc.csv"] = "an old twin\r\n";
    m.announce("data/quake.acc", CellLayout{{9, 10, 10}, {9, 10, 10}});
    EXPECT_EQ(m.file("data/quake.acc.csv"), c.twin) << c.summary;
    EXPECT_EQ(m.file("data/quake.acc"), lf(c.lines)) << "the fixed-column file stays as it was";
    EXPECT_EQ(m.finish(), std::string(c.summary) + "\n");
  }
}

TEST(CsvTwinTest, TakesItsTwoUnitsOnceAndClosesThem) {
  TwinRun m;
  m.fs.files()["q.001"] = lf({"       Time  v1Achn001", "      0.000      1.000"});
  // This call takes a unit itself. The first announcement takes the next two and the later ones
  // reuse them, so the call after the loop gets first + 3.
  int first = m.run.nextlu();
  for (int i = 0; i < 3; ++i) m.announce("q.001", CellLayout{{11, 11}, {11, 11}});
  EXPECT_EQ(m.run.nextlu(), first + 3);
  EXPECT_FALSE(m.run.units.is_open(first + 1));
  EXPECT_FALSE(m.run.units.is_open(first + 2));
  EXPECT_EQ(m.file("q.001.csv"), "Time,v1Achn001\r\n0.000,1.000\r\n");
}

TEST(CsvTwinTest, TracesAtKtestOne) {
  TwinRun m(true, 1);
  // A heading without data rows is enough here; the summary comes after both trace lines.
  m.fs.files()["q.Sa"] = lf({"    Prd  Sa05%Ch01"});
  m.announce("q.Sa", CellLayout{{7, 11}, {7, 11}});
  EXPECT_EQ(m.finish(),
            " >>In write_csv_twin, file= q.Sa.csv\n <<Lv write_csv_twin\n"
            "File q.Sa.csv written as the CSV twin of q.Sa (0 rows).\n");
}

TEST(CsvTwinTest, ATwinThatCannotBeWrittenIsFatal) {
  // The twin is unwritable in both cases. That the second one still reports the missing fixed file
  // shows that this file is opened before the twin.
  struct Case {
    const char* name;
    bool fixed_present;
    const char* message;
  } cases[] = {
      {"unwritable twin", true,
       "Could not open CSV file \"q.acc.csv\" for writing\n*Terminating*\n"},
      {"fixed file gone", false,
       "Could not read back \"q.acc\" to write its CSV twin\n*Terminating*\n"},
  };
  for (const Case& c : cases) {
    TwinRun m;
    if (c.fixed_present) m.fs.files()["q.acc"] = lf({"    Time    A_ch001"});
    m.fs.unwritable().insert("q.acc.csv");
    // stop_of() hands back the Stop that the call throws, so its status can be checked.
    Stop s = testing::stop_of([&] { m.announce("q.acc", CellLayout{{9, 10}, {9, 10}}); });
    EXPECT_EQ(s.status(), kFailureStatus) << c.name;
    std::string out = m.finish();
    EXPECT_NE(out.find(c.message), std::string::npos) << c.name << ": " << out;
    EXPECT_EQ(m.fs.files().count("q.acc.csv"), 0u) << c.name;
  }
}

TEST(CsvTwinTest, ColumnFilesGetTheirTwinWhenTheRunAsksForIt) {
  // The run without CSV checks that the column file is the same either way and that no twin
  // appears unasked.
  for (bool csv : {false, true}) {
    TwinRun m(csv);
    // Column ruler:                 1234567890
    m.fs.files()["A_chn.001"] = lf({"-5.2205551", "     0.001", "  1000.000"});
    m.fs.files()["A_chn.012"] = lf({"-10.468", "  0.456", " -0.789"});
    ColumnFileWriter w(m.run);
    // The channels differ in width, so the layout sent with the announcement must carry a width
    // for each column.
    const int chns[] = {1, 12}, widths[] = {10, 7};
    // A time step of 5000 s makes the third time too wide for its 8 characters.
    w.write_cols("quake.v2", "A", 2, chns, 3, 5000.0f, widths, 0);
    m.finish();
    EXPECT_EQ(m.file("quake.acc"),
              lf({"    Time    A_ch001   A_ch012", "   0.000 -5.2205551-10.468",
                  "5000.000      0.001  0.456", "10000.000   1000.000 -0.789"}));
    if (!csv) {
      EXPECT_EQ(m.fs.files().count("quake.acc.csv"), 0u);
      continue;
    }
    EXPECT_EQ(m.file("quake.acc.csv"),
              "Time,A_ch001,A_ch012\r\n"
              "0.000,-5.2205551,-10.468\r\n"
              "5000.000,0.001,0.456\r\n"
              "10000.000,1000.000,-0.789\r\n");
    // The twin is reported after the file it copies.
    EXPECT_EQ(m.file("quintrel.log"),
              "File quake.acc written with  2 columns of accel data, and time in Col 1.\n"
              "File quake.acc.csv written as the CSV twin of quake.acc (3 rows).\n");
  }
}

TEST(CsvTwinTest, PairTwinIsAnnouncedWithItsPairFile) {
  TwinRun m;
  // Column ruler:              12345678901234
  m.fs.files()["f.v1"] = crlf({"  0.000 -0.120  0.010  12345", "/&"});
  PairFileWriter w(m.run);
  // The pair file turns the digits "12345" into 12.345, and the twin shows the same number because
  // it is made from the pair file and not from the input.
  w.write_vol1_pairs(m.open_input("f.v1"), "f.v1", 2, 3, 0);
  EXPECT_EQ(m.fs.files().count("f.003.csv"), 0u) << "the channel is not known whole yet";
  EXPECT_EQ(m.out.str(), "") << "nothing is announced before report()";
  w.report();
  EXPECT_EQ(m.file("f.003.csv"), "Time,v1Achn003\r\n0.000,-0.120\r\n0.010,12.345\r\n");
  EXPECT_EQ(m.finish(),
            "File f.003 written with digitized t(i),a(i) pairs for Chn  3\n"
            "File f.003.csv written as the CSV twin of f.003 (2 rows).\n");
}

TEST(CsvTwinTest, SpectraTwinFollowsWideHeadings) {
  // Channel 100 makes its heading cell one character wider than that of channel 12: the heading
  // line has 7 + 11 + 12 = 30 characters and the data row 7 + 11 + 11 = 29. One list of widths
  // can't describe both lines, which is why a layout has one for the heading and one for the rows.
  TwinRun m;
  // One period, one damping, Sa group first: 4 groups of one 10-character value.
  m.fs.files()[spectra_temp_name(12)] = lf({"0.47006186  1.2000000.01726000 2.5957000"});
  m.fs.files()[spectra_temp_name(100)] = lf({"-0.1996838  1.1000000.00783000 1.2984000"});
  std::vector<float> damps = {0.05f}, prds = {0.04f};
  std::vector<std::int32_t> chnlist = {12, 100};
  // "Sa" picks the first ten characters of each temporary line; the other three groups must not
  // reach the file or its twin.
  SpectraFile(m.run).write_spectra_file("Sa", 2, 1, damps, 1, prds, chnlist, "quake.v3", 0);
  std::string out = m.finish();
  EXPECT_EQ(m.file("quake.Sa"),
            lf({"    Prd  Sa05%Ch12  Sa05%Ch100", "  0.040 0.47006186 -0.1996838"}));
  EXPECT_EQ(m.file("quake.Sa.csv"), "Prd,Sa05%Ch12,Sa05%Ch100\r\n0.040,0.47006186,-0.1996838\r\n");
  EXPECT_EQ(out,
            "File quake.Sa     prepared with  2 columns of Sa spectra data, prds in Col 1.\n"
            "File quake.Sa.csv written as the CSV twin of quake.Sa (1 row).\n");
  // The summary of the spectra file goes to the console alone, while that of the twin goes to the
  // log as well.
  EXPECT_EQ(m.file("quintrel.log"),
            "File quake.Sa.csv written as the CSV twin of quake.Sa (1 row).\n");
}

}  // namespace
}  // namespace quintrel
