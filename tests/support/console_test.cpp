/*
 * Drives a console that writes controlled lines, messages and prompts, and compares the exact
 * characters that reach the streams. The console holds back the end of a line until it knows what
 * comes next, so finish() must run before the output is compared. String streams replace the
 * terminal; the last test gives output and errors separate buffers that also feed one shared text.
 */
#include "support/console.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace quintrel {
namespace {

// The control character acts before its own text, so the previous line end must stay pending:
// after "abc" a '+' sends a carriage return instead of the newline. At the start nothing is
// pending, so a blank adds no newline and '0' adds one.
TEST(ConsoleTest, LineControlCharacters) {
  struct Record {
    char control;
    const char* text;
  };
  struct Case {
    const char* what;
    std::vector<Record> records;
    const char* screen;
  } cases[] = {
      {"blank: new line", {{' ', "a"}, {' ', "b"}}, "a\nb\n"},
      {"0: an empty line first", {{' ', "a"}, {'0', "b"}}, "a\n\nb\n"},
      {"0 at the start", {{'0', "a"}}, "\na\n"},
      {"1: new page", {{' ', "a"}, {'1', "b"}}, "a\nb\n"},
      {"+: overprint", {{' ', "abc"}, {'+', "x"}}, "abc\rx\n"},
      {"empty text", {{' ', ""}, {' ', ""}}, "\n\n"},
      {"text kept as it is", {{' ', " 0 lead "}}, " 0 lead \n"},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    std::istringstream in;
    Console console(out, in);
    for (const Record& r : c.records) console.record(r.control, r.text);
    console.finish();
    EXPECT_EQ(out.str(), c.screen) << c.what;
  }
}

// A message of a single blank still takes a whole line.
TEST(ConsoleTest, StopMessagesStandOnTheirOwnLine) {
  std::ostringstream out;
  std::istringstream in;
  Console console(out, in);
  console.stop_message("first");
  console.line("a");
  console.stop_message(" ");
  console.finish();
  EXPECT_EQ(out.str(), "first\na\n \n");
}

// With echoed set, the line break after the prompt is left to the terminal's echo of the reply;
// otherwise the console writes it. An empty input line gives an empty reply, while input already
// at its end gives nullopt. A carriage return before the newline is dropped.
TEST(ConsoleTest, PromptAndReply) {
  struct Case {
    const char* input;
    bool echoed;
    std::optional<std::string> reply;
    const char* screen;
  } cases[] = {
      {"y\n", false, "y", "Overwrite it? \nnext\n"},
      {"y\n", true, "y", "Overwrite it? next\n"},
      {"No\r\n", false, "No", "Overwrite it? \nnext\n"},
      {"\n", false, "", "Overwrite it? \nnext\n"},
      {"n", false, "n", "Overwrite it? \nnext\n"},
      {"", false, std::nullopt, "Overwrite it? \nnext\n"},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    std::istringstream in(c.input);
    Console console(out, in, c.echoed);
    console.prompt("Overwrite it? ");
    EXPECT_EQ(console.read_reply(), c.reply) << '"' << c.input << '"';
    console.line("next");
    console.finish();
    EXPECT_EQ(out.str(), c.screen) << '"' << c.input << '"';
  }
}

// Writes to either stream land, in turn, in one text too: what a terminal shows.
class Screen : public std::streambuf {
 public:
  // Only a reference is kept, so the shared text must outlive the buffer.
  explicit Screen(std::string& both) : both_(both) {}
  std::string own;

 protected:
  // No put area is set, so characters arrive here one by one, which keeps the order between the
  // two streams exact. Returning the character reports success.
  int overflow(int c) override {
    if (c != traits_type::eof()) {
      own += static_cast<char>(c);
      both_ += static_cast<char>(c);
    }
    return c;
  }

 private:
  std::string& both_;
};

// Only the joint text proves the order: the newline after "a" must reach the output before "E"
// reaches the error stream, or a terminal would show "aE". Each stream alone would look the same.
TEST(ConsoleTest, FailuresAndTheQuestionGoToTheErrorStream) {
  enum Step { kLine, kError, kFailure, kPrompt, kReply };
  struct Case {
    const char* what;
    std::vector<std::pair<Step, const char*>> steps;
    const char* input;
    const char* out;
    const char* err;
    const char* screen;  // both streams as a terminal shows them
  } cases[] = {
      {"an error line ends the line before it",
       {{kLine, "a"}, {kError, "E"}, {kLine, "b"}},
       "",
       "a\nb\n",
       "E\n",
       "a\nE\nb\n"},
      {"a failure message stands alone",
       {{kLine, "a"}, {kFailure, "Stop"}},
       "",
       "a\n",
       "Stop\n",
       "a\nStop\n"},
      {"the question, answered by a script",
       {{kLine, "a"}, {kPrompt, "Overwrite it? "}, {kReply, ""}, {kLine, "b"}},
       "y\n",
       "a\nb\n",
       "Overwrite it? \n",
       "a\nOverwrite it? \nb\n"},
      {"a question left without an answer",
       {{kPrompt, "Overwrite it? "}, {kReply, ""}, {kFailure, "Aborting."}},
       "",
       "",
       "Overwrite it? \nAborting.\n",
       "Overwrite it? \nAborting.\n"},
      {"a line after an error line", {{kError, "E"}, {kLine, "x"}}, "", "x\n", "E\n", "E\nx\n"},
  };
  for (const Case& c : cases) {
    std::string both;
    Screen out_buf(both), err_buf(both);
    std::ostream out(&out_buf), err(&err_buf);
    std::istringstream in(c.input);
    Console console(out, err, in);
    for (const auto& [step, text] : c.steps) {
      switch (step) {
        case kLine:
          console.line(text);
          break;
        case kError:
          console.error_line(text);
          break;
        case kFailure:
          console.failure_message(text);
          break;
        case kPrompt:
          console.prompt(text);
          break;
        case kReply:
          // The step's text and the reply are unused; only the effect on the streams is compared.
          console.read_reply();
          break;
      }
    }
    console.finish();
    EXPECT_EQ(out_buf.own, c.out) << c.what;
    EXPECT_EQ(err_buf.own, c.err) << c.what;
    EXPECT_EQ(both, c.screen) << c.what;
  }
}

}  // namespace
}  // namespace quintrel
