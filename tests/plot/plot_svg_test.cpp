#include "plot/plot_svg.h"

#include <gtest/gtest.h>

namespace quintrel {
namespace {

TEST(PlotSvgTest, TenthsAreWrittenWithAtMostOneDecimal) {
  struct Case {
    long tenths;
    const char* text;
  } cases[] = {{0, "0"},      {5, "0.5"}, {-5, "-0.5"},    {123, "12.3"},
               {-120, "-12"}, {10, "1"},  {8005, "800.5"}, {-1, "-0.1"}};
  for (const Case& c : cases) {
    std::string out;
    append_tenths(out, c.tenths);
    EXPECT_EQ(out, c.text) << c.tenths;
  }
}

TEST(PlotSvgTest, TextIsEscapedForTheMarkup) {
  std::string out;
  append_escaped(out,
                 "A<B & \"C\" > D\x1a"
                 "E");
  // A control byte is shown as the replacement character, as in the workbook.
  EXPECT_EQ(out,
            "A&lt;B &amp; &quot;C&quot; &gt; D\xEF\xBF\xBD"
            "E");
}

TEST(PlotSvgTest, TextIsWrittenAsUtf8) {
  std::string out;
  append_escaped(out, "SE\xD1OR <\xB0>");
  EXPECT_EQ(out, "SE\xC3\x91OR &lt;\xC2\xB0&gt;");
}

// An axis from -1 to 1 over rows 10 to 30: 1 at row 10, 0 at 20, -1 at 30.
TEST(PlotSvgTest, ValuesArePlacedByTheirAxis) {
  Axis y = linear_axis(-1, 1, 4);
  struct Case {
    double value;
    long tenths;
  } cases[] = {{1, 100}, {0, 200}, {-1, 300}, {0.5, 150}, {-0.25, 225}, {0.001, 200}};
  for (const Case& c : cases) EXPECT_EQ(pixel_tenths(y, c.value, 10, 20), c.tenths) << c.value;
}

TEST(PlotSvgTest, APathStepsFromColumnToColumnWithBothExtremes) {
  Axis y = linear_axis(-1, 1, 4);
  struct Case {
    const char* what;
    std::vector<PixelSpan> spans;
    const char* d;
  } cases[] = {
      {"no values", {}, ""},
      {"one value", {{0, 0, 0}}, "M80.5 20"},
      {"a column of two values draws a vertical line", {{3, 1, -1}}, "M83.5 10V30"},
      // From 20 up to 10 (dy -10), down to 30, then up to 15 two columns on, down to 20.
      {"columns that follow and one that skips",
       {{0, 0, 0}, {1, 1, -1}, {3, 0.5, 0.5}, {4, 0, 0}},
       "M80.5 20l1-10V30l2-15l1 5"},
      {"the first extreme of a column where the last one ended",
       {{0, 1, -1}, {1, -1, 1}},
       "M80.5 10V30l1 0V10"},
  };
  for (const Case& c : cases) EXPECT_EQ(trace_path(c.spans, y, 10, 20), c.d) << c.what;
}

TEST(PlotSvgTest, ATimePanelHoldsOneTraceGroupAndOnePathPerTrace) {
  TimePanel panel{"Acceleration - q.acc", "q.acc", linear_axis(0, 1, 10), {}};
  for (const char* h : {"A_ch001", "A_ch002"}) {
    // Only the first names a unit: the second's axis has none to write.
    std::string unit = panel.traces.empty() ? "cm/s2" : "";
    panel.traces.push_back(
        {h, std::string(h) + " peak 1", linear_axis(-1, 1, 4), {{0, 1, -1}}, unit});
  }
  std::string out;
  append_time_panel(out, panel);
  auto count = [&](const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = out.find(what); at != std::string::npos; at = out.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("<svg "), 1u);
  EXPECT_EQ(count("</svg>"), 1u);
  EXPECT_EQ(count("<path "), 2u);
  EXPECT_EQ(count("<g class=\"trace\" data-heading=\"A_ch002\">"), 1u);
  EXPECT_EQ(count("class=\"ytick\""), 2u * 5u);  // -1 -0.5 0 0.5 1 on each
  EXPECT_EQ(count("class=\"xtick\""), 11u);      // 0 to 1 by 0.1
  EXPECT_NE(out.find(">A_ch001 peak 1</text>"), std::string::npos);
  EXPECT_NE(out.find("data-file=\"q.acc\""), std::string::npos);
  // The first band's plot area is rows 42 to 112; the second's 132 to 202.
  EXPECT_NE(out.find("d=\"M80.5 42V112\""), std::string::npos) << out;
  EXPECT_NE(out.find("d=\"M80.5 132V202\""), std::string::npos) << out;
  // The unit stands along the first band's value axis, turned about its middle row.
  EXPECT_EQ(count("class=\"unit\""), 1u);
  EXPECT_NE(out.find("<text class=\"unit\" x=\"12\" y=\"77\" text-anchor=\"middle\" "
                     "transform=\"rotate(-90 12 77)\">cm/s2</text>"),
            std::string::npos)
      << out;
}

TEST(PlotSvgTest, ASpectrumPanelNamesEveryCurveInItsLegend) {
  SpectrumPanel panel{"Sa - q.Sa", "q.Sa", "Sa (G)", log_axis(0.1, 10), linear_axis(0, 1, 4), {}};
  for (int i = 0; i < 12; ++i) {
    panel.curves.push_back({"Sa05%Ch" + std::to_string(10 + i), {{0.1, 0}, {1, 1}, {10, 0.5}}});
  }
  std::string out;
  append_spectrum_panel(out, panel);
  EXPECT_EQ(out.find("<svg "), out.rfind("<svg "));
  for (int i = 0; i < 12; ++i) {
    std::string name = "Sa05%Ch" + std::to_string(10 + i);
    EXPECT_NE(out.find("data-heading=\"" + name + "\""), std::string::npos) << name;
    EXPECT_NE(out.find(">" + name + "</text>"), std::string::npos) << name;
  }
  // Period 0.1 at the left edge, 1 in the middle, 10 at the right; 1 at the top.
  EXPECT_NE(out.find("d=\"M80 388L480 28L880 208\""), std::string::npos) << out;
  // Past the ten colours, dashes.
  EXPECT_NE(out.find("data-heading=\"Sa05%Ch20\" stroke=\"#1f5fa8\" stroke-dasharray=\"4\""),
            std::string::npos);
  EXPECT_NE(out.find(">Sa (G)</text>"), std::string::npos);
}

}  // namespace
}  // namespace quintrel
