// The peaks of the channel table taken from the files a run has written: a
// channel temporary file (one value per line at even steps) or a pair file
// (a time and a value per line), a line at a time. A reading, which writes no
// file, takes the same fields as they pass by the same rules, so its peaks are
// the ones a conversion's table holds.
#pragma once

#include <string>
#include <string_view>

namespace quintrel {

struct Run;
struct KindFacts;

/// The heading of the column a V1 or V2 value stands in: "A1_ch012" (V1 digital),
/// "A_ch012", "V_ch012", "D_ch012" (V2, kind 0, 1, 2), "v1Achn012" (film pairs).
std::string peak_column(int nVol, bool film, int kind, int station);

/// Takes value `j` (from 1) of values at even steps, read from `field` by the one number
/// scanner (NaN for a field that is none), at time `step` x (j - 1) as the column files
/// give it.
void take_step_value(KindFacts& facts, int j, float step, std::string_view column, double value,
                     std::string_view field);
/// The same for a field as a line of a channel temporary file holds it.
void take_value_field(KindFacts& facts, int j, float step, std::string_view column,
                      std::string_view field);

/// Reads files back for their peaks; keeps its one unit number for the whole run.
class ChannelPeaks {
 public:
  explicit ChannelPeaks(Run& run) : run_(run) {}
  /// Takes the first `count` values of the channel temporary file `name` into `facts`
  /// under `column`.
  void take_values(const std::string& name, int count, float step, const std::string& column,
                   KindFacts& facts);

 private:
  int open(const std::string& name);
  Run& run_;
  int lu_ = -1;
};

/// The peaks of a pair file taken from its lines one at a time, with its first and
/// last time; the heading names the column.
class PairPeaks {
 public:
  void take(std::string_view line, bool heading, KindFacts& facts);
  /// Takes a pair as the pair file's fields write it, under `column`.
  void take_fields(std::string_view time, std::string_view value, KindFacts& facts);
  void set_column(std::string column) { column_ = std::move(column); }

 private:
  std::string column_;
  bool first_ = true;
};

}  // namespace quintrel
