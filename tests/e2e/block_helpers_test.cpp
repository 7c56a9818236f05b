// Over the real file system a run shares its work with helper threads: the rows
// of a column file are filled side by side and files are saved behind the run.
// A conversion must come out exactly as a run on one thread gives it: the same
// files and the same console, also when the input is cut inside a block or goes
// wrong after long blocks.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "doubles/faulty_file_system.h"
#include "platform/file_system.h"
#include "testing/in_process.h"
#include "testing/test_support.h"
#include "testing/volume_files.h"

namespace quintrel::testing {
namespace {

struct Runs {
  InProcessResult helped, in_turn;
  std::map<std::string, std::string> helped_files, in_turn_files;
};

// Converts `input` twice: over the real file system, where helpers share the work,
// and through the counting wrapper, whose files serve one thread only, so that
// everything is done in turn. With `earlier`, that file is converted first in both
// folders, so that the conversion meets the files of a run before.
Runs convert_both(const std::string& name, const std::string& input,
                  const std::string& earlier = "", const std::vector<std::string>& extra = {}) {
  std::vector<std::string> words = {name, "overwrite"};
  words.insert(words.end(), extra.begin(), extra.end());
  Runs r;
  ScratchDir a, b;
  if (!earlier.empty()) {
    for (ScratchDir* d : {&a, &b}) {
      d->write(name, earlier);
      RealFileSystem fs(d->path());
      EXPECT_EQ(run_in_process(fs, words).status, 0) << "the run before";
    }
  }
  a.write(name, input);
  b.write(name, input);
  RealFileSystem real_a(a.path());
  r.helped = run_in_process(real_a, words);
  r.helped_files = read_tree(a.path());
  RealFileSystem real_b(b.path());
  FaultyFileSystem counted(real_b);
  r.in_turn = run_in_process(counted, words);
  r.in_turn_files = read_tree(b.path());
  return r;
}

std::string crlf_lines(const std::vector<std::string>& lines, std::size_t n) {
  std::string text;
  for (std::size_t i = 0; i < n && i < lines.size(); ++i) text += lines[i] + "\r\n";
  return text;
}

std::vector<std::string> file_lines(const std::vector<ChannelSpec>& chans) {
  std::vector<std::string> lines;
  for (const ChannelSpec& c : chans) {
    for (const std::string& l : c.lines()) lines.push_back(l);
  }
  return lines;
}

// The index of the first line holding `text` at or after line `from`.
std::size_t find_line(const std::vector<std::string>& lines, const std::string& text,
                      std::size_t from = 0) {
  for (std::size_t i = from; i < lines.size(); ++i) {
    if (lines[i].find(text) != std::string::npos) return i;
  }
  ADD_FAILURE() << "no line holds " << text;
  return lines.size();
}

void expect_same(const Runs& r, const char* what, int status) {
  EXPECT_EQ(r.helped.status, status) << what << "\n" << r.helped.console;
  EXPECT_EQ(r.helped.status, r.in_turn.status) << what;
  EXPECT_EQ(r.helped.console, r.in_turn.console) << what;
  EXPECT_EQ(r.helped_files.size(), r.in_turn_files.size()) << what;
  for (const auto& [file, bytes] : r.in_turn_files) {
    auto it = r.helped_files.find(file);
    ASSERT_NE(it, r.helped_files.end()) << what << ": no " << file;
    EXPECT_TRUE(it->second == bytes) << what << ": " << file << " differs";
  }
}

TEST(BlockHelpers, ConversionsComeOutAsCopyingInTurn) {
  std::vector<ChannelSpec> v2 = {v2_channel(1, 3001), v2_channel(2, 2999), v2_channel(12, 4000)};
  std::vector<ChannelSpec> v1 = {v1_channel(14, 5000), v1_channel(15, 4100), v1_channel(16, 2100),
                                 v1_channel(17, 12)};
  v1[1].blocks[0] = make_block("ACCEL", 4100, 5, 15, "(5e15.7)", 15);
  std::vector<ChannelSpec> film = {v1_film_channel(1, 20000), v1_film_channel(2, 9001),
                                   v1_film_channel(3, 20)};
  std::vector<std::string> v2_lines = file_lines(v2), v1_lines = file_lines(v1);
  std::vector<std::string> film_lines = file_lines(film);
  // Well inside channel 2's pairs: 1000 lines before its end line.
  std::size_t pairs2 = find_line(film_lines, "/&", find_line(film_lines, "/&") + 1) - 1000;
  std::vector<std::string> bad_pair = film_lines;
  bad_pair[pairs2] = bad_pair[pairs2].substr(0, 21) + "  1.2.3" + bad_pair[pairs2].substr(28);
  std::size_t vel2 = find_line(v2_lines, "VELOC", find_line(v2_lines, "/&") + 1);
  std::size_t end3 = v2_lines.size() - 1;  // the last channel's end line
  std::vector<std::string> bad_format = v2_lines;
  bad_format[find_line(v2_lines, "DISPL", vel2)] = "DISPL  2999 POINTS AT 0.005 SEC (8f10.3";
  std::vector<std::string> no_end = v2_lines;
  no_end[end3] = "/x";
  struct Case {
    const char* what;
    std::string name, input;
    int status;
  } cases[] = {
      {"V2, three channels", "quake.v2", volume_file(v2), 0},
      {"V1, four channels, two widths", "quake.v1", volume_file(v1) + std::string(70, '\x1a'), 0},
      {"V2 cut inside channel 2's velocity", "quake.v2", crlf_lines(v2_lines, vel2 + 200), 1},
      {"V2 cut in a line of channel 2's velocity", "quake.v2",
       crlf_lines(v2_lines, vel2 + 100) + v2_lines[vel2 + 100].substr(0, 33), 1},
      {"V1 cut inside channel 15", "quake.v1",
       crlf_lines(v1_lines, find_line(v1_lines, "(5e15.7)") + 300), 1},
      {"V2 with a bad descriptor after long blocks", "quake.v2",
       crlf_lines(bad_format, bad_format.size()), 1},
      {"V2 without its last end line", "quake.v2", crlf_lines(no_end, no_end.size()), 1},
      {"film, three channels", "film.v1", volume_file(film), 0},
      {"film with a bad pair in channel 2", "film.v1", crlf_lines(bad_pair, bad_pair.size()), 1},
      {"film cut inside channel 2's pairs", "film.v1", crlf_lines(film_lines, pairs2), 1},
  };
  for (const Case& c : cases) {
    Runs r = convert_both(c.name, c.input);
    expect_same(r, c.what, c.status);
  }
}

// The debug level, the twins and the word for runs in turn leave the conversion as it is: what
// comes out is what converting in turn gives, traces and twins included.
TEST(BlockHelpers, OtherWordsComeOutAsInTurn) {
  std::vector<ChannelSpec> v2 = {v2_channel(1, 3001), v2_channel(12, 4000)};
  std::vector<ChannelSpec> film = {v1_film_channel(1, 20000), v1_film_channel(2, 9001),
                                   v1_film_channel(3, 20)};
  std::vector<std::string> film_lines = file_lines(film);
  std::size_t pairs2 = find_line(film_lines, "/&", find_line(film_lines, "/&") + 1) - 1000;
  std::vector<std::string> bad_pair = film_lines;
  bad_pair[pairs2] = bad_pair[pairs2].substr(0, 21) + "  1.2.3" + bad_pair[pairs2].substr(28);
  struct Case {
    std::vector<std::string> words;
    const char* name;
    std::string input;
    int status;
  } cases[] = {
      {{"ktest=1"}, "quake.v2", volume_file(v2), 0},
      {{"ktest=2", "csv"}, "quake.v2", volume_file(v2), 0},
      {{"ktest=1"}, "film.v1", volume_file(film), 0},
      {{"csv"}, "film.v1", volume_file(film), 0},
      {{"ktest=1", "csv"}, "film.v1", volume_file(film), 0},
      {{"csv"}, "film.v1", crlf_lines(bad_pair, bad_pair.size()), 1},
      {{"--inline"}, "film.v1", volume_file(film), 0},
      {{"--inline"}, "quake.v2", volume_file(v2), 0},
  };
  for (const Case& c : cases) {
    std::string what = std::string(c.name);
    for (const std::string& w : c.words) what += " " + w;
    Runs r = convert_both(c.name, c.input, "", c.words);
    expect_same(r, what.c_str(), c.status);
  }
}

// A failure in one film channel must leave nothing of the channels after it, and files
// of an earlier run must stay as converting in turn leaves them.
TEST(BlockHelpers, FilmChannelsComeOutAsInTurn) {
  std::vector<ChannelSpec> film;
  for (int chn = 1; chn <= 16; ++chn) film.push_back(v1_film_channel(chn, chn % 3 ? 3000 : 700));
  std::vector<std::string> lines = file_lines(film);
  // A bad pair in channel `k`, a few lines before its end line.
  auto bad_pair_in = [&](int k) {
    std::size_t end = 0;
    for (int i = 0; i < k; ++i) end = find_line(lines, "/&", i == 0 ? 0 : end + 1);
    std::vector<std::string> bad = lines;
    bad[end - 3] = bad[end - 3].substr(0, 7) + "  x.1  " + bad[end - 3].substr(14);
    return crlf_lines(bad, bad.size());
  };
  std::vector<std::string> no_end = lines;
  no_end[find_line(lines, "/&", find_line(lines, "/&") + 1)] = "/x";  // channel 2's
  std::vector<ChannelSpec> mixed = {v1_film_channel(1, 4000), v1_channel(2, 3000),
                                    v1_film_channel(3, 4000), v1_film_channel(4, 10)};
  // The last channel digital: its column assembly stops at the film channels.
  std::vector<ChannelSpec> digital_last = {v1_film_channel(1, 4000), v1_film_channel(2, 4000),
                                           v1_channel(3, 3000)};
  // A film channel with a bad pair, then a digital channel cut inside its block.
  std::vector<std::string> then_cut = file_lines({v1_film_channel(1, 4000), v1_channel(2, 3000)});
  std::size_t film_end = find_line(then_cut, "/&");
  then_cut[film_end - 3] =
      then_cut[film_end - 3].substr(0, 7) + "  x.1  " + then_cut[film_end - 3].substr(14);
  const std::string whole = volume_file(film);
  struct Case {
    const char* what;
    std::string input, earlier;
    int status;
  } cases[] = {
      {"sixteen channels", whole + std::string(40, '\x1a'), "", 0},
      {"a bad pair in channel 1", bad_pair_in(1), "", 1},
      {"a bad pair in channel 3", bad_pair_in(3), "", 1},
      {"a bad pair in channel 15", bad_pair_in(15), "", 1},
      {"no end line after channel 2", crlf_lines(no_end, no_end.size()), "", 1},
      {"cut in channel 9", crlf_lines(lines, find_line(lines, "/&", 0) * 8 + 500), "", 1},
      {"film, digital, film", volume_file(mixed), "", 0},
      {"film, film, digital", volume_file(digital_last), "", 1},
      {"a bad pair, then a digital channel cut", crlf_lines(then_cut, film_end + 200), "", 1},
      {"again over the files of a run before", whole, whole, 0},
      {"a bad pair over the files of a run before", bad_pair_in(3), whole, 1},
  };
  for (const Case& c : cases) {
    Runs r = convert_both("film.v1", c.input, c.earlier);
    expect_same(r, c.what, c.status);
  }
}

// Every cut of the film example, after each line and inside some, converted ahead and
// in turn.
TEST(BlockHelpers, EveryCutOfTheFilmExampleComesOutAsInTurn) {
  std::map<std::string, std::string> examples = example_files();
  ASSERT_EQ(examples.count("film_v1.v1"), 1u) << "no film example";
  const std::string& whole = examples["film_v1.v1"];
  std::vector<std::size_t> cuts;
  for (std::size_t at = 0; at < whole.size(); ++at) {
    if (whole[at] == '\n') cuts.push_back(at + 1);
    if (at % 97 == 0) cuts.push_back(at);
  }
  for (std::size_t cut : cuts) {
    Runs r = convert_both("film.v1", whole.substr(0, cut));
    std::string what = "cut at byte " + std::to_string(cut);
    expect_same(r, what.c_str(), r.in_turn.status);
    ASSERT_FALSE(::testing::Test::HasFailure()) << what;
  }
}

}  // namespace
}  // namespace quintrel::testing
