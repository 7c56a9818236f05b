// The kinds of values a record holds, described once: the code a conversion passes
// around, the name its column file and channel table use, the word of its log
// lines, the title a person reads, and where its unit is stated. Every writer
// that names a kind asks here.
#pragma once

#include <span>
#include <string_view>

namespace quintrel {

/// Where the text that states a kind's unit stands.
enum class UnitSource {
  kAnnouncingLine,  ///< the block's announcing line, then the text header
  kTextHeader,      ///< the text header only (film pairs have no announcing line)
  kSpectraLines,    ///< the text header's statement for the spectra
};

struct BlockKind {
  std::string_view code;      ///< "A1", "A", "V", "D", "pairs", "Sa", "Sv", "Sd", "PSV"
  std::string_view name;      ///< column file extension and channel table kind: "ac1", "acc", ...
  std::string_view word;      ///< of the log lines: "accel", "veloc", "displ"; the code for spectra
  std::string_view quantity;  ///< the text header's word for it ("acceleration", "Sa")
  std::string_view title;     ///< for a person: "Velocity", "Spectral acceleration Sa"
  UnitSource unit_source;
  bool uncorrected;  ///< the record-wide statements of uncorrected data speak of it
  bool spectrum;     ///< values by period, not by time
};

/// Every kind, in the order a record holds them.
std::span<const BlockKind> block_kinds();

/// The kind whose code or name is `code_or_name` (trailing blanks aside); null for none.
const BlockKind* find_block_kind(std::string_view code_or_name);

}  // namespace quintrel
