// A spreadsheet cell holds a double and shows it through a number format, so a
// field's digits survive only when the format asks for as many decimals as the
// field had. An exponent field is shown in scientific form, whose mantissa has
// one digit before the point: ".105E 00" shows as "1.05E-01", the same
// significant digits. A leading zero that a tight field dropped ("-.500") is
// shown again ("-0.500").
#include "workbook/workbook_cells.h"

#include <algorithm>
#include <charconv>

#include "support/fixed_io/fixed_io.h"
#include "support/text.h"

namespace quintrel {

std::string decimals_format(int decimals) {
  return decimals > 0 ? "0." + std::string(static_cast<std::size_t>(decimals), '0') : "0";
}

std::string number_format(const FieldNumber& n) {
  if (n.exponent_digits == 0) return decimals_format(n.decimals);
  // A zero mantissa has no first significant digit: its digits all count.
  int digits = n.significant > 0 ? n.significant : std::max(1, n.int_digits + n.decimals);
  return decimals_format(digits - 1) + "E+" +
         std::string(static_cast<std::size_t>(n.exponent_digits), '0');
}

FieldCell field_cell(std::string_view field) {
  FieldCell cell;
  std::string_view t = trim(field);
  if (t.empty()) return cell;
  FieldNumber n;
  if (parse_field_number(t, n)) {
    cell.kind = FieldCell::Kind::kNumber;
    cell.number = n.value;
    cell.format = number_format(n);
  } else {
    cell.kind = FieldCell::Kind::kText;
    cell.text.assign(t);
  }
  return cell;
}

double written_with(double value, int decimals) {
  std::string t;
  append_real_widening(t, value, 1, decimals);
  std::string_view s = trim(t);
  double d = value;
  std::from_chars(s.data(), s.data() + s.size(), d);
  return d;
}

double float_as_written(double value) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<float>(value));
  double d = value;
  if (ec == std::errc()) std::from_chars(buf, end, d);
  return d;
}

}  // namespace quintrel
