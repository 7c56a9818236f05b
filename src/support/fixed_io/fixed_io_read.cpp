// Lists of fields read across lines, and integer fields. Numbers are never
// converted through streams: fields are scanned by hand.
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

// Blanks are skipped wherever they stand, so "1 2" reads as 12 and an empty or blank field as 0.
// On false, value keeps what it held.
bool parse_int_field(std::string_view field, std::int32_t& value) {
  long long v = 0;
  bool neg = false, sign_seen = false, digit_seen = false;
  for (char c : field) {
    if (c == ' ') continue;
    // One sign is taken, and only before the first digit: "+-1" and "1-2" are refused.
    if ((c == '+' || c == '-') && !sign_seen && !digit_seen) {
      sign_seen = true;
      neg = c == '-';
    } else if (c >= '0' && c <= '9') {
      digit_seen = true;
      v = v * 10 + (c - '0');
      // The bound is 2^31, one past the largest result, because the sign is applied after the loop
      // and "-2147483648" must pass. Checking at each digit also keeps v from overflowing on a
      // long field.
      if (v > 2147483648LL) return false;
    } else {
      return false;
    }
  }
  if (sign_seen && !digit_seen) return false;  // a lone sign is a damaged field, not a zero
  if (neg) v = -v;
  // Only an unsigned or plus-signed 2147483648 is stopped here.
  if (v > 2147483647LL) return false;
  value = static_cast<std::int32_t>(v);
  return true;
}

ReadResult read_int_values(TextReader& in, std::span<std::int32_t> values, int per_line,
                           int width) {
  return read_fields(in, values.size(), per_line, width, [&](std::string_view f, std::size_t k) {
    return parse_int_field(f, values[k]);
  });
}

// A field without a point takes the implied decimals: "1234" with implied 2 gives 12.34. A blank
// one gives 0.
ReadResult read_real_values(TextReader& in, std::span<float> values, int per_line, int width,
                            int implied) {
  return read_fields(in, values.size(), per_line, width, [&](std::string_view f, std::size_t k) {
    return parse_real_field(f, implied, values[k]);
  });
}

ReadResult read_text_values(TextReader& in, std::span<std::string> values, int per_line,
                            int width) {
  return read_fields(in, values.size(), per_line, width, [&](std::string_view f, std::size_t k) {
    values[k].assign(f);
    // Pads or cuts, so each text has exactly width characters.
    values[k].resize(static_cast<std::size_t>(width), ' ');
    return true;
  });
}

ReadResult skip_lines(TextReader& in, int n) {
  ReadResult r;
  std::string_view line;
  for (int i = 0; i < n; ++i) {
    if (!in.next_line(line)) {
      return end_of_file(in);
    }
  }
  return r;
}

}  // namespace quintrel
