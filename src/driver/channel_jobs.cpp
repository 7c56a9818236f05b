// The files a channel's data go to are written by jobs: the splitter opens each
// file, knows where the stretch of the input it is written from begins and how
// many lines it takes, and hands the job to the run's jobs, which do it at once
// or on a helper while the splitter reads on.
#include <algorithm>
#include <memory>

#include "driver/channel_splitter.h"
#include "platform/shared_work.h"
#include "platform/text_file.h"
#include "support/run.h"
#include "support/sequencer/sequencer.h"

namespace quintrel {

namespace {

constexpr std::size_t kPairLineWidth = 70;  // ten 7-character fields
// Helpers that fill a column file's rows beside the run's own thread: the column files
// are written one after another, so a few readers of temporary files keep one writer busy.
constexpr std::size_t kFillHelpers = 6;

}  // namespace

void ChannelSplitter::share_jobs(std::size_t helpers) {
  if (helpers == 0 || ktest_ >= 1 || run_.sink) return;  // trace lines show as they come
  sequencer_ = std::make_unique<Sequencer>(run_, helpers);
  run_.jobs = sequencer_.get();
  fill_ = std::make_unique<SharedWork>();
  fill_->set_helpers(std::min(helpers, kFillHelpers));
  cols_.fill_side_by_side({fill_->threads(), [work = fill_.get()](std::size_t n, const auto& part) {
                             work->run(n, part);
                           }});
}

ChannelSplitter::~ChannelSplitter() {
  if (sequencer_) run_.jobs = &run_.in_turn_jobs;
}

// A stop of the run's own comes after the jobs handed over before it: should one of
// them fail, that failure ends the run, as it would in turn.
ChannelSplitter::Outcome ChannelSplitter::split(int lu, std::span<const std::string> more) {
  try {
    return split_channels(lu, more);
  } catch (...) {
    run_.jobs->settle();
    throw;
  }
}

void ChannelSplitter::hand_over_block(TextReader& in, std::string_view avd, int npts,
                                      const std::string& block) {
  FileJob job;
  job.out = tmp_.open_chn_tmpfile(avd, npts, nperline_, StaChn_, rdfmt_, wrfmt_, ktest_);
  auto shape = std::make_shared<const BlockShape>(npts, nperline_, rdfmt_, wrfmt_);
  job.offset = in.offset();
  job.before = in.line_number();
  job.lines = static_cast<std::size_t>(shape->nlines);
  job.pass_over = [&in, lines = job.lines, usual = shape->full_width] {
    return in.skip_lines(lines, usual) == lines;
  };
  job.work = [this, shape, block, input = in.name(), before = job.before](
                 TextReader& from, TextWriter& out) -> JobFailure {
    int missing = quintrel::copy_block(from, out, *shape);
    // What came before a missing line is saved, as the file holds it.
    out.close();
    if (!missing) return {};
    return [=, this] { tmp_.copied(missing, input, before, *shape, block); };
  };
  run_.jobs->hand_over(in, std::move(job));
  tmp_.leave(ktest_);
}

void ChannelSplitter::hand_over_pairs(TextReader& in) {
  int npts = npts_[0], chn = StaChn_;
  FileJob job;
  job.out = pairs_.open_vol1_pairs(infile_, npts, chn, ktest_);
  job.offset = in.offset();
  job.before = in.line_number();
  job.lines = PairFileWriter::lines_of_pairs(npts);
  job.pass_over = [&in, lines = job.lines] {
    return in.skip_lines(lines, kPairLineWidth) == lines;
  };
  job.work = [this, npts, chn, input = in.name(), times = pairs_.times()](
                 TextReader& from, TextWriter& out) -> JobFailure {
    ReadResult r = PairFileWriter::convert_pairs(from, out, npts, chn, *times);
    if (r.status == kReadOk) return {};
    return [=, this] { pairs_.converted(r, chn, input); };
  };
  run_.jobs->hand_over(in, std::move(job));
  pairs_.leave(ktest_);
}

}  // namespace quintrel
