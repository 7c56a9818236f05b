// A finished file is read back from the disk, line by line, so that what the
// extras hold is exactly what a reader of the file sees; the CSV twin, the
// workbook's sheet, the peaks of a film channel's pairs and the plot page's
// panel share that one pass.
#include "driver/run_extras.h"

#include "columns/channel_peaks.h"
#include "columns/write_cols.h"
#include "support/run.h"
#include "support/text.h"
#include "volume/block_kinds.h"

namespace quintrel {

namespace {

bool is_spectrum(const std::string& kind) {
  const BlockKind* k = find_block_kind(kind);
  return k && k->spectrum;
}

// A column file's sheet is named by its extension, a pair file's by its channel.
std::string sheet_name(const FinishedFile& file) {
  if (file.kind == "pairs") return "pairs " + zero_padded(file.station, 3);
  if (is_spectrum(file.kind)) return file.kind;
  return column_extension(file.kind).substr(1);
}

}  // namespace

RunExtras::RunExtras(Run& run, ChannelTable* kept)
    : run_(run), kept_(kept), table_(kept), twin_(run) {
  run_.news.follow(*this);
}

RunExtras::~RunExtras() {
  run_.news.leave(*this);
}

void RunExtras::take_words(bool csv, const std::string& workbook, const std::string& page,
                           int ktest) {
  bool plot = !page.empty();
  csv_ = csv;
  plot_.wanted = plot;
  page_ = page;
  ktest_ = ktest;
  if (!kept_ && (!workbook.empty() || plot)) table_ = &own_;
  if (!workbook.empty()) workbook_.emplace(run_, workbook);
}

void RunExtras::end_conversion() {
  workbook_.reset();
  table_ = nullptr;
}

void RunExtras::opened(const std::string& path) {
  if (plot_.wanted) plot_.note_written(path);
}

void RunExtras::finished(const FinishedFile& file) {
  // A film channel's pairs give its peaks, to the row of its station: its file may be
  // finished after later channels were read.
  KindFacts* pairs = file.kind == "pairs" ? station_facts(file.station) : nullptr;
  if (csv_ || workbook_ || pairs || plot_.wanted) read_back(file, pairs);
}

KindFacts* RunExtras::station_facts(int station) {
  if (!table_) return nullptr;
  for (std::size_t i = table_->rows().size(); i-- > 0;) {
    if (table_->rows()[i].station == station) return &table_->row(i).kind("pairs");
  }
  return nullptr;
}

TextReader& RunExtras::open_back(const std::string& name, const std::string& why) {
  if (lu_ < 0) lu_ = run_.nextlu();
  if (run_.opnfil(lu_, name, "input", 2) != 0) {
    run_.nerrmsg("Could not read back \"" + name + "\" " + why, 2);
  }
  return run_.units.reader(lu_);
}

void RunExtras::read_back(const FinishedFile& file, KindFacts* pairs) {
  std::string why = csv_        ? "to write its CSV twin"
                    : workbook_ ? "to write its sheet in " + workbook_->name()
                    : pairs     ? "for the channel table"
                                : "to draw it";
  TextReader& in = open_back(file.name, why);
  if (csv_) twin_.begin(file, ktest_);
  if (workbook_) workbook_->begin_sheet(sheet_name(file), file);
  // The workbook's sheet shows how far the reading is, else the page.
  if (plot_.wanted) panels_.begin(file, run_.console, workbook_ ? "" : page_);
  PairPeaks peaks;
  std::string_view line;
  for (bool heading = true; in.next_line(line); heading = false) {
    if (csv_) twin_.line(line);
    if (workbook_) workbook_->sheet_line(line, in);
    if (pairs) peaks.take(line, heading, *pairs);
    if (plot_.wanted) panels_.line(line, in);
  }
  run_.units.close(lu_);
  if (csv_) run_.mesag(twin_.end(ktest_), 2);
  if (workbook_) workbook_->end_sheet();
  // Film pairs out of order put their panel's times past what the file announced.
  while (plot_.wanted && panels_.end()) {
    TextReader& again = open_back(file.name, "to draw it");
    while (again.next_line(line)) panels_.line(line, again);
    run_.units.close(lu_);
  }
}

}  // namespace quintrel
