// Line numbers count from 1, as an editor shows them; a file that ends before its
// first line ends "at line 0".
#include "support/where.h"

#include <system_error>

#include "platform/text_file.h"
#include "support/text.h"

namespace quintrel {

Place place_of(const TextReader& reader, bool at_end) {
  return Place{reader.name(), reader.line_number(), at_end};
}

std::string where_line(const Place& place, std::string_view what) {
  if (place.at_end) {
    return "  " + place.file + " ends at line " + std::to_string(place.line) + ", " +
           std::string(what);
  }
  return "  line " + std::to_string(place.line) + " of " + place.file + ": " + std::string(what);
}

std::string quoted(std::string_view line) {
  return "\"" + std::string(trim_right(line)) + "\"";
}

std::string with_meaning(int err) {
  if (err == 0) return "";
  // The category's text, unlike strerror's, is safe on the batch program's threads.
  return " (" + std::generic_category().message(err) + ")";
}

}  // namespace quintrel
