// Long data blocks of a real file are copied by helper threads while the run
// reads on. A conversion must come out exactly as copying block by block gives
// it: the same files and the same console, also when the input is cut inside a
// block or goes wrong after such blocks.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "driver/volume_files.h"
#include "e2e/in_process.h"
#include "support/faulty_file_system.h"
#include "support/file_system.h"
#include "test_support.h"

namespace quintrel::testing {
namespace {

struct Runs {
  InProcessResult helped, in_turn;
  std::map<std::string, std::string> helped_files, in_turn_files;
};

// Converts `input` twice: over the real file system, where long blocks go to helpers,
// and through the counting wrapper, whose files serve one thread only, so that every
// block is copied in turn.
Runs convert_both(const std::string& name, const std::string& input) {
  const std::vector<std::string> words = {name, "overwrite"};
  Runs r;
  ScratchDir a, b;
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
    EXPECT_EQ(r.helped.status, c.status) << c.what << "\n" << r.helped.console;
    EXPECT_EQ(r.helped.status, r.in_turn.status) << c.what;
    EXPECT_EQ(r.helped.console, r.in_turn.console) << c.what;
    EXPECT_EQ(r.helped_files.size(), r.in_turn_files.size()) << c.what;
    for (const auto& [file, bytes] : r.in_turn_files) {
      auto it = r.helped_files.find(file);
      ASSERT_NE(it, r.helped_files.end()) << c.what << ": no " << file;
      EXPECT_TRUE(it->second == bytes) << c.what << ": " << file << " differs";
    }
  }
}

}  // namespace
}  // namespace quintrel::testing
