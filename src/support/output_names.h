// Output names are made from the file-name part of the input name (after its
// last "/" or "\"): every output goes to the current directory, whatever
// folder the input is in ("downloads/ce58667.v2" gives "ce58667.acc").
#pragma once

#include <string>

namespace quintrel {

struct OutputNames {
  std::string stem;  ///< file-name part before its first "." (the whole part without one)
  /// stem + suffix.
  std::string with(const std::string& suffix) const { return stem + suffix; }
};

/// The names of the outputs of the (lower-cased) input name.
OutputNames output_names(const std::string& infile);

}  // namespace quintrel
