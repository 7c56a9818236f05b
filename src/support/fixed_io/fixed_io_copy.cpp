// A field read only to be written again in as many decimals or more goes
// through as its own digits, which is what the float would give back.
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
      out.resize(at);
      return end_of_file(in);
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

}  // namespace quintrel
