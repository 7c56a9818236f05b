// The pairs are read as numbers, ten 7-character fields (five pairs) to a
// line with 3 implied decimals, in chunks of 100 pairs; every chunk starts on
// a fresh line, so a chunk of 100 takes exactly 20 lines. Each pair is written
// again as two 11-character numbers with 3 decimals. The summary is held back
// until the caller knows the channel is whole: pairs cut off by the end of the
// file read as blanks, and such a file must not be announced as written.
#include "columns/vol1_pairs.h"

#include <algorithm>
#include <vector>

#include "platform/stop.h"
#include "platform/text_file.h"
#include "support/fixed_io/fixed_io.h"
#include "support/output_names.h"
#include "support/run.h"
#include "support/text.h"
#include "volume/record_sink.h"

namespace quintrel {

namespace {
constexpr int kFieldsPerLine = 10;
constexpr int kFieldWidth = 7;
constexpr int kImpliedDecimals = 3;
constexpr RealRows kPairRows{11, 3, 2};  // a time and an acceleration to a line
constexpr int kChunk = 100;              // pairs moved per read

int chunk_of(int first, int npts, int chunk) {
  return std::min(first + chunk - 1, npts) - first + 1;
}

// The lines the pairs of a chunk of `n` take: every chunk starts on a fresh line.
std::size_t lines_of(int n) {
  return static_cast<std::size_t>((2 * n + kFieldsPerLine - 1) / kFieldsPerLine);
}

std::string heading_of(int StaChn) {
  return "       Time  v1Achn" + zero_padded(StaChn, 3);
}

// The time of the row written at `at` in `buf`.
std::string time_at(const std::string& buf, std::size_t at) {
  return std::string(trim(field_view(buf, at, static_cast<std::size_t>(kPairRows.width))));
}

}  // namespace

std::size_t PairFileWriter::lines_of_pairs(int npts) {
  std::size_t lines = 0;
  for (int first = 1; first <= npts; first += kChunk)
    lines += lines_of(chunk_of(first, npts, kChunk));
  return lines;
}

// Chunk by chunk, each chunk written whole or not at all.
ReadResult PairFileWriter::convert_pairs(TextReader& in, TextWriter& out, int npts, int StaChn,
                                         TimeSpan& times) {
  constexpr auto kRow = static_cast<std::size_t>(kPairRows.width * kPairRows.per_row + 1);
  out.line(heading_of(StaChn));
  for (int first = 1; first <= npts; first += kChunk) {
    int n = chunk_of(first, npts, kChunk);
    std::string& buf = out.direct();
    std::size_t at = buf.size();
    ReadResult r = copy_real_values(in, static_cast<std::size_t>(2 * n), kFieldsPerLine,
                                    kFieldWidth, kImpliedDecimals, buf, kPairRows);
    if (r.status != kReadOk) return r;
    if (first == 1) times.first = time_at(buf, at);
    if (first + n > npts) times.last = time_at(buf, buf.size() - kRow);
    out.done_direct();
  }
  out.close();
  return ReadResult();
}

int PairFileWriter::write_vol1_pairs(int lu, const std::string& infile, int npts, int StaChn,
                                     int ktest) {
  std::unique_ptr<TextWriter> out = open_vol1_pairs(infile, npts, StaChn, ktest);
  TextReader& in = run_.units.reader(lu);
  converted(convert_pairs(in, *out, npts, StaChn, *times_), StaChn, in.name());
  leave(ktest);
  return 0;
}

std::unique_ptr<TextWriter> PairFileWriter::open_vol1_pairs(const std::string& infile, int npts,
                                                            int StaChn, int ktest) {
  if (lu_ < 0) lu_ = run_.nextlu();
  if (ktest >= 1) run_.console.line(" >>In write_vol1_pairs: Chn= " + std::to_string(StaChn));
  std::string name = output_names(infile).with("." + zero_padded(StaChn, 3));
  if (run_.opnfil(lu_, name, "output", 42) != 0) {
    run_.nerrmsg("Could not open pair file \"" + name + "\" for Chn " + std::to_string(StaChn), 2);
  }
  summary_ =
      "File " + name + " written with digitized t(i),a(i) pairs for Chn" + format_int(StaChn, 3);
  written_ = FinishedFile{name, "pairs", CellLayout{{11, 11}, {11, 11}}, StaChn};
  times_ = std::make_shared<TimeSpan>();
  std::unique_ptr<TextWriter> out = run_.units.take_writer(lu_);
  unreported_ = out->name();
  run_.outputs.note_rows(unreported_, npts);  // a pair to a row
  return out;
}

void PairFileWriter::converted(const ReadResult& r, int StaChn, const std::string& input) {
  if (r.status != kReadOk) fail(r, StaChn, input);
}

void PairFileWriter::leave(int ktest) {
  if (ktest >= 1) run_.console.line(" <<Lv write_vol1_pairs");
}

void PairFileWriter::read_vol1_pairs(int lu, int npts, int StaChn, RecordSink& sink) {
  TextReader& in = run_.units.reader(lu);
  std::vector<float> values(2 * kChunk), times(kChunk), accs(kChunk);
  for (int first = 1; first <= npts; first += kChunk) {
    std::size_t n = static_cast<std::size_t>(chunk_of(first, npts, kChunk));
    ReadResult r = read_real_values(in, std::span<float>(values).first(2 * n), kFieldsPerLine,
                                    kFieldWidth, kImpliedDecimals);
    if (r.status != kReadOk) fail(r, StaChn, in.name());
    for (std::size_t i = 0; i < n; ++i) {
      times[i] = values[2 * i];
      accs[i] = values[2 * i + 1];
    }
    sink.pairs(std::span<const float>(times).first(n), std::span<const float>(accs).first(n));
  }
}

void PairFileWriter::fail(const ReadResult& r, int StaChn, const std::string& input) {
  run_.fatal("Err reading t,a pairs of Chn " + std::to_string(StaChn) + ", line " +
             std::to_string(r.line) + " of " + input + ": " + r.detail);
}

PairFileWriter::PairFileWriter(Run& run) : run_(run) {}

PairFileWriter::~PairFileWriter() {
  // An interrupted run keeps no pair file it has not reported written.
  if (run_.interrupted() != 0 && !summary_.empty()) run_.fs.remove(unreported_);
}

PairFileWriter::Written PairFileWriter::take_written() {
  Written w{std::move(summary_), written_, times_};
  summary_.clear();
  return w;
}

void PairFileWriter::report(const Written& w) {
  if (w.summary.empty()) return;
  run_.mesag(w.summary, 2);
  FinishedFile file = w.file;
  if (w.times) file.times = *w.times;
  run_.news.finished(file);
}

}  // namespace quintrel
