// Rows are kept in the order of the file and never reordered: the row of a
// channel is its index, as the channel loops count. A peak compares absolute
// values; a NaN never becomes one.
#include "columns/channel_table.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "support/text.h"

namespace quintrel {

std::string_view step_source_word(StepSource source) {
  switch (source) {
    case StepSource::kHeader:
      return "header";
    case StepSource::kAnnouncingLine:
      return "announcing line";
    case StepSource::kNone:
      // kNone, like a value outside the enumeration, ends in the empty word.
      break;
  }
  return "";
}

void KindFacts::take(double time, double value, std::string_view column, std::string_view text) {
  double a = std::fabs(value);
  // `a == a` is false only for a NaN. The fields below change together, so time, column and text
  // belong to the same value; for -3.5 the peak is 3.5 and the signed value -3.5.
  if (!(a == a) || !may_take(value)) return;
  has_peak = true;
  peak = a;
  peak_value = value;
  peak_time = time;
  peak_column.assign(column);
  peak_text.assign(trim(text));
}

std::string KindFacts::signed_peak() const {
  if (!has_peak) return "";
  if (!peak_text.empty()) return peak_text;
  char buf[64];
  // Without a text, the value is narrowed to float to get the shortest digits that read back as
  // that float: 0.1f widened to double prints as 0.1, not 0.10000000149011612.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<float>(peak_value));
  return ec == std::errc() ? std::string(buf, end) : std::string();
}

std::string ChannelRow::shown_component() const {
  return component.empty() ? std::string(kComponentNotStated) : component;
}

KindFacts& ChannelRow::kind(std::string_view name) {
  for (KindFacts& k : kinds) {
    if (k.kind == name) return k;
  }
  // A name not yet present gets a new entry at the end, so asking for a kind creates it; find()
  // looks without adding.
  kinds.push_back(KindFacts{});
  kinds.back().kind.assign(name);
  return kinds.back();
}

const KindFacts* ChannelRow::find(std::string_view name) const {
  for (const KindFacts& k : kinds) {
    if (k.kind == name) return &k;
  }
  return nullptr;
}

// No search for an earlier row is made: adding the same station twice gives two rows.
ChannelRow& ChannelTable::add(int station, int volume, std::string_view identification) {
  ChannelRow row;
  row.station = station;
  row.volume = volume;
  row.identification.assign(trim_right(identification));
  rows_.push_back(std::move(row));
  return rows_.back();
}

// Names come in order of first appearance: rows holding A, V and then A, D give A, V, D.
std::vector<std::string> ChannelTable::kind_names() const {
  std::vector<std::string> names;
  for (const ChannelRow& r : rows_) {
    for (const KindFacts& k : r.kinds) {
      if (std::find(names.begin(), names.end(), k.kind) == names.end()) names.push_back(k.kind);
    }
  }
  return names;
}

}  // namespace quintrel
