// The data-format descriptor of a block's announcing line, such as "(8f10.3)":
// how many values stand on a data line and how wide each field is, and the
// run-time formats that move the values as text ("( 8a10)", "(a10)").
#pragma once

#include <string>
#include <string_view>

#include "support/where.h"

namespace quintrel {

struct Run;

/// Longest compacted descriptor, parentheses included.
inline constexpr std::size_t kMaxDescriptor = 12;
/// Longest data line (values per line times field width) a descriptor may announce.
inline constexpr long kMaxDataLine = 65536;

/// What the analysis of one announcing line found.
struct FormatAnalysis {
  std::string compact;  ///< the descriptor without blanks, lower-cased
  int nperline = 0;     ///< values per data line
  int nwidth = 0;       ///< characters per value
  std::string rdfmt;    ///< read format, e.g. "( 8a10)"
  std::string wrfmt;    ///< write format, e.g. "(a10)"
  std::string error;    ///< empty when the descriptor is usable, else the fatal message
  /// For the messages that name no line: what is wrong with the line, for the line
  /// saying where ("has no format in parentheses").
  std::string problem;
};

/// Analyses `formt`; `where` names the line in messages ("line 28 of quake.v1").
FormatAnalysis analyse_format(std::string_view formt, std::string_view where = {});

/// Analyses the announcing line `formt`, met at `place`, and sets the four results; an
/// unusable descriptor is a fatal error (the run ends, nothing is set).
int parse_format(Run& run, std::string_view formt, int& nperline, int& nwidth, std::string& rdfmt,
                 std::string& wrfmt, int ktest, const Place& place = {});

}  // namespace quintrel
