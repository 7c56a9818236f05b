// The V1/V2 conversion: the channels of the file are read one after another, their
// headers checked and saved, their data blocks copied to channel temporary
// files (or, for a film record, to pair files), and after the last channel the
// column files are assembled.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "columns/channel_peaks.h"
#include "columns/chn_tmpfile.h"
#include "columns/hdr_file.h"
#include "columns/vol1_pairs.h"
#include "columns/write_cols.h"
#include "support/where.h"
#include "volume/volume_layout.h"

namespace quintrel {

struct Run;
class Sequencer;
class SharedWork;
class TextReader;

/// Reads the end-of-channel line from unit `lu`: true when it begins with `flag`;
/// a missing line is a fatal error, said to end `channel` ("channel 2").
/// `seen`, when given, receives the line read.
bool read_chn_endflag(Run& run, int lu, std::string_view flag,
                      std::string_view channel = "the channel", std::string* seen = nullptr);

class ChannelSplitter {
 public:
  enum class Outcome {
    kDone,      ///< every channel read and the column files assembled
    kResponse,  ///< a V3 channel was met: the file goes to the V3 conversion
  };
  ChannelSplitter(Run& run, std::string infile, int ktest);
  ~ChannelSplitter();
  ChannelSplitter(const ChannelSplitter&) = delete;
  ChannelSplitter& operator=(const ChannelSplitter&) = delete;
  /// The data files may be written by up to `helpers` threads while the splitter reads
  /// on, and a few of them fill the column files' rows (none: in turn), as long as the
  /// splitter lives.
  void share_jobs(std::size_t helpers);
  /// Reads the input file open on `lu` channel by channel, then the files `more` in
  /// turn on the same unit, as if they followed it in one file.
  Outcome split(int lu, std::span<const std::string> more = {});
  /// The volume number of the file (0 when no channel was read).
  int nVol() const { return nVol_; }

 private:
  static constexpr int kKinds = 3;  // acceleration, velocity, displacement
  Outcome split_channels(int lu, std::span<const std::string> more);
  bool next_channel(int lu, std::span<const std::string>& more, std::string_view& first);
  bool take_volume();
  void read_headers(TextReader& in);
  void check_channel();
  void identify();
  void copy_v1(TextReader& in, int lu);
  void copy_v2(TextReader& in, int lu);
  [[noreturn]] void missing_format_line(TextReader& in, const char* message, const char* word);
  void copy_block(TextReader& in, int lu, int kind, std::string_view avd, std::string_view word,
                  const std::string& line, const std::string& format);
  /// The jobs that write the block just announced to its temporary file, and the film
  /// channel's pairs to its pair file.
  void hand_over_block(TextReader& in, std::string_view avd, int npts, const std::string& block);
  void hand_over_pairs(TextReader& in);
  void take_spacing(int kind, std::string_view line, const std::string& where);
  void end_channel(int lu);
  void assemble(int nChns);
  void note_channel();
  /// The text header lines of the channel being read.
  std::span<const std::string> text_lines() const;
  void note_kind(int kind, std::string_view name);
  void take_peaks(int nChns);
  int v1_count() const;
  int v1_count_at() const;      // the integer header value that holds the V1 value count
  std::string channel() const;  // "channel 2", for the lines saying where
  std::string count_where(int k, long long n, const std::string& what) const;
  [[noreturn]] void step_changed(int kind);
  std::array<float, 3> header_steps() const;

  Run& run_;
  std::string infile_;
  std::string unit_line_;  ///< the announcing line of the block just read; none for film pairs
  int ktest_;
  int nVol_ = 0;
  int ntxt_ = 0, nrhdr_ = 0;
  int refVol_ = 0;

  // The channel being read, counted from 1.
  int ichn_ = 0;
  Place first_;  // its first line
  ChannelHeaders h_;
  int StaChn_ = 0;
  bool film_ = false;
  std::array<int, kKinds> npts_{};
  std::array<float, kKinds> dt_{};        // the header's time steps
  std::array<float, kKinds> used_{};      // the time steps the column files take
  std::array<long, kKinds> announced_{};  // the line announcing each block

  // The last descriptor analysed.
  int nperline_ = 0, nwidth_ = 0;
  std::string rdfmt_, wrfmt_;

  // Kept over the whole run.
  std::array<int, kMaxChannels> chnlist_{};
  std::array<std::array<int, kMaxChannels>, kKinds> widths_{};  // value width per kind, channel
  std::array<float, kKinds> refDt_{}, refUsed_{};
  std::array<float, kKinds> refStep_{};  // the first channel's time steps as its header holds them
  std::array<Place, kMaxChannels> firsts_;  // each channel's first line
  std::array<bool, kMaxChannels> films_{};  // V1 film channels, which have no temporary file
  std::array<int, kKinds> minPts_{};
  std::array<std::array<int, kMaxChannels>, kKinds> counts_{};  // value count per kind, channel

  HdrFileWriter hdr_;
  ChnTmpfileWriter tmp_;
  PairFileWriter pairs_;
  ColumnFileWriter cols_;
  ChannelPeaks peaks_;
  std::size_t first_row_ = 0;             // the channel table's row of the first channel
  std::unique_ptr<SharedWork> fill_;      // the column files' rows side by side
  std::unique_ptr<Sequencer> sequencer_;  // last: its jobs use the writers above
};

}  // namespace quintrel
