// The extras a run's words ask for (CSV twins, a workbook, the plot page) and the
// channel table they need, on the side of those who follow the run: the writers
// announce each finished file, and it is read back once for all of them.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "columns/channel_table.h"
#include "csv/csv_twin.h"
#include "plot/plot_notes.h"
#include "plot/plot_panels.h"
#include "support/announcements.h"
#include "workbook/workbook.h"

namespace quintrel {

struct Run;

class RunExtras : public RunListener {
 public:
  /// Follows `run`; `kept`, when given, is the channel table it fills whatever the words.
  explicit RunExtras(Run& run, ChannelTable* kept = nullptr);
  ~RunExtras() override;
  RunExtras(const RunExtras&) = delete;
  RunExtras& operator=(const RunExtras&) = delete;

  /// The words of the run: CSV twins, a workbook named `workbook` (none when empty),
  /// a plot page named `page` (none when empty); `ktest` the trace level.
  void take_words(bool csv, const std::string& workbook, const std::string& page, int ktest);
  /// Ends what the conversion holds: an unfinished workbook goes, the table is let go.
  void end_conversion();

  /// The workbook asked for; null when none was.
  Workbook* workbook() { return workbook_ ? &*workbook_ : nullptr; }
  /// The channel table; null when nothing needs it.
  ChannelTable* table() { return table_; }
  PlotNotes& plot() { return plot_; }

  void opened(const std::string& path) override;
  void finished(const FinishedFile& file) override;
  ChannelTable* channel_table() override { return table_; }

 private:
  void read_back(const FinishedFile& file, KindFacts* pairs);
  TextReader& open_back(const std::string& name, const std::string& why);
  /// The "pairs" facts of the row of `station`; null without a table or such a row.
  KindFacts* station_facts(int station);
  Run& run_;
  ChannelTable* kept_;
  ChannelTable own_;
  ChannelTable* table_;
  bool csv_ = false;
  CsvTwin twin_;
  std::optional<Workbook> workbook_;
  PlotNotes plot_;
  PlotPanels panels_{plot_};
  std::string page_;
  int ktest_ = 0;
  int lu_ = -1;  // the file read back
};

}  // namespace quintrel
