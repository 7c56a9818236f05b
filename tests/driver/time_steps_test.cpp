// The time columns of V1/V2 column files: the header's time step, or the spacing
// the block's announcing line states where the two differ.
#include <gtest/gtest.h>

#include <cstring>

#include "doubles/memory_file_system.h"
#include "support/text.h"
#include "testing/in_process.h"
#include "testing/volume_files.h"

namespace quintrel {
namespace {

using testing::ChannelSpec;
using testing::v1_channel;
using testing::v2_channel;
using testing::volume_file;

struct Converted {
  testing::InProcessResult r;
  MemoryFileSystem fs;
  std::string file(const std::string& name) {
    return fs.files().count(name) ? fs.files()[name] : "<none>";
  }
  // The time column of a column file, without its heading.
  std::vector<std::string> times(const std::string& name) {
    std::vector<std::string> t;
    std::vector<std::string> lines = testing::split_lines(file(name));
    for (std::size_t i = 1; i < lines.size(); ++i) t.push_back(lines[i].substr(0, 8));
    return t;
  }
};

Converted convert(const std::string& input, const std::string& name = "ce36456.v2") {
  Converted c;
  c.fs.files()[name] = input;
  c.r = testing::run_in_process(c.fs, {name, "overwrite"});
  return c;
}

std::string announce(const char* kind, int n, const char* spacing, const char* descriptor) {
  char buf[120];
  std::snprintf(buf, sizeof buf, "%5d POINTS OF %s DATA EQUALLY SPACED AT %s SEC.  %s", n, kind,
                spacing, descriptor);
  return fit(buf, 81);
}

// An older V2 channel: .020 in Rhdr(61) but .200 in Rhdr(74) and Rhdr(75), while every
// announcing line states .020.
ChannelSpec older_channel(int chn, int npts) {
  ChannelSpec c = v2_channel(chn, npts, 0.02);
  c.rhdr[73] = c.rhdr[74] = 0.2;
  const char* kinds[] = {"ACCEL", "VELOC", "DISPL"};
  for (int k = 0; k < 3; ++k) c.blocks[k].announce = announce(kinds[k], npts, " .020", "(8F10.3)");
  return c;
}

std::vector<std::string> times_of(int n, double dt) {
  std::vector<std::string> t;
  for (int j = 0; j < n; ++j) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%8.3f", static_cast<float>(dt) * static_cast<float>(j));
    t.push_back(buf);
  }
  return t;
}

TEST(TimeStepsTest, TheStatedSpacingWinsWhereTheHeaderDiffers) {
  // 10 values a block in "(8f10.3)": 45 header lines, then the blocks' announcing
  // lines at 46, 49 and 52 of the first channel and 55 lines further for the second.
  ChannelSpec first = older_channel(1, 10), second = older_channel(3, 10);
  Converted c = convert(volume_file({first, second}));
  EXPECT_EQ(c.r.status, 0) << c.r.console;
  EXPECT_EQ(c.times("ce36456.acc"), times_of(10, 0.02));
  EXPECT_EQ(c.times("ce36456.vel"), times_of(10, 0.02));
  EXPECT_EQ(c.times("ce36456.dis"), times_of(10, 0.02));
  const char* want[] = {
      "Chn 1: veloc time step .200 in the real header, .020 in line 49 of ce36456.v2; .020 used",
      "Chn 1: displ time step .200 in the real header, .020 in line 52 of ce36456.v2; .020 used",
      "Chn 3: veloc time step .200 in the real header, .020 in line 104 of ce36456.v2; .020 used",
      "Chn 3: displ time step .200 in the real header, .020 in line 107 of ce36456.v2; .020 used",
  };
  std::vector<std::string> said;
  for (const std::string& l : testing::split_lines(c.file("quintrel.log"))) {
    if (l.find("time step") != std::string::npos) said.push_back(l);
  }
  EXPECT_EQ(said, std::vector<std::string>(std::begin(want), std::end(want)));
  // The console shows them too (as much of each as a console line holds).
  for (const char* w : want) {
    std::string shown(trim_right(std::string_view(w).substr(0, 79)));
    EXPECT_NE(c.r.console.find("\n" + shown), std::string::npos) << w;
  }
  // Each line follows its own channel's identification.
  std::string log = c.file("quintrel.log");
  std::string second_line = std::string(trim_right(second.text[7]));
  ASSERT_NE(log.find(second_line), std::string::npos);
  EXPECT_LT(log.find("Chn 1: displ"), log.find(second_line));
  EXPECT_GT(log.find("Chn 3: veloc"), log.find(second_line));
}

TEST(TimeStepsTest, AgreeingOrSilentLinesChangeNothing) {
  struct Case {
    const char* name;
    const char* spacing;  // stated in every line of both channels
    double header_dt;
    double used_dt;
  } cases[] = {
      {"the same number", "0.010", 0.01, 0.01},
      {"within half a millisecond", ".0105", 0.01, 0.01},
      {"just beyond half a millisecond", ".0106", 0.01, 0.0106},
      {"no unit after the number", ".020 MSEC", 0.01, 0.01},
      {"zero", "0.0", 0.01, 0.01},
  };
  for (const Case& k : cases) {
    std::vector<ChannelSpec> chans = {v2_channel(2, 9, k.header_dt), v2_channel(5, 9, k.header_dt)};
    for (ChannelSpec& ch : chans) {
      ch.blocks[1].announce = announce("VELOC", 9, k.spacing, "(8F10.3)");
    }
    Converted c = convert(volume_file(chans));
    EXPECT_EQ(c.r.status, 0) << k.name;
    EXPECT_EQ(c.times("ce36456.acc"), times_of(9, k.header_dt)) << k.name;
    EXPECT_EQ(c.times("ce36456.vel"), times_of(9, k.used_dt)) << k.name;
    bool said = c.r.console.find("time step") != std::string::npos;
    EXPECT_EQ(said, k.used_dt != k.header_dt) << k.name << "\n" << c.r.console;
  }
}

TEST(TimeStepsTest, V1BlocksAndV2FilmBlocks) {
  // V1: the header holds the interval in milliseconds.
  ChannelSpec v1 = v1_channel(7, 9, "(8f10.3)", 10.0);
  v1.blocks[0].announce = announce("ACCEL", 9, ".005", "(8F10.3)");
  Converted a = convert(volume_file({v1}), "quake.v1");
  EXPECT_EQ(a.r.status, 0) << a.r.console;
  EXPECT_EQ(a.times("quake.ac1"), times_of(9, 0.005));
  EXPECT_NE(a.file("quintrel.log")
                .find("\nChn 7: accel time step .010 in the real header, .005 in line 28 of "
                      "quake.v1; .005 used\n"),
            std::string::npos)
      << a.file("quintrel.log");

  // A V2 film record's values are read as "(8f10.3)" whatever its lines say, but the
  // spacing they state holds as for a digital record. Its lines carry no descriptor.
  ChannelSpec film = older_channel(4, 9);
  film.ihdr[7] = 1;
  const char* kinds[] = {"ACCEL", "VELOC", "DISPL"};
  for (int k = 0; k < 3; ++k) {
    film.blocks[k].announce = announce(kinds[k], 9, " .020", "(UNITS: CM)");
  }
  Converted f = convert(volume_file({film}));
  EXPECT_EQ(f.r.status, 0) << f.r.console;
  EXPECT_EQ(f.times("ce36456.acc"), times_of(9, 0.02));
  EXPECT_EQ(f.times("ce36456.vel"), times_of(9, 0.02));
  EXPECT_EQ(f.times("ce36456.dis"), times_of(9, 0.02));
  // 9 values are 2 lines: the velocity line is 46 + 3, the displacement line 49 + 3.
  std::string log = f.file("quintrel.log");
  EXPECT_NE(log.find("\nChn 4: veloc time step .200 in the real header, .020 in line 49 of "
                     "ce36456.v2; .020 used\n"
                     "Chn 4: displ time step .200 in the real header, .020 in line 52 of "
                     "ce36456.v2; .020 used\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("accel time step"), std::string::npos) << log;
}

TEST(TimeStepsTest, ChannelsOfOneFileMustAgreeOnBoth) {
  struct Case {
    const char* name;
    const char* second_spacing;  // the second channel's velocity line
    double second_header;        // the second channel's Rhdr(74)
    const char* tail;
  } cases[] = {
      // The headers agree but the spacings taken would not: the second channel's
      // announcing line (line 56 begins it, 45 header lines and 2 blocks before) is named.
      {"stated spacings differ", ".050", 0.2,
       "Err: Vel dt change in file\n"
       "  line 104 of ce36456.v2: the veloc values of channel 2 are spaced .050 sec, those of "
       "channel 1 .020 sec\n"},
      // The spacings taken agree, but the headers are checked as they stand: Rhdr(74)
      // stands on the 10th real header line, after 25 text and 7 integer lines.
      {"header steps differ", ".020", 0.3,
       "Err: Vel dt change in file\n"
       "  line 97 of ce36456.v2: 0.3 in columns 11-20, the veloc time step of channel 2; "
       "channel 1 has 0.2\n"},
  };
  for (const Case& k : cases) {
    ChannelSpec a = older_channel(1, 9), b = older_channel(2, 9);
    b.rhdr[73] = k.second_header;
    b.blocks[1].announce = announce("VELOC", 9, k.second_spacing, "(8F10.3)");
    Converted c = convert(volume_file({a, b}));
    EXPECT_EQ(c.r.status, 1) << k.name;
    std::string con = c.r.console;
    EXPECT_TRUE(con.size() >= std::strlen(k.tail) &&
                con.compare(con.size() - std::strlen(k.tail), std::string::npos, k.tail) == 0)
        << k.name << "\n"
        << con;
    EXPECT_EQ(c.file("ce36456.vel"), "<none>") << k.name;
  }
}

}  // namespace
}  // namespace quintrel
