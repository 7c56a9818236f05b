// The command words: the input file name, and "overwrite", "ktest=x", "csv",
// "xlsx" and "plot" (also "--overwrite", "--csv", "--xlsx" and "--plot") in any
// order around it; "help", "?...", "-h" and "--help" in the name's place ask
// for the usage text.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace quintrel {

/// The version text of the program and of the file format it reads.
inline constexpr char kVersionText[] = "v2.5 1/14   ";

struct CommandLine {
  bool help = false;       ///< show the usage text and convert nothing
  bool full_help = false;  ///< "-h", "--help": the usage text and the lines after it
  bool no_name = false;    ///< words were given, but each is one of the program's words
  std::string infile;      ///< the first word that is none of the program's, lower-cased, whole
  int ktest = 0;           ///< debug level 0 to 9
  int log_kontrl = 21;     ///< 21: ask before replacing the log file; 42 after "overwrite"
  bool csv = false;        ///< "csv": write a CSV twin of every column file too
  bool xlsx = false;       ///< "xlsx" or "--xlsx": write one workbook of every output too
  bool plot = false;       ///< "plot" or "--plot": write the plot page too
  std::vector<std::string> ignored;  ///< the other words, as given
  std::string first_word;            ///< the first word, as given
};

/// True for a word the program takes as its own, never as the file name.
bool is_program_word(const std::string& word);

/// Reads the words after the program's name; a "ktest" word without a digit ends the run.
CommandLine parse_command_line(std::span<const std::string> words);

/// The usage text, line by line, as the screen shows it.
std::vector<std::string> usage_lines();

/// The lines "-h" and "--help" show after the usage text.
std::vector<std::string> full_help_lines();

/// The line that names an ignored word; `names_a_file`: the word names an existing file.
std::string ignored_word_line(const std::string& word, bool names_a_file);

/// The failure of words without a file name; `first` is the first word, as given.
std::string no_name_line(const std::string& first);

/// "Quintrel  " + name in 12 characters (more when longer) + three blanks + version.
std::string identification_line(const std::string& infile);

}  // namespace quintrel
