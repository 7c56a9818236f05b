// The command words: the input file name first, then "overwrite", "ktest=x",
// "csv", "xlsx" and "plot" in any order; "help", "?..." (and "-h", "--help")
// ask for the usage text.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace quintrel {

/// The version text of the program and of the file format it reads.
inline constexpr char kVersionText[] = "v2.5 1/14   ";

struct CommandLine {
  bool help = false;
  std::string infile;   ///< the first word, lower-cased, whole
  int ktest = 0;        ///< debug level 0 to 9
  int log_kontrl = 21;  ///< 21: ask before replacing the log file; 42 after "overwrite"
  bool csv = false;     ///< "csv": write a CSV twin of every column file too
  bool plot = false;    ///< "plot" or "--plot": write the plot page too
  bool xlsx = false;    ///< "xlsx" or "--xlsx": write one workbook of every output too
};

/// Reads the words after the program's name; a "ktest" word without a digit ends the run.
CommandLine parse_command_line(std::span<const std::string> words);

/// The usage text, line by line, as the screen shows it.
std::vector<std::string> usage_lines();

/// "Quintrel  " + name in 12 characters (more when longer) + three blanks + version.
std::string identification_line(const std::string& infile);

}  // namespace quintrel
