// The spectra column files of the V3 conversion: one file per spectrum kind, the
// periods in the first column and one column per channel and damping value,
// joined side by side from the channels' spectra temporary files.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/announcements.h"
#include "volume/volume_layout.h"

namespace quintrel {

struct Run;

/// Characters of one spectrum value, in the V3 file and in the temporary files.
inline constexpr int kSpectrumValueWidth = 10;

/// "Chn" + the station channel number in three digits + "v3.spc" ("Chn007v3.spc").
std::string spectra_temp_name(int staChn);

/// The damping in per cent as the headings show it: the integer part of
/// damping x 100 + 0.4, in at least 2 digits with leading zeros ("05", "100").
std::string percent_digits(float damping);

/// The heading stem colHdr of one damping: "  " + the first 2 characters of `kind` +
/// per cent + "%Ch" ("  Sa05%Ch"); for "PSV" it begins " Psv" (" Psv05%Ch").
std::string heading_stem(std::string_view kind, float damping);

/// Writes the spectra column files; keeps its unit numbers for the whole run.
class SpectraFile {
 public:
  explicit SpectraFile(Run& run);

  /// Writes the column file of `kind` ("Sa", "Sv", "Sd" or "PSV") from the spectra
  /// temporary files of the channels in `chnlist`; returns 0. A file that cannot be
  /// opened, or a temporary file shorter than `nPrds` lines, ends the run.
  int write_spectra_file(std::string_view kind, int nChns, int nDamps, std::span<const float> damps,
                         int nPrds, std::span<const float> prds,
                         std::span<const std::int32_t> chnlist, const std::string& infile,
                         int ktest);
  /// The lines saying where each channel's station number stands, shown when its
  /// temporary file cannot be opened (two channels of one number share one).
  void name_channels(std::vector<std::string> where) { where_ = std::move(where); }

 private:
  void open_temp_files(std::span<const std::int32_t> chnlist, int nChns);
  void write_rows(int group, int nChns, int nDamps, int nPrds, std::span<const float> prds);

  Run& run_;
  int lu_ = -1;                           // the spectra column file
  std::array<int, kMaxChannels> chn_lu_;  // one per channel slot, taken when first needed
  std::vector<std::string> where_;        // see name_channels
};

}  // namespace quintrel
