// A field that is not a number (blanks where an input line was short, a row of
// asterisks) has no value to take; the channel's other values still count.
#include "columns/channel_peaks.h"

#include "columns/channel_table.h"
#include "platform/stop.h"
#include "support/fixed_io/fixed_io.h"
#include "support/run.h"
#include "support/text.h"

namespace quintrel {

namespace {
constexpr std::size_t kPairField = 11;  // a pair file's time and acceleration
}  // namespace

// `kind` must be 0 to 2 for volumes other than 1, where it picks the letter: kind 1 at station 12
// gives "V_ch012".
std::string peak_column(int nVol, bool film, int kind, int station) {
  static constexpr const char* kAvd[] = {"A", "V", "D"};
  std::string chn = zero_padded(station, 3);
  if (nVol == 1 && film) return "v1Achn" + chn;
  return std::string(nVol == 1 ? "A1" : kAvd[kind]) + "_ch" + chn;
}

void take_step_value(KindFacts& facts, int j, float step, std::string_view column, double value,
                     std::string_view field) {
  // The product is formed in float and only then widened, so the time carries single-precision
  // rounding. Value 1 stands at time 0, value 101 at step 0.02 at about 2.
  facts.take(static_cast<double>(step * static_cast<float>(j - 1)), value, column, field);
}

void take_value_field(KindFacts& facts, int j, float step, std::string_view column,
                      std::string_view field) {
  FieldNumber n;
  if (parse_field_number(field, n)) take_step_value(facts, j, step, column, n.value, field);
}

int ChannelPeaks::open(const std::string& name) {
  // The unit number outlives the close in take_values, so the next file is opened on the same one.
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
  // A line that holds no number still advances `j`, so the values after it keep their times. A
  // file with fewer than `count` lines just ends the loop.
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
  // A pair without a readable time is dropped whole, while one with a time but no readable value
  // still moves the first and last times.
  if (!parse_field_number(time, t)) return;
  // `first_` is never set back, so each pair file needs an object of its own.
  if (first_) facts.first_time = t.value;
  first_ = false;
  facts.last_time = t.value;
  if (parse_field_number(value, a)) facts.take(t.value, a.value, column_, value);
}

}  // namespace quintrel
