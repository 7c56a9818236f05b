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
  FieldNumber n;
  for (int j = 1; j <= count && in.next_line(line); ++j) {
    if (parse_field_number(line, n)) {
      facts.take(static_cast<double>(step * static_cast<float>(j - 1)), n.value, column, line);
    }
  }
  run_.units.close(lu_);
}

void PairPeaks::take(std::string_view line, bool heading, KindFacts& facts) {
  if (heading) {
    column_ = std::string(trim(field_view(line, kPairField, kPairField)));
    return;
  }
  FieldNumber t, a;
  if (!parse_field_number(field_view(line, 0, kPairField), t)) return;
  if (first_) facts.first_time = t.value;
  first_ = false;
  facts.last_time = t.value;
  std::string_view value = field_view(line, kPairField, kPairField);
  if (parse_field_number(value, a)) facts.take(t.value, a.value, column_, value);
}

}  // namespace quintrel
