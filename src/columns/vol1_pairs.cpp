// The pairs are read as numbers, ten 7-character fields (five pairs) to a
// line with 3 implied decimals, in chunks of 100 pairs; every chunk starts on
// a fresh line, so a chunk of 100 takes exactly 20 lines. Each pair is written
// again as two 11-character numbers with 3 decimals. The summary is held back
// until the caller knows the channel is whole: pairs cut off by the end of the
// file read as blanks, and such a file must not be announced as written.
#include "columns/vol1_pairs.h"

#include <algorithm>

#include "support/fixed_io.h"
#include "support/output_names.h"
#include "support/run.h"
#include "support/text.h"

namespace quintrel {

namespace {
constexpr int kFieldsPerLine = 10;
constexpr int kFieldWidth = 7;
constexpr int kImpliedDecimals = 3;
constexpr RealRows kPairRows{11, 3, 2};  // a time and an acceleration to a line
}  // namespace

int PairFileWriter::write_vol1_pairs(int lu, const std::string& infile, int npts, int StaChn,
                                     int ktest) {
  if (lu_ < 0) lu_ = run_.nextlu();
  if (ktest >= 1) run_.console.line(" >>In write_vol1_pairs: Chn= " + std::to_string(StaChn));
  std::string chn = zero_padded(StaChn, 3);
  std::string name = output_names(run_.fs, infile).with("." + chn);
  if (run_.opnfil(lu_, name, "output", 42) != 0) {
    run_.nerrmsg("Could not open pair file \"" + name + "\" for Chn " + std::to_string(StaChn), 2);
  }
  TextReader& in = run_.units.reader(lu);
  TextWriter& out = run_.units.writer(lu_);
  out.line("       Time  v1Achn" + chn);

  for (int first = 1; first <= npts; first += kChunk) {
    int n = std::min(first + kChunk - 1, npts) - first + 1;
    // A chunk that cannot be read whole leaves nothing of itself in the file.
    ReadResult r = copy_real_values(in, static_cast<std::size_t>(2 * n), kFieldsPerLine,
                                    kFieldWidth, kImpliedDecimals, out.direct(), kPairRows);
    if (r.status != kReadOk) {
      run_.nerrmsg("Err reading t,a pairs of Chn " + std::to_string(StaChn) + ", line " +
                       std::to_string(r.line) + " of " + in.name() + ": " + r.detail,
                   2);
    }
    out.done_direct();
  }
  run_.units.close(lu_);
  summary_ =
      "File " + name + " written with digitized t(i),a(i) pairs for Chn" + format_int(StaChn, 3);
  if (run_.csv_twins) twin_summary_ = twin_.write(name, CsvLayout{{11, 11}, {11, 11}}, ktest);
  if (ktest >= 1) run_.console.line(" <<Lv write_vol1_pairs");
  return 0;
}

void PairFileWriter::report() {
  if (summary_.empty()) return;
  run_.mesag(summary_, 2);
  summary_.clear();
  if (!twin_summary_.empty()) run_.mesag(twin_summary_, 2);
  twin_summary_.clear();
}

}  // namespace quintrel
