// The times a row gives for the axis are read as the whole of the line before
// the channels' fields (a long line's extra characters are the time's), the
// time a value is placed at as the row's first field: the same text for every
// row a run writes, read once. A panel's memory is its 800 pixel columns per
// trace, or its spectra's points, however many rows pass.
#include "plot/plot_panels.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "csv/csv_twin.h"
#include "support/announcements.h"
#include "support/fixed_io/fixed_io.h"
#include "support/progress.h"
#include "support/text.h"
#include "volume/block_kinds.h"

namespace quintrel {

namespace {

constexpr int kTimeSteps = 10;  // at most, on a time axis

bool number(std::string_view field, float& v) {
  return !field.empty() && parse_real_field(field, 0, v) && std::isfinite(v);
}

// The axis over the times a file announces: where its rows lie when they come in order.
Axis announced_axis(const TimeSpan& times) {
  float first = 0, last = 0;
  bool has_first = number(times.first, first), has_last = number(times.last, last);
  if (!has_first) first = has_last ? last : 0;
  if (!has_last) last = first;
  return linear_axis(std::min(first, last), std::max(first, last), kTimeSteps);
}

// Cuts `line` at `widths` (see CellLayout) into `fields`, trimmed of blanks.
void cut_fields(std::string_view line, const std::vector<int>& widths,
                std::vector<std::string_view>& fields) {
  fields.clear();
  for_each_cell(line, widths, [&](int, std::string_view f) { fields.push_back(trim(f)); });
}

}  // namespace

PlotPanels::PlotPanels(PlotNotes& notes) : notes_(notes) {}

PlotPanels::~PlotPanels() = default;

void PlotPanels::begin(const FinishedFile& file, Console& console, const std::string& page) {
  const BlockKind* kind = find_block_kind(file.kind);
  PlottedFile drawn{file.name, PlottedFile::Shape::kColumns, file.kind, {}, {}};
  if (file.kind == "pairs") drawn.shape = PlottedFile::Shape::kPairs;
  if (kind && kind->spectrum) drawn.shape = PlottedFile::Shape::kSpectra;
  notes_.files.push_back(std::move(drawn));
  heading_widths_ = file.layout.heading;
  row_ = file.layout.row;
  std::size_t channels = row_.empty() ? 0 : row_.size() - 1;
  total_ = rest_ = 0;
  for (std::size_t c = 0; c < row_.size(); ++c) {
    total_ += static_cast<std::size_t>(std::max(row_[c], 0));
    if (c > 0) rest_ += static_cast<std::size_t>(row_[c]);
  }
  heading_ = true;
  again_ = false;
  rows_ = 0;
  progress_ = page.empty() ? nullptr : std::make_unique<Progress>(console, page);
  if (plotted().shape == PlottedFile::Shape::kSpectra) {
    plotted().spectrum.curves.resize(channels);
    p_lo_ = std::numeric_limits<double>::infinity();
    p_hi_ = -p_lo_;
    v_lo_ = v_hi_ = 0;
    return;
  }
  // A file without a heading line names its traces by their columns.
  std::vector<TraceBand>& traces = plotted().time.traces;
  traces.resize(channels);
  for (std::size_t c = 0; c < channels; ++c) traces[c].heading = "column " + std::to_string(c + 2);
  placed_ = announced_axis(file.times);
  columns_.assign(channels, PixelColumns(placed_.lo, placed_.hi, kPlotColumns));
  placed_any_ = false;
  t_lo_ = std::numeric_limits<double>::infinity();
  t_hi_ = -t_lo_;
}

void PlotPanels::line(std::string_view line, const TextReader& in) {
  bool spectra = plotted().shape == PlottedFile::Shape::kSpectra;
  if (progress_ && (spectra ? rows_ == 0 : rows_ % kRowsPerLook == 0)) {
    progress_->reading(plotted().name, in);
  }
  ++rows_;
  if (heading_) {
    heading_ = false;
    if (again_) return;
    cut_fields(line, heading_widths_, fields_);
    if (spectra) {
      std::vector<Curve>& curves = plotted().spectrum.curves;
      for (std::size_t c = 0; c < curves.size() && c + 1 < fields_.size(); ++c) {
        curves[c].name = fields_[c + 1];
      }
      return;
    }
    std::vector<TraceBand>& traces = plotted().time.traces;
    for (std::size_t c = 0; c < traces.size() && c + 1 < fields_.size(); ++c) {
      traces[c].heading = fields_[c + 1];
    }
    return;
  }
  if (spectra) {
    take_spectrum(line);
  } else {
    take_times(line);
  }
}

void PlotPanels::take_times(std::string_view line) {
  // The row's time places all of its values: they share their pixel column.
  float t = 0, v = 0;
  bool timed = false;
  std::size_t k = 0;
  for_each_cell(line, row_, [&](int i, std::string_view f) {
    if (i == 0) {
      timed = number(trim(f), t);
      if (timed && !columns_.empty()) k = columns_[0].column_of(t);
    } else if (timed && number(trim(f), v)) {
      columns_[static_cast<std::size_t>(i - 1)].add_in(k, v);
      placed_any_ = true;
    }
  });
  if (again_) return;
  // A short line's time for the axis is what stands before the channels' fields.
  float axis_t = t;
  bool on_axis = timed;
  if (line.size() < total_) {
    on_axis = number(trim(line.substr(0, line.size() > rest_ ? line.size() - rest_ : 0)), axis_t);
  }
  if (on_axis) {
    t_lo_ = std::min(t_lo_, static_cast<double>(axis_t));
    t_hi_ = std::max(t_hi_, static_cast<double>(axis_t));
  }
}

void PlotPanels::take_spectrum(std::string_view line) {
  cut_fields(line, row_, fields_);
  float p = 0, v = 0;
  // A period of 0 has no place on a logarithmic axis.
  if (!number(fields_[0], p) || p <= 0) return;
  p_lo_ = std::min(p_lo_, static_cast<double>(p));
  p_hi_ = std::max(p_hi_, static_cast<double>(p));
  std::vector<Curve>& curves = plotted().spectrum.curves;
  for (std::size_t c = 0; c < curves.size(); ++c) {
    if (!number(fields_[c + 1], v)) continue;
    curves[c].points.emplace_back(p, v);
    v_lo_ = std::min(v_lo_, static_cast<double>(v));
    v_hi_ = std::max(v_hi_, static_cast<double>(v));
  }
}

bool PlotPanels::end() {
  if (plotted().shape == PlottedFile::Shape::kSpectra) {
    SpectrumPanel& s = plotted().spectrum;
    s.x = p_lo_ <= p_hi_ ? log_axis(p_lo_, p_hi_) : log_axis(1, 1);
    s.y = linear_axis(v_lo_, v_hi_, 6);
    progress_.reset();
    return false;
  }
  if (!again_) {
    if (t_lo_ > t_hi_) t_lo_ = t_hi_ = 0;
    Axis x = linear_axis(t_lo_, t_hi_, kTimeSteps);
    plotted().time.x = x;
    // Values placed over another axis would fall in other columns.
    if (placed_any_ && (x.lo != placed_.lo || x.hi != placed_.hi)) {
      placed_ = x;
      columns_.assign(columns_.size(), PixelColumns(x.lo, x.hi, kPlotColumns));
      again_ = heading_ = true;
      rows_ = 0;
      return true;
    }
  }
  std::vector<TraceBand>& traces = plotted().time.traces;
  for (std::size_t c = 0; c < columns_.size(); ++c) traces[c].spans = columns_[c].spans();
  columns_.clear();
  progress_.reset();
  return false;
}

}  // namespace quintrel
