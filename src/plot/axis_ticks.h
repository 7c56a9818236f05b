// Axis ticks in round numbers: a linear axis steps by 1, 2 or 5 times a power
// of ten and is widened to start and end on a tick; a logarithmic axis ticks at
// the powers of ten (and at 2 and 5 times them when it spans few decades).
#pragma once

#include <string>
#include <vector>

namespace quintrel {

struct Axis {
  double lo = 0;              ///< the axis starts here: a tick at or below the data
  double hi = 1;              ///< and ends here: a tick at or above the data
  std::vector<double> ticks;  ///< from lo to hi
  int decimals = 0;           ///< decimals that show every tick exactly
  bool log = false;           ///< positions go by the logarithm of the value
};

/// A linear axis over [lo, hi] with at most `most` steps (at least 1 is used).
/// An empty range is widened around its value; non-finite ends give [0, 1].
Axis linear_axis(double lo, double hi, int most);

/// A logarithmic axis over [lo, hi] (values above 0; others are left out by the caller).
Axis log_axis(double lo, double hi);

/// A tick's label: `value` with the axis's decimals (on a logarithmic axis, the decimals
/// of the value itself), "-0" shown as "0".
std::string tick_label(const Axis& axis, double value);

/// Where `value` falls on the axis, 0 at lo and 1 at hi.
double axis_fraction(const Axis& axis, double value);

}  // namespace quintrel
