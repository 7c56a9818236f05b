// The first word is always the input name; help is decided from it alone,
// before any later word is looked at, so "help ktest=x" still shows the usage.
// Later words are compared as 80-character texts, lower-cased.
#include "driver/command_line.h"

#include "support/stop.h"
#include "support/text.h"

namespace quintrel {

CommandLine parse_command_line(std::span<const std::string> words) {
  CommandLine cl;
  if (words.empty()) {
    cl.help = true;
    return cl;
  }
  // Trailing blanks are padding, never part of a name.
  cl.infile = lowered(trim_right(words[0]));
  std::string_view first = trim_right(cl.infile);
  if (first == "help" || first == "-h" || first == "--help" ||
      (!cl.infile.empty() && cl.infile[0] == '?')) {
    cl.help = true;
    return cl;
  }
  for (std::size_t i = 1; i < words.size(); ++i) {
    std::string word = lowered(fit(words[i], 80));
    if (same_text(word, "overwrite")) {
      cl.log_kontrl = 42;
    } else if (same_text(word, "csv")) {
      cl.csv = true;
    } else if (same_text(word, "plot") || same_text(word, "--plot")) {
      cl.plot = true;
    } else if (same_text(word, "xlsx") || same_text(word, "--xlsx")) {
      cl.xlsx = true;
    } else if (word.compare(0, 5, "ktest") == 0) {
      char c = word[6];
      if (c == ' ') {
        cl.ktest = 0;
      } else if (c >= '0' && c <= '9') {
        cl.ktest = c - '0';
      } else {
        stop_run("Bad command word \"" + words[i] + "\": ktest=x needs a digit 0 to 9 as x");
      }
    }
  }
  return cl;
}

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

std::string identification_line(const std::string& infile) {
  std::string name = infile.size() > 12 ? infile : fit(infile, 12);
  return "Quintrel  " + name + "   " + kVersionText;
}

}  // namespace quintrel
