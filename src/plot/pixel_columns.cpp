// Column k holds the x in [x0 + k w, x0 + (k + 1) w), w the range over the
// column count; x1 itself falls in the last column. The order of the two
// extremes is kept so that the line drawn through the columns follows the trace.
#include "plot/pixel_columns.h"

#include <algorithm>
#include <cmath>

namespace quintrel {

PixelColumns::PixelColumns(double x0, double x1, int columns)
    : x0_(x0), cols_(static_cast<std::size_t>(std::max(columns, 1))) {
  double range = x1 - x0;
  scale_ = range > 0 ? static_cast<double>(cols_.size()) / range : 0;
}

std::size_t PixelColumns::column_of(double x) const {
  double at = std::floor((x - x0_) * scale_);
  if (at >= static_cast<double>(cols_.size())) return cols_.size() - 1;
  return at > 0 ? static_cast<std::size_t>(at) : 0;
}

void PixelColumns::add_in(std::size_t k, float y) {
  Column& c = cols_[k];
  if (!c.taken) {
    c = Column{y, y, true, true};
  } else if (y < c.lo) {
    c.lo = y;
    c.lo_first = false;
  } else if (y > c.hi) {
    c.hi = y;
    c.lo_first = true;
  }
}

std::vector<PixelSpan> PixelColumns::spans() const {
  std::vector<PixelSpan> out;
  out.reserve(static_cast<std::size_t>(
      std::count_if(cols_.begin(), cols_.end(), [](const Column& c) { return c.taken; })));
  for (std::size_t k = 0; k < cols_.size(); ++k) {
    const Column& c = cols_[k];
    if (!c.taken) continue;
    int column = static_cast<int>(k);
    out.push_back(c.lo_first ? PixelSpan{column, c.lo, c.hi} : PixelSpan{column, c.hi, c.lo});
  }
  return out;
}

}  // namespace quintrel
