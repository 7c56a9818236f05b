// A trace of many values drawn as its extremes per pixel column: every value
// that falls in a column can only widen that column's span, so the highest and
// the lowest value of the whole trace are always among the points kept, and a
// spike one value wide shows as clearly as it would with every value drawn.
#pragma once

#include <cstddef>
#include <vector>

namespace quintrel {

/// The span of one pixel column, its two extremes in the order they came.
struct PixelSpan {
  int column = 0;
  float first = 0;   ///< the extreme met first (the only value when there is one)
  float second = 0;  ///< the other extreme; equal to `first` for one value
};

/// Keeps the lowest and the highest value of each of `columns` columns over [x0, x1].
class PixelColumns {
 public:
  PixelColumns(double x0, double x1, int columns);
  /// Takes one value at `x`; an x outside [x0, x1] goes to the nearest end column.
  void add(double x, float y) { add_in(column_of(x), y); }
  /// The column of `x`, as add() places it (columns over the same range share it).
  std::size_t column_of(double x) const;
  /// Takes one value in column `k`, from column_of().
  void add_in(std::size_t k, float y);
  /// The columns that took a value, left to right.
  std::vector<PixelSpan> spans() const;
  int columns() const { return static_cast<int>(cols_.size()); }

 private:
  struct Column {
    float lo = 0, hi = 0;
    bool lo_first = true;  // the lowest value came before the highest
    bool taken = false;
  };
  double x0_, scale_;
  std::vector<Column> cols_;
};

}  // namespace quintrel
