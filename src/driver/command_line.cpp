// The input name is the first word that is none of the program's own, so the
// words may stand before it as well as after it ("--csv quake.v2"); a file
// named like a word is given as "./overwrite". Help is decided from the name
// alone, before any other word is looked at, so "help ktest=x" still shows the
// usage. Words are compared as 80-character texts, lower-cased.
#include "driver/command_line.h"

#include "platform/stop.h"
#include "support/text.h"

namespace quintrel {

namespace {

// The padding lets parse_command_line read the character at index 6 even of a bare "ktest"; what
// lies past 80 characters takes no part in the comparison.
std::string held(const std::string& word) {
  return lowered(fit(word, 80));
}

// Only the first five letters count, so a file called ktest.v1 is taken as a program word too and
// needs the ./ form to be converted.
bool is_ktest(const std::string& w) {
  return w.compare(0, 5, "ktest") == 0;
}

}  // namespace

// This list has to match the branches of parse_command_line: a word known here but not there would
// be passed over as a name and then end among the ignored ones.
bool is_program_word(const std::string& word) {
  std::string w = held(word);
  return same_text(w, "overwrite") || same_text(w, "--overwrite") || same_text(w, "csv") ||
         same_text(w, "--csv") || same_text(w, "xlsx") || same_text(w, "--xlsx") ||
         same_text(w, "plot") || same_text(w, "--plot") || same_text(w, "--inline") || is_ktest(w);
}

CommandLine parse_command_line(std::span<const std::string> words) {
  CommandLine cl;
  if (!words.empty()) cl.first_word = words[0];
  // For "--csv quake.v2" the index stops at 1, and the loop further down reads word 0 as an
  // option.
  std::size_t name = 0;
  while (name < words.size() && is_program_word(words[name])) ++name;
  // Both cases show the usage text, but no_name parts an empty command line, which ends with
  // status 0, from one of program words alone, which ends as a failure.
  if (name == words.size()) {
    cl.help = true;
    cl.no_name = !words.empty();
    return cl;
  }
  // Trailing blanks are padding, never part of a name.
  cl.infile = lowered(trim_right(words[name]));
  std::string_view first = trim_right(cl.infile);
  // An empty word can stand as the name, hence the test before its first character is read. A
  // leading "?" is enough, whatever follows it.
  if (first == "help" || first == "-h" || first == "--help" ||
      (!cl.infile.empty() && cl.infile[0] == '?')) {
    cl.help = true;
    cl.full_help = first == "-h" || first == "--help";
    return cl;
  }
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i == name) continue;
    std::string word = held(words[i]);
    if (same_text(word, "overwrite") || same_text(word, "--overwrite")) {
      cl.log_kontrl = 42;
    } else if (same_text(word, "csv") || same_text(word, "--csv")) {
      cl.csv = true;
    } else if (same_text(word, "xlsx") || same_text(word, "--xlsx")) {
      cl.xlsx = true;
    } else if (same_text(word, "plot") || same_text(word, "--plot")) {
      cl.plot = true;
    } else if (same_text(word, "--inline")) {
      cl.in_turn = true;
    } else if (is_ktest(word)) {
      // Index 6 is the place after "ktest=": "ktest=7" gives 7, "ktest=12" gives 1, and "ktest="
      // finds padding and gives 0. Of repeated words the last one holds.
      char c = word[6];
      if (c == ' ') {
        cl.ktest = 0;
      } else if (c >= '0' && c <= '9') {
        cl.ktest = c - '0';
      } else {
        stop_run("Bad command word \"" + words[i] + "\": ktest=x needs a digit 0 to 9 as x");
      }
    } else {
      // Kept as typed: the run later looks for a file of this name and quotes the word when there
      // is none.
      cl.ignored.push_back(words[i]);
    }
  }
  return cl;
}

// The closing blank line makes room for one more item, which show_usage adds last: as the text of
// its stop, or as a plain line before the failure.
std::vector<std::string> usage_lines() {
  return {
      "USE: Quintrel fileName {overwrite}{ktest=x}" + std::string(24, ' ') + kVersionText,
      "",
      "   Read a ORVA-format multi-channel file with data in z-folded",
      "   order and produce 1 or more files in which each channel is a",
      "   column.  These files can be input directly to a spreadsheet",
      "   program like Excel.  (The file can have up to 50 chans.)",
      "",
      " o For a vol1 file from a digital record, one file is generated",
      "   with n+1 cols (for an n-chn file), with time in the 1st col.",
      "",
      " o For a vol1 file from a digitized film record, which has ",
      "   unequal time spacing, one file per channel is generated with",
      "   the t(i),a(i) pairs in two columns.",
      "",
      " o For a vol2 file, 3 files with n+1 columns are generated, one",
      "   for acceleration, one velocity, and one displacement.",
      "",
      " o For a vol3 file, 4 files with nChns x nDampings +1 cols are ",
      "   generated, containing the Sa, Sv, Sd and PSV spectra.",
      "",
  };
}

std::vector<std::string> full_help_lines() {
  return {
      " o With csv (or --csv), a CSV twin name.ext.csv of every column,",
      "   pair and spectra file is written too, for a spreadsheet;",
      "   where it writes decimal commas, use xlsx instead.",
      "",
      " o With xlsx (or --xlsx), one workbook name.xlsx is written too:",
      "   a sheet of every column, pair and spectra file, the channels",
      "   and the headers, numbers as numbers.",
      "",
      " o With plot (or --plot), a page name.html of plots of the",
      "   record is written too, for a browser.",
      "",
      " o Later words naming files are channel files of the same",
      "   record, joined into one conversion.",
      "",
      " o quintrel --version shows the version of the program.",
      "",
  };
}

std::string ignored_word_line(const std::string& word, bool names_a_file) {
  std::string line =
      "word \"" + word + "\" ignored: the words are overwrite, ktest=x, csv, xlsx and plot";
  if (names_a_file) line += "; quintrel converts one file per run, quintrel-batch several";
  return line;
}

std::string no_name_line(const std::string& first) {
  return "No file to convert: \"" + first + "\" is one of the program's words (a file of " +
         "that name is given as ./" + first + ")";
}

// A name over 12 characters bypasses fit, which would cut it; "quake.v2" gains four blanks.
std::string identification_line(const std::string& infile) {
  std::string name = infile.size() > 12 ? infile : fit(infile, 12);
  return "Quintrel  " + name + "   " + kVersionText;
}

}  // namespace quintrel
