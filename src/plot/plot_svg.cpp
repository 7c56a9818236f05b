// Every element is written as text straight into the page's buffer. Value axes
// carry their tick labels as <text class="ytick"> at the tick's own pixel row
// (centred on it by the baseline), so that a reader of the page can tell the
// value of any row; traces and curves are the only <path> elements.
#include "plot/plot_svg.h"

#include <cmath>
#include <cstdio>

#include "support/utf8_text.h"

namespace quintrel {

namespace {

constexpr int kTop = 28;         // below the panel's title
constexpr int kLabelStrip = 14;  // a trace's label above its band
constexpr int kBandGap = 6;
constexpr int kSpectrumHeight = 360;
constexpr int kLegendColumns = 4;
constexpr int kLegendRow = 16;
// The width is the same for every panel, so the plot areas of all panels line up down the page.
constexpr int kWidth = kPlotLeft + kPlotColumns + kPlotRight;
constexpr const char* kColours[] = {"#1f5fa8", "#c0392b", "#2a8a3e", "#8e44ad", "#d35400",
                                    "#16808a", "#7f6000", "#c2185b", "#455a64", "#5d4037"};
constexpr std::size_t kColourCount = sizeof kColours / sizeof kColours[0];

// Positions are passed around as whole tenths of a pixel and become decimals only here: 1235 is
// written as 123.5. The leading space lets calls follow one another.
void attr(std::string& out, const char* name, long tenths) {
  out += ' ';
  out += name;
  out += "=\"";
  append_tenths(out, tenths);
  out += '"';
}

void line(std::string& out, const char* cls, long x1, long y1, long x2, long y2) {
  out += "<line class=\"";
  out += cls;
  out += '"';
  attr(out, "x1", x1);
  attr(out, "y1", y1);
  attr(out, "x2", x2);
  attr(out, "y2", y2);
  out += "/>";
}

// `body` is escaped, but `extra` goes out as it stands: it must hold finished attributes with a
// space in front, built from constants and numbers.
void text(std::string& out, const char* cls, long x, long y, std::string_view body,
          const char* extra = "") {
  out += "<text class=\"";
  out += cls;
  out += '"';
  attr(out, "x", x);
  attr(out, "y", y);
  out += extra;
  out += '>';
  append_escaped(out, body);
  out += "</text>";
}

// The fraction already allows for a logarithmic axis, so time and period axes share this.
long x_tenths(const Axis& x, double value) {
  return std::lround((kPlotLeft + axis_fraction(x, value) * kPlotColumns) * 10);
}

// Leaves the svg element open; the panel functions close it. The title's baseline is at 18 pixels,
// above the plot area that starts at kTop.
void open_svg(std::string& out, const std::string& file, int height, std::string_view title) {
  out += "<svg class=\"panel\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
         std::to_string(kWidth) + "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " +
         std::to_string(kWidth) + ' ' + std::to_string(height) + "\" data-file=\"";
  append_escaped(out, file);
  out += "\">\n";
  text(out, "title", kPlotLeft * 10, 180, title);
  out += '\n';
}

// Value ticks of one band or plot area, at its left edge.
void value_ticks(std::string& out, const Axis& y, int top, int height) {
  for (double v : y.ticks) {
    long py = pixel_tenths(y, v, top, height);
    line(out, "tick", (kPlotLeft - 4) * 10, py, kPlotLeft * 10, py);
    text(out, "ytick", (kPlotLeft - 6) * 10, py, tick_label(y, v),
         " text-anchor=\"end\" dominant-baseline=\"middle\"");
  }
}

// The time or period axis under the plot area, with grid lines up to `top`.
void x_ticks(std::string& out, const Axis& x, int top, int bottom, std::string_view name) {
  for (double v : x.ticks) {
    long px = x_tenths(x, v);
    // SVG paints in document order, so grid lines written before the traces lie beneath them.
    line(out, "grid", px, top * 10L, px, bottom * 10L);
    text(out, "xtick", px, (bottom + 14) * 10L, tick_label(x, v), " text-anchor=\"middle\"");
  }
  line(out, "axis", kPlotLeft * 10L, bottom * 10L, (kPlotLeft + kPlotColumns) * 10L, bottom * 10L);
  text(out, "xname", (kPlotLeft + kPlotColumns / 2) * 10L, (bottom + 30) * 10L, name,
       " text-anchor=\"middle\"");
  out += '\n';
}

}  // namespace

// Serves both text and attribute values, provided the attribute stands in double quotes, as a
// single quote is not replaced. Going byte by byte cannot split a UTF-8 character, whose bytes
// beyond ASCII never equal one of these four.
void append_escaped(std::string& out, std::string_view body) {
  for (char c : utf8_text(body)) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
}

void append_tenths(std::string& out, long tenths) {
  // The sign is written first because the division would lose it: -5 / 10 is 0, yet the text must
  // be "-0.5". Whole pixels get no decimal, so 120 gives "12".
  if (tenths < 0) {
    out += '-';
    tenths = -tenths;
  }
  out += std::to_string(tenths / 10);
  if (tenths % 10 != 0) {
    out += '.';
    out += static_cast<char>('0' + tenths % 10);
  }
}

// SVG counts y downwards, hence 1 minus the fraction: hi lands at `top`, lo at top + height. On an
// axis from 0 to 10 with top 42 and height 70, the value 7.5 gives 42 + 0.25 * 70 = 59.5, so 595.
long pixel_tenths(const Axis& y, double value, int top, int height) {
  return std::lround((top + (1 - axis_fraction(y, value)) * height) * 10);
}

// Expects the spans left to right, as PixelColumns::spans() gives them. Each column is entered at
// its first extreme and left at its second; a column without values is bridged by a straight line.
// No spans give an empty path.
std::string trace_path(const std::vector<PixelSpan>& spans, const Axis& y, int top, int height) {
  std::string d;
  // A guess at the characters per span that saves reallocations; a longer path still fits.
  d.reserve(spans.size() * 13);
  long cur = 0;
  int prev = 0;
  for (std::size_t i = 0; i < spans.size(); ++i) {
    const PixelSpan& s = spans[i];
    long first = pixel_tenths(y, s.first, top, height);
    long second = pixel_tenths(y, s.second, top, height);
    if (i == 0) {
      d += 'M';
      // The 5 tenths put the line in the middle of its pixel column.
      append_tenths(d, (kPlotLeft + s.column) * 10L + 5);
      d += ' ';
      append_tenths(d, first);
    } else {
      // A relative step: the column's x costs one digit where the columns follow on.
      d += 'l';
      d += std::to_string(s.column - prev);
      // A minus sign already separates the two numbers, so the space is needed only for a step of
      // zero or more: "l1 35" down, "l1-35" up.
      if (first >= cur) d += ' ';
      // The step is the difference of two positions already rounded to tenths, so rounding errors
      // do not add up along the trace.
      append_tenths(d, first - cur);
    }
    if (second != first) {
      d += 'V';
      append_tenths(d, second);
    }
    // The pen stands at the second extreme, also when no vertical line was needed because both
    // round to the same tenth.
    cur = second;
    prev = s.column;
  }
  return d;
}

void append_time_panel(std::string& out, const TimePanel& panel) {
  int band = panel.traces.size() <= 6 ? 70 : 36;
  // With three traces a step is 14 + 70 + 6 = 90, so the plot area ends at 28 + 270 = 298 and the
  // panel is 338 high. The 40 below leave room for the tick labels and the axis name.
  int step = kLabelStrip + band + kBandGap;
  int bottom = kTop + static_cast<int>(panel.traces.size()) * step;
  open_svg(out, panel.file, bottom + 40, panel.title);
  x_ticks(out, panel.x, kTop, bottom, "Time (s)");
  for (std::size_t i = 0; i < panel.traces.size(); ++i) {
    const TraceBand& t = panel.traces[i];
    int top = kTop + static_cast<int>(i) * step + kLabelStrip;
    out += "<g class=\"trace\" data-heading=\"";
    append_escaped(out, t.heading);
    out += "\">";
    text(out, "label", kPlotLeft * 10L, (top - 3) * 10L, t.label);
    value_ticks(out, t.y, top, band);
    if (!t.unit.empty()) {
      // Along the value axis, left of its tick labels.
      std::string turn = " text-anchor=\"middle\" transform=\"rotate(-90 12 ";
      // The turn is about the text's own anchor, so 12 and this height must equal the position
      // passed to text(), where 120 tenths are the same 12 pixels.
      append_tenths(turn, (top + band / 2) * 10L);
      turn += ")\"";
      text(out, "unit", 120, (top + band / 2) * 10L, t.unit, turn.c_str());
    }
    // Drawn only when zero lies strictly inside the axis; at an end it would coincide with the
    // band's edge.
    if (t.y.lo < 0 && t.y.hi > 0) {
      long zero = pixel_tenths(t.y, 0, top, band);
      line(out, "zero", kPlotLeft * 10L, zero, (kPlotLeft + kPlotColumns) * 10L, zero);
    }
    out += "\n<path class=\"trace\" stroke=\"";
    out += kColours[i % kColourCount];
    out += "\" d=\"";
    out += trace_path(t.spans, t.y, top, band);
    out += "\"/></g>\n";
  }
  out += "</svg>\n";
}

void append_spectrum_panel(std::string& out, const SpectrumPanel& panel) {
  int bottom = kTop + kSpectrumHeight;
  int legend_top = bottom + 48;
  // Rounded up to whole rows: five curves give (5 + 3) / 4 = 2, and no curves give 0.
  int rows = static_cast<int>((panel.curves.size() + kLegendColumns - 1) / kLegendColumns);
  open_svg(out, panel.file, legend_top + rows * kLegendRow + 8, panel.title);
  x_ticks(out, panel.x, kTop, bottom, "Period (s)");
  out += "<g class=\"yaxis\">";
  value_ticks(out, panel.y, kTop, kSpectrumHeight);
  line(out, "axis", kPlotLeft * 10L, kTop * 10L, kPlotLeft * 10L, bottom * 10L);
  if (!panel.unit.empty()) text(out, "unit", 40, (kTop - 8) * 10L, panel.unit);
  out += "</g>\n<g class=\"curves\">\n";
  for (std::size_t i = 0; i < panel.curves.size(); ++i) {
    const Curve& c = panel.curves[i];
    out += "<path class=\"curve\" data-heading=\"";
    append_escaped(out, c.name);
    out += "\" stroke=\"";
    out += kColours[i % kColourCount];
    // Beyond the colours, dashes tell the curves apart.
    if (i >= kColourCount)
      out += "\" stroke-dasharray=\"" + std::to_string(2 + 2 * (i / kColourCount % 4));
    // Closes whichever attribute was left open above, the stroke or the dashes.
    out += "\" d=\"";
    // The first point moves the pen and later ones draw to it, in the order the rows came. A curve
    // without points gets an empty path but keeps its legend entry.
    char sep = 'M';
    for (const auto& [period, value] : c.points) {
      out += sep;
      append_tenths(out, x_tenths(panel.x, period));
      out += ' ';
      append_tenths(out, pixel_tenths(panel.y, value, kTop, kSpectrumHeight));
      sep = 'L';
    }
    out += "\"/>\n";
  }
  out += "</g>\n<g class=\"legend\">";
  for (std::size_t i = 0; i < panel.curves.size(); ++i) {
    // Entries fill a row before starting the next: curve 5 stands in the second column of the
    // second row.
    long x =
        (kPlotLeft + static_cast<long>(i % kLegendColumns) * (kPlotColumns / kLegendColumns)) * 10;
    long y = (legend_top + static_cast<long>(i / kLegendColumns) * kLegendRow) * 10;
    out += "<line class=\"key\" stroke=\"";
    out += kColours[i % kColourCount];
    out += '"';
    // Must repeat the choice made for the curve itself. Curves 10 to 19 get dashes of 4, 20 to 29
    // of 6, 30 to 39 of 8 and 40 to 49 of 2; from curve 50 on, the pairs of colour and dash
    // repeat.
    if (i >= kColourCount)
      out += " stroke-dasharray=\"" + std::to_string(2 + 2 * (i / kColourCount % 4)) + '"';
    attr(out, "x1", x);
    // The key line lies 4 pixels above the text's baseline, near the middle of the letters, and
    // ends 6 pixels before the name.
    attr(out, "y1", y - 40);
    attr(out, "x2", x + 240);
    attr(out, "y2", y - 40);
    out += "/>";
    text(out, "key", x + 300, y, panel.curves[i].name);
  }
  out += "</g>\n</svg>\n";
}

}  // namespace quintrel
