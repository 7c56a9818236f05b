// The values of one reading, gathered channel by channel as the reading hands
// them on: numbers parsed from their fields by the program's own scanner, each
// kind in one vector sized from its count. Plain C++, so the reading runs
// without the interpreter's lock.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "columns/channel_peaks.h"
#include "volume/record_sink.h"
#include "volume/volume_layout.h"

namespace quintrel {

class ChannelTable;
struct KindFacts;

struct ChannelValues {
  int nVol = 0;
  bool film = false;
  ChannelHeaders headers;
  int ntxt = 0, nrhdr = 0;
  // V1 and V2: acceleration, velocity, displacement; a film channel's times.
  std::array<std::vector<double>, 3> values;
  std::array<int, 3> counts{};
  std::array<float, 3> steps{};
  std::array<bool, 3> present{};
  std::vector<double> pair_times;
  // V3: a damping's spectrum after another, each of `periods` values.
  std::vector<double> dampings, periods;
  std::map<std::string, std::vector<double>> spectra;
};

/// Gathers the values; with a table, takes each V1 and V2 value into the row of its
/// channel by the table's own rules as it passes, so that the peaks are the ones a
/// conversion's table holds (each field is read once, for both).
class RecordArrays : public RecordSink {
 public:
  explicit RecordArrays(ChannelTable* table = nullptr) : table_(table) {}
  std::vector<ChannelValues> channels;

  void channel(int nVol, bool film, const ChannelHeaders& h, int ntxt, int nrhdr) override;
  void block(int kind, int npts, float dt) override;
  void fields(std::span<const std::string_view> values) override;
  void pairs(std::span<const float> times, std::span<const float> accs) override;
  void spectra_channel(const ChannelHeaders& h, std::span<const float> dampings,
                       std::span<const float> periods) override;
  void spectrum(std::string_view kind, int damping, std::string_view fields,
                std::size_t width) override;
  /// Ends the block being read; its array then holds just the values handed on.
  void finish();

 private:
  KindFacts* facts(std::string_view kind);
  std::vector<double>* block_ = nullptr;
  std::size_t filled_ = 0;  // values of the block taken so far
  ChannelTable* table_;
  KindFacts* facts_ = nullptr;  // of the block being read
  std::string column_;
  float step_ = 0;
  PairPeaks pair_peaks_;
};

/// A field's number as the program's one scanner reads it (blanks ignored, "D" and
/// bare-sign exponents taken); NaN for a blank field, a row of asterisks or any other
/// text.
double field_value(std::string_view field);

/// The times of column 1 of a column file: step x row, in single precision, from 0.
std::vector<double> column_times(float step, int count);

}  // namespace quintrel
