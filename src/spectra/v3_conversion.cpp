// A V3 file is read once, channel by channel: headers, damping values and
// periods as numbers, the spectrum values as the 10-character texts they are.
// Each channel's spectra go to a spectra temporary file, one line per period
// holding the Sa, Sv, Sd and PSV groups, and its headers to a header file;
// the spectra column files are then joined from the temporary files. Only one
// channel is held at a time, so memory does not grow with the file.
#include "spectra/v3_conversion.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <utility>

#include "columns/channel_table.h"
#include "platform/stop.h"
#include "spectra/spectra_file_writer.h"
#include "spectra/v3_conversion_state.h"
#include "spectra/word_and_status_check.h"
#include "support/command_runner.h"
#include "support/fixed_io/fixed_io.h"
#include "support/run.h"
#include "support/text.h"
#include "support/where.h"
#include "volume/record_identity.h"
#include "volume/record_sink.h"
#include "volume/stated_units.h"
#include "volume/volume_layout.h"

namespace quintrel {

namespace v3 {

// Channel numbers run on across the input files: when an input has no further channel, the same
// iChn is tried on the next input, so a file without a channel is passed over. The loop ends when
// every input is used up or after kMaxChannels channels.
void Vol3Conversion::convert(CommandRunner& runner) {
  if (ktest_ >= 1) run_.console.line(">>In vol3_quintrel, file= " + infile_);
  luV3_ = run_.nextlu();
  luHdr_ = run_.nextlu();
  luSpc_ = run_.nextlu();
  next_input();
  for (int iChn = 1; iChn <= kMaxChannels; ++iChn) {
    bool got = read_channel(iChn);
    while (!got && next_input()) got = read_channel(iChn);
    if (!got) break;
    nChns_ = iChn;
  }
  if (nChns_ <= 0) {
    run_.log.error("*Error - Number of chns <= 0; stop");
    run_.log.where(at_end("inside the text header of channel 1"));
    stop_run("Stop - Program terminated.");
  }
  // By now read_channel has given each channel to the sink and written no temporary file, so there
  // is nothing for the column files to be joined from.
  if (run_.sink) return;  // a reading writes no file

  struct Output {
    Flag flag;
    const char* kind;
  };
  // The flags come from the first channel's first title line. damps_ and prds_ hold what the last
  // channel read left in them; check_counts has compared their counts, not their values.
  for (Output o : {Output{kHaveSa, "Sa"}, Output{kHaveSv, "Sv"}, Output{kHaveSd, "Sd"},
                   Output{kHavePsv, "PSV"}}) {
    if (!have_[o.flag]) continue;
    run_.check_interrupt();
    writer_.write_spectra_file(o.kind, nChns_, nDamps_, damps_, nPrds_, prds_,
                               std::span<const std::int32_t>(chnlist_).first(nChns_), infile_,
                               ktest_);
  }
  run_.console.line("(Header files for each channel are in files ChnNNNv3.Hdr)");
  // write_spectra_file has closed the temporary files by now. Any other ktest keeps them for
  // inspection. The three question marks stand for the three digits of the station number.
  if (ktest_ == 0) runner.run("del chn???v3.spc");
}

// The next input on the V3 unit, after the one before it ends; false when none is left.
bool Vol3Conversion::next_input() {
  if (inputs_.empty()) return false;
  // One unit serves all inputs, so the earlier file is closed first. The first call comes before
  // anything is opened on the unit, so close has to accept that.
  run_.units.close(luV3_);
  check(run_.opnfil(luV3_, inputs_.front(), "input", 2), "V3file couldnt be opened, ier");
  inputs_ = inputs_.subspan(1);
  return true;
}

// One channel; false when its text header meets the end of the file.
bool Vol3Conversion::read_channel(int iChn) {
  run_.check_interrupt();
  iChn_ = iChn;
  // Taken before the first read, while the line counter still stands at the line before the
  // channel. count_where later finds header integers by counting from here.
  first_ = Place{in().name(), in().line_number() + 1};
  ReadResult r = read_text_lines(in(), std::span<std::string>(h_.txt).first(kV3TextLines));
  // The end of the file at this point means no more channels and is no error. From the integer
  // header on, the same end goes through check_read as a failure.
  if (r.status == kReadEnd) return false;
  if (ktest_ >= 2) {
    run_.console.line("iChn=" + format_int(iChn, 2) + ", Txthdr lines 1-30:");
    for (int i = 1; i <= kV3TextLines; ++i) {
      run_.console.line(format_int(i, 2) + ":" +
                        std::string(trim_right(h_.Txthdr(i).substr(0, 78))));
    }
  }
  check(r.status, "v3file txt hdr read err, ioer");
  check_read(read_int_header(in(), h_), "v3file Ihdr read err, ioer", "integer header");
  staChn_ = h_.Ihdr(3);
  nPrds_ = h_.Ihdr(68);
  nDamps_ = h_.Ihdr(69);
  chnlist_[static_cast<std::size_t>(iChn - 1)] = staChn_;
  trace_headers();
  // Must come before the damping values and periods are read: read_reals takes the first n entries
  // of a fixed table, and slot is later indexed with the same counts.
  check_counts(iChn);
  check_read(read_real_header(in(), h_, kV3RealHeader), "v3file Rhdr read err, ioer",
             "real header");
  log_identification(iChn);
  check_read(read_reals(damps_, nDamps_), "Err reading dampings, ioer", "damping values");
  check_read(read_reals(prds_, nPrds_), "Err reading Prds, ioer", "periods");
  fourier_search(iChn);
  read_damping_blocks(iChn);
  // Needs the periods and the filled spectra_, so it follows read_damping_blocks. The next channel
  // overwrites both.
  note_channel();
  if (run_.sink) {
    hand_on(*run_.sink);
  } else {
    write_temp_file();
    write_header_file();
  }
  // Leaves the input at the first text line of the next channel, which is where the next
  // read_channel begins.
  read_end_of_channel();
  return true;
}

// Called before check_counts, so the trace shows the counts even when they are then refused. The
// integers are gathered into lines of kIntPerLine, and the last integer flushes a line that is not
// full.
void Vol3Conversion::trace_headers() const {
  if (ktest_ >= 3) {
    std::string line;
    for (int k = 1; k <= kIntHeaderCount; ++k) {
      append_int(line, h_.Ihdr(k), kIntWidth);
      if (k % kIntPerLine == 0 || k == kIntHeaderCount) {
        run_.console.line(line);
        line.clear();
      }
    }
  }
  if (ktest_ >= 2) {
    run_.console.line("staChn,nPrds,nDamps = Ihdr(3,68,69) =" + format_int(staChn_, 4) +
                      format_int(nPrds_, 4) + format_int(nDamps_, 4));
  }
}

// The tables hold 5 dampings and 100 periods, the file names 3 digits, and the
// column files need the same counts in every channel.
void Vol3Conversion::check_counts(int iChn) {
  std::string who = "*Error - chn " + std::to_string(iChn);
  std::string station = "the station channel number" + of_channel();
  // Two channels of one station number would share a temporary file.
  for (std::size_t i = 0; i + 1 < static_cast<std::size_t>(iChn); ++i) {
    // Only earlier channels are compared, since this one already stands in chnlist_. If channels 1
    // and 3 both have number 7, the text for channel 3 gains ", as of channel 1". A repeat is only
    // noted here, for use if opening the temporary file fails.
    if (chnlist_[i] == staChn_) {
      station += ", as of channel " + std::to_string(i + 1);
      break;
    }
  }
  station_where_.resize(static_cast<std::size_t>(iChn));
  station_where_.back() = count_where(3, staChn_, station);
  // The writer takes its own copy of the list, so it is handed over again after each channel adds
  // its entry.
  writer_.name_channels(station_where_);
  if (staChn_ < 0 || staChn_ > kMaxStation) {
    run_.nerrmsg(who + ": station chn = " + std::to_string(staChn_) + " not in 0 to 999; stop", 2,
                 station_where_.back());
  }
  who += " (sta chn " + std::to_string(staChn_) + "): ";
  std::string dampings = "the number of damping values" + of_channel();
  std::string periods = "the number of periods" + of_channel();
  if (nDamps_ < 0 || nDamps_ > kMaxDampings) {
    run_.nerrmsg(who + "nDamps = " + std::to_string(nDamps_) + " not in 0 to 5; stop", 2,
                 count_where(69, nDamps_, dampings));
  }
  if (nPrds_ < 0 || nPrds_ > kMaxPeriods) {
    run_.nerrmsg(who + "nPrds = " + std::to_string(nPrds_) + " not in 0 to 100; stop", 2,
                 count_where(68, nPrds_, periods));
  }
  if (iChn == 1) {
    firstDamps_ = nDamps_;
    firstPrds_ = nPrds_;
    return;
  }
  // The writer finds a group at group x nDamps x 10 characters, with one nDamps for all channels.
  // With 5 dampings Sv starts at 50; in the file of a channel with 4 it would start at 40, and the
  // columns would mix values.
  if (nDamps_ != firstDamps_) {
    run_.nerrmsg(who + "nDamps = " + std::to_string(nDamps_) + ", first chn had " +
                     std::to_string(firstDamps_) + "; stop",
                 2, count_where(69, nDamps_, dampings));
  }
  // The rows of all temporary files are read in step, so a channel with fewer periods would run
  // out of lines before the others.
  if (nPrds_ != firstPrds_) {
    run_.nerrmsg(who + "nPrds = " + std::to_string(nPrds_) + ", first chn had " +
                     std::to_string(firstPrds_) + "; stop",
                 2, count_where(68, nPrds_, periods));
  }
}

// Relies on first_, so it is valid only after read_channel has set the start of the current
// channel.
std::string Vol3Conversion::count_where(int k, int value, const std::string& meaning) const {
  return int_header_where(first_, kV3TextLines, k, std::to_string(value), meaning);
}

void Vol3Conversion::log_identification(int iChn) {
  if (iChn == 1) {
    auto [event, place] = record_lines(h_, 3);
    run_.mesag(event, 2);
    run_.mesag(place, 2);
    if (ChannelTable* table = run_.news.channel_table()) {
      table->record_lines = {event, place};
      table->station = station_name(h_, 3);
      table->start_time = start_time_stated(h_.txt);
    }
  }
  run_.mesag(h_.Txthdr(9), 2);
}

// A read that failed: the end of the file inside `part` of the channel, or a bad field.
void Vol3Conversion::check_read(const ReadResult& r, std::string_view msg,
                                const std::string& part) {
  if (r.status == kReadOk) return;
  std::string whose = part + of_channel();
  bool end = r.status == kReadEnd;
  // At the end of the file r.line names a line that does not exist, so the place is moved back to
  // the last line there is and marked as the end.
  Place place{in().name(), end ? r.line - 1 : r.line, end};
  check(r.status, msg,
        where_line(place, end ? "inside the " + whose : r.detail + ", in the " + whose));
}

// n values, 8 to a line; the section takes one line even when n is 0.
ReadResult Vol3Conversion::read_reals(std::span<float> table, int n) {
  // With n = 100 the values take 13 lines, 12 of 8 and one of 4. n must not exceed the table,
  // which check_counts sees to before the first call.
  if (n <= 0) return skip_lines(in(), 1);
  return read_real_values(in(), table.first(static_cast<std::size_t>(n)), kRealPerLine, kRealWidth,
                          kRealDecimals);
}

// Where the end of the file is met, the line reads as blank; false then.
bool Vol3Conversion::read_current_line() {
  std::string_view l;
  bool got = in().next_line(l);
  // Padded or cut to kLineWidth, so callers can take fixed pieces of the line without testing its
  // length.
  line_ = fit(got ? l : std::string_view(), kLineWidth);
  return got;
}

// Reads at most kSearchLines lines and leaves the last one read in line_. Without a Fourier block
// those lines are used up all the same, and the first damping title is expected on the line after
// them.
void Vol3Conversion::fourier_search(int iChn) {
  for (int n = 0; n < kSearchLines; ++n) {
    read_current_line();
    lower_case(line_);
    if (present_in_string("fourier", line_)) break;
  }
  if (ktest_ >= 1)
    run_.console.line("Fourier string=" + std::string(trim_right(line_.substr(0, 50))));
  // A whole word ends the search, but any "fourier" announces the block.
  if (line_.find("fourier") != std::string::npos) {
    check_read(skip_lines(in(), kBlockLines), "Err reading FS, ioer", "Fourier spectra");
  } else if (iChn == 1) {
    run_.mesag("No Fourier spectra in V3 file", 2);
  }
}

// Each damping is a title line followed by one block for every kind flagged in have_. The blocks
// carry no names of their own here, so the flags and the fixed order below alone decide which
// values go where.
void Vol3Conversion::read_damping_blocks(int iChn) {
  spectra_.fill(' ');  // what this channel does not fill is written as blanks
  struct Skipped {
    Flag flag;
    const char* msg;
    const char* kind;
  };
  static constexpr std::array<Skipped, 3> kSkipped = {{
      {kHaveTtSd, "Err reading ttSd, ioer", "ttSd"},
      {kHaveTtSv, "Err reading ttSv, ioer", "ttSv"},
      {kHaveTtSa, "Err reading ttSa, ioer", "ttSa"},
  }};
  for (int nDmp = 1; nDmp <= nDamps_; ++nDmp) {
    std::string_view l;
    bool got = in().next_line(l);
    line_ = fit(got ? l : std::string_view(), kLineWidth);
    std::string damping = "damping " + std::to_string(nDmp) + of_channel();
    check(got ? kReadOk : kReadEnd, "Read err, damp line,ioer",
          got ? "" : at_end("before the title line of " + damping));
    if (ktest_ >= 1) {
      run_.console.line("nDmp=" + format_int(nDmp, 2) +
                        ", string=" + std::string(trim_right(line_.substr(0, 60))));
    }
    // The channel ends early, and its remaining dampings stay blank. line_ keeps the marker, which
    // tells read_end_of_channel not to read another line; that line would belong to the next
    // channel.
    if (line_.find(kEndOfChannel) != std::string::npos) {
      run_.console.line("Only" + format_int(nDmp - 1, 2) + " damping(s); skip to next chn");
      return;
    }
    lower_case(line_);
    // Set once and used for every later damping and channel, so all of them are read with the same
    // sequence of blocks.
    if (iChn == 1 && nDmp == 1) set_presence_flags();
    if (ktest_ >= 1) {
      std::string t = "Have_Sd,Sv,Sa,Psv,ttSd,ttSa:";
      for (bool f : have_) t += f ? "  T" : "  F";
      run_.console.line(t);
    }
    int sum = 0;
    // This is the order of the blocks in the V3 file, unlike the Sa, Sv, Sd, PSV order of the
    // temporary file. A block cut off by the end of the file makes the sum nonzero.
    for (Kind k : {kSd, kSv, kSa, kPsv}) {
      if (have_[static_cast<std::size_t>(k)]) sum += read_spectrum_block(slot(k, nDmp));
    }
    check(sum, "Err reading Sd,Sv,Sd,PSV",
          sum ? at_end("inside the spectrum values of " + damping) : "");
    // These values are not kept, but their lines must be stepped over to reach the next title
    // line.
    for (const Skipped& s : kSkipped) {
      if (have_[s.flag]) {
        check_read(skip_lines(in(), kBlockLines), s.msg,
                   std::string(s.kind) + " values of damping " + std::to_string(nDmp));
      }
    }
  }
}

// Expects line_ in lower case already. The short names are matched as whole words, so "ttsd" does
// not count as "sd"; "pseudo" may be part of a longer word.
void Vol3Conversion::set_presence_flags() {
  have_[kHaveSd] = present_in_string("sd", line_);
  have_[kHaveSv] = present_in_string("sv", line_);
  have_[kHaveSa] = present_in_string("sa", line_);
  have_[kHavePsv] = present_in_string("pssv", line_) || line_.find("pseudo") != std::string::npos;
  have_[kHaveTtSd] = present_in_string("ttsd", line_);
  have_[kHaveTtSv] = present_in_string("ttsv", line_);
  have_[kHaveTtSa] = present_in_string("ttsa", line_);
}

// 100 values of 10 characters, 8 to a line (13 lines); a short line reads as blank-filled.
int Vol3Conversion::read_spectrum_block(char* dest) {
  for (int j = 0; j < kBlockLines; ++j) {
    std::string_view l;
    if (!in().next_line(l)) return kReadEnd;
    int fields = std::min(kRealPerLine, kBlockValues - j * kRealPerLine);
    for (int f = 0; f < fields; ++f) {
      std::string_view v = field_view(l, static_cast<std::size_t>(f) * kSlot, kSlot);
      char* to = dest + static_cast<std::size_t>(j * kRealPerLine + f) * kSlot;
      std::fill(std::copy(v.begin(), v.end(), to), to + kSlot, ' ');
    }
  }
  return kReadOk;
}

// The channel's spectra, each as the fields the column files would show.
void Vol3Conversion::hand_on(RecordSink& sink) {
  std::size_t n = static_cast<std::size_t>(nPrds_);
  sink.spectra_channel(h_, std::span<const float>(damps_).first(static_cast<std::size_t>(nDamps_)),
                       std::span<const float>(prds_).first(n));
  static constexpr std::pair<Kind, const char*> kNames[] = {
      {kSa, "Sa"}, {kSv, "Sv"}, {kSd, "Sd"}, {kPsv, "PSV"}};
  for (auto [kind, name] : kNames) {
    if (!have_[static_cast<std::size_t>(kind)]) continue;
    for (int d = 1; d <= nDamps_; ++d) {
      // The view covers the first n slots of the block inside spectra_, which the next channel
      // refills; a sink that keeps the text has to copy it. Dampings count from 1 in slot but from
      // 0 for the sink.
      sink.spectrum(name, d - 1, std::string_view(slot(kind, d), n * kSlot), kSlot);
    }
  }
}

void Vol3Conversion::write_temp_file() {
  std::string name = spectra_temp_name(staChn_);
  if (run_.open_temporary(luSpc_, name) != 0) {
    stop_run("*Couldnt open file to write spectra temp file " + name);
  }
  TextWriter& out = run_.units.writer(luSpc_);
  // Turns the table round: spectra_ holds all periods of one kind and damping together, a line
  // holds all kinds and dampings of one period. Kinds not in the file are written as blanks so
  // that later groups keep their position. With 5 dampings a line has 4 x 5 x 10 = 200 characters,
  // and Sd of damping 2 starts at 2 x 50 + 10 = 110.
  for (int k = 0; k < nPrds_; ++k) {
    std::string& buf = out.direct();
    for (Kind kind : kTempFileOrder) {
      for (int d = 1; d <= nDamps_; ++d) {
        buf.append(slot(kind, d) + static_cast<std::size_t>(k) * kSlot, kSlot);
      }
    }
    buf += '\n';
    out.done_direct();
  }
  // Closed here because the unit is used again for the next channel and the column writer later
  // opens the file by name on a unit of its own.
  run_.units.close(luSpc_);
}

void Vol3Conversion::write_header_file() {
  std::string name = "Chn" + zero_padded(staChn_, 3) + "v3.Hdr";
  if (run_.opnfil(luHdr_, name, "output", 42) != 0) {
    stop_run("*Couldnt open file to write header");
  }
  write_header_lines(run_.units.writer(luHdr_), h_, kV3TextLines, kV3RealHeader);
  run_.units.close(luHdr_);
  // Counted only once the header file is written, so channels handed to a sink are not counted
  // here.
  ++run_.report.channels;
}

}  // namespace v3

int vol3_quintrel(Run& run, const std::string& infile, CommandRunner& runner, int ktest) {
  // The single file is both the only input and the base name. The span views the caller's string
  // without copying it, which is enough because the conversion ends before the call returns.
  return vol3_quintrel(run, std::span<const std::string>(&infile, 1), infile, runner, ktest);
}

int vol3_quintrel(Run& run, std::span<const std::string> inputs, const std::string& base,
                  CommandRunner& runner, int ktest) {
  v3::Vol3Conversion conversion(run, inputs, base, ktest);
  conversion.convert(runner);
  // The result is always 0; failures are dealt with inside convert and do not come back as a code.
  return 0;
}

}  // namespace quintrel
