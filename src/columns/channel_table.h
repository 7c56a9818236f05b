// The channel table: what a run learned of each channel, one row per channel in
// the order of the file, for the summaries made after the column files (the
// workbook's "channels" sheet, the plot page). Peaks are taken from the values
// as they pass, one at a time, so the table stays a few numbers per channel
// however long the record is.
#pragma once

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "volume/stated_units.h"

namespace quintrel {

/// Where a kind's time step came from.
enum class StepSource {
  kNone,            ///< no even step: film pairs, spectra periods
  kHeader,          ///< the channel's real header
  kAnnouncingLine,  ///< the line that announces the data block
};

/// The word a sheet or a table shows for `source`: "", "header", "announcing line".
std::string_view step_source_word(StepSource source);

/// The facts of one kind of values of one channel ("acc", "vel", "dis", "ac1", "pairs",
/// "Sa", "Sv", "Sd", "PSV").
struct KindFacts {
  std::string kind;
  long count = 0;   ///< the channel's values of this kind (spectra: per damping)
  double step = 0;  ///< the time step used; 0 with StepSource::kNone
  StepSource step_from = StepSource::kNone;
  double first_time = 0;    ///< time (period for spectra) of the first value
  double last_time = 0;     ///< time of the last value
  bool has_peak = false;    ///< false until a value was taken
  double peak = 0;          ///< the largest absolute value taken
  double peak_value = 0;    ///< that value with its sign
  double peak_time = 0;     ///< its time (period)
  std::string peak_column;  ///< the heading of the column it stands in ("A_ch012", "Sa05%Ch01")
  std::string peak_text;    ///< the field the peak was read from, blanks cut; may be empty
  StatedUnit unit;          ///< as the record states it; empty when it does not

  /// Takes one value: the first of the largest absolute values stays the peak.
  void take(double time, double value, std::string_view column, std::string_view text = {});
  /// Whether take() would look further at `value`: false for most values of a long
  /// channel, which a caller can then pass by without the rest of take()'s arguments.
  bool may_take(double value) const { return !has_peak || std::fabs(value) > peak; }
  /// The peak with its sign, its digits as in its field ("-.2524249"); empty when none.
  std::string signed_peak() const;
};

/// One channel: its station channel number, volume kind, identification line and kinds.
struct ChannelRow {
  int station = 0;
  int volume = 0;              ///< 1, 2 or 3
  bool film = false;           ///< a V1 channel digitised from film
  std::string identification;  ///< the channel's identification text line, trailing blanks cut
  std::string component;       ///< as its channel line writes it ("90 Deg"); empty when none
  std::vector<KindFacts> kinds;

  /// The facts of `kind`, added (empty) when the row has none yet.
  KindFacts& kind(std::string_view name);
  /// The facts of `kind`, or null.
  const KindFacts* find(std::string_view name) const;
  /// The component, or "component not stated".
  std::string shown_component() const;
};

/// The rows of one run, in the order of the file.
class ChannelTable {
 public:
  /// Adds a channel's row and returns it.
  ChannelRow& add(int station, int volume, std::string_view identification);
  const std::vector<ChannelRow>& rows() const { return rows_; }
  /// The row `i` (0-based, in the order of the file).
  ChannelRow& row(std::size_t i) { return rows_.at(i); }
  bool empty() const { return rows_.empty(); }
  /// The kind names the rows hold, in the order first met.
  std::vector<std::string> kind_names() const;

  std::vector<std::string> record_lines;  ///< the record's identification lines, as logged
  std::string station;     ///< the record's station line as the log shows it, blanks cut
  std::string start_time;  ///< as the text header gives it; empty when it does not

 private:
  std::vector<ChannelRow> rows_;
};

}  // namespace quintrel
