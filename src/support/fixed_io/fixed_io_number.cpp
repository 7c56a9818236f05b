// The one number scanner. Every reader of a numeric field (the float reader,
// the CSV twin, a workbook cell, the Python arrays, the channel table's peaks)
// asks it, so they agree on which fields are numbers and on their digits.
//
// The double of a plain field ("-0.1234567", "0.1234567E+02") comes from one
// exact operation: its digits as a whole number below 2^53 and a power of ten
// up to 10^22 are both exact doubles, and one multiplication or division of
// exact doubles rounds correctly, so it is the double from_chars gives. Any
// other field goes to from_chars as its canonical text. A real field of a few
// digits becomes the nearest float by one exact float operation in the same way;
// from_chars rounds correctly to single precision too.
#include <bit>
#include <cfloat>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "support/fixed_io/fixed_io.h"
#include "support/fixed_io/fixed_io_detail.h"
#include "support/text.h"

namespace quintrel {

using namespace fixed_io_detail;

namespace {

constexpr long kExponentCap = 100000;  // far past any double; the value is then 0 or none

bool digit(char c) {
  return c >= '0' && c <= '9';
}

// Hands `fn` room for a canonical text of `field` and for the text from_chars reads
// of a field with implied decimals.
template <typename Fn>
auto with_room(std::string_view field, Fn fn) {
  constexpr std::size_t kMore = 16;  // "e", a sign and an exponent's digits
  char small[128];
  if (field.size() + kMore <= sizeof small) return fn(small);
  std::string large(field.size() + kMore, '\0');
  return fn(large.data());
}

// The double of text from_chars reads; an underflow is a signed zero.
bool double_of(const char* text, const char* end, bool negative_exponent, double& value) {
  if (text < end && *text == '+') ++text;  // from_chars takes no plus sign
  auto [ptr, ec] = std::from_chars(text, end, value);
  if (ptr != end) return false;
  if (ec == std::errc::result_out_of_range) {
    // Only a negative exponent makes an underflow of a field's short mantissa.
    if (!negative_exponent) return false;
    value = *text == '-' ? -0.0 : 0.0;
  } else if (ec != std::errc()) {
    return false;
  }
  return true;
}

constexpr double kPow10d[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                              1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                              1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr std::uint64_t kExactDouble = std::uint64_t{1} << 53;
constexpr float kPow10f[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

// The T nearest m x 10^exp10 when m (at most `exact`) and 10^|exp10| (in `pow10`) are
// both exact in T: one multiplication or division of exact values then rounds
// correctly, as from_chars does.
template <typename T, std::size_t N>
bool exact_decimal(std::uint64_t m, int exp10, const T (&pow10)[N], std::uint64_t exact, T& value) {
#if FLT_EVAL_METHOD == 0
  constexpr int kMost = static_cast<int>(N) - 1;
  if (m > exact || exp10 < -kMost || exp10 > kMost) return false;
  T v = static_cast<T>(m);
  value = exp10 < 0 ? v / pow10[-exp10] : v * pow10[exp10];
  return true;
#else
  (void)m, (void)exp10, (void)pow10, (void)exact, (void)value;
  return false;  // operations carried out wider would round twice
#endif
}

bool decimal_double(std::uint64_t m, int exp10, double& value) {
  return exact_decimal(m, exp10, kPow10d, kExactDouble, value);
}

bool exact_float(std::uint32_t m, int exp10, float& value) {
  return exact_decimal(m, exp10, kPow10f, kExactFloat, value);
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

// The plain field, blanks around it but none inside: a sign, digits with at most one
// point and perhaps an "E"/"e" exponent with its sign. False when it is of another
// shape or its value takes more than one exact operation; the full scan then decides.
// Every value read passes here, so its loops are kept short: unsigned bytes, counts
// taken from where the digits stop, a sign read without a branch.
bool plain_double(std::string_view t, double& value) {
  const auto* p = reinterpret_cast<const unsigned char*>(t.data());
  const auto* end = p + t.size();
  // The leading blanks, whose count differs from one field to the next, in one step.
  if constexpr (std::endian::native == std::endian::little) {
    if (t.size() >= 8) {
      std::uint64_t eight;
      std::memcpy(&eight, p, 8);
      eight ^= 0x2020202020202020U;  // zero bytes where the blanks are
      if (eight != 0) p += std::countr_zero(eight) / 8;
    }
  }
  while (p < end && *p == ' ') ++p;
  if (p == end) return false;
  unsigned c = *p;
  bool negative = c == '-';
  p += (c == '-') | (c == '+');
  std::uint64_t m = 0;
  unsigned d = 0;
  const auto* first = p;
  while (p < end && (d = *p - unsigned{'0'}) <= 9) {
    m = m * 10 + d;
    ++p;
  }
  std::size_t digits = static_cast<std::size_t>(p - first);
  int decimals = 0;
  if (p < end && *p == '.') {
    first = ++p;
    while (p < end && (d = *p - unsigned{'0'}) <= 9) {
      m = m * 10 + d;
      ++p;
    }
    decimals = static_cast<int>(p - first);
    digits += static_cast<std::size_t>(decimals);
  }
  if (digits - 1 > 18) return false;  // none, or more than 19 digits may pass 2^64
  int exp10 = -decimals;
  if (p < end && *p != ' ') {
    if ((*p | 0x20) != 'e' || ++p == end) return false;
    c = *p;
    bool eneg = c == '-';
    p += (c == '-') | (c == '+');
    first = p;
    int e = 0;
    while (p < end && p - first < 4 && (d = *p - unsigned{'0'}) <= 9) {
      e = e * 10 + static_cast<int>(d);
      ++p;
    }
    if (p == first) return false;
    exp10 += eneg ? -e : e;
  }
  while (p < end && *p == ' ') ++p;
  double v = 0;
  if (p != end || !decimal_double(m, exp10, v)) return false;
  value = negative ? -v : v;
  return true;
}

}  // namespace

FieldScan scan_number(std::string_view field, char* out, NumberShape& shape) {
  std::string_view t = trim(field);
  if (t.empty()) return FieldScan::kBlank;
  NumberShape s;
  char* to = out;
  std::size_t i = 0, n = t.size();
  if (t[0] == '+' || t[0] == '-') {
    s.negative = t[0] == '-';
    *to++ = t[i++];
  }
  s.mantissa_begin = static_cast<std::size_t>(to - out);
  for (; i < n; ++i) {
    char c = t[i];
    if (c == ' ') continue;
    if (digit(c)) {
      *to++ = c;
      if (s.point) {
        ++s.decimals;
      } else {
        ++s.int_digits;
      }
      if (s.significant > 0 || c != '0') ++s.significant;
    } else if (c == '.' && !s.point) {
      s.point = true;
      *to++ = c;
    } else {
      break;
    }
  }
  s.mantissa_end = static_cast<std::size_t>(to - out);
  if (s.int_digits + s.decimals == 0) return FieldScan::kOther;
  if (i < n) {
    // The exponent: a letter E or D (any case), or a bare sign.
    char c = t[i];
    if (c == 'e' || c == 'E' || c == 'd' || c == 'D') {
      *to++ = c == 'e' ? 'e' : 'E';
      std::size_t after = ++i;
      while (i < n && t[i] == ' ') ++i;
      if (i < n && (t[i] == '+' || t[i] == '-')) {
        *to++ = t[i++];
      } else if (i > after) {
        *to++ = '+';  // the blank stands for the sign
      }
    } else if (c == '+' || c == '-') {
      *to++ = 'E';
      *to++ = t[i++];
    } else {
      return FieldScan::kOther;
    }
    s.negative_exponent = to[-1] == '-';
    long e = 0;
    for (; i < n; ++i) {
      char d = t[i];
      if (d == ' ') continue;
      if (!digit(d)) return FieldScan::kOther;
      *to++ = d;
      ++s.exponent_digits;
      if (e < kExponentCap) e = e * 10 + (d - '0');
    }
    if (s.exponent_digits == 0) return FieldScan::kOther;
    s.exponent = s.negative_exponent ? -e : e;
  }
  s.length = static_cast<std::size_t>(to - out);
  shape = s;
  return FieldScan::kNumber;
}

// The float of a scanned number, with `implied` decimals when it has no point.
bool scanned_float(char* text, const NumberShape& s, int implied, float& value) {
  long exp10 = s.exponent - (s.point ? s.decimals : implied);
  // Its digits without the point, then "e" and the exponent: "-1234e-3".
  char* to = text + s.mantissa_begin;
  for (std::size_t i = s.mantissa_begin; i < s.mantissa_end; ++i) {
    if (text[i] != '.') *to++ = text[i];
  }
  const char* digits = text + s.mantissa_begin;
  float v = 0;
  if (exp10 >= -10 && exp10 <= 10 &&
      exact_float(small_number(digits, static_cast<int>(to - digits)), static_cast<int>(exp10),
                  v)) {
    value = s.negative ? -v : v;
    return true;
  }
  *to++ = 'e';
  to = std::to_chars(to, to + 8, exp10).ptr;
  const char* first = text[0] == '+' ? text + 1 : text;
  auto [ptr, ec] = std::from_chars(first, to, v);
  if (ec == std::errc::result_out_of_range) {
    // Underflow reads as zero; overflow has no float value.
    if (exp10 >= 0) return false;
    v = s.negative ? -0.0f : 0.0f;
  } else if (ec != std::errc() || ptr != to) {
    return false;
  }
  value = v;
  return true;
}

bool scanned_double(const char* text, const NumberShape& shape, double& value) {
  return double_of(text, text + shape.length, shape.negative_exponent, value);
}

namespace {

// The double of a field the shortcut does not take, from its canonical text.
bool scanned_field_double(std::string_view field, double& value) {
  std::string_view t = trim(field);
  return with_room(t, [&](char* text) {
    NumberShape shape;
    return scan_number(t, text, shape) == FieldScan::kNumber && scanned_double(text, shape, value);
  });
}

}  // namespace

bool parse_real_field(std::string_view field, int implied, float& value) {
  if (plain_decimal(field, implied, value)) return true;
  return with_room(field, [&](char* text) {
    NumberShape shape;
    switch (scan_number(field, text, shape)) {
      case FieldScan::kBlank:
        value = 0.0f;
        return true;
      case FieldScan::kOther:
        return false;
      case FieldScan::kNumber:
        break;
    }
    return scanned_float(text, shape, implied, value);
  });
}

bool field_double(std::string_view field, double& value) {
  return plain_double(field, value) || scanned_field_double(field, value);
}

void field_doubles(std::span<const std::string_view> fields, double* values) {
  for (std::string_view f : fields) {
    if (!plain_double(f, *values) && !scanned_field_double(f, *values)) {
      *values = std::numeric_limits<double>::quiet_NaN();
    }
    ++values;
  }
}

bool parse_field_number(std::string_view field, FieldNumber& number) {
  std::string_view t = trim(field);
  return with_room(t, [&](char* text) {
    NumberShape s;
    FieldNumber f;
    if (scan_number(t, text, s) != FieldScan::kNumber) return false;
    if (!plain_double(std::string_view(text, s.length), f.value) &&
        !scanned_double(text, s, f.value)) {
      return false;
    }
    f.int_digits = s.int_digits;
    f.decimals = s.decimals;
    f.significant = s.significant;
    f.exponent_digits = s.exponent_digits;
    number = f;
    return true;
  });
}

bool append_number_text(std::string& out, std::string_view field) {
  std::string_view t = trim(field);
  std::size_t at = out.size();
  out.resize(at + t.size() + 2);
  NumberShape s;
  if (scan_number(t, out.data() + at, s) != FieldScan::kNumber) {
    out.resize(at);
    return false;
  }
  out.resize(at + s.length);
  return true;
}

}  // namespace quintrel
