// A field that is not a number (blanks where an input line was short, a row of
// asterisks) has no value to take; the channel's other values still count.
#include "columns/channel_peaks.h"

#include "columns/channel_table.h"
#include "platform/stop.h"
#include "support/fixed_io/fixed_io.h"
#include "support/run.h"
#include "support/text.h"
#include "volume/volume_layout.h"

namespace quintrel {

namespace {
constexpr std::size_t kPairField = 11;  // a pair file's time and acceleration
constexpr int kPairDecimals = 3;
constexpr const char* kValueKinds[] = {"acc", "vel", "dis"};
}  // namespace

std::string peak_column(int nVol, bool film, int kind, int station) {
  static constexpr const char* kAvd[] = {"A", "V", "D"};
  std::string chn = zero_padded(station, 3);
  if (nVol == 1 && film) return "v1Achn" + chn;
  return std::string(nVol == 1 ? "A1" : kAvd[kind]) + "_ch" + chn;
}

void take_value_field(KindFacts& facts, int j, float step, std::string_view column,
                      std::string_view field) {
  FieldNumber n;
  if (parse_field_number(field, n)) {
    facts.take(static_cast<double>(step * static_cast<float>(j - 1)), n.value, column, field);
  }
}

int ChannelPeaks::open(const std::string& name) {
  if (lu_ < 0) lu_ = run_.nextlu();
  if (run_.opnfil(lu_, name, "input", 2) != 0) {
    run_.nerrmsg("Could not read back \"" + name + "\" for the channel table", 2);
  }
  return lu_;
}

void ChannelPeaks::take_values(const std::string& name, int count, float step,
                               const std::string& column, KindFacts& facts) {
  TextReader& in = run_.units.reader(open(name));
  std::string_view line;
  for (int j = 1; j <= count && in.next_line(line); ++j) {
    take_value_field(facts, j, step, column, line);
  }
  run_.units.close(lu_);
}

void PairPeaks::take(std::string_view line, bool heading, KindFacts& facts) {
  if (heading) {
    column_ = std::string(trim(field_view(line, kPairField, kPairField)));
    return;
  }
  take_fields(field_view(line, 0, kPairField), field_view(line, kPairField, kPairField), facts);
}

void PairPeaks::take_fields(std::string_view time, std::string_view value, KindFacts& facts) {
  FieldNumber t, a;
  if (!parse_field_number(time, t)) return;
  if (first_) facts.first_time = t.value;
  first_ = false;
  facts.last_time = t.value;
  if (parse_field_number(value, a)) facts.take(t.value, a.value, column_, value);
}

KindFacts& ReadingPeaks::facts(std::string_view kind) {
  return table_.row(table_.rows().size() - 1).kind(kind);
}

void ReadingPeaks::channel(int nVol, bool film, const ChannelHeaders& h, int ntxt, int nrhdr) {
  sink_.channel(nVol, film, h, ntxt, nrhdr);
  nVol_ = nVol;
  pairs_ = PairPeaks();
  pairs_.set_column(peak_column(nVol, film, 0, h.Ihdr(3)));
}

void ReadingPeaks::block(int kind, int npts, float dt) {
  sink_.block(kind, npts, dt);
  kind_ = kind;
  step_ = dt;
  taken_ = 0;
  // The channel's row is added once the channel is handed on, before its blocks.
  column_ = peak_column(nVol_, false, kind, table_.rows().back().station);
}

void ReadingPeaks::fields(std::span<const std::string_view> values) {
  sink_.fields(values);
  KindFacts& f = facts(nVol_ == 1 ? "ac1" : kValueKinds[kind_]);
  for (std::string_view v : values) take_value_field(f, ++taken_, step_, column_, v);
}

void ReadingPeaks::pairs(std::span<const float> times, std::span<const float> accs) {
  sink_.pairs(times, accs);
  KindFacts& f = facts("pairs");
  std::string t, a;
  for (std::size_t i = 0; i < times.size(); ++i) {
    // The fields as the pair file writes them.
    t.clear();
    a.clear();
    append_real(t, times[i], static_cast<int>(kPairField), kPairDecimals);
    append_real(a, accs[i], static_cast<int>(kPairField), kPairDecimals);
    pairs_.take_fields(t, a, f);
  }
}

void ReadingPeaks::spectra_channel(const ChannelHeaders& h, std::span<const float> dampings,
                                   std::span<const float> periods) {
  sink_.spectra_channel(h, dampings, periods);
}

void ReadingPeaks::spectrum(std::string_view kind, int damping, std::string_view fields,
                            std::size_t width) {
  sink_.spectrum(kind, damping, fields, width);
}

}  // namespace quintrel
