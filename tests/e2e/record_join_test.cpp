// A record split into its channel files and converted by naming them all gives
// the outputs of the record as one file: the real program run on both, every
// file compared byte for byte.
#include <gtest/gtest.h>

#include <filesystem>

#include "testing/in_process.h"
#include "testing/test_support.h"

namespace quintrel::testing {
namespace {

namespace fs = std::filesystem;

struct Piece {
  std::string name;
  std::string bytes;
};

// The channels of a volume file, each ending with its "/&" line, named
// <stem>_<station channel><ext>; the station channel is the third integer header value.
std::vector<Piece> channel_files(const std::string& text, const std::string& stem,
                                 const std::string& ext, int text_lines) {
  std::vector<Piece> pieces;
  std::string chunk;
  int line_no = 0, station = -1;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    std::string line = text.substr(at, end - at);
    at = end;
    chunk += line;
    ++line_no;
    if (line_no == text_lines + 1) station = std::stoi(line.substr(10, 5));
    if (line.rfind("/&", 0) == 0) {
      char digits[8];
      std::snprintf(digits, sizeof digits, "%03d", station);
      pieces.push_back({stem + "_" + digits + ext, chunk});
      chunk.clear();
      line_no = 0;
    }
  }
  return pieces;
}

std::map<std::string, std::string> outputs(const std::string& dir,
                                           const std::vector<std::string>& inputs) {
  std::map<std::string, std::string> files = read_tree(dir);
  for (const std::string& n : inputs) files.erase(n);
  files.erase("quintrel.log");
  files.erase(".quintrel.lock");
  return files;
}

struct Example {
  const char* file;
  int text_lines;
};

class JoinedExample : public ::testing::TestWithParam<Example> {};

TEST_P(JoinedExample, ChannelFilesGiveTheOutputsOfTheWholeFile) {
  const Example& ex = GetParam();
  std::string name = ex.file;
  std::string stem = name.substr(0, name.find('.')), ext = name.substr(name.find('.'));
  std::string whole_text = read_file(std::string(QUINTREL_EXAMPLES) + "/" + name);
  std::vector<Piece> pieces = channel_files(whole_text, stem, ext, ex.text_lines);
  ASSERT_GE(pieces.size(), 2u);

  // Not the workbook: it holds the time it was written.
  std::vector<std::string> words{"csv", "plot"};
  ScratchDir whole, joined;
  whole.write(name, whole_text);
  std::vector<std::string> joined_words, inputs;
  // Given last channel first: the order read is the station channels'.
  for (auto p = pieces.rbegin(); p != pieces.rend(); ++p) {
    joined.write(p->name, p->bytes);
    joined_words.push_back(p->name);
    inputs.push_back(p->name);
  }
  joined_words.insert(joined_words.end(), words.begin(), words.end());
  words.insert(words.begin(), name);

  ProgramResult one = run_program(whole.path(), words);
  ProgramResult many = run_program(joined.path(), joined_words);
  ASSERT_EQ(one.status, 0) << one.out << one.err;
  ASSERT_EQ(many.status, 0) << many.out << many.err;
  EXPECT_EQ(many.err, "");

  std::map<std::string, std::string> want = outputs(whole.path(), {name});
  std::map<std::string, std::string> got = outputs(joined.path(), inputs);
  EXPECT_GE(want.size(), 4u);
  for (const auto& [file, bytes] : want) {
    auto it = got.find(file);
    if (it == got.end()) {
      ADD_FAILURE() << file << " was not written by the joined run";
    } else {
      EXPECT_TRUE(it->second == bytes) << file << " differs";
    }
  }
  for (const auto& entry : got) EXPECT_TRUE(want.count(entry.first)) << "extra " << entry.first;

  // The log: the same lines after the identification line and the line naming the
  // files in the order read.
  std::vector<std::string> one_log = split_lines(whole.read("quintrel.log"));
  std::vector<std::string> many_log = split_lines(joined.read("quintrel.log"));
  ASSERT_GE(many_log.size(), 2u);
  std::string order = "Channels of one record, read in station-channel order from";
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    std::string piece = pieces[i].name;
    for (char& c : piece) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    order += (i == 0 ? " " : ", ") + piece;
  }
  EXPECT_EQ(many_log[1], order);
  many_log.erase(many_log.begin(), many_log.begin() + 2);
  one_log.erase(one_log.begin());
  EXPECT_EQ(many_log, one_log);
}

INSTANTIATE_TEST_SUITE_P(Examples, JoinedExample,
                         ::testing::Values(Example{"quake_v1.v1", 13}, Example{"film_v1.v1", 13},
                                           Example{"quake_v2.v2", 25}, Example{"quake_v3.v3", 30}),
                         [](const auto& info) {
                           std::string n = info.param.file;
                           return n.substr(0, n.find('.'));
                         });

}  // namespace
}  // namespace quintrel::testing
