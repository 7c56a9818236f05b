// What the parts of the fixed-column module share: the digit tables of the
// number writers, and the loop that reads a list of fields across lines.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/text_file.h"
#include "support/fixed_io/fixed_io.h"
#include "support/text.h"

namespace quintrel::fixed_io_detail {

// Whole numbers up to this are exact floats.
inline constexpr std::uint32_t kExactFloat = std::uint32_t{1} << 24;

// The usual field, digits with at most one point, perhaps a leading sign, blanks
// anywhere, taken apart in one pass.
struct PlainDecimal {
  std::uint32_t digits = 0;  // the digits as one number
  int decimals = -1;         // digits after the point; -1 without a point
  bool negative = false;
};

// False for a field of another shape (an exponent, no digit, more digits than a float
// holds exactly), which the full reading then takes.
inline bool split_plain_decimal(std::string_view field, PlainDecimal& d) {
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

// Powers of ten up to 10^19, the largest below 2^64.
inline constexpr auto kPow10u = [] {
  std::array<std::uint64_t, 20> a{};
  a[0] = 1;
  for (std::size_t i = 1; i < a.size(); ++i) a[i] = a[i - 1] * 10;
  return a;
}();
// "00" to "99", for writing two digits at a time.
inline constexpr auto kDigitPairs = [] {
  std::array<char, 200> a{};
  for (int i = 0; i < 100; ++i) {
    a[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
    a[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
  }
  return a;
}();

// Writes the last n digits of q backwards so that they end at `end`; returns what is left.
inline std::uint64_t digits_backwards(char*& end, std::uint64_t q, int n) {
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
inline int whole_digits(std::uint64_t q, int decimals) {
  std::size_t n = static_cast<std::size_t>(decimals) + 1;
  while (n < kPow10u.size() && q >= kPow10u[n]) ++n;
  return static_cast<int>(n) - decimals;
}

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
      return end_of_file(in);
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

}  // namespace quintrel::fixed_io_detail
