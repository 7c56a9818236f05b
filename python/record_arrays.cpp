#include "record_arrays.h"

#include <cmath>
#include <limits>

#include "support/fixed_io/fixed_io.h"

namespace quintrel {

double field_value(std::string_view field) {
  double value = 0;
  return field_double(field, value) ? value : std::numeric_limits<double>::quiet_NaN();
}

double as_pair_file_shows(float t) {
  std::string text;
  append_real(text, t, 11, 3);
  return field_value(text);
}

std::vector<double> column_times(float step, int count) {
  std::vector<double> t(static_cast<std::size_t>(count > 0 ? count : 0));
  for (std::size_t j = 0; j < t.size(); ++j) {
    t[j] = static_cast<double>(step * static_cast<float>(j));
  }
  return t;
}

void RecordArrays::channel(int nVol, bool film, const ChannelHeaders& h, int ntxt, int nrhdr) {
  ChannelValues& c = channels.emplace_back();
  c.nVol = nVol;
  c.film = film;
  c.headers = h;
  c.ntxt = ntxt;
  c.nrhdr = nrhdr;
  block_ = nullptr;
}

void RecordArrays::block(int kind, int npts, float dt) {
  ChannelValues& c = channels.back();
  std::size_t k = static_cast<std::size_t>(kind);
  c.counts[k] = npts;
  c.steps[k] = dt;
  c.present[k] = true;
  block_ = &c.values[k];
  block_->reserve(static_cast<std::size_t>(npts));
}

void RecordArrays::fields(std::span<const std::string_view> values) {
  std::size_t at = block_->size();
  block_->resize(at + values.size());
  double* to = block_->data() + at;
  for (std::string_view f : values) *to++ = field_value(f);
}

void RecordArrays::pairs(std::span<const float> times, std::span<const float> accs) {
  ChannelValues& c = channels.back();
  if (!c.present[0]) {
    c.present[0] = true;
    c.counts[0] = c.headers.Ihdr(33) != 0 ? c.headers.Ihdr(33) : c.headers.Ihdr(28);
    c.values[0].reserve(static_cast<std::size_t>(c.counts[0]));
    c.pair_times.reserve(static_cast<std::size_t>(c.counts[0]));
  }
  for (std::size_t i = 0; i < times.size(); ++i) {
    c.pair_times.push_back(as_pair_file_shows(times[i]));
    c.values[0].push_back(as_pair_file_shows(accs[i]));
  }
}

void RecordArrays::spectra_channel(const ChannelHeaders& h, std::span<const float> dampings,
                                   std::span<const float> periods) {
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
