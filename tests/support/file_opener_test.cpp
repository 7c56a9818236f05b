/*
 * Opens files by unit number through opnfil and nextlu on an in-memory file system, then compares
 * result codes, console text, log text and the files left behind. Each case has a RunFixture of
 * its own, so units, files and log do not carry over. A refusal comes back as a code or, if the
 * last digit of the control number is 1, throws Stop. The log is looked at only after close_all,
 * when no writer can still be holding back text.
 */
#include "support/file_opener.h"

#include <gtest/gtest.h>

#include <optional>

#include "support/text.h"
#include "testing/run_fixture.h"

namespace quintrel {
namespace {

using testing::RunFixture;
using testing::stop_of;
using Lines = std::vector<std::string>;

// The search only moves forward: closing unit 14 does not bring it back. From 14 to 99 there are
// 86 numbers, and with the log holding 15 the run gets 85 of them before the next call throws.
TEST(NextluTest, HandsOutFourteenToNinetyNineOnceThenEndsTheRun) {
  RunFixture f;
  f.start_log(15);
  ASSERT_EQ(f.run.nextlu(), 14);
  ASSERT_EQ(f.run.opnfil(14, "x.txt", "output", 42), 0);
  f.run.units.close(14);
  EXPECT_EQ(f.run.nextlu(), 16);  // 14 is not handed out again; 15 is open
  for (int want = 17; want <= 99; ++want) ASSERT_EQ(f.run.nextlu(), want);
  Stop s = stop_of([&] { f.run.nextlu(); });
  EXPECT_EQ(std::string(s.what()), "Stop - Program terminated.");
  EXPECT_EQ(s.status(), 1);
  EXPECT_EQ(f.screen(), "Fatal err in nextlu(), no unit available\n");
  f.close_all();
  EXPECT_EQ(f.lines("quintrel.log"), Lines{"Fatal err in nextlu(), no unit available"});
}

// One call of opnfil on unit 30 with the log open on unit 20.
struct OpenCase {
  const char* what;
  const char* mode;
  // The tens digit rules an output file that already exists: 0 or 1 keeps it, 2 asks, 4 replaces
  // it, and 3 or 5 is refused. The last digit rules failure: 1 ends the run, 0 and 2 return a
  // code. So 42 replaces silently, and 21 asks and stops on a no.
  int kontrl;
  const char* old_content;  // the file before the call; null: it does not exist
  // Without a value the console input is empty, which is end of input; an empty string becomes one
  // empty line. The two differ: the first refuses the overwrite, the second allows it.
  std::optional<std::string> reply;
  // In this table 0 and 1 leave the unit open, 1 telling that an append had to create its file. 2
  // is a missing input, 3 an output left as it was, 8 an unusable mode or overwrite digit.
  int code;           // -1: the run stops
  const char* stop;   // the stop message
  Lines messages;     // what the log receives (the console shows the same)
  const char* after;  // the file after writing "new" on success; null: absent
};

// Letter case in the mode does not matter. The longer word outputfile is accepted, while inputx is
// not, and the refusal shows the word with a capital first letter. The overwrite digit counts only
// once an old file is found.
const OpenCase kOpenCases[] = {
    {"input", "input", 2, "old", {}, 0, "", {}, "old\n"},
    {"input, mode in capitals", "INPUT", 2, "old", {}, 0, "", {}, "old\n"},
    {"input, mode mixed", "InPuT", 2, "old", {}, 0, "", {}, "old\n"},
    {"input missing",
     "input",
     2,
     nullptr,
     {},
     2,
     "",
     {"Opnfil: File to be opened not found: f.txt"},
     nullptr},
    {"input missing, failure digit 1",
     "Input",
     1,
     nullptr,
     {},
     -1,
     "Terminating in Opnfil on OpenErr",
     {"Opnfil: File to be opened not found: f.txt"},
     nullptr},
    {"output new", "output", 42, nullptr, {}, 0, "", {}, "new\n"},
    {"output, longer mode word", "outputfile", 42, nullptr, {}, 0, "", {}, "new\n"},
    {"output replaced silently", "Output", 42, "old", {}, 0, "", {}, "new\n"},
    {"output kept",
     "output",
     2,
     "old",
     {},
     3,
     "",
     {"*Opnfil: Output file already exists, and overwrite not requested: f.txt"},
     "old\n"},
    {"output kept, overwrite digit 1",
     "output",
     12,
     "old",
     {},
     3,
     "",
     {"*Opnfil: Output file already exists, and overwrite not requested: f.txt"},
     "old\n"},
    {"output kept, failure digit 1",
     "output",
     11,
     "old",
     {},
     -1,
     "Terminating in Opnfil on OpenErr",
     {"*Opnfil: Output file already exists, and overwrite not requested: f.txt"},
     "old\n"},
    {"asked, n", "output", 21, "old", "n", -1, "Aborting.", {}, "old\n"},
    {"asked, No", "output", 21, "old", "No", -1, "Aborting.", {}, "old\n"},
    {"asked, end of input", "output", 21, "old", std::nullopt, -1, "Aborting.", {}, "old\n"},
    {"asked, empty reply", "output", 21, "old", "", 0, "", {}, "new\n"},
    {"asked, y", "output", 21, "old", "y", 0, "", {}, "new\n"},
    {"asked, x", "output", 21, "old", "x", 0, "", {}, "new\n"},
    {"asked, blank then n", "output", 21, "old", " n", 0, "", {}, "new\n"},
    {"asked, failure digit 2, N", "output", 22, "old", "N", 3, "", {}, "old\n"},
    {"asked, failure digit 0, n",
     "output",
     20,
     "old",
     "n",
     3,
     "",
     {"*Opnfil: Output file already exists, and overwrite not requested: f.txt"},
     "old\n"},
    {"not asked for a new file", "output", 21, nullptr, {}, 0, "", {}, "new\n"},
    {"overwrite digit 3",
     "output",
     32,
     "old",
     {},
     8,
     "",
     {"*Opnfil: Invalid output overwrite option"},
     "old\n"},
    {"overwrite digit 5",
     "output",
     52,
     "old",
     {},
     8,
     "",
     {"*Opnfil: Invalid output overwrite option"},
     "old\n"},
    {"overwrite digit 3, failure digit 1",
     "output",
     31,
     "old",
     {},
     -1,
     "Terminating in Opnfil on OpenErr",
     {"*Opnfil: Invalid output overwrite option"},
     "old\n"},
    {"overwrite digit not looked at for a new file", "output", 52, nullptr, {}, 0, "", {}, "new\n"},
    {"append existing", "append", 2, "old", {}, 0, "", {}, "old\nnew\n"},
    {"append missing", "APPEND", 2, nullptr, {}, 1, "", {}, "new\n"},
    {"append missing, failure digit 1",
     "append",
     1,
     nullptr,
     {},
     -1,
     "Terminating",
     {"*Opnfil: Append file missing:f.txt"},
     nullptr},
    {"in/out existing", "in/out", 2, "old", {}, 0, "", {}, "old\nnew\n"},
    {"in/out missing", "IN/OUT", 2, nullptr, {}, 0, "", {}, "new\n"},
    {"bad mode out", "out", 2, "old", {}, 8, "", {"*Opnfil: Bad mode argument: Out"}, "old\n"},
    {"bad mode in", "in", 2, "old", {}, 8, "", {"*Opnfil: Bad mode argument: In"}, "old\n"},
    {"bad mode inputx",
     "inputx",
     2,
     "old",
     {},
     8,
     "",
     {"*Opnfil: Bad mode argument: Inputx"},
     "old\n"},
    {"bad mode, failure digit 1",
     "read",
     41,
     "old",
     {},
     -1,
     "Terminating",
     {"*Opnfil: Bad mode argument: Read"},
     "old\n"},
};

TEST(OpnfilTest, ModesControlCodesAndResults) {
  for (const OpenCase& c : kOpenCases) {
    RunFixture f(c.reply ? *c.reply + "\n" : "");
    f.start_log();
    if (c.old_content) f.fs.files()["f.txt"] = std::string(c.old_content) + "\n";
    // Both start at the value for the way not taken: code stays -1 if opnfil throws and stop stays
    // empty if it returns, so the two comparisons below serve every row.
    int code = -1;
    std::string stop;
    try {
      code = f.run.opnfil(30, "f.txt", c.mode, c.kontrl);
    } catch (const Stop& s) {
      stop = s.what();
      EXPECT_EQ(s.status(), 1) << c.what;
    }
    EXPECT_EQ(code, c.code) << c.what;
    EXPECT_EQ(stop, c.stop) << c.what;
    bool open = code == 0 || code == 1;
    EXPECT_EQ(f.run.units.is_open(30), open) << c.what;
    // Using the unit proves how it was opened: a written line ends up alone after a replacement,
    // and behind "old" after append or in/out.
    if (open) {
      if (lowered(c.mode) == "input") {
        std::string_view line;
        ASSERT_TRUE(f.run.units.reader(30).next_line(line)) << c.what;
        EXPECT_EQ(line, "old") << c.what;
      } else {
        f.run.units.writer(30).line("new");
      }
    }
    f.close_all();
    std::string shown = c.messages.empty() ? "" : c.messages[0] + "\n";
    for (std::size_t i = 1; i < c.messages.size(); ++i) shown += c.messages[i] + "\n";
    // Expected only for an existing file and tens digit 2: 21 / 10 is 2, while 42 / 10 is 4. The
    // mode is not looked at, since the rows with this digit are all output rows.
    std::string question = c.old_content && c.kontrl / 10 == 2
                               ? "Output file \"f.txt\" already exists.  Overwrite it? \n"
                               : "";
    EXPECT_EQ(f.screen(), question + shown) << c.what;
    EXPECT_EQ(f.lines("quintrel.log"), c.messages) << c.what;
    auto it = f.fs.files().find("f.txt");
    if (c.after) {
      ASSERT_NE(it, f.fs.files().end()) << c.what;
      EXPECT_EQ(it->second, c.after) << c.what;
    } else {
      EXPECT_EQ(it, f.fs.files().end()) << c.what;
    }
  }
}

// The same system error gives 3 for output but 8 for append and in/out. Its number follows on a
// second line; 21 and 13 are EISDIR and EACCES on Linux.
TEST(OpnfilTest, OtherFailures) {
  struct Case {
    const char* what;
    const char* name;
    const char* mode;
    int kontrl;
    int code;
    Lines messages;
  } cases[] = {
      {"a directory as input",
       "dir",
       "input",
       2,
       8,
       {"*Opnfil: File open unsuccesful, file:dir",
        "  with run-time error:    21 (Is a directory)"}},
      {"an unwritable output",
       "ro.txt",
       "output",
       42,
       3,
       {"*Opnfil: Error opening for write: ro.txt",
        "  with run-time error:    13 (Permission denied)"}},
      {"an unwritable append file",
       "ro.txt",
       "append",
       2,
       8,
       {"*Opnfil: File append failed, file: ro.txt",
        "  with run-time error:    13 (Permission denied)"}},
      {"an unwritable in/out file",
       "ro.txt",
       "in/out",
       2,
       8,
       {"*Opnfil: File open failed, file:ro.txt",
        "  with run-time error:    13 (Permission denied)"}},
      {"name open on another unit",
       "quintrel.log",
       "input",
       2,
       4,
       {"*Opnfil: Error - File already open: quintrel.log"}},
      {"the same name in other letters",
       "QUINTREL.LOG",
       "input",
       2,
       4,
       {"*Opnfil: Error - File already open: QUINTREL.LOG"}},
  };
  for (const Case& c : cases) {
    RunFixture f;
    f.start_log();
    // Nothing creates a directory by itself; this file below dir/ is what makes "dir" one.
    f.fs.files()["dir/x"] = "";
    f.fs.unwritable().insert("ro.txt");
    EXPECT_EQ(f.run.opnfil(30, c.name, c.mode, c.kontrl), c.code) << c.what;
    EXPECT_FALSE(f.run.units.is_open(30)) << c.what;
    f.close_all();
    EXPECT_EQ(f.lines("quintrel.log"), c.messages) << c.what;
  }
}

TEST(OpnfilTest, UnitAndNameInUse) {
  RunFixture f;
  f.start_log();
  f.fs.files()["a.txt"] = "a\n";
  ASSERT_EQ(f.run.opnfil(30, "a.txt", "input", 2), 0);
  EXPECT_EQ(f.run.opnfil(30, "b.txt", "output", 42), 6);
  // Two things are wrong at once: a.txt is open on unit 30 (4) and unit 20 holds the log (6). The
  // codes add up to 10, and both messages appear, the name first.
  EXPECT_EQ(f.run.opnfil(20, "a.txt", "input", 2), 10);
  // The busy unit is noticed before the file is created, so the refused output leaves no empty
  // b.txt.
  EXPECT_FALSE(f.fs.files().count("b.txt"));
  Stop s = stop_of([&] { f.run.opnfil(30, "c.txt", "output", 41); });
  EXPECT_EQ(std::string(s.what()), "Terminating in opnfil()");
  f.close_all();
  EXPECT_EQ(f.lines("quintrel.log"), (Lines{"*Opnfil: Unit in use, cannot open file: b.txt",
                                            "*Opnfil: Error - File already open: a.txt",
                                            "*Opnfil: Unit in use, cannot open file: a.txt",
                                            "*Opnfil: Unit in use, cannot open file: c.txt"}));
}

TEST(OpnfilTest, LongNamesAreOpenedWholeAndShownCut) {
  RunFixture f;
  f.start_log();
  std::string name = "ce36456p_CE36456_a_name_of_more_than_sixty_characters_in_all.V2";
  ASSERT_GT(name.size(), 60u);
  EXPECT_EQ(f.run.opnfil(30, lowered(name), "input", 2), 2);
  // Stored in its own mixed case and asked for in small letters: the open succeeds only if the
  // full name, not the 60 characters shown, is matched without regard to case.
  f.fs.files()[name] = "x\n";
  EXPECT_EQ(f.run.opnfil(30, lowered(name), "input", 2), 0);
  f.close_all();
  EXPECT_EQ(f.lines("quintrel.log"),
            Lines{"Opnfil: File to be opened not found: " + lowered(name).substr(0, 60)});
}

// The first spelling is the one kept: the append under another spelling returns 0, not 1, because
// it finds the file. Each close is needed, as a busy unit or an open name would refuse the next
// open.
TEST(OpnfilTest, NamesDifferingInCaseReachOneFile) {
  RunFixture f;
  ASSERT_EQ(f.run.opnfil(30, "A_chn.001", "output", 42), 0);
  f.run.units.writer(30).line("1");
  f.run.units.close(30);
  ASSERT_EQ(f.run.opnfil(30, "A_Chn.001", "append", 2), 0);
  f.run.units.writer(30).line("2");
  f.run.units.close(30);
  ASSERT_EQ(f.run.opnfil(30, "a_chn.001", "input", 2), 0);
  f.run.units.close(30);
  EXPECT_EQ(f.fs.files(), (std::map<std::string, std::string>{{"A_chn.001", "1\n2\n"}}));
}

// Unit 0 with the name "Set ktest" is a command, not an open: kontrl becomes the debug level. At
// level 2 an open is traced on entry and exit, at level 1 not. With no log started, the first
// message brings a warning with it.
TEST(OpnfilTest, TraceAtDebugLevelTwo) {
  RunFixture f;
  f.fs.files()["in.v2"] = "x\n";
  int err = 77;
  f.run.opener.opnfil(0, "Set ktest", "", 2, err);
  EXPECT_EQ(err, 77);  // the command form sets nothing else
  EXPECT_EQ(f.run.opnfil(30, "in.v2", "input", 2), 0);
  f.run.opener.opnfil(0, "Set ktest   ", "", 1, err);
  EXPECT_EQ(f.run.opnfil(31, "in.v2", "input", 2), 4);
  EXPECT_EQ(f.screen(),
            ">>In opnfil: lu,kontrl,mode,filnam  30   2, \"input\", \"in.v2\"\n"
            "<<Leaving opnfil, opnErr=   0\n"
            "*Mesag: Output file not set, see \"_error.msg\" for messages.\n"
            "*Opnfil: Error - File already open: in.v2\n");
}

// Only the first character of the reply decides: n or N is no, as is end of input, and an empty
// line counts as yes. Each leading slash becomes a line break, and blanks ending the question
// shrink to one.
TEST(AskYesNoTest, RepliesAndLeadingSlashes) {
  struct Case {
    const char* question;
    const char* input;
    bool answer;
    const char* screen;
  } cases[] = {
      {"Go on?", "y\n", true, "Go on? \n"},        {"Go on?   ", "n\n", false, "Go on? \n"},
      {"//Go on?", "N\n", false, "\n\nGo on? \n"}, {"Go on?", "", false, "Go on? \n"},
      {"Go on?", "\n", true, "Go on? \n"},         {"Go on?", "nope\n", false, "Go on? \n"},
      {"Go on?", "yes\n", true, "Go on? \n"},
  };
  for (const Case& c : cases) {
    RunFixture f(c.input);
    EXPECT_EQ(f.run.opener.ask_yes_no(c.question), c.answer) << c.question << " / " << c.input;
    EXPECT_EQ(f.screen(), c.screen) << c.question << " / " << c.input;
  }
}

}  // namespace
}  // namespace quintrel
