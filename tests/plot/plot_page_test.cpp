// The plot page of whole runs inside the test process: what it shows of a small
// V2 record whose values are known, what the examples give, that a run without
// the word is unchanged, and that no failure leaves a page behind.
#include "plot/plot_page.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "testing/in_process.h"
#include "testing/volume_files.h"

namespace quintrel::testing {
namespace {

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++n;
  }
  return n;
}

// Stations 1 and 3, five values of each kind 0.01 s apart; station 1's
// accelerations are 0, 1, -2, 0.5, 2 and their block names its unit.
std::string small_v2() {
  std::vector<ChannelSpec> chans = {v2_channel(1, 5, 0.01), v2_channel(3, 5, 0.01)};
  BlockSpec& acc = chans[0].blocks[0];
  acc.fields = {"     0.000", "     1.000", "    -2.000", "     0.500", "     2.000"};
  acc.announce = "ACCEL      5 POINTS AT 0.0100 SEC, IN CM/SEC2.  (8f10.3)";
  acc.announce.resize(81, ' ');
  return volume_file(chans);
}

TEST(PlotPageTest, ThePageShowsTheRecordItsTracesTableAndFiles) {
  FaultyRun r = run_with_faults(small_v2(), {"quake.v2", "plot", "overwrite"});
  ASSERT_EQ(r.result.status, 0) << r.result.console;
  std::vector<std::string> lines = split_lines(r.result.console);
  EXPECT_EQ(lines.back(), "File quake.html written with 3 panels of plots.");
  ASSERT_EQ(r.files.count("quake.html"), 1u);
  EXPECT_EQ(r.files.count("quake.html.part"), 0u);
  const std::string& page = r.files.at("quake.html");

  // The title block: the record's identification lines as the log shows them.
  EXPECT_NE(page.find("<pre class=\"ident\">" + lines[1] + "\n" + lines[2] + "\n</pre>"),
            std::string::npos)
      << page.substr(0, 2000);
  EXPECT_NE(page.find("Input file: quake.v2<br>"), std::string::npos);
  EXPECT_NE(page.find("Volume: V2, corrected acceleration, velocity and displacement<br>"),
            std::string::npos);
  EXPECT_NE(page.find("Channels: 2</p>"), std::string::npos);

  // One panel per column file, one path per channel.
  EXPECT_EQ(count(page, "<svg "), 3u);
  EXPECT_EQ(count(page, "<path "), 6u);
  for (const char* f : {"quake.acc", "quake.vel", "quake.dis"}) {
    EXPECT_EQ(count(page, std::string("data-file=\"") + f + "\""), 1u) << f;
  }
  // Times 0 to 0.04 over 800 columns: 0.01 read as a float falls just short of
  // column 200. The values -2 to 2 fill the band from row 42 to row 112.
  EXPECT_NE(page.find("d=\"M80.5 77l199-17.5l200 52.5l200-43.7l200-26.3\""), std::string::npos);
  // The first of the largest absolute values is the peak, with its sign; the unit comes
  // from the block, and station 3's block states none ("UNITS CM/SEC2" is no shape of it).
  EXPECT_NE(page.find(">A_ch001 (cm/s2)   peak -2.000 cm/s2 at 0.020 s</text>"), std::string::npos)
      << page.substr(page.find("class=\"label\""), 200);
  EXPECT_NE(page.find(">A_ch003 (unit not stated)   peak "), std::string::npos);
  EXPECT_NE(page.find("Acceleration, units differ by channel - quake.acc</text>"),
            std::string::npos);
  EXPECT_NE(page.find("Velocity, unit not stated - quake.vel</text>"), std::string::npos);
  // Each band's value axis names its unit.
  EXPECT_NE(page.find("transform=\"rotate(-90 12 77)\">cm/s2</text>"), std::string::npos);
  EXPECT_EQ(count(page, "<text class=\"unit\""), 6u);

  // The channel table: a row per kind under each channel's number and line.
  EXPECT_NE(page.find("<td class=\"n\" rowspan=\"3\">3</td>"), std::string::npos);
  EXPECT_NE(page.find("<td>acc</td><td class=\"n\">5</td><td class=\"n\">0.0100</td>"
                      "<td>header</td><td class=\"n\">0.000</td><td class=\"n\">0.040</td>"
                      "<td class=\"n\">-2.000</td><td class=\"n\">0.020</td><td>A_ch001</td>"
                      "<td>component not stated</td><td>cm/s2</td><td>CM/SEC2</td></tr>"),
            std::string::npos)
      << page.substr(page.find("<td>acc</td>"), 300);

  // Links to every file the run wrote, the temporary files gone by then excepted.
  for (const char* f :
       {"quintrel.log", "Chn001v2.Hdr", "Chn003v2.Hdr", "quake.acc", "quake.vel", "quake.dis"}) {
    EXPECT_EQ(count(page, std::string("<li><a href=\"") + f + "\">" + f + "</a></li>"), 1u) << f;
  }
  EXPECT_EQ(count(page, "<li>"), 6u);
  EXPECT_EQ(page.find("_chn."), std::string::npos);

  // Self-contained: nothing to run and nothing to fetch.
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find("src="), std::string::npos);
  EXPECT_EQ(page.find("<link"), std::string::npos);
  EXPECT_EQ(page.substr(page.size() - 8), "</html>\n");
}

TEST(PlotPageTest, WithoutTheWordTheRunIsUnchanged) {
  FaultyRun plain = run_with_faults(small_v2(), {"quake.v2"});
  FaultyRun plotted = run_with_faults(small_v2(), {"quake.v2", "--plot"});
  ASSERT_EQ(plain.result.status, 0);
  ASSERT_EQ(plotted.result.status, 0);
  const std::string line = "File quake.html written with 3 panels of plots.\n";
  std::map<std::string, std::string> others = plotted.files;
  ASSERT_EQ(others.erase("quake.html"), 1u);
  EXPECT_EQ(others.at("quintrel.log"), plain.files.at("quintrel.log") + line);
  others["quintrel.log"] = plain.files.at("quintrel.log");
  EXPECT_EQ(others, plain.files);
  EXPECT_EQ(plotted.result.console, plain.result.console + line);
}

TEST(PlotPageTest, TheExamplesGiveAPanelPerFileAndAPathPerColumn) {
  struct Case {
    const char* example;
    const char* page;
    std::size_t panels, paths;
    std::vector<std::string> shown;
  } cases[] = {
      {"quake_v1.v1", "quake_v1.html", 1, 3, {"data-file=\"quake_v1.ac1\"", "peak "}},
      {"film_v1.v1",
       "film_v1.html",
       2,
       2,
       {"data-file=\"film_v1.001\"", "data-file=\"film_v1.003\"", ">v1Achn003 (g)   peak ",
        "Acceleration digitized from film, g - film_v1.001",
        "<td>v1Achn001</td><td>N00E</td><td>g</td><td>G</td></tr>", ">g</text>"}},
      {"quake_v3.v3",
       "quake_v3.html",
       4,
       60,
       {"data-file=\"quake_v3.PSV\"", ">Sa05%Ch02</text>", ">Sd (cm)</text>",
        "<td>360 DEG</td><td>cm/s</td><td>CM/SEC</td>", ">0.01</text>", ">100</text>",
        "Volume: V3, response spectra", "Channels: 3"}},
  };
  std::map<std::string, std::string> examples = example_files();
  for (const Case& c : cases) {
    MemoryFileSystem fs;
    fs.files()[c.example] = examples.at(c.example);
    InProcessResult r = run_in_process(fs, {c.example, "plot"});
    ASSERT_EQ(r.status, 0) << c.example << "\n" << r.console;
    ASSERT_EQ(fs.files().count(c.page), 1u) << c.example;
    const std::string& page = fs.files().at(c.page);
    EXPECT_EQ(count(page, "<svg "), c.panels) << c.example;
    EXPECT_EQ(count(page, "<path "), c.paths) << c.example;
    for (const std::string& s : c.shown) EXPECT_NE(page.find(s), std::string::npos) << s;
  }
}

TEST(PlotPageTest, APageThatCannotBeWrittenEndsTheRunNamingIt) {
  struct Case {
    const char* what;
    FileOp op;
    const char* path;
    int err;
    const char* message;
  } cases[] = {
      {"open", FileOp::kOpenWrite, "quake.html.part", EACCES,
       "Could not open page file \"quake.html\" for writing"},
      {"rename", FileOp::kOpenWrite, "quake.html", EACCES,
       "Could not give the page file \"quake.html\" its name: Permission denied"},
      {"write", FileOp::kWrite, "quake.html.part", ENOSPC,
       "Error writing file \"quake.html.part\": No space left on device"},
      {"read back", FileOp::kOpenRead, "quake.dis", EACCES,
       "Could not read back \"quake.dis\" to draw it"},
  };
  FaultyRun clean = run_with_faults(small_v2(), {"quake.v2", "plot"});
  for (const Case& c : cases) {
    // The first operation of that kind on that file, found in the run without faults.
    long nth = 0;
    for (const FileOpRecord& op : clean.trace) {
      if (op.op == c.op && op.path == c.path) {
        nth = op.nth;
        break;
      }
    }
    ASSERT_GT(nth, 0) << c.what;
    FaultyRun r = run_with_faults(small_v2(), {"quake.v2", "plot"},
                                  [&](FaultyFileSystem& fs) { fs.fail_once(c.op, nth, c.err); });
    EXPECT_EQ(r.result.status, 1) << c.what;
    EXPECT_NE(r.result.console.find(c.message), std::string::npos) << c.what << "\n"
                                                                   << r.result.console;
    EXPECT_EQ(r.result.console.find("File quake.html written"), std::string::npos) << c.what;
    EXPECT_EQ(r.files.count("quake.html"), 0u) << c.what;
    EXPECT_EQ(r.files.count("quake.html.part"), 0u) << c.what;
  }
}

// Whatever operation fails, before the page or after it (the log's last block and
// close come after), the run leaves no page and no part of one.
TEST(PlotPageTest, NoFailingOperationLeavesAPage) {
  FaultyRun clean = run_with_faults(small_v2(), {"quake.v2", "plot"});
  ASSERT_EQ(clean.result.status, 0);
  for (const FileOpRecord& op : clean.trace) {
    int err = op.op == FileOp::kWrite ? ENOSPC : op.op == FileOp::kClose ? EIO : EACCES;
    FaultyRun r = run_with_faults(small_v2(), {"quake.v2", "plot"},
                                  [&](FaultyFileSystem& fs) { fs.fail_once(op.op, op.nth, err); });
    std::string what =
        std::string(file_op_name(op.op)) + " #" + std::to_string(op.nth) + " " + op.path;
    EXPECT_EQ(r.result.status, 1) << what << "\n" << r.result.console;
    EXPECT_EQ(r.files.count("quake.html"), 0u) << what;
    EXPECT_EQ(r.files.count("quake.html.part"), 0u) << what;
  }
}

TEST(PlotPageTest, AFailedConversionWritesNoPage) {
  std::vector<ChannelSpec> chans = {v2_channel(1, 5, 0.01), v2_channel(2, 5, 0.01)};
  chans[1].end_line = "NOT THE END";
  FaultyRun r = run_with_faults(volume_file(chans), {"quake.v2", "plot"});
  EXPECT_EQ(r.result.status, 1);
  EXPECT_EQ(r.files.count("quake.html"), 0u);
  EXPECT_EQ(r.files.count("quake.html.part"), 0u);
}

}  // namespace
}  // namespace quintrel::testing
