// The command words of the batch program:
//   quintrel-batch [-j N] [-o DIR] [--csv] [--xlsx] [--plot] [--overwrite] [--join]
//                  [--summary FILE] FILE...
#pragma once

#include <span>
#include <string>
#include <vector>

#include "platform/stop.h"

namespace quintrel {

struct BatchOptions {
  int jobs = 0;            ///< conversions at once; 0: one per processor
  std::string out_dir;     ///< where the output folders go; empty: the current directory
  bool csv = false;        ///< hand "csv" to every run
  bool xlsx = false;       ///< hand "xlsx" to every run
  bool plot = false;       ///< hand "plot" to every run and write the index page
  bool overwrite = false;  ///< convert again, replacing existing output folders
  bool join = false;       ///< convert the channel files of each record together
  std::string summary;     ///< the CSV table of the inputs; empty: none
  bool help = false;       ///< "-h" or "--help"
  bool version = false;    ///< "--version"
  std::vector<std::string> files;
};

/// Reads the words after the program's name into `opts`; the usage error, or "" when usable.
std::string parse_batch_options(std::span<const std::string> words, BatchOptions& opts);

/// The one-line synopsis shown with every usage error.
std::string batch_usage_line();

/// The text shown for "--help", line by line.
std::vector<std::string> batch_help_lines();

}  // namespace quintrel
