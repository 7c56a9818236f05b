// The state of a V3 conversion while it reads a channel, shared by the files of
// the V3 conversion: the conversion itself and the channel's entry in the channel table.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "spectra/spectra_file_writer.h"
#include "spectra/word_and_status_check.h"
#include "support/fixed_io/fixed_io.h"
#include "support/run.h"
#include "support/where.h"
#include "volume/volume_layout.h"

namespace quintrel {

class CommandRunner;
class RecordSink;

namespace v3 {

constexpr int kV3TextLines = 30;
constexpr int kV3RealHeader = 100;
constexpr int kMaxDampings = 5;
constexpr int kMaxPeriods = 100;
constexpr int kBlockValues = 100;  // a spectrum block always holds 100, whatever nPrds is
constexpr int kBlockLines = 13;
constexpr int kSearchLines = 5;
constexpr int kMaxStation = 999;  // the file names hold three digits

// Kinds in the order of the damping blocks; the temporary file has another order.
enum Kind { kSd, kSv, kSa, kPsv, kSpectrumKinds };
constexpr std::array<Kind, kSpectrumKinds> kTempFileOrder = {kSa, kSv, kSd, kPsv};

enum Flag { kHaveSd, kHaveSv, kHaveSa, kHavePsv, kHaveTtSd, kHaveTtSv, kHaveTtSa, kFlags };

constexpr std::size_t kSlot = static_cast<std::size_t>(kSpectrumValueWidth);
constexpr std::size_t kBlockChars = kBlockValues * kSlot;

class Vol3Conversion {
 public:
  /// Reads `inputs` in turn as one file; the spectra files are named from `infile`.
  Vol3Conversion(Run& run, std::span<const std::string> inputs, const std::string& infile,
                 int ktest)
      : run_(run), inputs_(inputs), infile_(infile), ktest_(ktest), writer_(run) {}
  void convert(CommandRunner& runner);

 private:
  bool read_channel(int iChn);
  void check(int status, std::string_view msg, std::string_view where = {}) {
    err_check(run_, status, 0, msg, "stop", where);
  }
  void check_read(const ReadResult& r, std::string_view msg, const std::string& part);
  std::string at_end(const std::string& what) { return where_line(place_of(in(), true), what); }
  std::string of_channel() const { return " of channel " + std::to_string(iChn_); }
  void check_counts(int iChn);
  void log_identification(int iChn);
  ReadResult read_reals(std::span<float> table, int n);
  bool read_current_line();
  void fourier_search(int iChn);
  void read_damping_blocks(int iChn);
  void set_presence_flags();
  int read_spectrum_block(char* dest);
  void hand_on(RecordSink& sink);
  void write_temp_file();
  void write_header_file();
  void read_end_of_channel();
  void note_channel();
  void trace_headers() const;
  std::string count_where(int k, int value, const std::string& meaning) const;
  char* slot(Kind kind, int nDmp) {
    return spectra_.data() +
           (static_cast<std::size_t>(kind) * kMaxDampings + nDmp - 1) * kBlockChars;
  }
  TextReader& in() { return run_.units.reader(luV3_); }

  bool next_input();

  Run& run_;
  std::span<const std::string> inputs_;  // those still to be opened
  const std::string& infile_;
  int ktest_;
  SpectraFile writer_;
  int luV3_ = -1, luHdr_ = -1, luSpc_ = -1;

  ChannelHeaders h_;
  std::array<float, kMaxDampings> damps_{};
  std::array<float, kMaxPeriods> prds_{};
  // [kind][damping][period] of 10-character texts.
  std::array<char, kSpectrumKinds * kMaxDampings * kBlockChars> spectra_;
  std::array<std::int32_t, kMaxChannels> chnlist_{};
  std::array<bool, kFlags> have_{};
  std::string line_ = std::string(kLineWidth, ' ');  // the last search or title line
  int nChns_ = 0, staChn_ = 0, nPrds_ = 0, nDamps_ = 0;
  int iChn_ = 0;  // the channel being read
  int firstPrds_ = 0, firstDamps_ = 0;
  Place first_;                             // the first line of the channel being read
  std::vector<std::string> station_where_;  // each channel's station number, where it stands
};

}  // namespace v3
}  // namespace quintrel
