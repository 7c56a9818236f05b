// The fixed-column field readers and writers. The first byte chooses the
// field width (1 to 20) and the implied decimals (0 to 9); the rest is both a
// field, a data line and a small text file. Every field must be read or
// refused; a value read must come back in exactly its field width and, unless
// it overflowed into asterisks, read back to itself within the rounding of the
// field, and the one-step copy of a real field must agree with the two steps;
// the fields of a data line must be copied character for character; reals
// copied from lines in one pass must be those of each field, and lines taken by
// their expected length must be the lines.
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "doubles/memory_file_system.h"
#include "fuzz_check.h"
#include "platform/text_file.h"
#include "support/fixed_io/fixed_io.h"

using quintrel::fuzz::require;

namespace {

void check_int(std::string_view field, int width) {
  std::int32_t v = 0;
  if (!quintrel::parse_int_field(field, v)) return;
  std::string out;
  quintrel::append_int(out, v, width);
  require(out.size() == static_cast<std::size_t>(width), "append_int keeps the field width");
  if (out.find('*') != std::string::npos) return;
  std::int32_t back = 0;
  require(quintrel::parse_int_field(out, back) && back == v, "an integer reads back to itself");
}

void check_real(std::string_view field, int width, int implied) {
  float v = 0;
  if (!quintrel::parse_real_field(field, implied, v)) return;
  require(std::isfinite(v), "a real field reads as a finite value");
  int decimals = implied;
  std::string out;
  quintrel::append_real(out, v, width, decimals);
  require(out.size() == static_cast<std::size_t>(width), "append_real keeps the field width");
  std::string wide;
  quintrel::append_real_widening(wide, v, width, decimals);
  require(wide.size() >= static_cast<std::size_t>(width), "append_real_widening fills the field");
  for (const std::string& text : {out, wide}) {
    if (text.find('*') != std::string::npos) continue;
    float back = 0;
    require(quintrel::parse_real_field(text, decimals, back), "a written real reads back");
    double tolerance = 0.5 * std::pow(10.0, -decimals) * (1 + 1e-9) +
                       std::fabs(static_cast<double>(v)) * 1.2e-7 + 1e-30;
    require(std::fabs(static_cast<double>(back) - v) <= tolerance,
            "a written real reads back within its rounding");
  }
}

// Reading and writing a real field in one step must give what the two steps
// give (the one-step form takes a shortcut for plain decimals).
void check_real_field_copy(std::string_view field, int width, int implied) {
  for (int decimals : {3, implied}) {
    std::string direct = "x";
    bool read = quintrel::append_real_field(direct, field, implied, width, decimals);
    float v = 0;
    require(read == quintrel::parse_real_field(field, implied, v),
            "append_real_field takes exactly the fields parse_real_field takes");
    if (!read) {
      require(direct == "x", "a refused field appends nothing");
      continue;
    }
    std::string stepwise = "x";
    quintrel::append_real(stepwise, v, width, decimals);
    require(direct == stepwise, "append_real_field writes what append_real writes");
  }
}

// The float reader, the double of a value and the canonical text are one scanner's:
// a field is a number for all of them or for none (short of a range one lacks).
void check_one_scanner(std::string_view field) {
  std::string text;
  bool number = quintrel::append_number_text(text, field);
  float f = 0;
  bool real = quintrel::parse_real_field(field, 0, f);
  bool blank = field.find_first_not_of(' ') == std::string_view::npos;
  require(!(real && !blank) || number, "a real field is the scanner's number");
  double d = 0;
  bool value = quintrel::field_double(field, d);
  require(!value || number, "a value is the scanner's number");
  if (value && std::fabs(d) < 1e38) require(real, "a number in float range is a real field");
  if (value && real) {
    require(static_cast<float>(d) == f ||
                std::fabs(static_cast<double>(f) - d) <= 1e-7 * std::fabs(d) + 1e-37,
            "the float and the double of a field agree");
  }
}

// The fields of a data line copied one to a line must be exactly the line's
// characters, blank-filled where the line is short.
void check_fields_as_lines(std::string_view line, int width) {
  int n = 1 + static_cast<int>(line.size() % 20);
  std::string out = "x";
  quintrel::append_fields_as_lines(out, line, n, width);
  std::string want = "x";
  std::size_t w = static_cast<std::size_t>(width);
  for (int i = 0; i < n; ++i) {
    std::size_t from = static_cast<std::size_t>(i) * w;
    std::string field(from < line.size() ? line.substr(from, w) : std::string_view());
    field.resize(w, ' ');
    want += field + '\n';
  }
  require(out == want, "fields copied as lines keep their characters");
}

// The same bytes as a text file, read as lists of values across lines, one
// list after the other, then line by line to its end.
void check_lists(std::string_view text, int width, int implied) {
  quintrel::MemoryFileSystem fs;
  fs.files()["f"] = std::string(text);
  int err = 0;
  quintrel::TextReader in(fs.open_read("f", err), "f");
  std::array<float, 20> reals{};
  quintrel::ReadResult r = quintrel::read_real_values(in, reals, 8, width, implied);
  require(r.status >= -1 && r.status <= 1, "a real list read ends with a read status");
  std::array<std::int32_t, 20> ints{};
  r = quintrel::read_int_values(in, ints, 16, width);
  require(r.status >= -1 && r.status <= 1, "an integer list read ends with a read status");
  std::array<std::string, 12> texts{};
  r = quintrel::read_text_values(in, texts, 5, width);
  if (r.status == quintrel::kReadOk) {
    for (const std::string& t : texts) {
      require(t.size() == static_cast<std::size_t>(width), "a text value keeps its width");
    }
  }
  std::string_view line;
  long last = in.line_number();
  while (in.next_line(line)) {
    require(in.line_number() == ++last, "lines are numbered in order");
    require(line.find('\n') == std::string_view::npos, "a line holds no line end");
  }
}

quintrel::TextReader reader_of(quintrel::MemoryFileSystem& fs, std::string_view text) {
  fs.files()["f"] = std::string(text);
  int err = 0;
  return quintrel::TextReader(fs.open_read("f", err), "f");
}

// Reals copied from lines in one pass (plain fields by a shortcut) must be what
// append_real_field makes of each field of the same lines, and a copy must stop
// where such a field is refused or the lines run out.
void check_copied_reals(std::string_view text, int width, int implied) {
  quintrel::MemoryFileSystem fs;
  quintrel::TextReader in = reader_of(fs, text), lines = reader_of(fs, text);
  const std::size_t n = 7;
  const int per_line = 3;
  std::string got = "x", want = "x";
  quintrel::ReadResult r =
      quintrel::copy_real_values(in, n, per_line, width, implied, got, {11, 3, 2});
  int status = quintrel::kReadOk;
  std::string_view line;
  for (std::size_t k = 0; k < n && status == quintrel::kReadOk;) {
    if (!lines.next_line(line)) {
      status = quintrel::kReadEnd;
      break;
    }
    for (int j = 0; j < per_line && k < n; ++j, ++k) {
      std::size_t at = static_cast<std::size_t>(j * width), w = static_cast<std::size_t>(width);
      std::string_view f = at >= line.size() ? std::string_view() : line.substr(at, w);
      if (!quintrel::append_real_field(want, f, implied, 11, 3)) {
        status = quintrel::kReadBadField;
        break;
      }
      if (k % 2 == 1 || k + 1 == n) want += '\n';
    }
  }
  require(r.status == status, "a copy of reals stops where the fields do");
  if (status == quintrel::kReadOk) require(got == want, "copied reals are those of each field");
  if (status != quintrel::kReadOk) require(got == "x", "a failed copy leaves nothing behind");
}

// Lines taken by their expected length, many at a time or one by one, must be
// the lines next_line gives, numbered alike.
void check_sized_lines(std::string_view text, int width) {
  quintrel::MemoryFileSystem fs;
  quintrel::TextReader a = reader_of(fs, text), b = reader_of(fs, text);
  std::string_view want;
  for (std::size_t round = 0;; ++round) {
    const char* first = nullptr;
    std::size_t stride = 0;
    std::size_t w = static_cast<std::size_t>(width);
    std::size_t got = a.next_lines_sized(w, 1 + round % 4, first, stride);
    for (std::size_t k = 0; k < got; ++k) {
      require(b.next_line(want), "sized lines are lines");
      require(std::string_view(first + k * stride, w) == want, "sized lines are the lines");
    }
    if (got > 0) {
      require(a.line_number() == b.line_number(), "sized lines are numbered alike");
      continue;
    }
    std::string_view line;
    bool more = round % 2 ? a.next_line_sized(w, line) : a.next_line(line);
    require(more == b.next_line(want), "both readers end together");
    if (!more) break;
    require(line == want, "a line taken by its length is the line");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  int implied = data[0] % 10;
  int width = 1 + (data[0] / 10) % 20;
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  check_int(text, width);
  check_real(text, width, implied);
  check_real_field_copy(text, width, implied);
  check_one_scanner(text);
  check_fields_as_lines(text, width);
  check_lists(text, width, implied);
  check_copied_reals(text, width, implied);
  check_sized_lines(text, width);
  return 0;
}
