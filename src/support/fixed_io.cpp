// Numbers are never converted through streams: fields are scanned by hand and
// reals are assembled into a canonical text handed to from_chars, which rounds
// correctly to single precision. Output uses snprintf on the exact double value
// of the single-precision number, so "%.3f" rounds as the value truly is.
#include "support/fixed_io.h"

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

bool parse_real_field(std::string_view field, int implied, float& value) {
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
  int frac_digits = point_at < 0 ? implied : nmant - point_at;
  char text[128];
  int len = 0;
  if (neg) text[len++] = '-';
  std::memcpy(text + len, mant, nmant);
  len += nmant;
  len += std::snprintf(text + len, sizeof text - len, "e%d", exp - frac_digits);
  float v = 0;
  auto [ptr, ec] = std::from_chars(text, text + len, v);
  if (ec == std::errc::result_out_of_range) {
    // Underflow reads as zero; overflow has no float value.
    bool tiny = exp - frac_digits < 0;
    if (!tiny) return false;
    v = neg ? -0.0f : 0.0f;
  } else if (ec != std::errc() || ptr != text + len) {
    return false;
  }
  value = v;
  return true;
}

void append_int(std::string& out, long long value, int width) {
  char buf[32];
  int len = std::snprintf(buf, sizeof buf, "%lld", value);
  if (len > width) {
    out.append(static_cast<std::size_t>(width), '*');
    return;
  }
  out.append(static_cast<std::size_t>(width - len), ' ');
  out.append(buf, static_cast<std::size_t>(len));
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

int print_real(char* buf, std::size_t size, double value, int decimals) {
  return std::snprintf(buf, size, "%.*f", decimals, half_away(value, decimals));
}

// Formats with the leading zero dropped when the field would otherwise be one too wide;
// returns the length, which may still exceed `width`.
int real_text(char* buf, std::size_t size, double value, int width, int decimals) {
  int len = print_real(buf, size, value, decimals);
  if (len > width) {
    char* zero = buf[0] == '-' ? buf + 1 : buf;
    if (zero[0] == '0' && zero[1] == '.') {
      std::memmove(zero, zero + 1, std::strlen(zero));
      --len;
    }
  }
  return len;
}

}  // namespace

void append_real(std::string& out, double value, int width, int decimals) {
  char buf[400];
  int len = real_text(buf, sizeof buf, value, width, decimals);
  if (len > width) {
    out.append(static_cast<std::size_t>(width), '*');
    return;
  }
  out.append(static_cast<std::size_t>(width - len), ' ');
  out.append(buf, static_cast<std::size_t>(len));
}

void append_real_widening(std::string& out, double value, int width, int decimals) {
  char buf[400];
  int len = print_real(buf, sizeof buf, value, decimals);
  if (len < width) out.append(static_cast<std::size_t>(width - len), ' ');
  out.append(buf, static_cast<std::size_t>(len));
}

void append_text(std::string& out, std::string_view text, int width) {
  std::size_t w = static_cast<std::size_t>(width);
  if (text.size() >= w) {
    out.append(text.substr(0, w));
  } else {
    // A field read from a short line: the missing characters are blanks at its end.
    out.append(text);
    out.append(w - text.size(), ' ');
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

template <typename T, typename Convert>
ReadResult read_values(TextReader& in, std::span<T> values, int per_line, int width,
                       Convert convert) {
  ReadResult r;
  if (per_line < 1 || width < 1) {
    r.status = kReadBadField;
    r.line = in.line_number();
    r.detail = "no fields to read (" + std::to_string(per_line) + " per line, width " +
               std::to_string(width) + ")";
    return r;
  }
  std::size_t k = 0, w = static_cast<std::size_t>(width);
  while (k < values.size()) {
    std::string_view line;
    if (!in.next_line(line)) {
      r.status = kReadEnd;
      r.line = in.line_number() + 1;
      r.detail = "end of file";
      return r;
    }
    for (int j = 0; j < per_line && k < values.size(); ++j, ++k) {
      std::string_view f = field_view(line, static_cast<std::size_t>(j) * w, w);
      if (!convert(f, values[k])) {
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
  return read_values(in, values, per_line, width,
                     [](std::string_view f, std::int32_t& v) { return parse_int_field(f, v); });
}

ReadResult read_real_values(TextReader& in, std::span<float> values, int per_line, int width,
                            int implied) {
  return read_values(in, values, per_line, width, [implied](std::string_view f, float& v) {
    return parse_real_field(f, implied, v);
  });
}

ReadResult read_text_values(TextReader& in, std::span<std::string> values, int per_line,
                            int width) {
  return read_values(in, values, per_line, width, [width](std::string_view f, std::string& v) {
    v.assign(f);
    v.resize(static_cast<std::size_t>(width), ' ');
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

}  // namespace quintrel
