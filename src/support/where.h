// The lines that say where a failure was met. Each follows its message, and all
// are made by where_line, so they read alike: the file's name, the number of the
// line in the file, and what was found there or expected.
#pragma once

#include <string>
#include <string_view>

namespace quintrel {

class TextReader;

/// A place in a file: one of its lines, or its end.
struct Place {
  std::string file;
  long line = 0;        ///< number of the line in the file; at the end, of its last line
  bool at_end = false;  ///< the file ended where more was expected
};

/// The line `reader` returned last, or, with `at_end`, the end it met.
Place place_of(const TextReader& reader, bool at_end = false);

/// "  line N of FILE: WHAT", or at the end of the file "  FILE ends at line N, WHAT".
std::string where_line(const Place& place, std::string_view what);

/// A line as a where-line quotes it: in double quotes, without its trailing blanks.
std::string quoted(std::string_view line);

/// The system's text for an error number, as " (Is a directory)"; empty for 0.
std::string with_meaning(int err);

}  // namespace quintrel
