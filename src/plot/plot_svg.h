// The panels of the plot page as inline SVG, written as text. A time panel
// stacks one band per trace over a shared time axis; a spectrum panel draws all
// its curves over one logarithmic period axis with a legend below. Positions
// are written in tenths of a pixel, so a path stays short: a column of a trace
// costs one relative step and one vertical line.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plot/axis_ticks.h"
#include "plot/pixel_columns.h"

namespace quintrel {

/// Sizes of the drawing, in pixels.
inline constexpr int kPlotLeft = 80;      ///< room for the tick labels of the value axes
inline constexpr int kPlotColumns = 800;  ///< pixel columns of a trace
inline constexpr int kPlotRight = 30;

/// One trace of a time panel: its label and value axis, and its points per pixel column.
struct TraceBand {
  std::string heading;  ///< the column file's heading of the channel
  std::string label;    ///< shown above the trace (heading, peak and its time)
  Axis y;
  std::vector<PixelSpan> spans;
  std::string unit;  ///< of the values, written along the value axis; none when empty
};

struct TimePanel {
  std::string title;
  std::string file;  ///< the file drawn, as linked from the page
  Axis x;            ///< time in seconds; the pixel columns divide [x.lo, x.hi]
  std::vector<TraceBand> traces;
};

/// One curve of a spectrum panel: (period, value) points in period order.
struct Curve {
  std::string name;
  std::vector<std::pair<double, double>> points;
};

struct SpectrumPanel {
  std::string title;
  std::string file;
  std::string unit;  ///< of the values; empty when the headers give none
  Axis x;            ///< period, logarithmic
  Axis y;
  std::vector<Curve> curves;
};

/// Appends `text` as UTF-8 (see append_utf8_text) with &, <, > and " written as
/// character references.
void append_escaped(std::string& out, std::string_view text);

/// Appends `tenths` / 10 with at most one decimal ("12.3", "-4", "0.5").
void append_tenths(std::string& out, long tenths);

/// The pixel row, in tenths, of `value` on the axis `y` drawn over [top, top + height].
long pixel_tenths(const Axis& y, double value, int top, int height);

/// The path data of `spans`: column k at kPlotLeft + k + 0.5, each column's extremes in
/// the order they came, values placed by pixel_tenths.
std::string trace_path(const std::vector<PixelSpan>& spans, const Axis& y, int top, int height);

/// Appends a time panel as one <svg> element.
void append_time_panel(std::string& out, const TimePanel& panel);
/// Appends a spectrum panel as one <svg> element.
void append_spectrum_panel(std::string& out, const SpectrumPanel& panel);

}  // namespace quintrel
