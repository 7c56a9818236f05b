// The descriptor is the first parenthesised group of the line, compacted
// (blanks dropped, lower-cased). Its type letter is the first "f", or the first
// "e" when there is no "f"; the digit run touching the letter is the count (so
// a scale prefix such as "1p" is skipped), and the text between the letter and
// the first "." is the width. Anything the values cannot be moved with is
// refused with a message that quotes the descriptor and names its line.
#include "volume/parse_format.h"

#include <algorithm>

#include "support/run.h"
#include "support/text.h"

namespace quintrel {

namespace {

bool all_digits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A count or width in two characters, or as many as it takes.
std::string two_or_more(int v) {
  std::string s = std::to_string(v);
  if (s.size() < 2) s.insert(0, 2 - s.size(), ' ');
  return s;
}

}  // namespace

FormatAnalysis analyse_format(std::string_view formt, std::string_view where) {
  FormatAnalysis a;
  std::size_t p1 = formt.find('('), p2 = formt.find(')');
  if (p1 == std::string_view::npos || p2 == std::string_view::npos) {
    a.error = "Format parens bad";
    a.problem = "has no format in parentheses";
    return a;
  }
  for (std::size_t i = p1; i <= p2; ++i) {
    if (formt[i] != ' ') a.compact += formt[i];
  }
  lower_case(a.compact);
  const std::string& c = a.compact;

  auto refuse = [&](const std::string& reason) {
    a.error =
        "Format \"" + c + "\"" + (where.empty() ? "" : " in " + std::string(where)) + " " + reason;
    return a;
  };
  if (c.size() > kMaxDescriptor) {
    return refuse("is longer than " + std::to_string(kMaxDescriptor) + " characters");
  }
  std::size_t L = c.find('f');
  if (L == std::string::npos) L = c.find('e');
  if (L == std::string::npos) {
    a.error = "Bad real format";
    a.problem = "has no \"f\" or \"e\" in its first parentheses, \"" + c + "\"";
    return a;
  }
  const std::string letter = "\"" + c.substr(L, 1) + "\"";

  std::size_t first = L;
  while (first > 0 && c[first - 1] >= '0' && c[first - 1] <= '9') --first;
  if (first == L) return refuse("has no value count before " + letter);
  // At most 12 characters: the digit runs cannot overflow.
  long count = std::stol(c.substr(first, L - first));
  if (count == 0) return refuse("has a value count of 0");

  std::size_t D = c.find('.');
  if (D == std::string::npos) return refuse("has no \".\" after " + letter);
  if (D < L) return refuse("has a \".\" before " + letter);
  std::string width_text = c.substr(L + 1, D - L - 1);
  if (width_text.empty()) return refuse("has no field width after " + letter);
  if (!all_digits(width_text)) {
    return refuse("has the field width \"" + width_text + "\", not a number");
  }
  long width = std::stol(width_text);
  if (width == 0) return refuse("has a field width of 0");
  if (count * width > kMaxDataLine) {
    return refuse("announces data lines of " + std::to_string(count * width) +
                  " characters, more than " + std::to_string(kMaxDataLine));
  }

  a.nperline = static_cast<int>(count);
  a.nwidth = static_cast<int>(width);
  a.rdfmt = "(" + two_or_more(a.nperline) + "a" + two_or_more(a.nwidth) + ")";
  a.wrfmt = "(a" + two_or_more(a.nwidth) + ")";
  return a;
}

int parse_format(Run& run, std::string_view formt, int& nperline, int& nwidth, std::string& rdfmt,
                 std::string& wrfmt, int ktest, const Place& place) {
  if (ktest >= 1) run.console.line(" >>In parse_format, string=" + std::string(formt));
  std::string where;
  if (!place.file.empty()) where = "line " + std::to_string(place.line) + " of " + place.file;
  FormatAnalysis a = analyse_format(formt, where);
  if (!a.error.empty()) {
    bool placed = a.problem.empty() || place.file.empty();
    run.nerrmsg(a.error, 2, placed ? "" : where_line(place, quoted(formt) + " " + a.problem));
  }
  nperline = a.nperline;
  nwidth = a.nwidth;
  rdfmt = a.rdfmt;
  wrfmt = a.wrfmt;
  if (ktest >= 1) {
    run.console.line(" <<Lv parse_format: formt,nperline,nwidthValu=" + fit(a.compact, 12) + " " +
                     std::to_string(nperline) + " " + std::to_string(nwidth));
    run.console.line("   read,writeFormt=" + rdfmt + ", " + wrfmt);
  }
  return 0;
}

}  // namespace quintrel
