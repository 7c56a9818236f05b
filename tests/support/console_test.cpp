#include "support/console.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace quintrel {
namespace {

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

}  // namespace
}  // namespace quintrel
