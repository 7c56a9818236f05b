// A time panel's pixel columns from the lines of a pair file, as the read-back
// passes them: over the axis the file's announced first and last times give
// when its rows lie within it, else over the axis its rows give, in a second
// pass; the spans are those of every value placed over the axis drawn.
#include "plot/plot_panels.h"

#include <gtest/gtest.h>

#include "support/announcements.h"
#include "testing/volume_files.h"

namespace quintrel::testing {
namespace {

struct Span {
  int column;
  float first, second;
  bool operator==(const Span&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Span& s) {
  return os << "{" << s.column << ", " << s.first << ", " << s.second << "}";
}

TEST(PlotPanelsTest, ValuesArePlacedOverTheAxisTheirTimesGive) {
  // Five pairs 0.01 s apart, values 0, 1, -2, 0.5, 2; 0.01 read as a float falls just
  // short of a column's start.
  const std::vector<std::string> in_order = {"      0.000      0.000", "      0.010      1.000",
                                             "      0.020     -2.000", "      0.030      0.500",
                                             "      0.040      2.000"};
  std::vector<std::string> late = in_order;
  late[1] = "      0.080      1.000";  // past the last row's time
  const std::vector<Span> over_04 = {
      {0, 0, 0}, {199, 1, 1}, {399, -2, -2}, {599, .5, .5}, {799, 2, 2}};
  struct Case {
    const char* what;
    std::vector<std::string> rows;
    TimeSpan announced;
    int passes;
    double hi;
    std::vector<Span> spans;
  } cases[] = {
      {"in order", in_order, {"0.000", "0.040"}, 1, 0.04, over_04},
      {"first and last swapped", in_order, {"0.040", "0.000"}, 1, 0.04, over_04},
      {"announced ends past the rows' extremes within one axis",
       in_order,
       {"0.001", "0.039"},
       1,
       0.04,
       over_04},
      {"a row past the last",
       late,
       {"0.000", "0.040"},
       2,
       0.08,
       {{0, 0, 0}, {199, -2, -2}, {299, .5, .5}, {399, 2, 2}, {799, 1, 1}}},
      {"no times announced", in_order, {}, 2, 0.04, over_04},
      {"no row with a time", {"      *****      1.000"}, {}, 1, 1, {}},
  };
  for (const Case& c : cases) {
    MemoryRun m;
    std::vector<std::string> lines = {"       Time  v1Achn003"};
    lines.insert(lines.end(), c.rows.begin(), c.rows.end());
    m.fs.files()["f.003"] = lf(lines);
    FinishedFile file{"f.003", "pairs", CellLayout{{11, 11}, {11, 11}}, 3, c.announced};
    PlotNotes notes;
    PlotPanels panels(notes);
    panels.begin(file, m.console, "");
    int passes = 0;
    do {
      ++passes;
      int lu = m.open_input("f.003");
      TextReader& in = m.run.units.reader(lu);
      for (std::string_view line; in.next_line(line);) panels.line(line, in);
      m.run.units.close(lu);
    } while (panels.end() && passes < 3);
    EXPECT_EQ(passes, c.passes) << c.what;
    ASSERT_EQ(notes.files.size(), 1u);
    const TimePanel& panel = notes.files[0].time;
    EXPECT_EQ(notes.files[0].shape, PlottedFile::Shape::kPairs);
    EXPECT_EQ(panel.x.lo, c.rows.size() > 1 ? 0.0 : -1.0) << c.what;
    EXPECT_DOUBLE_EQ(panel.x.hi, c.hi) << c.what;
    ASSERT_EQ(panel.traces.size(), 1u);
    EXPECT_EQ(panel.traces[0].heading, "v1Achn003");
    std::vector<Span> spans;
    for (const PixelSpan& s : panel.traces[0].spans) spans.push_back({s.column, s.first, s.second});
    EXPECT_EQ(spans, c.spans) << c.what;
  }
}

}  // namespace
}  // namespace quintrel::testing
