// Over the real file system a run shares its work with helper threads: blocks
// are copied to their temporary files and film channels converted to their pair
// files by helpers reading the input again, and files are saved behind the run.
// A conversion must come out exactly as the run in turn ("--inline") gives it:
// the same files and the same console, also when the input is cut inside a
// block, a pair is bad, an output cannot be written or goes wrong after long
// blocks.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/forwarding_file_system.h"
#include "platform/interrupt.h"
#include "testing/in_process.h"
#include "testing/test_support.h"
#include "testing/volume_files.h"

namespace quintrel::testing {
namespace {

struct Runs {
  InProcessResult helped, in_turn;
  std::map<std::string, std::string> helped_files, in_turn_files;
};

// Converts `input` twice over the real file system (or `wrap` over it): with helpers
// sharing the work, and in turn. With `earlier`, that file is converted first in
// both folders, so that the conversion meets the files of a run before.
Runs convert_both(
    const std::string& name, const std::string& input, const std::string& earlier = "",
    const std::vector<std::string>& extra = {},
    const std::function<InProcessResult(FileSystem&, const std::vector<std::string>&)>& wrap = {}) {
  std::vector<std::string> words = {name, "overwrite"};
  words.insert(words.end(), extra.begin(), extra.end());
  std::vector<std::string> in_turn = words;
  in_turn.push_back("--inline");
  auto convert = [&](FileSystem& fs, const std::vector<std::string>& w) {
    return wrap ? wrap(fs, w) : run_in_process(fs, w);
  };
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
  r.helped = convert(real_a, words);
  r.helped_files = read_tree(a.path());
  RealFileSystem real_b(b.path());
  r.in_turn = convert(real_b, in_turn);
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

// `line` with `text` in place of as many of its characters from `at` (from 0).
std::string overwritten(std::string line, std::size_t at, std::string_view text) {
  return line.replace(at, text.size(), text);
}

// Three film channels of 20000, 9001 and 20 pairs, and their lines with a bad pair
// well inside channel 2's pairs (line `pairs2`, 1000 lines before its end line).
struct ThreeFilmChannels {
  std::vector<ChannelSpec> channels = {v1_film_channel(1, 20000), v1_film_channel(2, 9001),
                                       v1_film_channel(3, 20)};
  std::vector<std::string> lines = file_lines(channels);
  std::size_t pairs2 = find_line(lines, "/&", find_line(lines, "/&") + 1) - 1000;
  std::vector<std::string> bad_pair = bad_pair_at(lines, pairs2);

  static std::vector<std::string> bad_pair_at(std::vector<std::string> lines, std::size_t i) {
    lines[i] = overwritten(lines[i], 21, "  1.2.3");
    return lines;
  }
};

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
  ThreeFilmChannels film;
  std::vector<std::string> v2_lines = file_lines(v2), v1_lines = file_lines(v1);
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
      {"film, three channels", "film.v1", volume_file(film.channels), 0},
      {"film with a bad pair in channel 2", "film.v1",
       crlf_lines(film.bad_pair, film.bad_pair.size()), 1},
      {"film cut inside channel 2's pairs", "film.v1", crlf_lines(film.lines, film.pairs2), 1},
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
  ThreeFilmChannels three;
  const std::string film = volume_file(three.channels);
  struct Case {
    std::vector<std::string> words;
    const char* name;
    std::string input;
    int status;
  } cases[] = {
      {{"ktest=1"}, "quake.v2", volume_file(v2), 0},
      {{"ktest=2", "csv"}, "quake.v2", volume_file(v2), 0},
      {{"ktest=1"}, "film.v1", film, 0},
      {{"csv"}, "film.v1", film, 0},
      {{"ktest=1", "csv"}, "film.v1", film, 0},
      {{"csv"}, "film.v1", crlf_lines(three.bad_pair, three.bad_pair.size()), 1},
      {{"--inline"}, "film.v1", film, 0},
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
    bad[end - 3] = overwritten(bad[end - 3], 7, "  x.1  ");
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
  then_cut[film_end - 3] = overwritten(then_cut[film_end - 3], 7, "  x.1  ");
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

// The real file system, but every write to the file `full` fails as on a full disk,
// and the stop request `stop` is raised when the file `stop_at` is created. Its
// sinks share nothing, so that helpers may write them.
class FullOrStopped : public ForwardingFileSystem {
 public:
  FullOrStopped(FileSystem& inner, std::string full, std::string stop_at = "")
      : ForwardingFileSystem(inner), full_(std::move(full)), stop_at_(std::move(stop_at)) {}
  struct Stopped : Interrupt {
    std::atomic<int> sig{0};
    int signal() const override { return sig.load(); }
  } stop;
  std::unique_ptr<ByteSink> open_write(const std::string& path, bool append, int& err) override {
    return wrapped(path, inner().open_write(path, append, err));
  }
  std::unique_ptr<ByteSink> create_new(const std::string& path, int& err) override {
    return wrapped(path, inner().create_new(path, err));
  }

 private:
  class FullSink : public ByteSink {
   public:
    explicit FullSink(std::unique_ptr<ByteSink> inner) : inner_(std::move(inner)) {}
    bool write(const char*, std::size_t) override { return false; }
    bool close() override { return inner_->close(); }
    bool close_unfinished() override { return inner_->close_unfinished(); }
    int error() const override { return ENOSPC; }
    bool writes_on_any_thread() const override { return true; }

   private:
    std::unique_ptr<ByteSink> inner_;
  };
  std::unique_ptr<ByteSink> wrapped(const std::string& path, std::unique_ptr<ByteSink> sink) {
    if (path == stop_at_) stop.sig = SIGINT;
    if (!sink || path != full_) return sink;
    return std::make_unique<FullSink>(std::move(sink));
  }
  std::string full_, stop_at_;
};

// A file that cannot be written ends the run with its message, in its turn: a helper's
// block or pair file, or a file of the run's after the helpers' files.
TEST(BlockHelpers, AnOutputThatCannotBeWrittenComesOutAsInTurn) {
  std::vector<ChannelSpec> v2 = {v2_channel(1, 3001), v2_channel(2, 2999), v2_channel(12, 4000)};
  std::vector<ChannelSpec> film = {v1_film_channel(1, 20000), v1_film_channel(2, 9001),
                                   v1_film_channel(3, 3000), v1_film_channel(4, 3000)};
  struct Case {
    const char* name;
    std::string input, full;
  } cases[] = {
      {"quake.v2", volume_file(v2), "V_chn.002"},    {"quake.v2", volume_file(v2), "A_chn.001"},
      {"quake.v2", volume_file(v2), "Chn012v2.Hdr"}, {"quake.v2", volume_file(v2), "quake.vel"},
      {"film.v1", volume_file(film), "film.002"},    {"film.v1", volume_file(film), "Chn003v1.Hdr"},
  };
  for (const Case& c : cases) {
    Runs r = convert_both(c.name, c.input, "", {},
                          [&](FileSystem& fs, const std::vector<std::string>& words) {
                            FullOrStopped full(fs, c.full);
                            return run_in_process(full, words);
                          });
    expect_same(r, (std::string(c.name) + " with " + c.full + " full").c_str(), 1);
    EXPECT_NE(r.helped.console.find(c.full), std::string::npos) << c.full;
  }
}

// A stop asked for while helpers work leaves what a stop in turn could leave: the
// files it keeps are whole, the film channels' pair files are those of the first
// channels, and no temporary file stays.
TEST(BlockHelpers, AStopWhileHelpersWorkLeavesWhatAStopInTurnCouldLeave) {
  std::vector<ChannelSpec> film, v2;
  for (int chn = 1; chn <= 12; ++chn) film.push_back(v1_film_channel(chn, 3000));
  for (int chn = 1; chn <= 8; ++chn) v2.push_back(v2_channel(chn, 4000));
  struct Case {
    const char* name;
    std::string input, stop_at;
    const char* pairs;  // the prefix of the pair files; none for V2
  } cases[] = {
      {"film.v1", volume_file(film), "Chn006v1.Hdr", "film."},
      {"film.v1", volume_file(film), "film.009", "film."},
      {"quake.v2", volume_file(v2), "Chn005v2.Hdr", nullptr},
  };
  for (const Case& c : cases) {
    ScratchDir whole_dir;
    whole_dir.write(c.name, c.input);
    RealFileSystem whole_fs(whole_dir.path());
    ASSERT_EQ(run_in_process(whole_fs, {c.name, "--inline"}).status, 0);
    std::map<std::string, std::string> whole = read_tree(whole_dir.path());
    for (bool helped : {true, false}) {
      std::string what = std::string(c.name) + " stopped at " + c.stop_at +
                         (helped ? " with helpers" : " in turn");
      ScratchDir dir;
      dir.write(c.name, c.input);
      RealFileSystem real(dir.path());
      FullOrStopped fs(real, "", c.stop_at);
      std::vector<std::string> words = {c.name};
      if (!helped) words.push_back("--inline");
      InProcessResult run = run_in_process(fs, words, "", &fs.stop);
      EXPECT_EQ(run.status, 128 + SIGINT) << what << "\n" << run.console;
      std::vector<std::string> log = split_lines(dir.read("quintrel.log"));
      ASSERT_FALSE(log.empty()) << what;
      EXPECT_EQ(log.back().rfind("Interrupted by SIGINT", 0), 0u) << what << ": " << log.back();
      std::map<std::string, std::string> left = read_tree(dir.path());
      int pair_files = 0;
      for (const auto& [file, bytes] : left) {
        if (file == "quintrel.log") continue;
        EXPECT_FALSE(matches_pattern(file, "?_chn.???")) << what << ": " << file << " stays";
        auto it = whole.find(file);
        ASSERT_NE(it, whole.end()) << what << ": " << file;
        EXPECT_TRUE(it->second == bytes) << what << ": " << file << " is not whole";
        if (c.pairs && file.rfind(c.pairs, 0) == 0 && file != c.name) ++pair_files;
      }
      for (int chn = 1; chn <= pair_files; ++chn) {
        std::string pair = std::string(c.pairs) + (chn < 10 ? "00" : "0") + std::to_string(chn);
        EXPECT_EQ(left.count(pair), 1u) << what << ": the pair files are not the first ones";
      }
    }
  }
}

}  // namespace
}  // namespace quintrel::testing
