// Output rounds the exact binary value of the number (as "%.3f" does, an exact
// half away from zero): with integers where the digits fit 64 bits, which is
// every value a field holds, else by snprintf.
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

namespace {

// "   0" to "9999" and ".000" to ".999": a time is two stores of four characters.
struct TimeDigits {
  std::array<std::array<char, 4>, 10000> whole{};
  std::array<std::array<char, 4>, 1000> thousandths{};
};

constexpr TimeDigits make_time_digits() {
  TimeDigits d;
  for (int n = 0; n < 10000; ++n) {
    int rest = n;
    for (int i = 3; i >= 0; --i) {
      d.whole[static_cast<std::size_t>(n)][static_cast<std::size_t>(i)] =
          i == 3 || rest > 0 ? static_cast<char>('0' + rest % 10) : ' ';
      rest /= 10;
    }
  }
  for (int n = 0; n < 1000; ++n) {
    auto& t = d.thousandths[static_cast<std::size_t>(n)];
    t = {'.', static_cast<char>('0' + n / 100), static_cast<char>('0' + n / 10 % 10),
         static_cast<char>('0' + n % 10)};
  }
  return d;
}

constexpr TimeDigits kTimeDigits = make_time_digits();

}  // namespace

// The float times 1000 is exact in a double (24 + 10 bits), and so is adding the half
// that rounds it away from zero.
bool write_time_field(char* to, float t) {
  if (!(t >= 0.0f) || std::signbit(t)) return false;
  double x = static_cast<double>(t) * 1000.0 + 0.5;
  if (!(x < 1e7)) return false;
  auto q = static_cast<std::uint32_t>(x);
  std::memcpy(to, kTimeDigits.whole[q / 1000].data(), 4);
  std::memcpy(to + 4, kTimeDigits.thousandths[q % 1000].data(), 4);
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

}  // namespace quintrel
