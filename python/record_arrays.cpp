#include "record_arrays.h"

#include <cmath>
#include <limits>

#include "columns/channel_table.h"
#include "support/fixed_io/fixed_io.h"

namespace quintrel {

double field_value(std::string_view field) {
  double value = 0;
  return field_double(field, value) ? value : std::numeric_limits<double>::quiet_NaN();
}

std::vector<double> column_times(float step, int count) {
  std::vector<double> t(static_cast<std::size_t>(count > 0 ? count : 0));
  for (std::size_t j = 0; j < t.size(); ++j) {
    t[j] = static_cast<double>(step * static_cast<float>(j));
  }
  return t;
}

// A block ends with as many values as were handed on: its count, unless the reading
// failed.
void RecordArrays::finish() {
  if (block_) block_->resize(filled_);
  block_ = nullptr;
}

void RecordArrays::channel(int nVol, bool film, const ChannelHeaders& h, int ntxt, int nrhdr) {
  finish();
  ChannelValues& c = channels.emplace_back();
  c.nVol = nVol;
  c.film = film;
  c.headers = h;
  c.ntxt = ntxt;
  c.nrhdr = nrhdr;
  block_ = nullptr;
  facts_ = nullptr;
  pair_peaks_ = PairPeaks();
  pair_peaks_.set_column(peak_column(nVol, film, 0, h.Ihdr(3)));
}

// The facts of `kind` in the row of the channel being read: the table's last, added
// once the channel was handed on.
KindFacts* RecordArrays::facts(std::string_view kind) {
  if (!table_ || table_->empty()) return nullptr;
  return &table_->row(table_->rows().size() - 1).kind(kind);
}

void RecordArrays::block(int kind, int npts, float dt) {
  finish();
  ChannelValues& c = channels.back();
  std::size_t k = static_cast<std::size_t>(kind);
  c.counts[k] = npts;
  c.steps[k] = dt;
  c.present[k] = true;
  block_ = &c.values[k];
  block_->resize(static_cast<std::size_t>(npts > 0 ? npts : 0));
  filled_ = 0;
  static constexpr const char* kKinds[] = {"acc", "vel", "dis"};
  facts_ = facts(c.nVol == 1 ? "ac1" : kKinds[k]);
  column_ = peak_column(c.nVol, false, kind, c.headers.Ihdr(3));
  step_ = dt;
}

void RecordArrays::fields(std::span<const std::string_view> values) {
  std::size_t at = filled_;
  if (at + values.size() > block_->size()) block_->resize(at + values.size());
  filled_ += values.size();
  double* v = block_->data() + at;
  field_doubles(values, v);
  if (!facts_) return;
  // Of a batch only its first value of the largest magnitude can be the channel's
  // first largest, so the table is asked once per batch.
  std::size_t best = 0;
  double most = -1;
  for (std::size_t i = 0; i < values.size(); ++i) {
    double a = std::fabs(v[i]);
    if (a > most) {  // a NaN is passed by
      most = a;
      best = i;
    }
  }
  if (most >= 0) {
    take_step_value(*facts_, static_cast<int>(at + best + 1), step_, column_, v[best],
                    values[best]);
  }
}

void RecordArrays::pairs(std::span<const float> times, std::span<const float> accs) {
  ChannelValues& c = channels.back();
  if (!c.present[0]) {
    c.present[0] = true;
    c.counts[0] = c.headers.Ihdr(33) != 0 ? c.headers.Ihdr(33) : c.headers.Ihdr(28);
    c.values[0].reserve(static_cast<std::size_t>(c.counts[0]));
    c.pair_times.reserve(static_cast<std::size_t>(c.counts[0]));
  }
  KindFacts* f = facts("pairs");
  std::string t, a;
  for (std::size_t i = 0; i < times.size(); ++i) {
    // The numbers as the pair file shows them: 11 characters, 3 decimals.
    t.clear();
    a.clear();
    append_real(t, times[i], 11, 3);
    append_real(a, accs[i], 11, 3);
    c.pair_times.push_back(field_value(t));
    c.values[0].push_back(field_value(a));
    if (f) pair_peaks_.take_fields(t, a, *f);
  }
}

void RecordArrays::spectra_channel(const ChannelHeaders& h, std::span<const float> dampings,
                                   std::span<const float> periods) {
  finish();
  ChannelValues& c = channels.emplace_back();
  c.nVol = 3;
  c.headers = h;
  c.ntxt = 30;
  c.nrhdr = 100;
  c.dampings.assign(dampings.begin(), dampings.end());
  c.periods.assign(periods.begin(), periods.end());
}

void RecordArrays::spectrum(std::string_view kind, int damping, std::string_view fields,
                            std::size_t width) {
  ChannelValues& c = channels.back();
  std::vector<double>& v = c.spectra[std::string(kind)];
  std::size_t n = c.periods.size();
  v.resize(c.dampings.size() * n);
  for (std::size_t p = 0; p < n; ++p) {
    v[static_cast<std::size_t>(damping) * n + p] = field_value(fields.substr(p * width, width));
  }
}

}  // namespace quintrel
