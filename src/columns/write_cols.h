// Column assembly: the channel temporary files of one block kind read side by
// side and joined, row by row, into one column file with the time in front.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/announcements.h"

namespace quintrel {

struct Run;
class TextReader;
class TextWriter;

/// The column file's extension by block kind: ".ac1" (A1), ".vel", ".dis", else ".acc".
std::string column_extension(std::string_view avd);

/// The heading line of a column file of kind `avd` over the channels `chnlist`.
std::string column_heading(std::string_view avd, std::span<const int> chnlist);

/// How a run of rows is filled: `ways` groups of channels side by side, group g by
/// `each(n, part)` calling part(0) .. part(n - 1) and returning when all are done.
/// One way fills every channel in turn.
struct FillWays {
  std::size_t ways = 1;
  std::function<void(std::size_t n, const std::function<void(std::size_t)>& part)> each;
};

/// Writes column files; keeps its unit numbers (column file, one per channel slot).
class ColumnFileWriter {
 public:
  explicit ColumnFileWriter(Run& run) : run_(run) {}
  /// Fills later runs of rows `ways` ways, where every channel's file allows it.
  void fill_side_by_side(FillWays ways) { ways_ = std::move(ways); }
  /// Joins the first `npts` lines of the temporary files of kind `avd` of the first
  /// `nChns` channels of `chnlist`; channel i's values are `nwidth[i]` wide. With
  /// `counts` (each channel's value count), the values left out are logged.
  int write_cols(const std::string& infile, std::string_view avd, int nChns,
                 std::span<const int> chnlist, int npts, float dt, std::span<const int> nwidth,
                 int ktest, std::span<const int> counts = {});
  /// The lines saying where each channel stands, shown when its temporary file cannot be
  /// opened.
  void name_channels(std::vector<std::string> where) { where_ = std::move(where); }

 private:
  static constexpr std::size_t kNoGap = static_cast<std::size_t>(-1);
  /// Bytes of rows filled at a time side by side: larger runs, as each run costs a
  /// meeting of the ways.
  static constexpr std::size_t kSideBySideRun = 1 << 18;
  /// The first field in row order that could not be filled.
  struct Gap {
    int row;                 // row of the run, or the run's length when none
    std::size_t chn;         // its channel; kNoGap when none
    std::exception_ptr why;  // the read failure; none when the file just ended
  };
  TextWriter& open(const std::string& name, std::string_view avd, std::span<const int> chns);
  int lay_out(std::span<const int> nwidth);
  void lay_out_rows(std::string& buf, int j0, int rows, float dt);
  void fill(std::string& buf, int j0, int rows, std::span<const int> nwidth);
  void announce(const std::string& name, std::string_view avd, std::span<const int> chns, int npts,
                float dt, std::span<const int> nwidth, std::span<const int> counts);
  Gap fill_channels(char* base, std::size_t c0, std::size_t c1, int rows,
                    std::span<const int> nwidth);
  std::size_t fill_rows(std::string& buf, int rows, std::span<const int> nwidth);
  [[noreturn]] void fail(int j0);
  Run& run_;
  int lu_ = -1;
  std::size_t fields_ = 0;            // characters of a row after the time and its blank
  std::vector<std::size_t> cols_;     // where each channel's field starts in the fields
  std::vector<std::size_t> starts_;   // where each row's fields start in the buffer
  std::string time_;                  // a time that takes more than 8 characters
  Gap gap_{0, kNoGap, nullptr};       // the first missing field of the last run of rows
  FillWays ways_;                     // see fill_side_by_side
  std::size_t groups_ = 1;            // groups of channels of the current call
  std::vector<Gap> gaps_;             // one per group
  std::vector<int> slots_;            // unit number of each channel slot, -1 until taken
  std::vector<TextReader*> readers_;  // the open slots of the current call
  std::vector<std::string> where_;    // see name_channels
};

}  // namespace quintrel
