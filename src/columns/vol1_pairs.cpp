// The pairs are read as numbers, ten 7-character fields (five pairs) to a
// line with 3 implied decimals, in chunks of 100 pairs; every chunk starts on
// a fresh line, so a chunk of 100 takes exactly 20 lines. Each pair is written
// again as two 11-character numbers with 3 decimals. The summary is held back
// until the caller knows the channel is whole: pairs cut off by the end of the
// file read as blanks, and such a file must not be announced as written.
#include "columns/vol1_pairs.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <vector>

#include "columns/workbook.h"
#include "support/file_system.h"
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
  last_ahead_ = nullptr;
  if (ktest >= 1) run_.console.line(" >>In write_vol1_pairs: Chn= " + std::to_string(StaChn));
  std::string chn = zero_padded(StaChn, 3);
  std::string name = output_names(infile).with("." + chn);
  bool existed = before_creating(name);
  if (run_.opnfil(lu_, name, "output", 42) != 0) {
    run_.nerrmsg("Could not open pair file \"" + name + "\" for Chn " + std::to_string(StaChn), 2);
  }
  TextReader& in = run_.units.reader(lu);
  std::string title = "       Time  v1Achn" + chn;
  summary_ =
      "File " + name + " written with digitized t(i),a(i) pairs for Chn" + format_int(StaChn, 3);
  // Noted now: a channel that then fails ends the run, which writes no page.
  if (run_.plot.wanted) {
    run_.plot.files.push_back({name, PlottedFile::Shape::kPairs, "pairs", {11, 11}, {11, 11}});
  }
  unreported_ = run_.units.writer(lu_).name();
  // A file that existed goes channel by channel: a failure before it must find it as it was.
  // A twin, a sheet or the channel table reads the file back once it is whole.
  if (ktest == 0 && helpers_ > 0 && !run_.csv_twins && !run_.channels && !run_.workbook &&
      !existed && npts > 0 && go_ahead(in, title, npts, StaChn)) {
    return 0;
  }
  TextWriter& out = run_.units.writer(lu_);
  out.line(title);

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
  if (run_.csv_twins) twin_summary_ = twin_.write(name, CsvLayout{{11, 11}, {11, 11}}, ktest);
  if (run_.workbook)
    run_.workbook->add_file_sheet("pairs " + chn, name, CsvLayout{{11, 11}, {11, 11}});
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

namespace {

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

// A channel converted ahead: its pairs read again from where they start and written
// as write_vol1_pairs writes them in turn; the failure it met, and what the run did
// while it was under way.
struct PairFileWriter::Ahead : JobPool::Job {
  std::unique_ptr<ByteSource> source;
  std::unique_ptr<ByteSink> sink;
  std::string input, name, title;  // the input's name, the pair file's, the first line
  long before = 0;                 // the input's line number before the first pair line
  int npts = 0, StaChn = 0;
  std::atomic<bool> cancel{false};  // a channel before it failed: its file goes
  ReadResult r;
  std::exception_ptr why;  // a failed read or write of the platform
  // Kept by the run:
  std::string summary;
  bool due = false;               // the channel is whole: its summary is to be logged
  std::vector<std::string> held;  // log lines that follow it
  std::vector<std::string> made;  // files the run created after it was handed over

  void run() override {
    try {
      TextReader in(std::move(source), input);
      in.count_lines_from(before);
      TextWriter out(std::make_unique<SameThreadSink>(std::move(sink)), name);
      out.line(title);
      for (int first = 1; first <= npts && !cancel; first += kChunk) {
        int n = std::min(first + kChunk - 1, npts) - first + 1;
        r = copy_real_values(in, static_cast<std::size_t>(2 * n), kFieldsPerLine, kFieldWidth,
                             kImpliedDecimals, out.direct(), kPairRows);
        // A bad chunk leaves nothing of itself; what came before is saved as the
        // writer goes, as in turn.
        if (r.status != kReadOk) return;
        out.done_direct();
      }
      if (!cancel) out.close();  // a file stopped short is not finished
    } catch (...) {
      why = std::current_exception();
    }
  }
};

PairFileWriter::~PairFileWriter() {
  // A run that ended otherwise than by a stop may leave channels under way.
  for (auto& a : ahead_) a->cancel = true;
  for (auto& a : ahead_) pool_->wait(*a);
  // An interrupted run keeps no pair file it has not reported written.
  if (run_.interrupted() != 0) {
    for (auto& a : ahead_) run_.fs.remove(a->name);
    if (!summary_.empty()) run_.fs.remove(unreported_);
  }
}

bool PairFileWriter::go_ahead(TextReader& in, const std::string& title, int npts, int StaChn) {
  long long at = in.offset();
  if (at < 0 || !run_.units.writer(lu_).writes_on_any_thread()) return false;
  std::unique_ptr<ByteSource> again = in.source().reopen_at(at);
  if (!again || !again->reads_on_any_thread()) return false;
  if (!pool_) pool_ = std::make_unique<JobPool>(helpers_);
  while (ahead_.size() >= helpers_) settle_first();  // no further ahead than the helpers go
  auto a = std::make_unique<Ahead>();
  a->name = run_.units.writer(lu_).name();
  a->sink = run_.units.take_sink(lu_);
  a->source = std::move(again);
  a->input = in.name();
  a->title = title;
  a->before = in.line_number();
  a->npts = npts;
  a->StaChn = StaChn;
  a->summary = summary_;
  summary_.clear();
  // The run passes over the lines, every chunk on lines of its own.
  std::size_t lines = 0;
  for (int first = 1; first <= npts; first += kChunk) {
    int n = std::min(first + kChunk - 1, npts) - first + 1;
    lines += static_cast<std::size_t>((2 * n + kFieldsPerLine - 1) / kFieldsPerLine);
  }
  pool_->add(*a);
  last_ahead_ = a.get();
  ahead_.push_back(std::move(a));
  // A file that ends among the pairs fails there: the helper meets its end too.
  if (in.skip_lines(lines, kLineWidth) < lines) drain();
  return true;
}

void PairFileWriter::settle_first() {
  std::unique_ptr<Ahead> a = std::move(ahead_.front());
  ahead_.pop_front();
  if (a.get() == last_ahead_) last_ahead_ = nullptr;
  pool_->wait(*a);
  if (a->why || a->r.status != kReadOk) {
    // Nothing of the channels after it may stay: they stop, their files go, their
    // lines are dropped.
    std::vector<std::string> doomed = a->made;
    for (auto& later : ahead_) later->cancel = true;
    for (auto& later : ahead_) {
      pool_->wait(*later);
      doomed.insert(doomed.end(), later->made.begin(), later->made.end());
    }
    ahead_.clear();
    last_ahead_ = nullptr;
    for (const std::string& f : doomed) run_.fs.remove(f);
    if (a->why) std::rethrow_exception(a->why);
    fail(a->r, a->StaChn, a->input);
  }
  if (a->due) {
    run_.mesag(a->summary, 2);
  } else if (run_.interrupted() != 0) {
    run_.fs.remove(a->name);  // its channel was never read to its end: it is not reported
  }
  for (const std::string& line : a->held) run_.mesag(line, 2);
}

void PairFileWriter::drain() {
  while (!ahead_.empty()) settle_first();
}

void PairFileWriter::log(const std::string& text) {
  if (ahead_.empty()) {
    run_.mesag(text, 2);
  } else {
    ahead_.back()->held.push_back(text);
  }
}

bool PairFileWriter::before_creating(const std::string& name) {
  bool found = false;
  std::string path = resolve_name(run_.fs, name, &found);
  if (!ahead_.empty()) {
    if (found) {
      drain();
    } else {
      ahead_.back()->made.push_back(path);
    }
  }
  return found;
}

void PairFileWriter::report() {
  if (last_ahead_) {
    last_ahead_->due = true;  // logged when it is settled
    last_ahead_ = nullptr;
    summary_.clear();
    return;
  }
  if (summary_.empty()) return;
  run_.mesag(summary_, 2);
  summary_.clear();
  if (!twin_summary_.empty()) run_.mesag(twin_summary_, 2);
  twin_summary_.clear();
}

}  // namespace quintrel
