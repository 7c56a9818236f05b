// Fixed-column fields: reading integer, real and text fields of a given width,
// reading a list of values across several lines, writing right-aligned numbers
// (asterisks when a value does not fit), and the small run-time format texts
// ("( 8a10)", "(a10)", "(f8.3,1x,  3a10)") that the converters build.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text_file.h"

namespace quintrel {

/// Read status: 0 after a successful read, -1 at the end of the file, positive otherwise.
inline constexpr int kReadOk = 0;
inline constexpr int kReadEnd = -1;
inline constexpr int kReadBadField = 1;

/// Integer field: blanks ignored, all-blank 0, a leading sign allowed.
bool parse_int_field(std::string_view field, std::int32_t& value);
/// What the one number scanner makes of a field.
enum class FieldScan { kBlank, kNumber, kOther };

/// The shape of a scanned number and where its parts stand in its canonical text.
struct NumberShape {
  bool negative = false;
  bool point = false;
  bool negative_exponent = false;
  int int_digits = 0;       ///< digits before the point (of the mantissa)
  int decimals = 0;         ///< digits after the point (of the mantissa)
  int significant = 0;      ///< mantissa digits from the first non-zero one (0 for a zero)
  int exponent_digits = 0;  ///< digits of the exponent; 0 for a field without one
  long exponent = 0;        ///< the exponent's value (capped far past any double's)
  std::size_t mantissa_begin = 0, mantissa_end = 0;  ///< its digits and point in the text
  std::size_t length = 0;                            ///< of the canonical text
};

/// The one number scanner: a field is a number when, blanks around it cut, it is a sign,
/// digits with at most one point, and perhaps an exponent "E" or "D" (any case) or a bare
/// sign ("1.5-03"); blanks inside are ignored ("- 0.5", "1 234", "1.5 E+02", ".105E 00").
/// Writes to `out` (room for field.size() + 2 characters) its canonical text, the form
/// every spreadsheet reads: blanks out, the sign as written, an "E" ("e" stays) and
/// the sign a blank stood for ("-0.5", "1234", "1.5E+02", ".105E+00"). No decimals
/// are implied: a field without a point reads as the whole number it shows.
FieldScan scan_number(std::string_view field, char* out, NumberShape& shape);

/// Appends the canonical text of a number field; false (nothing appended) for any other.
bool append_number_text(std::string& out, std::string_view field);

/// The double nearest a number field's value, exactly what from_chars gives for its
/// canonical text (an underflow is a zero); false for a blank field, any other text and
/// a value beyond double range.
bool field_double(std::string_view field, double& value);
/// Each field's double as field_double reads it, NaN where it finds none: the values
/// of a data block in one call.
void field_doubles(std::span<const std::string_view> fields, double* values);

/// Real field: blanks ignored, all-blank 0; without a point the last `implied`
/// digits are decimals. The fields it takes are the scanner's numbers.
bool parse_real_field(std::string_view field, int implied, float& value);

/// A field's text as a spreadsheet number: the double nearest the text and the shape of
/// its digits, so that a cell can show the same digits again.
struct FieldNumber {
  double value = 0;
  int int_digits = 0;       ///< digits before the point (of the mantissa)
  int decimals = 0;         ///< digits after the point (of the mantissa)
  int significant = 0;      ///< mantissa digits from the first non-zero one (0 for a zero)
  int exponent_digits = 0;  ///< digits of the exponent; 0 for a field without one
};
/// Reads a number field as field_double does, with the shape of its digits.
bool parse_field_number(std::string_view field, FieldNumber& number);

/// Appends `value` right-aligned in `width` characters, or `width` asterisks.
void append_int(std::string& out, long long value, int width);
/// Appends `value` with `decimals` decimals right-aligned in `width` characters; the
/// leading zero goes first when room is short, then the field becomes asterisks.
void append_real(std::string& out, double value, int width, int decimals);
/// As append_real, but a value too wide for the field is written in full.
void append_real_widening(std::string& out, double value, int width, int decimals);
/// Writes `t` to the 8 characters at `to` as append_real(t, 8, 3) does, when it is at
/// least 0 and rounds below 10000 (the times of the column files); false, with nothing
/// written, otherwise.
bool write_time_field(char* to, float t);
/// Reads a real field as parse_real_field does and appends its value as append_real
/// writes it; false (nothing appended) for a field that is not a number.
bool append_real_field(std::string& out, std::string_view field, int implied, int width,
                       int decimals);
/// Appends text in a field of `width`: its first characters when longer; when shorter
/// (a field cut off by a short line) the missing characters are blanks at its end.
void append_text(std::string& out, std::string_view text, int width);
/// Copies text as append_text does to the `width` characters at `to`; returns their end.
inline char* copy_field(char* to, std::string_view text, std::size_t width) {
  std::size_t k = text.size() < width ? text.size() : width;
  if (k >= 8 && k <= 16) {
    // The usual field: two overlapping 8-byte moves, no call.
    std::memcpy(to, text.data(), 8);
    std::memcpy(to + k - 8, text.data() + k - 8, 8);
  } else if (k > 0) {  // a field past the end of the line may have no data at all
    std::memcpy(to, text.data(), k);
  }
  if (k < width) std::memset(to + k, ' ', width - k);
  return to + width;
}

/// Appends the first `n` fields of `width` characters of `line`, each as a line of its
/// own; a field cut off by a short line gets blanks for its missing characters.
void append_fields_as_lines(std::string& out, std::string_view line, int n, int width);

/// The same for `lines` lines standing `stride` bytes apart from `first`, each holding
/// all `n` fields whole.
void append_fields_of_lines(std::string& out, const char* first, std::size_t stride,
                            std::size_t lines, int n, int width);

std::string format_int(long long value, int width);
std::string format_real(double value, int width, int decimals);

/// Where a list read stopped, for messages.
struct ReadResult {
  int status = kReadOk;
  long line = 0;       ///< line number of the failing line
  std::string detail;  ///< what was wrong
};

/// The file `in` ended where a line was still wanted: the line after its last.
inline ReadResult end_of_file(const TextReader& in) {
  return ReadResult{kReadEnd, in.line_number() + 1, "end of file"};
}

/// Reads n integer fields of `width`, `per_line` to a line, from fresh lines; the rest
/// of the last line is skipped. A short line counts as blank-filled.
ReadResult read_int_values(TextReader& in, std::span<std::int32_t> values, int per_line, int width);
/// The same for real fields with `implied` decimals.
ReadResult read_real_values(TextReader& in, std::span<float> values, int per_line, int width,
                            int implied);
/// How copy_real_values writes the values again: `per_row` to a line, each in `width`
/// characters with `decimals` decimals.
struct RealRows {
  int width = 0;
  int decimals = 0;
  int per_row = 1;
};
/// Reads n real fields as read_real_values does and appends them to `out` as append_real
/// writes them, `rows.per_row` to a line ended by LF; after a failure nothing is appended.
ReadResult copy_real_values(TextReader& in, std::size_t n, int per_line, int width, int implied,
                            std::string& out, const RealRows& rows);
/// The same for text fields, each kept as its `width` characters (blank-filled).
ReadResult read_text_values(TextReader& in, std::span<std::string> values, int per_line, int width);
/// Reads and drops n lines.
ReadResult skip_lines(TextReader& in, int n);

/// One item of a run-time format: `count` text fields of `width` ('a'), `count` reals
/// `width`.`decimals` ('f'), or `count` blanks ('x').
struct FormatItem {
  char kind = 'a';
  int count = 1;
  int width = 0;
  int decimals = 0;
};

/// A run-time format text such as "( 8a10)" or "(f8.3,1x,  3a10)"; blanks are ignored.
class RecordFormat {
 public:
  /// Parses the text; a text of another shape ends the run (it is the program's own).
  static RecordFormat parse(std::string_view text);
  const std::vector<FormatItem>& items() const { return items_; }
  /// The width of every text field when the format is made of text fields of one width.
  int text_width() const;
  /// Number of text fields in one record.
  int text_count() const;
  /// Splits a record into its text fields; missing characters are blanks, so the views
  /// may be shorter than their width (append_text restores the blanks).
  void split(std::string_view line, std::span<std::string_view> fields) const;
  /// Writes reals and texts by the items, a new line whenever the items run out
  /// (as a format is reused for the values left).
  void write(TextWriter& out, std::span<const double> reals,
             std::span<const std::string_view> texts) const;

 private:
  std::vector<FormatItem> items_;
};

}  // namespace quintrel
