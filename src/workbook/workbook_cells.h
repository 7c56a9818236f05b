// What a field of a column, pair or spectra file becomes in a workbook cell: a
// number holding the double nearest the field's text, with a number format that
// shows the field's digits again; a text for a field that is no number; nothing
// for a blank one.
#pragma once

#include <string>
#include <string_view>

namespace quintrel {

struct FieldNumber;

/// One cell made from a field's text.
struct FieldCell {
  enum class Kind { kBlank, kNumber, kText };
  Kind kind = Kind::kBlank;
  double number = 0;   ///< kNumber: the value
  std::string format;  ///< kNumber: the number format ("0.000", "0.000000E+00")
  std::string text;    ///< kText: the field without its surrounding blanks
};

/// The number format that shows `n` with the digits it was read from: its decimals
/// ("0", "0.000"); for an exponent form, scientific with the field's significant
/// digits and exponent digits ("0.00E+00" for ".105E 00").
std::string number_format(const FieldNumber& n);

/// The cell of a field's text.
FieldCell field_cell(std::string_view field);

/// The number format of a value shown with `decimals` decimals ("0" for none).
std::string decimals_format(int decimals);

/// The double nearest `value` written with `decimals` decimals as the files write it
/// (a time 1.8299999 with 3 decimals gives 1.83).
double written_with(double value, int decimals);

/// The double a single-precision value stands for in the files: the one nearest its
/// shortest decimal text (0.01f gives 0.01), so that a cell shows what a file shows.
double float_as_written(double value);

}  // namespace quintrel
