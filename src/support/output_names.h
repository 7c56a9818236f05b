// Output names are made from the file-name part of the input name (after its
// last "/" or "\"), with the input's directory kept in front as the file system
// spells it: "data/quake.v2" gives "data/quake.acc".
#pragma once

#include <string>

namespace quintrel {

class FileSystem;

struct OutputNames {
  std::string dir;   ///< directory part, ending in a separator, or empty
  std::string stem;  ///< file-name part before its first "." (the whole part without one)
  /// dir + stem + suffix.
  std::string with(const std::string& suffix) const { return dir + stem + suffix; }
};

/// Splits the (lower-cased) input name; the directory takes its spelling on disk.
OutputNames output_names(FileSystem& fs, const std::string& infile);

}  // namespace quintrel
