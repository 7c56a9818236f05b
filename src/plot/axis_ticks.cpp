// The step of a linear axis is the smallest of 1, 2, 5 x 10^k that covers the
// range in the steps allowed once both ends are moved out to a tick: moving the
// ends can add a step, so a step that then needs too many is passed over.
#include "plot/axis_ticks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quintrel {

namespace {

// Ticks are counted in steps from zero, so that every tick is an exact multiple
// of the step however far from zero the axis lies; the slack absorbs the last
// bit of a division.
constexpr double kSlack = 1e-9;

}  // namespace

Axis linear_axis(double lo, double hi, int most) {
  Axis axis;
  if (!std::isfinite(lo) || !std::isfinite(hi)) return linear_axis(0, 1, most);
  if (hi < lo) std::swap(lo, hi);
  if (hi == lo) {
    double d = lo == 0 ? 1 : std::fabs(lo) * 0.1;
    lo -= d;
    hi += d;
  }
  most = std::max(most, 1);
  int power = static_cast<int>(std::floor(std::log10((hi - lo) / most)));
  static constexpr int kMantissas[] = {1, 2, 5};
  for (;; ++power) {
    for (int m : kMantissas) {
      double step = m * std::pow(10.0, power);
      double first = std::floor(lo / step + kSlack);
      double last = std::ceil(hi / step - kSlack);
      if (last - first > most) continue;
      axis.lo = first * step;
      axis.hi = last * step;
      for (double k = first; k <= last; ++k) axis.ticks.push_back(k * step);
      axis.decimals = std::max(0, -power);
      return axis;
    }
  }
}

Axis log_axis(double lo, double hi) {
  Axis axis;
  axis.log = true;
  if (!(lo > 0) || !std::isfinite(lo) || !std::isfinite(hi)) lo = hi = 1;
  if (hi < lo) std::swap(lo, hi);
  int k0 = static_cast<int>(std::floor(std::log10(lo) + kSlack));
  int k1 = static_cast<int>(std::ceil(std::log10(hi) - kSlack));
  if (k1 == k0) ++k1;
  axis.lo = std::pow(10.0, k0);
  axis.hi = std::pow(10.0, k1);
  bool fine = k1 - k0 <= 2;
  for (int k = k0; k <= k1; ++k) {
    double decade = std::pow(10.0, k);
    axis.ticks.push_back(decade);
    if (fine && k < k1) {
      axis.ticks.push_back(2 * decade);
      axis.ticks.push_back(5 * decade);
    }
  }
  axis.decimals = std::max(0, -k0);
  return axis;
}

std::string tick_label(const Axis& axis, double value) {
  int decimals = axis.decimals;
  // A decade's labels read 0.01, 0.1, 1, 10: each with the decimals it needs.
  if (axis.log && value > 0) {
    decimals = std::max(0, -static_cast<int>(std::floor(std::log10(value) + kSlack)));
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  std::string text = buf;
  if (text.find_first_not_of("-0.") == std::string::npos && text[0] == '-') text.erase(0, 1);
  return text;
}

double axis_fraction(const Axis& axis, double value) {
  if (axis.log) {
    if (!(value > 0)) return 0;
    return (std::log10(value) - std::log10(axis.lo)) / (std::log10(axis.hi) - std::log10(axis.lo));
  }
  return (value - axis.lo) / (axis.hi - axis.lo);
}

}  // namespace quintrel
