// What a record's text says its numbers are: the unit of each kind of values,
// the component (orientation) of each channel, and the record's start time.
// Only statements in the shapes real files use are read; where a file states
// nothing, nothing is made up.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace quintrel {

struct BlockKind;

inline constexpr std::string_view kUnitNotStated = "unit not stated";
inline constexpr std::string_view kComponentNotStated = "component not stated";

/// A kind's unit: in the program's vocabulary (g, g/10, cm/s2, cm/s, cm, in, in/s, ...)
/// and as the record writes it ("CM/SEC/SEC"); both empty when the record states none.
struct StatedUnit {
  std::string unit;
  std::string text;
  /// The unit, or "unit not stated".
  std::string shown() const { return unit.empty() ? std::string(kUnitNotStated) : unit; }
};

/// The vocabulary's word for a unit as written ("CM/SEC/SEC" gives "cm/s2", "G/10." gives
/// "g/10", "inches" gives "in"); empty for a word that is not a unit.
std::string unit_word(std::string_view written);

/// The unit `text` names after `word` (the first " IN " after it, up to a comma, a blank
/// or a closing period), as written; empty when there is none. `word` is matched as a
/// whole word, in any case; an empty `word` matches at the start.
std::string unit_named(std::string_view text, std::string_view word);

/// The unit of `kind` as its block's announcing line (empty for none) and the channel's
/// text header lines state it. The announcing line wins; a statement of uncorrected data
/// speaks only of uncorrected kinds.
StatedUnit unit_stated(const BlockKind& kind, std::string_view announcing_line,
                       std::span<const std::string> text_lines);

/// The component of a channel line ("CHAN  14:  090 DEG ..." gives "090 DEG"), as
/// written; empty when the line names none.
std::string component_stated(std::string_view channel_line);

/// The record's start (or trigger) time as the text header writes it, without the word
/// that announces it; empty when the header gives none.
std::string start_time_stated(std::span<const std::string> text_lines);

}  // namespace quintrel
