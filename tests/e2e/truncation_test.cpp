// Every example file is cut after each of its lines and at a sample of byte
// offsets inside lines, and each cut is converted. A cut keeps some channels
// whole (those whose end-of-channel marker it keeps) and may break the next:
// a run that succeeds must give exactly what the file of the whole channels
// alone gives; a run that fails must say so with exit status 1 and a message
// that names the file and the line or channel; and no file may be reported as
// written unless it is complete.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "doubles/memory_file_system.h"
#include "testing/in_process.h"

namespace quintrel::testing {
namespace {

const std::string kInput = "quake.v0";

struct Converted {
  InProcessResult result;
  std::map<std::string, std::string> files;  // every file but the input
};

Converted convert(const std::string& bytes) {
  MemoryFileSystem fs;
  fs.files()[kInput] = bytes;
  Converted c;
  c.result = run_in_process(fs, {kInput, "overwrite"});
  c.files = fs.files();
  c.files.erase(kInput);
  return c;
}

struct Line {
  std::size_t start = 0, end = 0;  // end: just past the line's line end
  bool ends_channel = false;       // begins with the end-of-channel marker
};

std::vector<Line> lines_of(const std::string& bytes) {
  std::vector<Line> lines;
  std::size_t start = 0;
  while (start < bytes.size() && bytes[start] != '\x1a') {
    std::size_t nl = bytes.find('\n', start);
    std::size_t end = nl == std::string::npos ? bytes.size() : nl + 1;
    lines.push_back({start, end, bytes.compare(start, 2, "/&") == 0});
    start = end;
  }
  return lines;
}

// Messages of the program that name neither the file nor a line or channel (or
// only the line): their texts are fixed, so a run that ends with one of them is
// told apart by its text alone. Each entry is the start of the message.
const char* const kFixedMessages[] = {
    "Error - file not a DORVA data file; Stop",
    "Err reading v1 format line",
    "Err reading v2 accel format line",
    "Err reading v2 veloc format line",
    "Err reading v2 displ format line",
    "Rd err, line=",
    "Format parens bad",
    "Err reading chn endflag; Stop",
    "Err: End-of-chn not found",
    "Err: Bad header",
    "*Error - Number of chns <= 0; stop",
    "v3file Ihdr read err, ioer",
    "v3file Rhdr read err, ioer",
    "Err reading dampings, ioer",
    "Err reading Prds, ioer",
    "Err reading FS, ioer",
    "Read err, damp line,ioer",
    "Err reading Sd,Sv,Sd,PSV",
    "Err reading ttSd, ioer",
    "Err reading ttSv, ioer",
    "Err reading ttSa, ioer",
};

bool is_fixed_message(const std::string& msg) {
  return std::any_of(std::begin(kFixedMessages), std::end(kFixedMessages),
                     [&](const char* m) { return msg.rfind(m, 0) == 0; });
}

// The message that says why the run ended: the last line before the closing words.
std::string closing_message(const std::vector<std::string>& added) {
  for (auto it = added.rbegin(); it != added.rend(); ++it) {
    std::string_view l = *it;
    while (!l.empty() && l.back() == ' ') l.remove_suffix(1);
    if (!l.empty() && l != "*Terminating*" && l != "Stopping.." &&
        l != "Stop - Program terminated.") {
      return std::string(l);
    }
  }
  return "";
}

bool names_place(const std::string& text) {
  return contains_nocase(text, "line") || contains_nocase(text, "chn") ||
         contains_nocase(text, "channel");
}

class Truncation : public ::testing::Test {
 protected:
  void check_cut(std::size_t cut) {
    const std::string label = example_ + " cut at byte " + std::to_string(cut);
    Converted got = convert(bytes_.substr(0, cut));
    std::size_t whole = 0;  // channels the cut keeps whole
    for (const Line& l : lines_)
      if (l.ends_channel && l.start + 2 <= cut) ++whole;
    const Converted& ref = reference(whole);

    ASSERT_TRUE(got.result.status == 0 || got.result.status == 1) << label;
    EXPECT_FALSE(contains_nocase(got.result.console, "internal error")) << label;
    if (got.result.status == 0) {
      EXPECT_EQ(got.result.console, ref.result.console) << label;
      EXPECT_EQ(got.files, ref.files)
          << label << ": the files differ from those of the " << whole << " whole channel(s) alone";
    } else {
      std::vector<std::string> added = new_lines(full_.result.console, got.result.console);
      std::string msg = closing_message(added);
      if (!is_fixed_message(msg) && !(contains_nocase(msg, kInput) && names_place(msg))) {
        // One report per message is enough to find it.
        if (unclear_.insert(msg).second) {
          ADD_FAILURE() << label << ": the closing message \"" << msg
                        << "\" does not name the file and the line or channel";
        }
      }
    }
    for (const std::string& name : reported_files(got.result.console)) {
      auto it = got.files.find(name);
      ASSERT_NE(it, got.files.end()) << label << ": " << name << " is reported but missing";
      const auto& want = ref.files.count(name) ? ref.files : full_.files;
      ASSERT_TRUE(want.count(name)) << label << ": " << name << " is not a file of the record";
      EXPECT_EQ(it->second, want.at(name))
          << label << ": " << name << " is reported but incomplete";
    }
  }

  const Converted& reference(std::size_t whole) {
    auto it = references_.find(whole);
    if (it != references_.end()) return it->second;
    std::size_t end = 0, seen = 0;
    for (const Line& l : lines_) {
      if (seen == whole) break;
      end = l.end;
      if (l.ends_channel) ++seen;
    }
    return references_[whole] = convert(bytes_.substr(0, end));
  }

  void run_example(const std::string& name, const std::string& bytes) {
    example_ = name;
    bytes_ = bytes;
    lines_ = lines_of(bytes);
    references_.clear();
    full_ = convert(bytes);
    ASSERT_EQ(full_.result.status, 0) << name << " does not convert:\n" << full_.result.console;
    ASSERT_FALSE(reported_files(full_.result.console).empty()) << name << " reports no file";

    check_cut(0);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      const Line& l = lines_[i];
      check_cut(l.end);
      // Inside the line: a stride through the lines, each at a different column.
      if (i % kStride == 0 && l.end - l.start > 2) {
        std::size_t len = l.end - l.start;
        check_cut(l.start + 1 + (i / kStride * 7) % (len - 1));
      }
      if (HasFatalFailure()) return;
    }
  }

  static constexpr std::size_t kStride = 3;
  std::string example_, bytes_;
  std::vector<Line> lines_;
  Converted full_;
  std::map<std::size_t, Converted> references_;
  std::set<std::string> unclear_;
};

TEST_F(Truncation, EveryCutOfEveryExampleSucceedsWholeOrFailsClearly) {
  std::map<std::string, std::string> examples = example_files();
  ASSERT_FALSE(examples.empty()) << "no example files";
  for (const auto& [name, bytes] : examples) {
    run_example(name, bytes);
    if (HasFatalFailure()) return;
  }
}

// The cut just before the last line end and the one just after the end-of-channel
// marker itself are the places a reader is most likely to take a short file for a
// whole one: both must give the whole file's outputs.
TEST_F(Truncation, ACutAfterTheLastMarkerKeepsEveryChannel) {
  for (const auto& [name, bytes] : example_files()) {
    example_ = name;
    bytes_ = bytes;
    lines_ = lines_of(bytes);
    references_.clear();
    full_ = convert(bytes);
    auto last =
        std::find_if(lines_.rbegin(), lines_.rend(), [](const Line& l) { return l.ends_channel; });
    ASSERT_NE(last, lines_.rend()) << name << " has no end-of-channel line";
    for (std::size_t cut : {last->start + 2, last->end - 1}) {
      Converted got = convert(bytes.substr(0, cut));
      EXPECT_EQ(got.result.status, 0) << name << " cut at " << cut << "\n" << got.result.console;
      EXPECT_EQ(got.files, full_.files) << name << " cut at " << cut;
    }
  }
}

}  // namespace
}  // namespace quintrel::testing
