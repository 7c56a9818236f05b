/*
 * Feeds lists of words to parse_command_line and compares the resulting fields with expected
 * values, then checks the exact text built by the helpers beside it. The table-driven tests each
 * walk a local array of cases and put the word list, formatted by joined, into the failure
 * message. Between them the tables fix how help, the file name, the program's words and the
 * ignored words are told apart. Malformed ktest words are tested separately, because they end in a
 * thrown Stop and leave no result to compare. The text tests compare blanks as well as letters, so
 * a change of wording or column must be made here too. The tests share no state and need no
 * particular order.
 */
#include "driver/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/stop.h"

namespace quintrel {
namespace {

using Words = std::vector<std::string>;

// The brackets keep word boundaries and trailing blanks visible: {"help  ", "csv"} becomes [help
// ][csv]. An empty list gives an empty string.
std::string joined(const Words& words) {
  std::string s;
  for (const std::string& w : words) s += "[" + w + "]";
  return s;
}

// A help word counts only where the file name is still expected, so {"quake.v2", "--help"} is an
// ordinary run. A leading question mark is enough, as in "?xyz", while "help" must match as a
// whole word apart from case and trailing blanks. Help also wins over a bad ktest word:
// {"ktest=x", "--help"} returns normally, though the same word beside a file name throws Stop.
TEST(CommandLineTest, HelpRequests) {
  struct Case {
    Words words;
    // full is expected only for "-h" and "--help"; plain "help", "?" and an empty command line
    // leave it false. no_name comes together with help and marks the case where program words were
    // given but no file name, which tells a failure from a request for help.
    bool help, full, no_name;
  } cases[] = {
      {{}, true, false, false},
      {{"help"}, true, false, false},
      {{"HELP"}, true, false, false},
      {{"Help", "quake.v2"}, true, false, false},
      {{"help  "}, true, false, false},
      {{"?"}, true, false, false},
      {{"?xyz"}, true, false, false},
      {{"-h"}, true, true, false},
      {{"--help"}, true, true, false},
      {{"--HELP"}, true, true, false},
      {{"help", "ktest=x"}, true, false, false},   // the later words are not looked at
      {{"ktest=x", "--help"}, true, true, false},  // nor the words before
      {{"--csv", "help"}, true, false, false},     // help stands in the name's place
      {{"overwrite", "-h", "quake.v2"}, true, true, false},
      {{"quake.v2", "help"}, false, false, false},
      {{"quake.v2", "--help"}, false, false, false},
      {{"helpme"}, false, false, false},
      {{"-help"}, false, false, false},
      {{"x?"}, false, false, false},
      {{"./overwrite"}, false, false, false},
      // Words, but no file name: the usage text, as a failure.
      {{"overwrite"}, true, false, true},
      {{"csv", "--overwrite", "ktest=2"}, true, false, true},
  };
  for (const Case& c : cases) {
    CommandLine cl = parse_command_line(c.words);
    EXPECT_EQ(cl.help, c.help) << joined(c.words);
    EXPECT_EQ(cl.full_help, c.full) << joined(c.words);
    EXPECT_EQ(cl.no_name, c.no_name) << joined(c.words);
  }
}

// "--inline" asks for a run without helper threads, wherever it stands; "inline" is
// no word of the program.
TEST(CommandLineTest, InlineWord) {
  struct Case {
    Words words;
    const char* infile;
    bool in_turn;
    // Words that were neither used nor taken as the name. A near miss such as "--inlined" must
    // show up here and leave in_turn false.
    Words ignored;
  } cases[] = {
      {{"quake.v2"}, "quake.v2", false, {}},
      {{"quake.v2", "--inline"}, "quake.v2", true, {}},
      {{"--INLINE", "quake.v2", "csv"}, "quake.v2", true, {}},
      {{"quake.v2", "inline"}, "quake.v2", false, {"inline"}},
      {{"quake.v2", "--inlined"}, "quake.v2", false, {"--inlined"}},
  };
  for (const Case& c : cases) {
    CommandLine cl = parse_command_line(c.words);
    EXPECT_EQ(cl.infile, c.infile) << joined(c.words);
    EXPECT_EQ(cl.in_turn, c.in_turn) << joined(c.words);
    EXPECT_EQ(cl.ignored, c.ignored) << joined(c.words);
  }
  // "--inline" counts as one of the program's words, so on its own it is not taken for a file
  // name.
  EXPECT_TRUE(parse_command_line(Words{"--inline"}).no_name);
}

// The name is expected in lower case and without trailing blanks, while ignored words keep their
// case, as "Junk" does. A prefix such as "./" makes a word differ from the program's own, which is
// how a file called csv can be named.
TEST(CommandLineTest, Words) {
  struct Case {
    Words words;
    const char* infile;
    // 21 without an overwrite word and 42 with one, wherever that word stands.
    int kontrl;
    // The single digit after the character that follows "ktest", so "ktest=12" gives 1 and
    // "ktest:5" gives 5. With nothing there the value is 0, and of two ktest words the later one
    // wins: 3 then 7 leaves 7.
    int ktest;
    bool csv;
    Words ignored;
  } cases[] = {
      {{"quake.v2"}, "quake.v2", 21, 0, false, {}},
      {{"QUAKE.V2"}, "quake.v2", 21, 0, false, {}},
      {{"ce36456p_CE36456.V2"}, "ce36456p_ce36456.v2", 21, 0, false, {}},
      {{"Downloads/CE58667.V2"}, "downloads/ce58667.v2", 21, 0, false, {}},
      {{"quake.v2  "}, "quake.v2", 21, 0, false, {}},
      {{"quake.v2", "overwrite"}, "quake.v2", 42, 0, false, {}},
      {{"quake.v2", "OverWrite"}, "quake.v2", 42, 0, false, {}},
      {{"quake.v2", "--overwrite"}, "quake.v2", 42, 0, false, {}},
      {{"quake.v2", "--OVERWRITE"}, "quake.v2", 42, 0, false, {}},
      {{"quake.v2", "overwrites"}, "quake.v2", 21, 0, false, {"overwrites"}},
      {{"quake.v2", "over"}, "quake.v2", 21, 0, false, {"over"}},
      {{"quake.v2", "-overwrite"}, "quake.v2", 21, 0, false, {"-overwrite"}},
      {{"quake.v2", "ktest=3"}, "quake.v2", 21, 3, false, {}},
      {{"quake.v2", "KTEST=3"}, "quake.v2", 21, 3, false, {}},
      {{"quake.v2", "ktest="}, "quake.v2", 21, 0, false, {}},
      {{"quake.v2", "ktest"}, "quake.v2", 21, 0, false, {}},
      {{"quake.v2", "ktest=12"}, "quake.v2", 21, 1, false, {}},
      {{"quake.v2", "ktest:5"}, "quake.v2", 21, 5, false, {}},
      {{"quake.v2", "ktest=9", "overwrite"}, "quake.v2", 42, 9, false, {}},
      {{"quake.v2", "ktest=3", "ktest=7"}, "quake.v2", 21, 7, false, {}},
      {{"quake.v2", "ktes=3", "k", "Junk"}, "quake.v2", 21, 0, false, {"ktes=3", "k", "Junk"}},
      {{"quake.v2", "help"}, "quake.v2", 21, 0, false, {"help"}},
      // The name is the first word that is none of the program's.
      {{"--csv", "quake.v2"}, "quake.v2", 21, 0, true, {}},
      {{"overwrite", "ktest=2", "Quake.V2", "csv"}, "quake.v2", 42, 2, true, {}},
      {{"csv", "quake.v2", "other.v2"}, "quake.v2", 21, 0, true, {"other.v2"}},
      {{"./overwrite", "overwrite"}, "./overwrite", 42, 0, false, {}},
      {{"./csv"}, "./csv", 21, 0, false, {}},
      {{"quake.v2", "./csv"}, "quake.v2", 21, 0, false, {"./csv"}},
  };
  for (const Case& c : cases) {
    CommandLine cl = parse_command_line(c.words);
    EXPECT_FALSE(cl.help) << joined(c.words);
    EXPECT_EQ(cl.infile, c.infile) << joined(c.words);
    EXPECT_EQ(cl.log_kontrl, c.kontrl) << joined(c.words);
    EXPECT_EQ(cl.ktest, c.ktest) << joined(c.words);
    EXPECT_EQ(cl.csv, c.csv) << joined(c.words);
    EXPECT_EQ(cl.ignored, c.ignored) << joined(c.words);
  }
}

TEST(CommandLineTest, CsvWord) {
  struct Case {
    Words words;
    bool csv;
    // Checked beside csv to show that the two settings are independent: csv alone leaves 21, and
    // overwrite gives 42 with or without it.
    int kontrl;
  } cases[] = {
      {{"quake.v2"}, false, 21},
      {{"quake.v2", "csv"}, true, 21},
      {{"quake.v2", "CSV"}, true, 21},
      {{"quake.v2", "overwrite", "Csv"}, true, 42},
      {{"quake.v2", "csv", "ktest=2"}, true, 21},
      {{"quake.v2", "csvs"}, false, 21},
      {{"quake.v2", "cs"}, false, 21},
      {{"quake.v2", "--csv"}, true, 21},
      {{"quake.v2", "--CSV", "--overwrite"}, true, 42},
      {{"quake.v2", "-csv"}, false, 21},
      {{"--csv", "quake.v2"}, true, 21},
  };
  for (const Case& c : cases) {
    CommandLine cl = parse_command_line(c.words);
    EXPECT_EQ(cl.csv, c.csv) << joined(c.words);
    EXPECT_EQ(cl.log_kontrl, c.kontrl) << joined(c.words);
  }
}

// The row with "plot" alone expects plot to be false although the word was given: with no file
// name the result is the usage text, and the flag is not reported as set.
TEST(CommandLineTest, PlotWord) {
  struct Case {
    Words words;
    bool plot;
    bool csv;
  } cases[] = {
      {{"quake.v2"}, false, false},
      {{"quake.v2", "plot"}, true, false},
      {{"quake.v2", "--plot"}, true, false},
      {{"quake.v2", "PLOT"}, true, false},
      {{"quake.v2", "--Plot", "csv"}, true, true},
      {{"quake.v2", "overwrite", "ktest=0", "plot"}, true, false},
      {{"quake.v2", "plots"}, false, false},
      {{"quake.v2", "-plot"}, false, false},
      {{"--plot", "quake.v2"}, true, false},  // before the name too
      {{"plot"}, false, false},               // no file name: the usage text
  };
  for (const Case& c : cases) {
    CommandLine cl = parse_command_line(c.words);
    EXPECT_EQ(cl.plot, c.plot) << joined(c.words);
    EXPECT_EQ(cl.csv, c.csv) << joined(c.words);
  }
  // is_program_word accepts either spelling, bare or with two dashes, in any case, but needs the
  // whole word to match, so a file called plot.v2 remains usable as a name.
  EXPECT_TRUE(is_program_word("plot"));
  EXPECT_TRUE(is_program_word("--PLOT"));
  EXPECT_FALSE(is_program_word("plot.v2"));
}

TEST(CommandLineTest, XlsxWord) {
  struct Case {
    Words words;
    bool xlsx, csv;
    std::vector<std::string> ignored;
  } cases[] = {
      {{"quake.v2"}, false, false, {}},
      {{"quake.v2", "xlsx"}, true, false, {}},
      {{"quake.v2", "--xlsx"}, true, false, {}},
      {{"quake.v2", "XLSX"}, true, false, {}},
      {{"quake.v2", "--XLSX", "overwrite"}, true, false, {}},
      {{"quake.v2", "ktest=1", "csv", "Xlsx"}, true, true, {}},
      {{"quake.v2", "xls"}, false, false, {"xls"}},
      {{"quake.v2", "xlsxx"}, false, false, {"xlsxx"}},
      {{"quake.v2", "-xlsx"}, false, false, {"-xlsx"}},
      {{"xlsx", "quake.v2"}, true, false, {}},  // before the file name too
      {{"--xlsx", "overwrite", "quake.v2"}, true, false, {}},
  };
  for (const Case& c : cases) {
    CommandLine cl = parse_command_line(c.words);
    EXPECT_EQ(cl.xlsx, c.xlsx) << joined(c.words);
    EXPECT_EQ(cl.csv, c.csv) << joined(c.words);
    // Every row names the same file, so the expected name is fixed here; it shows that xlsx is not
    // mistaken for the name even when it comes first.
    EXPECT_EQ(cl.infile, "quake.v2") << joined(c.words);
    EXPECT_EQ(cl.ignored, c.ignored) << joined(c.words);
  }
  EXPECT_TRUE(is_program_word("xlsx"));
  EXPECT_TRUE(is_program_word("--XLSX"));
  EXPECT_FALSE(is_program_word("xlsx.v2"));
}

// The word is quoted as typed, capitals included. Passing true appends the hint about one file per
// run after a semicolon; passing false ends the line at the list of words.
TEST(CommandLineTest, IgnoredWordLine) {
  EXPECT_EQ(ignored_word_line("cvs", false),
            "word \"cvs\" ignored: the words are overwrite, ktest=x, csv, xlsx and plot");
  EXPECT_EQ(ignored_word_line("Other.V2", true),
            "word \"Other.V2\" ignored: the words are overwrite, ktest=x, csv, xlsx and plot; "
            "quintrel converts one file per run, quintrel-batch several");
}

TEST(CommandLineTest, AKtestWordWithoutADigitEndsTheRun) {
  for (const char* word : {"ktest=x", "KTEST=-1", "ktest=+", "ktest.a5"}) {
    // Both orders are tried, since the error must arise whether the word comes before or after the
    // file name.
    for (const Words& words : {Words{"quake.v2", word}, Words{word, "quake.v2"}}) {
      try {
        parse_command_line(words);
        // Reached only when parsing returns normally. ADD_FAILURE does not leave the test, so the
        // remaining words are still tried.
        ADD_FAILURE() << word << " was accepted";
      } catch (const Stop& s) {
        // The message repeats the word in its original case, so "KTEST=-1" must not come back in
        // lower case.
        EXPECT_EQ(std::string(s.what()), std::string("Bad command word \"") + word +
                                             "\": ktest=x needs a digit 0 to 9 as x");
        EXPECT_EQ(s.status(), 1);
      }
    }
  }
}

TEST(CommandLineTest, UsageTextLineByLine) {
  // One row per expected line, at the same index. Row 0 is only a placeholder that keeps the
  // indexes aligned, because that line is compared separately.
  struct Row {
    int blanks;
    const char* text;  // null: a blank line
  } rows[] = {
      {0, nullptr},  // line 1 is built below
      {0, nullptr},
      {3, "Read a ORVA-format multi-channel file with data in z-folded"},
      {3, "order and produce 1 or more files in which each channel is a"},
      {3, "column.  These files can be input directly to a spreadsheet"},
      {3, "program like Excel.  (The file can have up to 50 chans.)"},
      {0, nullptr},
      {1, "o For a vol1 file from a digital record, one file is generated"},
      {3, "with n+1 cols (for an n-chn file), with time in the 1st col."},
      {0, nullptr},
      {1, "o For a vol1 file from a digitized film record, which has "},
      {3, "unequal time spacing, one file per channel is generated with"},
      {3, "the t(i),a(i) pairs in two columns."},
      {0, nullptr},
      {1, "o For a vol2 file, 3 files with n+1 columns are generated, one"},
      {3, "for acceleration, one velocity, and one displacement."},
      {0, nullptr},
      {1, "o For a vol3 file, 4 files with nChns x nDampings +1 cols are "},
      {3, "generated, containing the Sa, Sv, Sd and PSV spectra."},
      {0, nullptr},
  };
  std::vector<std::string> lines = usage_lines();
  ASSERT_EQ(lines.size(), 20u);
  std::string first = "USE: Quintrel fileName {overwrite}{ktest=x}";
  // Pads the 43 characters with 24 blanks, so the version text starts at index 67.
  first.resize(67, ' ');
  EXPECT_EQ(lines[0], first + "v2.5 1/14   ");
  EXPECT_EQ(lines[0].find("v2.5"), 67u);  // column 68
  for (std::size_t i = 1; i < 20; ++i) {
    const Row& r = rows[i];
    if (r.text) {
      EXPECT_EQ(lines[i], std::string(static_cast<std::size_t>(r.blanks), ' ') + r.text)
          << "line " << i + 1;
    } else {
      // Accepts an empty line as well as one made of blanks, since find_first_not_of returns npos
      // for both. Text rows are stricter: their trailing blanks must match.
      EXPECT_EQ(lines[i].find_first_not_of(' '), std::string::npos) << "line " << i + 1;
    }
  }
}

// The name is padded to 12 characters and followed by three blanks. Longer names are kept whole
// and push the version text to the right.
TEST(CommandLineTest, IdentificationLine) {
  struct Case {
    const char* infile;
    const char* line;
  } cases[] = {
      {"quake.v2", "Quintrel  quake.v2       v2.5 1/14   "},
      {"abcdefgh.v2x", "Quintrel  abcdefgh.v2x   v2.5 1/14   "},
      {"a", "Quintrel  a              v2.5 1/14   "},
      {"ce36456p_ce36456.v2", "Quintrel  ce36456p_ce36456.v2   v2.5 1/14   "},
      {"downloads/ce58667.v2", "Quintrel  downloads/ce58667.v2   v2.5 1/14   "},
  };
  for (const Case& c : cases) EXPECT_EQ(identification_line(c.infile), c.line) << c.infile;
  // 10 characters up to the name, 12 for the padded name, 3 blanks and 12 for the version text
  // with its trailing blanks make 37.
  EXPECT_EQ(identification_line("quake.v2").size(), 37u);
}

}  // namespace
}  // namespace quintrel
