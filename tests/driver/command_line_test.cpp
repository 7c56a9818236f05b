#include "driver/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/stop.h"

namespace quintrel {
namespace {

using Words = std::vector<std::string>;

std::string joined(const Words& words) {
  std::string s;
  for (const std::string& w : words) s += "[" + w + "]";
  return s;
}

TEST(CommandLineTest, HelpRequests) {
  struct Case {
    Words words;
    bool help;
  } cases[] = {
      {{}, true},
      {{"help"}, true},
      {{"HELP"}, true},
      {{"Help", "quake.v2"}, true},
      {{"help  "}, true},
      {{"?"}, true},
      {{"?xyz"}, true},
      {{"-h"}, true},
      {{"--help"}, true},
      {{"--HELP"}, true},
      {{"help", "ktest=x"}, true},  // the later words are not looked at
      {{"quake.v2", "help"}, false},
      {{"helpme"}, false},
      {{"-help"}, false},
      {{"x?"}, false},
      {{"overwrite"}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_command_line(c.words).help, c.help) << joined(c.words);
  }
}

TEST(CommandLineTest, Words) {
  struct Case {
    Words words;
    const char* infile;
    int kontrl;
    int ktest;
  } cases[] = {
      {{"quake.v2"}, "quake.v2", 21, 0},
      {{"QUAKE.V2"}, "quake.v2", 21, 0},
      {{"ce36456p_CE36456.V2"}, "ce36456p_ce36456.v2", 21, 0},
      {{"Downloads/CE58667.V2"}, "downloads/ce58667.v2", 21, 0},
      {{"quake.v2  "}, "quake.v2", 21, 0},
      {{"overwrite"}, "overwrite", 21, 0},
      {{"quake.v2", "overwrite"}, "quake.v2", 42, 0},
      {{"quake.v2", "OverWrite"}, "quake.v2", 42, 0},
      {{"quake.v2", "overwrites"}, "quake.v2", 21, 0},
      {{"quake.v2", "over"}, "quake.v2", 21, 0},
      {{"quake.v2", "ktest=3"}, "quake.v2", 21, 3},
      {{"quake.v2", "KTEST=3"}, "quake.v2", 21, 3},
      {{"quake.v2", "ktest="}, "quake.v2", 21, 0},
      {{"quake.v2", "ktest"}, "quake.v2", 21, 0},
      {{"quake.v2", "ktest=12"}, "quake.v2", 21, 1},
      {{"quake.v2", "ktest:5"}, "quake.v2", 21, 5},
      {{"quake.v2", "ktest=9", "overwrite"}, "quake.v2", 42, 9},
      {{"quake.v2", "ktest=3", "ktest=7"}, "quake.v2", 21, 7},
      {{"quake.v2", "ktes=3", "k", "junk"}, "quake.v2", 21, 0},
  };
  for (const Case& c : cases) {
    CommandLine cl = parse_command_line(c.words);
    EXPECT_FALSE(cl.help) << joined(c.words);
    EXPECT_EQ(cl.infile, c.infile) << joined(c.words);
    EXPECT_EQ(cl.log_kontrl, c.kontrl) << joined(c.words);
    EXPECT_EQ(cl.ktest, c.ktest) << joined(c.words);
  }
}

TEST(CommandLineTest, CsvWord) {
  struct Case {
    Words words;
    bool csv;
    int kontrl;
  } cases[] = {
      {{"quake.v2"}, false, 21},
      {{"quake.v2", "csv"}, true, 21},
      {{"quake.v2", "CSV"}, true, 21},
      {{"quake.v2", "overwrite", "Csv"}, true, 42},
      {{"quake.v2", "csv", "ktest=2"}, true, 21},
      {{"quake.v2", "csvs"}, false, 21},
      {{"quake.v2", "cs"}, false, 21},
      {{"quake.v2", "--csv"}, false, 21},
      {{"csv"}, false, 21},  // the first word is the file name
  };
  for (const Case& c : cases) {
    CommandLine cl = parse_command_line(c.words);
    EXPECT_EQ(cl.csv, c.csv) << joined(c.words);
    EXPECT_EQ(cl.log_kontrl, c.kontrl) << joined(c.words);
  }
}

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
      {{"plot"}, false, false},  // the first word is the file name
  };
  for (const Case& c : cases) {
    CommandLine cl = parse_command_line(c.words);
    EXPECT_EQ(cl.plot, c.plot) << joined(c.words);
    EXPECT_EQ(cl.csv, c.csv) << joined(c.words);
  }
}

TEST(CommandLineTest, XlsxWord) {
  struct Case {
    Words words;
    bool xlsx, csv;
  } cases[] = {
      {{"quake.v2"}, false, false},
      {{"quake.v2", "xlsx"}, true, false},
      {{"quake.v2", "--xlsx"}, true, false},
      {{"quake.v2", "XLSX"}, true, false},
      {{"quake.v2", "--XLSX", "overwrite"}, true, false},
      {{"quake.v2", "ktest=1", "csv", "Xlsx"}, true, true},
      {{"quake.v2", "xls"}, false, false},
      {{"quake.v2", "xlsxx"}, false, false},
      {{"quake.v2", "-xlsx"}, false, false},
      {{"xlsx"}, false, false},  // the first word is the file name
  };
  for (const Case& c : cases) {
    CommandLine cl = parse_command_line(c.words);
    EXPECT_EQ(cl.xlsx, c.xlsx) << joined(c.words);
    EXPECT_EQ(cl.csv, c.csv) << joined(c.words);
  }
}

TEST(CommandLineTest, AKtestWordWithoutADigitEndsTheRun) {
  for (const char* word : {"ktest=x", "KTEST=-1", "ktest=+", "ktest.a5"}) {
    Words words{"quake.v2", word};
    try {
      parse_command_line(words);
      ADD_FAILURE() << word << " was accepted";
    } catch (const Stop& s) {
      EXPECT_EQ(std::string(s.what()), std::string("Bad command word \"") + word +
                                           "\": ktest=x needs a digit 0 to 9 as x");
      EXPECT_EQ(s.status(), 1);
    }
  }
}

TEST(CommandLineTest, UsageTextLineByLine) {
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
  first.resize(67, ' ');
  EXPECT_EQ(lines[0], first + "v2.5 1/14   ");
  EXPECT_EQ(lines[0].find("v2.5"), 67u);  // column 68
  for (std::size_t i = 1; i < 20; ++i) {
    const Row& r = rows[i];
    if (r.text) {
      EXPECT_EQ(lines[i], std::string(static_cast<std::size_t>(r.blanks), ' ') + r.text)
          << "line " << i + 1;
    } else {
      EXPECT_EQ(lines[i].find_first_not_of(' '), std::string::npos) << "line " << i + 1;
    }
  }
}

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
  EXPECT_EQ(identification_line("quake.v2").size(), 37u);
}

}  // namespace
}  // namespace quintrel
