// The run-time format texts the converters build ("( 8a10)", "(a10)",
// "(f8.3,1x,  3a10)"): parsed once, then used to split lines and write records.
#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/stop.h"
#include "support/fixed_io/fixed_io.h"
#include "support/fixed_io/fixed_io_detail.h"
#include "support/text.h"

namespace quintrel {

using namespace fixed_io_detail;

namespace {

// Turns a format text into a list of items, then walks that list to cut lines into fields or to
// lay out records. Parsing checks the whole text first and ends the run on a malformed one, so the
// other methods rely on every item having a known kind, a count of at least 1 and, except for
// blanks, a width of at least 1.
[[noreturn]] void bad_format(std::string_view text) {
  stop_run("Internal error: unusable run-time format \"" + std::string(text) + "\"");
}

// Reads a run of digits at s[i]; -1 when there is none.
int take_number(const std::string& s, std::size_t& i) {
  // Leaves i unmoved when no digit stands there, which is how parse tells "a10" from "1a10".
  if (i >= s.size() || s[i] < '0' || s[i] > '9') return -1;
  long v = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    v = v * 10 + (s[i++] - '0');
    // Checked after each digit, so v cannot overflow however long the run is.
    if (v > 1000000) return -1;
  }
  return static_cast<int>(v);
}

}  // namespace

RecordFormat RecordFormat::parse(std::string_view text) {
  std::string s;
  for (char c : text) {
    if (c != ' ') s += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  }
  if (s.size() < 2 || s.front() != '(' || s.back() != ')') bad_format(text);
  RecordFormat f;
  std::size_t i = 1, end = s.size() - 1;
  while (i < end) {
    FormatItem item;
    int count = take_number(s, i);
    // Stops a lone count such as "(8)" from taking the closing parenthesis as its kind.
    if (i >= end) bad_format(text);
    item.kind = s[i++];
    item.count = count < 0 ? 1 : count;
    if (item.kind == 'a' || item.kind == 'f') {
      item.width = take_number(s, i);
      if (item.width < 1) bad_format(text);
      if (item.kind == 'f') {
        if (i >= end || s[i] != '.') bad_format(text);
        ++i;
        item.decimals = take_number(s, i);
        if (item.decimals < 0) bad_format(text);
      }
    } else if (item.kind != 'x' || count < 0) {
      bad_format(text);
    }
    if (item.count < 1) bad_format(text);
    f.items_.push_back(item);
    if (i < end) {
      if (s[i] != ',') bad_format(text);
      ++i;
    }
  }
  if (f.items_.empty()) bad_format(text);
  return f;
}

// Gives 0 for mixed widths or any item that is not text; w is 0 only before the first item.
int RecordFormat::text_width() const {
  int w = 0;
  for (const FormatItem& it : items_) {
    if (it.kind != 'a' || (w && it.width != w)) return 0;
    w = it.width;
  }
  return w;
}

int RecordFormat::text_count() const {
  int n = 0;
  for (const FormatItem& it : items_) {
    if (it.kind == 'a') n += it.count;
  }
  return n;
}

void RecordFormat::split(std::string_view line, std::span<std::string_view> fields) const {
  std::size_t pos = 0, k = 0;
  for (const FormatItem& it : items_) {
    std::size_t w = static_cast<std::size_t>(it.width);
    for (int c = 0; c < it.count; ++c) {
      if (it.kind == 'x') {
        pos += 1;
        continue;
      }
      // Every item but "x" takes a slot, "f" included; once the slots are full, further fields are
      // dropped.
      if (k < fields.size()) fields[k++] = field_view(line, pos, w);
      pos += w;
    }
  }
}

void RecordFormat::write(TextWriter& out, std::span<const double> reals,
                         std::span<const std::string_view> texts) const {
  std::string& buf = out.direct();
  std::size_t r = 0, t = 0;
  bool first = true;
  while (first || r < reals.size() || t < texts.size()) {
    // Even with no values at all, one line is written.
    first = false;
    // With "(f8.3,1x,3a10)", 2 reals and 4 texts, the first record takes one real and three texts,
    // the second the remaining real and text.
    std::size_t used = r + t, blanks = 0;
    bool full = true;  // every data item of the record found a value
    for (const FormatItem& it : items_) {
      for (int c = 0; c < it.count; ++c) {
        if (it.kind == 'x') {
          ++blanks;  // written only when a value follows, as at a record's end
          continue;
        }
        bool real = it.kind == 'f';
        if (real ? r >= reals.size() : t >= texts.size()) {
          full = false;
          break;
        }
        buf.append(blanks, ' ');
        blanks = 0;
        if (real) {
          append_real(buf, reals[r++], it.width, it.decimals);
        } else {
          append_text(buf, texts[t++], it.width);
        }
      }
      // The break above leaves only the repeat loop; this one ends the record, so later items
      // cannot take values out of turn.
      if (!full) break;
    }
    buf += '\n';
    // Values this format can never take (reals without an "f" item) end the write.
    if (r + t == used) break;
  }
  out.done_direct();
}

}  // namespace quintrel
