// Numbers are never converted through streams: fields are scanned by hand. A
// real field of a few digits becomes the nearest float by one exact float
// operation; any other goes as a canonical text to from_chars, which rounds
// correctly to single precision too.
#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "support/fixed_io/fixed_io.h"
#include "support/fixed_io/fixed_io_detail.h"
#include "support/stop.h"
#include "support/text.h"

namespace quintrel {

using namespace fixed_io_detail;

bool parse_int_field(std::string_view field, std::int32_t& value) {
  long long v = 0;
  bool neg = false, sign_seen = false, digit_seen = false;
  for (char c : field) {
    if (c == ' ') continue;
    if ((c == '+' || c == '-') && !sign_seen && !digit_seen) {
      sign_seen = true;
      neg = c == '-';
    } else if (c >= '0' && c <= '9') {
      digit_seen = true;
      v = v * 10 + (c - '0');
      if (v > 2147483648LL) return false;
    } else {
      return false;
    }
  }
  if (sign_seen && !digit_seen) return false;  // a lone sign is a damaged field, not a zero
  if (neg) v = -v;
  if (v > 2147483647LL) return false;
  value = static_cast<std::int32_t>(v);
  return true;
}

namespace {

constexpr float kPow10f[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

// The float nearest to m x 10^exp10 when both parts are exact floats (m at most 2^24,
// the power at most 10^10): one float operation then rounds correctly, as from_chars does.
bool exact_float(std::uint32_t m, int exp10, float& v) {
#if FLT_EVAL_METHOD == 0
  if (m > kExactFloat || exp10 < -10 || exp10 > 10) return false;
  float f = static_cast<float>(m);
  v = exp10 < 0 ? f / kPow10f[-exp10] : f * kPow10f[exp10];
  return true;
#else
  (void)m, (void)exp10, (void)v;
  return false;  // float operations carried out wider would round twice
#endif
}

// The digits as a whole number, or more than 2^24 when they make a larger one.
std::uint32_t small_number(const char* digits, int n) {
  std::uint32_t m = 0;
  for (int i = 0; i < n && m <= kExactFloat; ++i) {
    m = m * 10 + static_cast<std::uint32_t>(digits[i] - '0');
  }
  return m;
}

bool plain_decimal(std::string_view field, int implied, float& value) {
  PlainDecimal d;
  float v;
  if (!split_plain_decimal(field, d) ||
      !exact_float(d.digits, d.decimals < 0 ? -implied : -d.decimals, v)) {
    return false;
  }
  value = d.negative ? -v : v;
  return true;
}

}  // namespace

bool parse_real_field(std::string_view field, int implied, float& value) {
  if (plain_decimal(field, implied, value)) return true;
  // Collect mantissa digits and the exponent, ignoring blanks.
  char mant[96];
  int nmant = 0, point_at = -1, exp = 0;
  bool neg = false, any_char = false, digit_seen = false;
  std::size_t i = 0, n = field.size();
  auto skip_blanks = [&] {
    while (i < n && field[i] == ' ') ++i;
  };
  skip_blanks();
  if (i < n && (field[i] == '+' || field[i] == '-')) {
    neg = field[i] == '-';
    ++i;
    any_char = true;
  }
  for (; i < n; ++i) {
    char c = field[i];
    if (c == ' ') continue;
    if (c >= '0' && c <= '9') {
      if (nmant < 80)
        mant[nmant++] = c;
      else if (point_at < 0)
        ++exp;  // digits beyond what matters still scale the value
      digit_seen = true;
    } else if (c == '.' && point_at < 0) {
      point_at = nmant;
    } else {
      break;
    }
    any_char = true;
  }
  if (i < n) {
    // Exponent: a letter E/D (any case) with an optional sign, or a bare sign.
    char c = field[i];
    if (c == 'e' || c == 'E' || c == 'd' || c == 'D') {
      ++i;
      skip_blanks();
    } else if (c != '+' && c != '-') {
      return false;
    }
    if (!digit_seen) return false;
    bool eneg = false;
    if (i < n && (field[i] == '+' || field[i] == '-')) {
      eneg = field[i] == '-';
      ++i;
    }
    long e = 0;
    bool edigit = false;
    for (; i < n; ++i) {
      char d = field[i];
      if (d == ' ') continue;
      if (d < '0' || d > '9') return false;
      edigit = true;
      if (e < 100000) e = e * 10 + (d - '0');
    }
    if (!edigit) return false;
    exp += static_cast<int>(eneg ? -e : e);
  }
  if (!any_char) {
    value = 0.0f;
    return true;
  }
  if (!digit_seen) return false;  // a lone sign or point
  int exp10 = exp - (point_at < 0 ? implied : nmant - point_at);
  float v = 0;
  if (exact_float(small_number(mant, nmant), exp10, v)) {
    value = neg ? -v : v;
    return true;
  }
  char text[128];
  char* end = text;
  if (neg) *end++ = '-';
  end = std::copy(mant, mant + nmant, end);
  *end++ = 'e';
  end = std::to_chars(end, text + sizeof text, exp10).ptr;
  auto [ptr, ec] = std::from_chars(text, end, v);
  if (ec == std::errc::result_out_of_range) {
    // Underflow reads as zero; overflow has no float value.
    if (exp10 >= 0) return false;
    v = neg ? -0.0f : 0.0f;
  } else if (ec != std::errc() || ptr != end) {
    return false;
  }
  value = v;
  return true;
}

ReadResult read_int_values(TextReader& in, std::span<std::int32_t> values, int per_line,
                           int width) {
  return read_fields(in, values.size(), per_line, width, [&](std::string_view f, std::size_t k) {
    return parse_int_field(f, values[k]);
  });
}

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
    values[k].resize(static_cast<std::size_t>(width), ' ');
    return true;
  });
}

ReadResult skip_lines(TextReader& in, int n) {
  ReadResult r;
  std::string_view line;
  for (int i = 0; i < n; ++i) {
    if (!in.next_line(line)) {
      r.status = kReadEnd;
      r.line = in.line_number() + 1;
      r.detail = "end of file";
      return r;
    }
  }
  return r;
}

bool parse_field_number(std::string_view field, FieldNumber& number) {
  field = trim(field);
  std::size_t i = 0, n = field.size();
  // The canonical text from_chars reads: sign, mantissa digits, "e" and the exponent.
  std::string text;
  text.reserve(n + 8);
  FieldNumber f;
  if (i < n && (field[i] == '+' || field[i] == '-')) {
    if (field[i] == '-') text += '-';
    ++i;
  }
  bool point = false, negative_exponent = false;
  for (; i < n; ++i) {
    char c = field[i];
    if (c >= '0' && c <= '9') {
      text += c;
      if (point) {
        ++f.decimals;
      } else {
        ++f.int_digits;
      }
      if (f.significant > 0 || c != '0') ++f.significant;
    } else if (c == '.' && !point) {
      point = true;
      text += c;
    } else {
      break;
    }
  }
  if (f.int_digits + f.decimals == 0) return false;
  if (i < n) {
    char c = field[i];
    if (c == 'e' || c == 'E' || c == 'd' || c == 'D') {
      ++i;
    } else if (c != '+' && c != '-') {
      return false;
    }
    text += 'e';
    while (i < n && field[i] == ' ') ++i;
    if (i < n && (field[i] == '+' || field[i] == '-')) {
      if (field[i] == '-') {
        text += '-';
        negative_exponent = true;
      }
      ++i;
    }
    while (i < n && field[i] == ' ') ++i;
    for (; i < n && field[i] >= '0' && field[i] <= '9'; ++i) {
      text += field[i];
      ++f.exponent_digits;
    }
    if (f.exponent_digits == 0 || i < n) return false;
  }
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), f.value);
  if (ptr != text.data() + text.size()) return false;
  if (ec == std::errc::result_out_of_range) {
    // An underflow (a field's mantissa is short, so only a negative exponent gives one)
    // is a zero with the field's digits; an overflow is no number.
    if (!negative_exponent) return false;
    f.value = text[0] == '-' ? -0.0 : 0.0;
  } else if (ec != std::errc()) {
    return false;
  }
  number = f;
  return true;
}

}  // namespace quintrel
