// One forward pass over the file. Each channel's first line names its volume;
// the headers follow in fixed line counts, then the data blocks, each announced
// by a descriptor line (a film record's pairs follow the headers directly), then
// the end-of-channel marker. The first channel sets the volume and time steps
// every later channel must keep; the smallest value count of each kind decides
// how many rows its column file gets. Whatever would name a file or size a
// block is checked before any file of the channel is written.
#include "driver/channel_splitter.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "columns/channel_table.h"
#include "driver/v2_blocks.h"
#include "platform/shared_work.h"
#include "platform/stop.h"
#include "support/fixed_io/fixed_io.h"
#include "support/output_names.h"
#include "support/run.h"
#include "support/sequencer/sequencer.h"
#include "support/text.h"
#include "support/where.h"
#include "volume/block_kinds.h"
#include "volume/parse_format.h"
#include "volume/record_identity.h"
#include "volume/record_sink.h"
#include "volume/stated_spacing.h"
#include "volume/stated_units.h"

namespace quintrel {

using namespace v2_blocks;

bool read_chn_endflag(Run& run, int lu, std::string_view flag, std::string_view channel,
                      std::string* seen) {
  std::string_view line;
  TextReader& in = run.units.reader(lu);
  if (!in.next_line(line)) {
    run.nerrmsg("Err reading chn endflag; Stop", 2,
                where_line(place_of(in, true),
                           "before the end-of-channel line of " + std::string(channel)));
  }
  if (seen) *seen = fit(line, kLineWidth);
  return fit(line, flag.size()) == flag;
}

ChannelSplitter::ChannelSplitter(Run& run, std::string infile, int ktest)
    : run_(run),
      infile_(std::move(infile)),
      ktest_(ktest),
      hdr_(run),
      tmp_(run),
      pairs_(run),
      cols_(run),
      peaks_(run) {
  if (run_.news.channel_table()) first_row_ = run_.news.channel_table()->rows().size();
}

// The next channel's first line, from the next input when one ends: the inputs are
// read as one file, each under its own name for the lines saying where.
bool ChannelSplitter::next_channel(int lu, std::span<const std::string>& more,
                                   std::string_view& first) {
  while (!run_.units.reader(lu).next_line(first)) {
    if (more.empty()) return false;
    run_.units.close(lu);
    if (run_.opnfil(lu, more.front(), "input", 2) != 0) stop_run("Input file couldnt be opened");
    more = more.subspan(1);
  }
  return true;
}

ChannelSplitter::Outcome ChannelSplitter::split_channels(int lu,
                                                         std::span<const std::string> more) {
  for (ichn_ = 1;; ++ichn_) {
    if (ktest_ >= 2) run_.console.line("ichn= " + std::to_string(ichn_));
    run_.check_interrupt();
    std::string_view first;
    if (!next_channel(lu, more, first)) break;
    TextReader& in = run_.units.reader(lu);
    h_.txt[0] = fit(first, kLineWidth);
    first_ = place_of(in);
    if (ichn_ > kMaxChannels) {
      stop_run_at("More that 50 chns - stop",
                  where_line(first_, quoted(h_.txt[0]) + " begins a channel " +
                                         std::to_string(ichn_) + "; 50 are read at most"));
    }
    firsts_[static_cast<std::size_t>(ichn_ - 1)] = first_;
    announced_ = {};
    if (!take_volume()) return Outcome::kResponse;
    read_headers(in);
    check_channel();
    if (run_.sink) {
      run_.sink->channel(nVol_, film_, h_, ntxt_, nrhdr_);
      note_channel();
    } else {
      identify();
      note_channel();
      hdr_.write_hdr_file(StaChn_, h_, ntxt_, nrhdr_, nVol_, ktest_);
    }
    if (nVol_ == 1) {
      copy_v1(in, lu);
    } else {
      copy_v2(in, lu);
    }
    end_channel(lu);
  }
  // A file without a channel has nothing to convert: a success would be a false report.
  if (ichn_ == 1) {
    stop_run_at(
        "Error - file " + infile_ + " holds no channel; Stop",
        where_line(place_of(run_.units.reader(lu), true), "before the first line of a channel"),
        StopKind::kLogged);
  }
  if (run_.sink) return Outcome::kDone;  // a reading writes no file
  run_.jobs->settle();                   // the temporary files are read back
  take_peaks(ichn_ - 1);
  assemble(ichn_ - 1);
  return Outcome::kDone;
}

// False for a response channel, which the V3 conversion takes instead.
bool ChannelSplitter::take_volume() {
  int vol = volume_word(lowered(h_.txt[0]));
  if (ichn_ == 1) run_.report.nVol = vol;
  // A file of the newer text format: read on as a volume file, it would fail in its
  // headers as if it were damaged.
  if (!cosmos_format_statement(h_.txt[0]).empty()) {
    run_.nerrmsg(
        "Error - file in the COSMOS strong-motion format, not the volume format this program "
        "reads; Stop",
        2,
        where_line(first_,
                   quoted(h_.txt[0]) + " is the first line of a COSMOS strong-motion file"));
  }
  if (vol == 3) return false;
  if (vol == 0) {
    run_.nerrmsg("Error - file not a DORVA data file; Stop", 2,
                 where_line(first_, quoted(h_.txt[0]) +
                                        " does not begin with \"UNCORRECTED\", \"CORRECTED\" or "
                                        "\"RESPONSE\""));
  }
  nVol_ = vol;
  ntxt_ = text_lines_of(vol);
  nrhdr_ = real_values_of(vol);
  if (ichn_ == 1) refVol_ = nVol_;
  if (nVol_ != refVol_) {
    run_.nerrmsg("Error: Vol change within file", 2,
                 where_line(first_, quoted(h_.txt[0]) + " starts a V" + std::to_string(nVol_) +
                                        " channel in a V" + std::to_string(refVol_) + " file"));
  }
  return true;
}

// Every part is read, as the headers have fixed line counts; the first failure is named.
void ChannelSplitter::read_headers(TextReader& in) {
  ReadResult text = read_text_lines(
      in, std::span<std::string>(h_.txt).subspan(1, static_cast<std::size_t>(ntxt_ - 1)));
  ReadResult ints = read_int_header(in, h_);
  ReadResult reals = read_real_header(in, h_, nrhdr_);
  const std::pair<const ReadResult*, const char*> parts[] = {
      {&text, "text header"}, {&ints, "integer header"}, {&reals, "real header"}};
  for (const auto& [r, part] : parts) {
    if (r->status == kReadOk) continue;
    std::string whose = std::string(part) + " of " + channel();
    bool at_end = r->status == kReadEnd;
    Place place{in.name(), at_end ? r->line - 1 : r->line, at_end};
    run_.nerrmsg(
        "Err: Bad header", 2,
        where_line(place, at_end ? "inside the " + whose : r->detail + ", in the " + whose));
  }
}

std::string ChannelSplitter::channel() const {
  return "channel " + std::to_string(ichn_);
}

void ChannelSplitter::check_channel() {
  StaChn_ = h_.Ihdr(3);
  chnlist_[static_cast<std::size_t>(ichn_ - 1)] = StaChn_;
  film_ = h_.Ihdr(8) == 1;
  films_[static_cast<std::size_t>(ichn_ - 1)] = nVol_ == 1 && film_;
  if (ktest_ >= 1) {
    run_.console.line("nVol,Chn,film= " + std::to_string(nVol_) + " " + std::to_string(StaChn_) +
                      " " + (film_ ? "T" : "F"));
  }
  if (StaChn_ < 0 || StaChn_ > 999) {
    run_.nerrmsg("Err: Chn number " + std::to_string(StaChn_) + " (channel " +
                     std::to_string(ichn_) + " of the file) is outside 0 to 999",
                 2,
                 int_header_where(first_, ntxt_, 3, std::to_string(StaChn_),
                                  "the station channel number of " + channel()));
  }
  auto need_values = [&](int k, const std::string& what) {
    long long n = h_.Ihdr(k);
    if (n < 1) {
      run_.nerrmsg("Err: Chn " + std::to_string(StaChn_) + " has " + std::to_string(n) + " " +
                       what + "; at least 1 is needed",
                   2, count_where(k, n, what));
    }
  };
  if (nVol_ == 1) {
    need_values(v1_count_at(), film_ ? "t,a pairs" : "accel values");
  } else {
    for (const V2Block& b : kV2Blocks) need_values(b.npts_at, std::string(b.word) + " values");
  }
}

// The channel's lines for the log: the record's identification for the first
// channel, the channel's own description for every channel.
void ChannelSplitter::identify() {
  if (ichn_ == 1) {
    auto [event, place] = record_lines(h_, nVol_);
    run_.mesag(event, 2);
    run_.mesag(place, 2);
    if (ChannelTable* table = run_.news.channel_table()) table->record_lines = {event, place};
  }
  run_.mesag(h_.Txthdr(nVol_ + 6), 2);
}

// Older files leave Ihdr(33) at 0 and give the count in Ihdr(28).
int ChannelSplitter::v1_count_at() const {
  return h_.Ihdr(33) != 0 ? 33 : 28;
}
int ChannelSplitter::v1_count() const {
  return h_.Ihdr(v1_count_at());
}

void ChannelSplitter::copy_v1(TextReader& in, int lu) {
  dt_[0] = h_.Rhdr(13) / 1000.0f;
  used_[0] = dt_[0];
  npts_[0] = v1_count();
  if (film_) {
    unit_line_.clear();  // a film channel's text header names the unit
    if (run_.sink) {
      pairs_.read_vol1_pairs(lu, npts_[0], StaChn_, *run_.sink);
    } else {
      hand_over_pairs(in);
    }
    note_kind(0, "pairs");
    // No temporary file: a later digital channel's assembly stops at this one.
    widths_[0][static_cast<std::size_t>(ichn_ - 1)] = nwidth_;
    return;
  }
  std::string_view line;
  if (!in.next_line(line)) missing_format_line(in, "Err reading v1 format line", "accel");
  std::string text = fit(line, kLineWidth);
  copy_block(in, lu, 0, "A1", "accel", text, text);
  note_kind(0, "ac1");
}

void ChannelSplitter::copy_v2(TextReader& in, int lu) {
  for (int k = 0; k < kKinds; ++k) {
    const V2Block& b = kV2Blocks[k];
    dt_[k] = h_.Rhdr(b.dt_at);
    npts_[k] = h_.Ihdr(b.npts_at);
    std::string_view line;
    if (!in.next_line(line)) missing_format_line(in, b.no_line, b.word);
    // A film record's blocks always stand 8 values of 10 characters to a line, whatever
    // their lines say; the spacing those lines state still holds.
    std::string text = fit(line, kLineWidth);
    copy_block(in, lu, k, b.avd, b.word, text, film_ ? fit(" (8f10.3)", kLineWidth) : text);
    note_kind(k, column_extension(b.avd).substr(1));
  }
  if (ktest_ >= 1) {
    run_.console.line("No. of accel,veloc,displ pts read=" + format_int(npts_[0], 7) +
                      format_int(npts_[1], 7) + format_int(npts_[2], 7));
  }
}

void ChannelSplitter::missing_format_line(TextReader& in, const char* message, const char* word) {
  stop_run_at(message, where_line(place_of(in, true), "before the " + std::string(word) +
                                                          " format line of " + channel()));
}

// `line` is the block's announcing line, `format` the line its values are read by.
void ChannelSplitter::copy_block(TextReader& in, int lu, int kind, std::string_view avd,
                                 std::string_view word, const std::string& line,
                                 const std::string& format) {
  Place place = place_of(in);
  announced_[static_cast<std::size_t>(kind)] = place.line;
  unit_line_ = line;  // its unit, for the channel table
  parse_format(run_, format, nperline_, nwidth_, rdfmt_, wrfmt_, ktest_, place);
  take_spacing(kind, line, "line " + std::to_string(place.line) + " of " + place.file);
  std::string block = std::string(word) + " values of " + channel();
  if (run_.sink) {
    run_.sink->block(kind, npts_[kind], used_[kind]);
    tmp_.read_chn_values(lu, npts_[kind], nperline_, rdfmt_, wrfmt_, block, *run_.sink);
  } else {
    hand_over_block(in, avd, npts_[kind], block);
  }
  widths_[static_cast<std::size_t>(kind)][static_cast<std::size_t>(ichn_ - 1)] = nwidth_;
}

// The time column follows the spacing the announcing line states where the header's
// time step is another (older V2 files hold .200 for .020 in Rhdr(74) and Rhdr(75)).
void ChannelSplitter::take_spacing(int kind, std::string_view line, const std::string& where) {
  std::size_t k = static_cast<std::size_t>(kind);
  used_[k] = dt_[k];
  std::optional<StatedSpacing> stated = stated_spacing(line);
  if (!stated || !spacing_differs(dt_[k], stated->seconds)) return;
  used_[k] = stated->seconds;
  std::string said = "Chn " + std::to_string(StaChn_) + ": " + kV2Blocks[k].word + " time step " +
                     header_time_step(dt_[k]) + " in the real header, " + stated->text + " in " +
                     where + "; " + stated->text + " used";
  for (const std::string& piece :
       wrap_at_commas(said, MessageLog::kLongestMessage, MessageLog::kContinued)) {
    run_.mesag(piece, 2);
  }
}

void ChannelSplitter::end_channel(int lu) {
  std::string seen;
  if (!read_chn_endflag(run_, lu, kEndOfChannel, channel(), &seen)) {
    run_.nerrmsg("Err: End-of-Chn flag not found", 2,
                 where_line(place_of(run_.units.reader(lu)),
                            quoted(seen) + " is not the end-of-channel line (\"" +
                                std::string(kEndOfChannel) + "\") of " + channel()));
  }
  if (nVol_ == 1 && film_ && !run_.sink) {
    run_.jobs->in_turn([this, w = pairs_.take_written()] { pairs_.report(w); });
  }
  if (ichn_ == 1) {
    refDt_ = dt_;
    refUsed_ = used_;
    refStep_ = header_steps();
    minPts_ = npts_;
  }
  // The headers' steps are checked as they stand; the steps the time columns take
  // must agree as well, or one column file would mix channels of different spacings.
  for (int k = 0; k < kKinds; ++k) {
    std::size_t i = static_cast<std::size_t>(k);
    if (std::fabs(dt_[i] - refDt_[i]) > kDtTolerance ||
        std::fabs(used_[i] - refUsed_[i]) > kDtTolerance) {
      step_changed(k);
    }
  }
  for (int k = 0; k < kKinds; ++k) {
    std::size_t i = static_cast<std::size_t>(k);
    minPts_[i] = std::min(minPts_[i], npts_[i]);
    counts_[i][static_cast<std::size_t>(ichn_ - 1)] = npts_[i];
  }
}

void ChannelSplitter::assemble(int nChns) {
  std::span<const int> chns(chnlist_);
  // A channel without a temporary file is named where it begins; in a V1 file that is a
  // film channel among digital ones.
  std::vector<std::string> where;
  for (int i = 0; i < nChns; ++i) {
    std::size_t c = static_cast<std::size_t>(i);
    std::string who = "channel " + std::to_string(i + 1);
    where.push_back(where_line(
        firsts_[c], films_[c] ? who + " is a film record, whose t,a pairs cannot join the "
                                      "column file of digital channels"
                              : who + " begins here; its temporary file is gone"));
  }
  cols_.name_channels(std::move(where));
  if (nVol_ == 1) {
    // A film record's pair files are its result.
    if (!film_) {
      cols_.write_cols(infile_, "A1", nChns, chns, minPts_[0], used_[0], widths_[0], ktest_,
                       counts_[0]);
    }
    return;
  }
  for (int k = 0; k < kKinds; ++k) {
    cols_.write_cols(infile_, kV2Blocks[k].avd, nChns, chns, minPts_[k], used_[k], widths_[k],
                     ktest_, counts_[static_cast<std::size_t>(k)]);
  }
}

}  // namespace quintrel
