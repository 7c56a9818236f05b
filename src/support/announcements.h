// What a run tells those who follow it (the extras its words ask for): every file
// it opens for writing, and every column, pair or spectra file once it is whole,
// with what it holds and how its lines are cut. A writer ends by announcing what
// it wrote and knows nothing of who listens.
#pragma once

#include <string>
#include <vector>

namespace quintrel {

class ChannelTable;

/// The cells of a fixed-column file: the widths of the heading's cells and of a
/// data row's fields, left to right. A line longer than its widths add up to gives
/// the extra characters to its first cell (a time too wide for its field is written
/// in full); characters missing at the end of a short line are blanks.
struct CellLayout {
  std::vector<int> heading;
  std::vector<int> row;
};

/// The times of a file of rows in time: its first and its last data row's time as the
/// file writes it, blanks cut; both empty for a file of no rows or not in time. The rows
/// between may lie outside them (film pairs need not come in order).
struct TimeSpan {
  std::string first;
  std::string last;
};

/// A finished output.
struct FinishedFile {
  std::string name;  ///< as the run wrote it
  /// What it holds: a block kind ("A1", "A", "V", "D"), "pairs", or a spectrum kind
  /// ("Sa", "Sv", "Sd", "PSV").
  std::string kind;
  CellLayout layout;
  int station = 0;   ///< the station channel of a pair file
  TimeSpan times{};  ///< of a column or pair file
};

class RunListener {
 public:
  virtual ~RunListener() = default;
  /// A file opened for writing (each opening).
  virtual void opened(const std::string& path) = 0;
  /// An output written whole.
  virtual void finished(const FinishedFile& file) = 0;
  /// The table the readers fill with each channel's facts and peaks as they go; none
  /// when null, as the peaks cost a pass over the values.
  virtual ChannelTable* channel_table() = 0;
};

/// The one place a run announces to; a listener is followed until it leaves.
class Announcements {
 public:
  void follow(RunListener& listener) { listeners_.push_back(&listener); }
  void leave(RunListener& listener);
  /// True when someone follows the run.
  bool followed() const { return !listeners_.empty(); }
  void opened(const std::string& path) {
    for (RunListener* l : listeners_) l->opened(path);
  }
  void finished(const FinishedFile& file) {
    for (RunListener* l : listeners_) l->finished(file);
  }
  /// The channel table of the first listener that keeps one; null when none does.
  ChannelTable* channel_table() const;

 private:
  std::vector<RunListener*> listeners_;
};

}  // namespace quintrel
