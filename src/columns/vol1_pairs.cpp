// The pairs are read as numbers, ten 7-character fields (five pairs) to a
// line with 3 implied decimals, in chunks of 100 pairs; every chunk starts on
// a fresh line, so a chunk of 100 takes exactly 20 lines. Each pair is written
// again as two 11-character numbers with 3 decimals. The summary is held back
// until the caller knows the channel is whole: pairs cut off by the end of the
// file read as blanks, and such a file must not be announced as written.
#include "columns/vol1_pairs.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/file_system.h"
#include "platform/stop.h"
#include "platform/text_file.h"
#include "support/fixed_io/fixed_io.h"
#include "support/output_names.h"
#include "support/run.h"
#include "support/text.h"
#include "volume/record_sink.h"
#include "workbook/workbook.h"

namespace quintrel {

namespace {
constexpr int kFieldsPerLine = 10;
constexpr int kFieldWidth = 7;
constexpr int kImpliedDecimals = 3;
constexpr RealRows kPairRows{11, 3, 2};  // a time and an acceleration to a line
constexpr std::size_t kLineWidth = kFieldsPerLine * kFieldWidth;

int chunk_of(int first, int npts, int chunk) {
  return std::min(first + chunk - 1, npts) - first + 1;
}

// The lines the pairs of a chunk of `n` take: every chunk starts on a fresh line.
int lines_of(int n) {
  return (2 * n + kFieldsPerLine - 1) / kFieldsPerLine;
}

// The lines `npts` pairs take, read in chunks of `chunk`.
std::size_t lines_of_chunks(int npts, int chunk) {
  std::size_t lines = 0;
  for (int first = 1; first <= npts; first += chunk) {
    lines += static_cast<std::size_t>(lines_of(chunk_of(first, npts, chunk)));
  }
  return lines;
}

}  // namespace

// The conversion itself, the same on the run's thread and a helper's: `counts` chunks
// of pairs from `in`, each written whole to `out` or not at all; the result of the
// chunk that failed. Stops early when `cancelled` turns true.
static ReadResult convert_chunks(TextReader& in, std::string& out, int npts, int chunk,
                                 const Sequencer::Cancelled& cancelled,
                                 const std::function<void()>& after_chunk) {
  for (int first = 1; first <= npts && !cancelled; first += chunk) {
    int n = chunk_of(first, npts, chunk);
    ReadResult r = copy_real_values(in, static_cast<std::size_t>(2 * n), kFieldsPerLine,
                                    kFieldWidth, kImpliedDecimals, out, kPairRows);
    if (r.status != kReadOk) return r;
    if (after_chunk) after_chunk();
  }
  return ReadResult();
}

int PairFileWriter::write_vol1_pairs(int lu, const std::string& infile, int npts, int StaChn,
                                     int ktest) {
  if (lu_ < 0) lu_ = run_.nextlu();
  if (ktest >= 1) run_.console.line(" >>In write_vol1_pairs: Chn= " + std::to_string(StaChn));
  std::string chn = zero_padded(StaChn, 3);
  std::string name = output_names(infile).with("." + chn);
  bool existed = false;
  resolve_name(run_.fs, name, &existed);
  if (run_.opnfil(lu_, name, "output", 42) != 0) {
    run_.nerrmsg("Could not open pair file \"" + name + "\" for Chn " + std::to_string(StaChn), 2);
  }
  TextReader& in = run_.units.reader(lu);
  std::string title = "       Time  v1Achn" + chn;
  summary_ =
      "File " + name + " written with digitized t(i),a(i) pairs for Chn" + format_int(StaChn, 3);
  written_ = FinishedFile{name, "pairs", CsvLayout{{11, 11}, {11, 11}}, StaChn};
  unreported_ = run_.units.writer(lu_).name();
  run_.outputs.note_rows(unreported_, npts);  // a pair to a row
  // A file that existed goes in turn: a failure before it must find it as it was.
  if (existed || npts <= 0 || !go_ahead(in, title, npts, StaChn))
    copy_in_turn(in, npts, StaChn, title);
  if (ktest >= 1) run_.console.line(" <<Lv write_vol1_pairs");
  return 0;
}

void PairFileWriter::copy_in_turn(TextReader& in, int npts, int StaChn, const std::string& title) {
  TextWriter& out = run_.units.writer(lu_);
  out.line(title);
  if (run_.jobs.helpers() && npts > 2 * kChunk * kChunksAtOnce) {
    copy_shared(in, out, npts, StaChn);
  } else {
    Sequencer::Cancelled never{false};
    ReadResult r =
        convert_chunks(in, out.direct(), npts, kChunk, never, [&] { out.done_direct(); });
    if (r.status != kReadOk) fail(r, StaChn, in.name());
  }
  run_.units.close(lu_);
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

namespace {

// A text in memory read as a file.
class TextSource : public ByteSource {
 public:
  explicit TextSource(std::string_view text) : text_(text) {}
  long read(char* buf, std::size_t n) override {
    std::size_t k = std::min(n, text_.size());
    std::memcpy(buf, text_.data(), k);
    text_.remove_prefix(k);
    return static_cast<long>(k);
  }
  int error() const override { return 0; }

 private:
  std::string_view text_;
};

// Appends `k` lines of the input to `lines`, each ended as in the file or by LF (a job's
// reader takes them as the file's); false when the file ends first.
bool take_lines(TextReader& in, int k, std::string& lines) {
  while (k > 0) {
    // Full lines go over as they stand, line ends and all, many at a time.
    const char* at = nullptr;
    std::size_t stride = 0;
    std::size_t got = in.next_lines_sized(kLineWidth, static_cast<std::size_t>(k), at, stride);
    if (got > 0) {
      lines.append(at, got * stride);
      k -= static_cast<int>(got);
      continue;
    }
    std::string_view line;
    if (!in.next_line(line)) return false;  // the job's reader meets the end where this one did
    lines.append(line);
    lines += '\n';
    --k;
  }
  return true;
}

// Reads `length` bytes of `source` into `lines`; a failed read ends the run in the job's
// turn. A file shorter than it was gives what it has: the reader meets its end.
void read_lines(ByteSource& source, std::size_t length, std::string& lines, const std::string& name,
                long before) {
  lines.resize(length);
  std::size_t got = 0;
  while (got < length) {
    long n = source.read(lines.data() + got, length - got);
    if (n < 0) {
      stop_run(read_error_line(name, before + 1, std::strerror(source.error())), kFailureStatus,
               StopKind::kLogged);
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  lines.resize(got);
}

// A file written on the thread that writes to it: a helper converting a channel ahead
// writes its pair file itself, with no thread of its own behind it.
class SameThreadSink : public ByteSink {
 public:
  explicit SameThreadSink(std::unique_ptr<ByteSink> sink) : sink_(std::move(sink)) {}
  bool write(const char* data, std::size_t n) override { return sink_->write(data, n); }
  bool close() override { return sink_->close(); }
  bool close_unfinished() override { return sink_->close_unfinished(); }
  int error() const override { return sink_->error(); }

 private:
  std::unique_ptr<ByteSink> sink_;
};

}  // namespace

PairFileWriter::PairFileWriter(Run& run) : run_(run) {}

PairFileWriter::~PairFileWriter() {
  // An interrupted run keeps no pair file it has not reported written.
  if (run_.interrupted() != 0 && !summary_.empty()) run_.fs.remove(unreported_);
}

// The run reads the lines of each run of chunks (their count follows from the pairs),
// or only passes over them where a helper can read them again itself, and goes on
// while helpers convert; each run's pairs are appended in its turn, and the first
// failure in that order ends the run, as reading chunk by chunk would.
void PairFileWriter::copy_shared(TextReader& in, TextWriter& out, int npts, int StaChn) {
  constexpr int kRun = kChunk * kChunksAtOnce;
  for (int first = 1; first <= npts;) {
    int n = chunk_of(first, npts, kRun);
    first += n;
    struct Part {
      std::unique_ptr<ByteSource> source;
      std::size_t length = 0;
      std::string lines, pairs;
    };
    auto part = std::make_shared<Part>();
    long before = in.line_number();
    std::string name = in.name();
    long long start = in.offset();
    part->source = start >= 0 ? in.source().reopen_at(start) : nullptr;
    if (part->source && !part->source->reads_on_any_thread()) part->source.reset();
    std::size_t k = lines_of_chunks(n, kChunk);
    bool ended = false;
    if (part->source) {
      ended = in.skip_lines(k, kLineWidth) < k;
      part->length = static_cast<std::size_t>(in.taken() - start);
    } else {
      part->lines.reserve(k * 72);
      ended = !take_lines(in, static_cast<int>(k), part->lines);
    }
    run_.jobs.submit(
        [=, this, &out](const Sequencer::Cancelled& cancelled) {
          if (part->source) read_lines(*part->source, part->length, part->lines, name, before);
          part->source.reset();
          TextReader lines(std::make_unique<TextSource>(part->lines), name);
          lines.count_lines_from(before);
          part->pairs.reserve(static_cast<std::size_t>(n) * 23);
          ReadResult r = convert_chunks(lines, part->pairs, n, kChunk, cancelled, nullptr);
          JobResult done;
          done.then = [part, &out] {
            out.direct().append(part->pairs);
            out.done_direct();
          };
          if (r.status != kReadOk) done.failure = [=, this] { fail(r, StaChn, name); };
          return done;
        },
        {}, 2 * run_.jobs.policy().helpers);
    if (ended) break;  // the last job meets the end where the run did
  }
  run_.jobs.settle();
}

bool PairFileWriter::go_ahead(TextReader& in, const std::string& title, int npts, int StaChn) {
  long long at = in.offset();
  if (!run_.jobs.helpers() || at < 0 || !run_.units.writer(lu_).writes_on_any_thread()) {
    return false;
  }
  std::unique_ptr<ByteSource> again = in.source().reopen_at(at);
  if (!again || !again->reads_on_any_thread()) return false;
  struct Files {
    std::unique_ptr<ByteSource> source;
    std::unique_ptr<ByteSink> sink;
  };
  std::string name = run_.units.writer(lu_).name();
  auto files = std::make_shared<Files>(Files{std::move(again), run_.units.take_sink(lu_)});
  std::string input = in.name();
  long before = in.line_number();
  run_.jobs.submit(
      [=, this](const Sequencer::Cancelled& cancelled) {
        TextReader from(std::move(files->source), input);
        from.count_lines_from(before);
        TextWriter out(std::make_unique<SameThreadSink>(std::move(files->sink)), name);
        out.line(title);
        ReadResult r =
            convert_chunks(from, out.direct(), npts, kChunk, cancelled, [&] { out.done_direct(); });
        JobResult done;
        // A bad chunk leaves nothing of itself; what came before is saved, as in turn.
        // A file stopped short is not finished.
        if (!cancelled) out.close();
        if (r.status != kReadOk) done.failure = [=, this] { fail(r, StaChn, input); };
        return done;
      },
      {name}, std::min<std::size_t>(run_.jobs.policy().helpers, kMostAhead));
  // The run passes over the lines, every chunk on lines of its own; a file that ends
  // among the pairs fails there, and the helper meets its end too.
  std::size_t lines = lines_of_chunks(npts, kChunk);
  if (in.skip_lines(lines, kLineWidth) < lines) run_.jobs.settle();
  return true;
}

void PairFileWriter::report() {
  if (summary_.empty()) return;
  run_.mesag(summary_, 2);
  summary_.clear();
  run_.jobs.settle();  // whole before it is announced
  run_.news.finished(written_);
}

}  // namespace quintrel
