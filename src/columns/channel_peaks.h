// The peaks of the channel table taken from the files a run has written: a
// channel temporary file (one value per line at even steps) or a pair file
// (a time and a value per line), a line at a time. A reading, which writes no
// file, takes the same fields as they pass by the same rules, so its peaks are
// the ones a conversion's table holds.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "volume/record_sink.h"

namespace quintrel {

struct Run;
struct KindFacts;
class ChannelTable;

/// The heading of the column a V1 or V2 value stands in: "A1_ch012" (V1 digital),
/// "A_ch012", "V_ch012", "D_ch012" (V2, kind 0, 1, 2), "v1Achn012" (film pairs).
std::string peak_column(int nVol, bool film, int kind, int station);

/// Takes value `j` (from 1) of values at even steps, as a line of a channel temporary
/// file holds it, at time `step` x (j - 1) as the column files give it.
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

/// A reading's V1 and V2 values, handed on to `sink` and taken into the last row of
/// `table` (the row of the channel being read) as its files would give them.
class ReadingPeaks : public RecordSink {
 public:
  ReadingPeaks(RecordSink& sink, ChannelTable& table) : sink_(sink), table_(table) {}
  void channel(int nVol, bool film, const ChannelHeaders& h, int ntxt, int nrhdr) override;
  void block(int kind, int npts, float dt) override;
  void fields(std::span<const std::string_view> values) override;
  void pairs(std::span<const float> times, std::span<const float> accs) override;
  void spectra_channel(const ChannelHeaders& h, std::span<const float> dampings,
                       std::span<const float> periods) override;
  void spectrum(std::string_view kind, int damping, std::string_view fields,
                std::size_t width) override;

 private:
  KindFacts& facts(std::string_view kind);
  RecordSink& sink_;
  ChannelTable& table_;
  int nVol_ = 0;
  int kind_ = 0;
  float step_ = 0;
  int taken_ = 0;  // values of the block so far
  std::string column_;
  PairPeaks pairs_;
};

}  // namespace quintrel
