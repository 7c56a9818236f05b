// The pairs are read as numbers, ten 7-character fields (five pairs) to a
// line with 3 implied decimals, in chunks of 100 pairs; every chunk starts on
// a fresh line, so a chunk of 100 takes exactly 20 lines. Each pair is written
// again as two 11-character numbers with 3 decimals. The summary is held back
// until the caller knows the channel is whole: pairs cut off by the end of the
// file read as blanks, and such a file must not be announced as written.
#include "columns/vol1_pairs.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <vector>

#include "support/fixed_io.h"
#include "support/output_names.h"
#include "support/run.h"
#include "support/stop.h"
#include "support/text.h"
#include "support/text_file.h"

namespace quintrel {

namespace {
constexpr int kFieldsPerLine = 10;
constexpr int kFieldWidth = 7;
constexpr int kImpliedDecimals = 3;
constexpr RealRows kPairRows{11, 3, 2};  // a time and an acceleration to a line
constexpr std::size_t kLineWidth = kFieldsPerLine * kFieldWidth;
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

  if (ktest == 0 && helpers_ > 0 && npts > 2 * kChunk * kChunksAtOnce) {
    copy_shared(in, out, npts, StaChn);
  } else {
    for (int first = 1; first <= npts; first += kChunk) {
      int n = std::min(first + kChunk - 1, npts) - first + 1;
      // A chunk that cannot be read whole leaves nothing of itself in the file.
      ReadResult r = copy_real_values(in, static_cast<std::size_t>(2 * n), kFieldsPerLine,
                                      kFieldWidth, kImpliedDecimals, out.direct(), kPairRows);
      if (r.status != kReadOk) fail(r, StaChn, in.name());
      out.done_direct();
    }
  }
  run_.units.close(lu_);
  summary_ =
      "File " + name + " written with digitized t(i),a(i) pairs for Chn" + format_int(StaChn, 3);
  if (run_.csv_twins) twin_summary_ = twin_.write(name, CsvLayout{{11, 11}, {11, 11}}, ktest);
  if (ktest >= 1) run_.console.line(" <<Lv write_vol1_pairs");
  return 0;
}

void PairFileWriter::fail(const ReadResult& r, int StaChn, const std::string& input) {
  run_.nerrmsg("Err reading t,a pairs of Chn " + std::to_string(StaChn) + ", line " +
                   std::to_string(r.line) + " of " + input + ": " + r.detail,
               2);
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

}  // namespace

// Chunks of pairs taken off the input as lines, converted on a helper thread as the
// chunks would be read from the file itself: what they give, and the first failure.
struct PairFileWriter::Job : JobPool::Job {
  long before = 0;          // the input's line number before the job's first line
  std::vector<int> counts;  // pairs of each chunk
  std::string lines, out;   // the chunks' lines, each ended by LF; their pairs written
  std::string name;         // the input's, for messages
  // When set, the lines are read here first: `length` bytes of the input from where
  // `source` starts.
  std::unique_ptr<ByteSource> source;
  std::size_t length = 0;
  ReadResult r;
  std::exception_ptr why;  // a failed read of the input
  void run() override {
    if (source && !read_lines()) return;
    TextReader in(std::make_unique<TextSource>(lines), name);
    for (int n : counts) {
      r = copy_real_values(in, static_cast<std::size_t>(2 * n), kFieldsPerLine, kFieldWidth,
                           kImpliedDecimals, out, kPairRows);
      if (r.status != kReadOk) {
        r.line += before;
        return;
      }
    }
  }
  bool read_lines() {
    lines.resize(length);
    std::size_t got = 0;
    while (got < length) {
      long n = source->read(lines.data() + got, length - got);
      if (n < 0) {
        try {
          stop_run("Error reading file \"" + name + "\" at line " + std::to_string(before + 1) +
                       ": " + std::strerror(source->error()),
                   kFailureStatus, StopKind::kLogged);
        } catch (const Stop&) {
          why = std::current_exception();
          return false;
        }
      }
      if (n <= 0) break;  // the file is shorter than it was: the reader below meets its end
      got += static_cast<std::size_t>(n);
    }
    lines.resize(got);
    source.reset();
    return true;
  }
};

namespace {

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

}  // namespace

PairFileWriter::PairFileWriter(Run& run, std::size_t helpers)
    : run_(run), twin_(run), helpers_(helpers) {}

PairFileWriter::~PairFileWriter() = default;

// The run reads the lines of a job's chunks (their count follows from the pairs) and
// goes on while helpers convert; the jobs' pairs are written in their order, and the
// first failure in that order ends the run, as reading chunk by chunk would.
void PairFileWriter::copy_shared(TextReader& in, TextWriter& out, int npts, int StaChn) {
  if (!pool_) pool_ = std::make_unique<JobPool>(helpers_);
  std::deque<std::unique_ptr<Job>> jobs;
  struct WaitAll {  // no job outlives this call, however it ends
    JobPool& pool;
    std::deque<std::unique_ptr<Job>>& jobs;
    ~WaitAll() {
      for (auto& j : jobs) pool.wait(*j);
    }
  } wait_all{*pool_, jobs};
  auto settle = [&] {
    Job& j = *jobs.front();
    pool_->wait(j);
    if (j.why) std::rethrow_exception(j.why);
    out.direct().append(j.out);
    out.done_direct();
    ReadResult r = j.r;
    // Kept for the next job: fresh buffers would cost the system new pages each time.
    spare_jobs_.push_back(std::move(jobs.front()));
    jobs.pop_front();
    if (r.status != kReadOk) fail(r, StaChn, in.name());
  };
  bool ended = false;
  for (int first = 1; first <= npts && !ended;) {
    std::unique_ptr<Job> job;
    if (spare_jobs_.empty()) {
      job = std::make_unique<Job>();
    } else {
      job = std::move(spare_jobs_.back());
      spare_jobs_.pop_back();
    }
    job->counts.clear();
    job->lines.clear();
    job->out.clear();
    job->r = ReadResult();
    job->why = nullptr;
    job->before = in.line_number();
    job->name = in.name();
    // A file that can be read again is read by the helper itself; the run passes over.
    long long start = in.offset();
    job->source = start >= 0 ? in.source().reopen_at(start) : nullptr;
    if (job->source && !job->source->reads_on_any_thread()) job->source.reset();
    // Room for the whole job: a growing text is copied each time it grows.
    job->lines.reserve(static_cast<std::size_t>(kChunksAtOnce * kChunk / 5 * 72));
    job->out.reserve(static_cast<std::size_t>(kChunksAtOnce * kChunk * 23));
    try {
      for (int c = 0; c < kChunksAtOnce && first <= npts && !ended; ++c) {
        int n = std::min(first + kChunk - 1, npts) - first + 1;
        job->counts.push_back(n);
        first += n;
        int k = (2 * n + kFieldsPerLine - 1) / kFieldsPerLine;
        if (job->source) {
          ended =
              in.skip_lines(static_cast<std::size_t>(k), kLineWidth) < static_cast<std::size_t>(k);
        } else {
          ended = !take_lines(in, k, job->lines);
        }
      }
      if (job->source) job->length = static_cast<std::size_t>(in.taken() - start);
    } catch (const Stop&) {
      while (!jobs.empty()) settle();  // a failure of the pairs before comes first
      throw;
    }
    pool_->add(*job);
    jobs.push_back(std::move(job));
    if (jobs.size() > 2 * helpers_) settle();
  }
  while (!jobs.empty()) settle();
}

void PairFileWriter::report() {
  if (summary_.empty()) return;
  run_.mesag(summary_, 2);
  summary_.clear();
  if (!twin_summary_.empty()) run_.mesag(twin_summary_, 2);
  twin_summary_.clear();
}

}  // namespace quintrel
