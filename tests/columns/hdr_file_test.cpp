/*
 * Runs HdrFileWriter on a MemoryRun and compares the header files it leaves, character by
 * character or by line count. The tests share headers(), which fills a ChannelHeaders with values
 * chosen to strain the fixed columns. Where a file's text is checked, finish() comes after
 * write_hdr_file() and before the file is read back. The last test makes the target unwritable and
 * expects a Stop with its message in the output.
 */
#include "columns/hdr_file.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/stop.h"
#include "testing/volume_files.h"
#include "volume/volume_layout.h"

namespace quintrel {
namespace {

using testing::MemoryRun;

ChannelHeaders headers(int ntxt) {
  ChannelHeaders h;
  for (int k = 0; k < ntxt; ++k) h.txt[k] = std::string(80, ' ');
  h.txt[0].replace(0, 24, "CORRECTED ACCELEROGRAM  ");
  h.txt[1].replace(0, 9, "LINE  TWO");
  for (int k = 0; k < 100; ++k) h.ints[k] = k + 1;
  // -999 still fits a field of five characters; 123456 below does not, and the expected text shows
  // it as five asterisks.
  h.ints[4] = -999;
  h.ints[99] = 123456;
  for (int k = 0; k < 100; ++k) h.reals[k] = static_cast<float>(k) / 4;
  h.reals[2] = 100.25f;
  // The float nearest to -1.0005 lies slightly closer to zero, so three decimals give -1.000.
  h.reals[3] = -1.0005f;
  return h;
}

TEST(HdrFileTest, SavesTheHeadersInTheirOwnLayout) {
  MemoryRun m;
  HdrFileWriter w(m.run);
  w.write_hdr_file(1, headers(13), 13, 50, 1, 0);
  m.finish();
  std::string file = m.file("Chn001v1.Hdr");
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < file.size();) {
    std::size_t nl = file.find('\n', at);
    lines.push_back(file.substr(at, nl - at));
    at = nl + 1;
  }
  // 13 text lines, 100 integers at 16 to a line (7 lines) and 50 reals at 8 to a line (7 lines)
  // make 27.
  ASSERT_EQ(lines.size(), 27u);
  EXPECT_EQ(lines[0], "CORRECTED ACCELEROGRAM" + std::string(58, ' '));
  EXPECT_EQ(lines[1], "LINE  TWO" + std::string(71, ' '));
  EXPECT_EQ(lines[13],
            "    1    2    3    4 -999    6    7    8    9   10   11   12   13   14   15   16");
  EXPECT_EQ(lines[19], "   97   98   99*****");
  EXPECT_EQ(lines[20],
            "     0.000     0.250   100.250    -1.000     1.000     1.250     1.500     1.750");
  EXPECT_EQ(lines[26], "    12.000    12.250");
}

TEST(HdrFileTest, NamesAndLineCounts) {
  struct Case {
    int chn, ntxt, nrhdr, nVol;
    const char* name;
    int lines;
  } cases[] = {
      {1, 13, 50, 1, "Chn001v1.Hdr", 27},
      {12, 25, 100, 2, "Chn012v2.Hdr", 45},
      {999, 25, 100, 2, "Chn999v2.Hdr", 45},
      {0, 0, 0, 1, "Chn000v1.Hdr", 7},
  };
  for (const Case& c : cases) {
    MemoryRun m;
    m.fs.files()[c.name] = "old\n";
    HdrFileWriter w(m.run);
    w.write_hdr_file(c.chn, headers(25), c.ntxt, c.nrhdr, c.nVol, 0);
    m.finish();
    std::string file = m.file(c.name);
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), c.lines) << c.name;
    EXPECT_EQ(hdr_file_name(c.chn, c.nVol), c.name);
  }
}

TEST(HdrFileTest, TracesAndKeepsItsUnit) {
  MemoryRun m;
  HdrFileWriter w(m.run);
  w.write_hdr_file(3, headers(13), 13, 50, 1, 1);
  w.write_hdr_file(4, headers(13), 13, 50, 1, 0);
  // The first call takes unit 15 and the second reuses it.
  EXPECT_EQ(m.run.nextlu(), 16);
  EXPECT_EQ(m.finish(), "  >>In write_hdr_file; for StaChn 3\n  <<Lv write_hdr_file\n");
  EXPECT_NE(m.file("Chn004v1.Hdr"), "");
}

TEST(HdrFileTest, UnwritableFileIsFatal) {
  MemoryRun m;
  m.fs.unwritable().insert("Chn007v2.Hdr");
  HdrFileWriter w(m.run);
  EXPECT_THROW(w.write_hdr_file(7, headers(25), 25, 100, 2, 0), Stop);
  std::string out = m.finish();
  EXPECT_NE(out.find("*Couldnt open file to write  header; Stop\n*Terminating*\n"),
            std::string::npos)
      << out;
}

}  // namespace
}  // namespace quintrel
