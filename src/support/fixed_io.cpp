// Numbers are never converted through streams: fields are scanned by hand. A
// real field of a few digits becomes the nearest float by one exact float
// operation; any other goes as a canonical text to from_chars, which rounds
// correctly to single precision too. Output rounds the exact binary value of
// the number (as "%.3f" does, an exact half away from zero): with integers
// where the digits fit 64 bits, which is every value a field holds, else by
// snprintf. A field read only to be written again in as many decimals or more
// goes through as its own digits, which is what the float would give back.
#include "support/fixed_io.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "support/stop.h"
#include "support/text.h"

namespace quintrel {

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
constexpr std::uint32_t kExactFloat = std::uint32_t{1} << 24;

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

// The usual field, digits with at most one point, perhaps a leading sign, blanks
// anywhere, taken apart in one pass.
struct PlainDecimal {
  std::uint32_t digits = 0;  // the digits as one number
  int decimals = -1;         // digits after the point; -1 without a point
  bool negative = false;
};

// False for a field of another shape (an exponent, no digit, more digits than a float
// holds exactly), which the full reading then takes.
bool split_plain_decimal(std::string_view field, PlainDecimal& d) {
  // Locals, not d's members, so that they stay in registers between the bytes read.
  std::uint32_t digits = 0;
  int decimals = -1;
  bool negative = false, digit = false, sign_allowed = true;
  // Most fields are blanks, perhaps a sign, then digits to the end: read those first
  // without the tests below; eight digits cannot pass 2^24 by much.
  std::size_t i = 0, n = field.size();
  while (i < n && field[i] == ' ') ++i;
  if (i < n && (field[i] == '-' || field[i] == '+')) {
    negative = field[i++] == '-';
    sign_allowed = false;
  }
  for (std::size_t first = i; i < n && i - first < 8 && field[i] >= '0' && field[i] <= '9'; ++i) {
    digits = digits * 10 + static_cast<std::uint32_t>(field[i] - '0');
    digit = true;
    sign_allowed = false;
  }
  if (digits > kExactFloat) return false;
  for (char c : field.substr(i)) {
    if (c == ' ') continue;
    if (c >= '0' && c <= '9') {
      digits = digits * 10 + static_cast<std::uint32_t>(c - '0');
      if (digits > kExactFloat) return false;
      digit = true;
      sign_allowed = false;
      if (decimals >= 0) ++decimals;
    } else if (c == '.' && decimals < 0) {
      decimals = 0;
      sign_allowed = false;
    } else if ((c == '-' || c == '+') && sign_allowed) {
      negative = c == '-';
      sign_allowed = false;
    } else {
      return false;
    }
  }
  d = PlainDecimal{digits, decimals, negative};
  return digit;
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

void append_int(std::string& out, long long value, int width) {
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  std::size_t len = static_cast<std::size_t>(end - buf);
  if (len > static_cast<std::size_t>(width)) {
    out.append(static_cast<std::size_t>(width), '*');
    return;
  }
  out.append(static_cast<std::size_t>(width) - len, ' ');
  out.append(buf, len);
}

namespace {

// printf rounds the exact binary value, which is right except at an exact half
// (0.0625 to 3 decimals): there the value goes away from zero, as printed tables have it.
double half_away(double value, int decimals) {
  if (decimals < 0 || decimals > 15 || !std::isfinite(value)) return value;
  double scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  double x = value * scale;
  if (std::fma(value, scale, -x) != 0 || x - std::floor(x) != 0.5) return value;
  return (x > 0 ? std::floor(x) + 1 : std::floor(x)) / scale;
}

constexpr int kFastDecimals = 9;
constexpr std::uint64_t kPow5[kFastDecimals + 1] = {1,    5,     25,    125,    625,
                                                    3125, 15625, 78125, 390625, 1953125};
// Powers of ten up to 10^19, the largest below 2^64.
constexpr auto kPow10u = [] {
  std::array<std::uint64_t, 20> a{};
  a[0] = 1;
  for (std::size_t i = 1; i < a.size(); ++i) a[i] = a[i - 1] * 10;
  return a;
}();
// By d, the bound below which a mantissa m keeps m x 5^d below 2^53.
constexpr auto kExactBelow = [] {
  std::array<std::uint64_t, kFastDecimals + 1> a{};
  for (int d = 0; d <= kFastDecimals; ++d) a[d] = (std::uint64_t{1} << 53) / kPow5[d];
  return a;
}();

// |value| x 10^decimals rounded to a whole number, an exact half away from zero, worked out
// from the binary value with integers: value = m x 2^e, so the product is m x 5^d x 2^(e+d).
// False where that takes more than 64 bits (large values, many decimals), for printf to do.
bool scaled_magnitude(double value, int decimals, std::uint64_t& q) {
  std::uint64_t bits = std::bit_cast<std::uint64_t>(value) & ~(std::uint64_t{1} << 63);
  if (decimals < 0 || decimals > kFastDecimals || bits >= std::bit_cast<std::uint64_t>(0x1p32)) {
    return false;  // beyond 2^32, NaN and infinity included
  }
  if (bits == 0) {
    q = 0;
    return true;
  }
  constexpr std::uint64_t kFraction = (std::uint64_t{1} << 52) - 1;
  int biased = static_cast<int>(bits >> 52);
  std::uint64_t m = bits & kFraction;
  int e = biased == 0 ? -1074 : biased - 1075;
  if (biased != 0) m |= kFraction + 1;
  int zeros = std::countr_zero(m);
  m >>= zeros;
  e += zeros;
  // Below 2^53 the product is exact in a double as well, where the half test above applies.
  if (m >= kExactBelow[decimals]) return false;
  std::uint64_t p = m * kPow5[decimals];
  int shift = e + decimals;
  if (shift >= 0) {
    q = p << shift;  // a whole number below 2^32 x 10^9, well inside 64 bits
    return true;
  }
  int s = -shift;
  if (s > 63) {
    q = 0;  // below 2^-11 after scaling
    return true;
  }
  q = p >> s;
  if ((p & ((std::uint64_t{1} << s) - 1)) >= std::uint64_t{1} << (s - 1)) ++q;
  return true;
}

// "00" to "99", for writing two digits at a time.
constexpr auto kDigitPairs = [] {
  std::array<char, 200> a{};
  for (int i = 0; i < 100; ++i) {
    a[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
    a[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
  }
  return a;
}();

// Writes the last n digits of q backwards so that they end at `end`; returns what is left.
std::uint64_t digits_backwards(char*& end, std::uint64_t q, int n) {
  for (; n >= 2; n -= 2, q /= 100) {
    end -= 2;
    std::memcpy(end, &kDigitPairs[static_cast<std::size_t>(q % 100) * 2], 2);
  }
  if (n == 1) {
    *--end = static_cast<char>('0' + q % 10);
    q /= 10;
  }
  return q;
}

// The digits of the whole part of q units of the last of `decimals` decimals.
int whole_digits(std::uint64_t q, int decimals) {
  std::size_t n = static_cast<std::size_t>(decimals) + 1;
  while (n < kPow10u.size() && q >= kPow10u[n]) ++n;
  return static_cast<int>(n) - decimals;
}

// Appends q units of the last of `decimals` decimals right-aligned in `width`: the
// leading zero goes first when room is short, then the field becomes asterisks; with
// `widen` the field takes the room the number needs. printf keeps the sign of a value
// that rounds to 0. The digits are written where they go, as reading back bytes just
// stored one by one stalls the processor.
void append_fixed(std::string& out, std::uint64_t q, int decimals, bool negative, std::size_t width,
                  bool widen) {
  int whole = whole_digits(q, decimals);
  bool zero = true;  // "0.5" keeps its leading zero
  std::size_t len =
      static_cast<std::size_t>((negative ? 1 : 0) + whole + (decimals > 0 ? decimals + 1 : 0));
  if (widen) {
    width = std::max(width, len);
  } else if (len > width) {
    if (decimals > 0 && q < kPow10u[static_cast<std::size_t>(decimals)]) {
      zero = false;  // ".5"
      --len;
    }
    if (len > width) {
      out.append(width, '*');
      return;
    }
  }
  out.append(width, ' ');
  char* p = out.data() + out.size();
  q = digits_backwards(p, q, decimals);
  if (decimals > 0) *--p = '.';
  if (zero) digits_backwards(p, q, whole);
  if (negative) *--p = '-';
}

// The same for what the integer way cannot take, through printf.
void append_printed(std::string& out, double value, int decimals, std::size_t width, bool widen) {
  char buf[400];
  int printed = std::snprintf(buf, sizeof buf, "%.*f", decimals, half_away(value, decimals));
  std::size_t len = static_cast<std::size_t>(std::clamp(printed, 0, int{sizeof buf} - 1));
  const char* start = buf;
  if (widen) {
    width = std::max(width, len);
  } else if (len > width) {
    char* zero = buf[0] == '-' ? buf + 1 : buf;
    if (len - (zero - buf) >= 2 && zero[0] == '0' && zero[1] == '.') {
      *zero = buf[0];  // the sign, if any, moves onto the zero
      start = buf + 1;
      --len;
    }
    if (len > width) {
      out.append(width, '*');
      return;
    }
  }
  out.append(width - len, ' ');
  out.append(start, len);
}

void append_value(std::string& out, double value, int width, int decimals, bool widen) {
  std::uint64_t q;
  std::size_t w = static_cast<std::size_t>(width);
  if (scaled_magnitude(value, decimals, q)) {
    append_fixed(out, q, decimals, std::signbit(value), w, widen);
  } else {
    append_printed(out, value, decimals, w, widen);
  }
}

}  // namespace

// The float times 1000 is exact in a double (24 + 10 bits), and so is adding the half
// that rounds it away from zero.
bool write_time_field(char* to, float t) {
  if (!(t >= 0.0f) || std::signbit(t)) return false;
  double x = static_cast<double>(t) * 1000.0 + 0.5;
  if (!(x < 1e7)) return false;
  auto q = static_cast<std::uint32_t>(x);
  to[7] = static_cast<char>('0' + q % 10);
  to[6] = static_cast<char>('0' + q / 10 % 10);
  to[5] = static_cast<char>('0' + q / 100 % 10);
  to[4] = '.';
  std::uint32_t whole = q / 1000;
  for (int i = 3; i >= 0; --i) {
    to[i] = i == 3 || whole > 0 ? static_cast<char>('0' + whole % 10) : ' ';
    whole /= 10;
  }
  return true;
}

void append_real(std::string& out, double value, int width, int decimals) {
  append_value(out, value, width, decimals, false);
}

void append_real_widening(std::string& out, double value, int width, int decimals) {
  append_value(out, value, width, decimals, true);
}

// A plain field with no more decimals than are written goes through as its digits,
// no float in between, when it is below 2^23 units of the last decimal written: the
// float nearest to it then lies within less than half such a unit, so rounding the
// float gives back the field's own digits (and its sign, as for "-0").
bool append_real_field(std::string& out, std::string_view field, int implied, int width,
                       int decimals) {
  PlainDecimal d;
  if (decimals >= 0 && decimals <= kFastDecimals && split_plain_decimal(field, d)) {
    int has = d.decimals < 0 ? implied : d.decimals;
    if (has >= 0 && has <= decimals) {
      std::uint64_t units = d.digits * kPow10u[static_cast<std::size_t>(decimals - has)];
      if (units < (std::uint64_t{1} << 23)) {
        append_fixed(out, units, decimals, d.negative, static_cast<std::size_t>(width), false);
        return true;
      }
    }
  }
  float v = 0;
  if (!parse_real_field(field, implied, v)) return false;
  append_real(out, v, width, decimals);
  return true;
}

void append_text(std::string& out, std::string_view text, int width) {
  if (width <= 0) return;
  std::size_t at = out.size();
  out.resize(at + static_cast<std::size_t>(width));
  copy_field(out.data() + at, text, static_cast<std::size_t>(width));
}

namespace {

// n fields of W characters side by side at `from`, each copied to a line of its own;
// with the width known the copies are a few plain moves.
template <std::size_t W>
void whole_fields_as_lines(char* to, const char* from, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i, from += W, to += W + 1) {
    std::memcpy(to, from, W);
    to[W] = '\n';
  }
}

}  // namespace

void append_fields_as_lines(std::string& out, std::string_view line, int n, int width) {
  if (n <= 0 || width <= 0) return;
  std::size_t w = static_cast<std::size_t>(width), count = static_cast<std::size_t>(n);
  std::size_t at = out.size();
  out.resize(at + count * (w + 1));
  char* to = out.data() + at;
  if (line.size() >= count * w) {
    // The widths of the usual descriptors ("(8f10.3)", "(8f9.6)", "(5e15.7)", ...).
    switch (w) {
      case 8:
        return whole_fields_as_lines<8>(to, line.data(), count);
      case 9:
        return whole_fields_as_lines<9>(to, line.data(), count);
      case 10:
        return whole_fields_as_lines<10>(to, line.data(), count);
      case 12:
        return whole_fields_as_lines<12>(to, line.data(), count);
      case 15:
        return whole_fields_as_lines<15>(to, line.data(), count);
      default:
        break;
    }
  }
  for (std::size_t from = 0; from < count * w; from += w) {
    to = copy_field(to, from < line.size() ? line.substr(from) : std::string_view(), w);
    *to++ = '\n';
  }
}

namespace {

template <std::size_t W>
void whole_lines_as_lines(char* to, const char* first, std::size_t stride, std::size_t lines,
                          std::size_t n) {
  for (std::size_t k = 0; k < lines; ++k, first += stride, to += n * (W + 1)) {
    whole_fields_as_lines<W>(to, first, n);
  }
}

}  // namespace

void append_fields_of_lines(std::string& out, const char* first, std::size_t stride,
                            std::size_t lines, int n, int width) {
  if (n <= 0 || width <= 0 || lines == 0) return;
  std::size_t w = static_cast<std::size_t>(width), count = static_cast<std::size_t>(n);
  std::size_t at = out.size();
  out.resize(at + lines * count * (w + 1));
  char* to = out.data() + at;
  switch (w) {
    case 8:
      return whole_lines_as_lines<8>(to, first, stride, lines, count);
    case 9:
      return whole_lines_as_lines<9>(to, first, stride, lines, count);
    case 10:
      return whole_lines_as_lines<10>(to, first, stride, lines, count);
    case 12:
      return whole_lines_as_lines<12>(to, first, stride, lines, count);
    case 15:
      return whole_lines_as_lines<15>(to, first, stride, lines, count);
    default:
      break;
  }
  for (std::size_t k = 0; k < lines; ++k, first += stride) {
    for (std::size_t from = 0; from < count * w; from += w, to += w + 1) {
      std::memcpy(to, first + from, w);
      to[w] = '\n';
    }
  }
}

std::string format_int(long long value, int width) {
  std::string s;
  append_int(s, value, width);
  return s;
}

std::string format_real(double value, int width, int decimals) {
  std::string s;
  append_real(s, value, width, decimals);
  return s;
}

namespace {

// Reads n fields of `width`, `per_line` to a line, handing field k to convert(field, k).
template <typename Convert>
ReadResult read_fields(TextReader& in, std::size_t n, int per_line, int width, Convert convert) {
  ReadResult r;
  if (per_line < 1 || width < 1) {
    r.status = kReadBadField;
    r.line = in.line_number();
    r.detail = "no fields to read (" + std::to_string(per_line) + " per line, width " +
               std::to_string(width) + ")";
    return r;
  }
  std::size_t k = 0, w = static_cast<std::size_t>(width);
  while (k < n) {
    std::string_view line;
    if (!in.next_line(line)) {
      r.status = kReadEnd;
      r.line = in.line_number() + 1;
      r.detail = "end of file";
      return r;
    }
    for (int j = 0; j < per_line && k < n; ++j, ++k) {
      std::string_view f = field_view(line, static_cast<std::size_t>(j) * w, w);
      if (!convert(f, k)) {
        r.status = kReadBadField;
        r.line = in.line_number();
        r.detail = "bad value \"" + std::string(f) + "\" in columns " +
                   std::to_string(j * width + 1) + "-" + std::to_string((j + 1) * width);
        return r;
      }
    }
  }
  return r;
}

}  // namespace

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

namespace {

// The usual plain field, blanks then perhaps "-", then up to 7 digits with perhaps one
// point, written as append_real_field writes it into the `width` bytes at `to`
// (decimals 1 to 9); false, for the general way, for any other field or a number
// that does not fit.
bool copy_plain_field(char* to, std::string_view f, int implied, std::size_t width, int decimals) {
  std::size_t i = 0, n = f.size();
  while (i < n && f[i] == ' ') ++i;
  bool negative = i < n && f[i] == '-';
  if (negative) ++i;
  std::uint32_t digits = 0;
  int count = 0, has = -1;
  for (; i < n; ++i) {
    char c = f[i];
    if (c >= '0' && c <= '9') {
      digits = digits * 10 + static_cast<std::uint32_t>(c - '0');
      ++count;
      if (has >= 0) ++has;
    } else if (c == '.' && has < 0) {
      has = 0;
    } else {
      return false;
    }
  }
  if (count == 0 || count > 7) return false;
  if (has < 0) has = implied;
  if (has < 0 || has > decimals || decimals < 1 || decimals > 9) return false;
  std::uint64_t q = digits * kPow10u[static_cast<std::size_t>(decimals - has)];
  if (q >= (std::uint64_t{1} << 23)) return false;
  std::size_t whole = static_cast<std::size_t>(whole_digits(q, decimals));
  if ((negative ? 1 : 0) + whole + 1 + static_cast<std::size_t>(decimals) > width) return false;
  std::memset(to, ' ', width);
  char* p = to + width;
  q = digits_backwards(p, q, decimals);
  *--p = '.';
  digits_backwards(p, q, static_cast<int>(whole));
  if (negative) *--p = '-';
  return true;
}

constexpr std::uint64_t kOnes = 0x0101010101010101, kHigh = 0x8080808080808080;
constexpr std::uint64_t kBlanks = kOnes * ' ', kZeros = kOnes * '0';

// A field of up to 8 characters at `at` of `line`, `n` long, right-aligned in eight bytes
// after blanks, its first character in the lowest byte. Seven-character fields, the
// usual, are loaded whole from the line: bytes stored one by one and read back as
// one word would stall the processor.
std::uint64_t short_field_word(std::string_view line, std::size_t at, std::size_t n) {
  std::uint64_t x = kBlanks;
  if (n == 7 && at >= 1) {
    std::memcpy(&x, line.data() + at - 1, 8);
    return (x & ~std::uint64_t{0xFF}) | ' ';
  }
  if (n == 7 && line.size() >= at + 8) {
    std::memcpy(&x, line.data() + at, 8);
    return (x << 8) | ' ';
  }
  std::memcpy(reinterpret_cast<char*>(&x) + (8 - n), line.data() + at, n);
  return x;
}

// Fields of up to 8 characters written with 3 decimals in 9 or more (film pairs),
// given as short_field_word lays them out: what copy_plain_field writes, found for
// all the characters at once, as the character-by-character way branches on every
// blank and digit where the processor cannot foresee where a number starts.
bool copy_short_field(char* to, std::uint64_t x, int implied, std::size_t width) {
  if (x & kHigh) return false;
  // With every byte below 0x80, no sum below carries into the next byte.
  auto equal = [x](char c) {  // the high bit of each byte that is c
    std::uint64_t t = x ^ (kOnes * static_cast<unsigned char>(c));
    return ~(((t & ~kHigh) + ~kHigh) | t) & kHigh;
  };
  std::uint64_t digit = (x + kOnes * (0x80 - '0')) & ~(x + kOnes * (0x80 - '9' - 1)) & kHigh;
  auto bits = [](std::uint64_t m) {  // bit k from the high bit of byte k
    return static_cast<unsigned>(((m >> 7) * 0x0102040810204080) >> 56);
  };
  unsigned blank = bits(equal(' ')), minus = bits(equal('-')), point = bits(equal('.'));
  unsigned digits = bits(digit);
  unsigned lead = static_cast<unsigned>(std::countr_one(blank));
  if (lead >= 8) return false;
  bool negative = (minus >> lead) & 1u;
  // After the leading blanks and the sign only digits and a point, at most 7 digits and
  // at most one point.
  unsigned rest = 0xFFu & ~((1u << (lead + (negative ? 1u : 0u))) - 1);
  if ((digits | point) != rest || digits == 0 || digits == 0xFF || (point & (point - 1)) != 0) {
    return false;
  }
  int has = point ? 7 - std::countr_zero(point) : implied;
  if (has < 0 || has > 3) return false;
  // The digits as one number, the point read as a 0 digit.
  std::uint64_t dm = (digit >> 7) * 0xFF;
  std::uint64_t v = ((x & dm) | (kZeros & ~dm)) - kZeros;
  v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FF;
  v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFF;
  v = (v * 10000 + (v >> 32)) & 0xFFFFFFFF;
  std::uint64_t q = 0;  // thousandths
  if (!point) {
    q = v * kPow10u[static_cast<std::size_t>(3 - has)];
  } else if (has == 0) {
    q = v / 10 * 1000;
  } else if (has == 1) {
    q = v / 100 * 1000 + v % 100 * 100;
  } else if (has == 2) {
    q = v / 1000 * 1000 + v % 1000 * 10;
  } else {
    q = v / 10000 * 1000 + v % 10000;
  }
  if (q >= (std::uint64_t{1} << 23)) return false;
  // "WWWW.FFF" in the last eight characters, the leading zeros of WWWW blank.
  std::size_t whole = static_cast<std::size_t>(q / 1000), frac = static_cast<std::size_t>(q % 1000);
  char text[8];
  std::memcpy(text, &kDigitPairs[whole / 100 * 2], 2);
  std::memcpy(text + 2, &kDigitPairs[whole % 100 * 2], 2);
  text[4] = '.';
  text[5] = static_cast<char>('0' + frac / 100);
  std::memcpy(text + 6, &kDigitPairs[frac % 100 * 2], 2);
  unsigned zeros = (whole < 10 ? 1u : 0u) + (whole < 100 ? 1u : 0u) + (whole < 1000 ? 1u : 0u);
  std::uint64_t word = 0;
  std::memcpy(&word, text, 8);
  std::uint64_t keep = ~std::uint64_t{0} << (8 * zeros);
  word = (word & keep) | (kBlanks & ~keep);
  std::memset(to, ' ', width - 8);
  std::memcpy(to + width - 8, &word, 8);
  to[width - 9 + zeros] = negative ? '-' : ' ';
  return true;
}

}  // namespace

ReadResult copy_real_values(TextReader& in, std::size_t n, int per_line, int width, int implied,
                            std::string& out, const RealRows& rows) {
  if (per_line < 1 || width < 1 || rows.per_row < 1) {
    return read_fields(in, n, per_line, width, [](std::string_view, std::size_t) { return true; });
  }
  // Each line's values take a known room, filled in place: plain fields by the shortcut,
  // any other through append_real_field, which writes exactly the width too.
  std::size_t at = out.size(), k = 0, w = static_cast<std::size_t>(width);
  std::size_t ow = static_cast<std::size_t>(rows.width);
  std::size_t usual = static_cast<std::size_t>(per_line) * w;
  int in_row = 0;
  bool short_fields =
      std::endian::native == std::endian::little && w <= 8 && rows.decimals == 3 && ow >= 9;
  std::string other;
  ReadResult r;
  while (k < n) {
    std::string_view line;
    if (!in.next_line_sized(usual, line)) {
      r.status = kReadEnd;
      r.line = in.line_number() + 1;
      r.detail = "end of file";
      out.resize(at);
      return r;
    }
    std::size_t m = std::min(static_cast<std::size_t>(per_line), n - k);
    std::size_t ends = 0;
    for (std::size_t j = 0, row = static_cast<std::size_t>(in_row); j < m; ++j) {
      if (++row >= static_cast<std::size_t>(rows.per_row) || k + j + 1 == n) ++ends, row = 0;
    }
    std::size_t start = out.size();
    out.resize(start + m * ow + ends);
    char* to = out.data() + start;
    for (std::size_t j = 0; j < m; ++j, ++k) {
      std::string_view f = field_view(line, j * w, w);
      bool copied = short_fields && !f.empty()
                        ? copy_short_field(to, short_field_word(line, j * w, f.size()), implied, ow)
                        : copy_plain_field(to, f, implied, ow, rows.decimals);
      if (!copied) {
        other.clear();
        if (!append_real_field(other, f, implied, rows.width, rows.decimals)) {
          r.status = kReadBadField;
          r.line = in.line_number();
          r.detail = "bad value \"" + std::string(f) + "\" in columns " +
                     std::to_string(static_cast<int>(j) * width + 1) + "-" +
                     std::to_string((static_cast<int>(j) + 1) * width);
          out.resize(at);
          return r;
        }
        copy_field(to, other, ow);
      }
      to += ow;
      if (++in_row >= rows.per_row || k + 1 == n) {
        *to++ = '\n';
        in_row = 0;
      }
    }
  }
  return r;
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

namespace {

[[noreturn]] void bad_format(std::string_view text) {
  stop_run("Internal error: unusable run-time format \"" + std::string(text) + "\"");
}

// Reads a run of digits at s[i]; -1 when there is none.
int take_number(const std::string& s, std::size_t& i) {
  if (i >= s.size() || s[i] < '0' || s[i] > '9') return -1;
  long v = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    v = v * 10 + (s[i++] - '0');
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
    first = false;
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
      if (!full) break;
    }
    buf += '\n';
    // Values this format can never take (reals without an "f" item) end the write.
    if (r + t == used) break;
  }
  out.done_direct();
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
