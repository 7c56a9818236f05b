// Small V1 and V2 volume files built in code, shaped as real files are: CRLF
// line ends, 81-character upper-case header lines, fields that fill their
// width; and a run of the program's parts over an in-memory file system.
#pragma once

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "testing/run_fixture.h"
#include "testing/test_support.h"

namespace quintrel::testing {

/// One data block: its announcing line and its values, each `width` characters.
struct BlockSpec {
  std::string announce;
  int per_line = 8;
  int width = 10;
  std::vector<std::string> fields;
  /// The data lines, `per_line` fields to a line.
  std::vector<std::string> lines() const;
};

/// A value text of exactly `width` characters that fills the field, made from `seed`.
std::string field_text(int width, int seed);

/// A block of `npts` values announced by "LABEL  npts POINTS ... descriptor".
BlockSpec make_block(const std::string& label, int npts, int per_line, int width,
                     const std::string& descriptor, int seed);

/// One channel of a V1 or V2 file.
struct ChannelSpec {
  int vol = 2;
  std::vector<std::string> text;  ///< 13 (V1) or 25 (V2) text lines
  std::array<int, 100> ihdr{};
  std::array<double, 100> rhdr{};
  std::vector<BlockSpec> blocks;        ///< V1 digital: 1; V2: acceleration, velocity, displacement
  std::vector<std::string> pair_lines;  ///< V1 film: the pair lines
  std::string end_line = "/&";
  /// The channel's lines in file order.
  std::vector<std::string> lines() const;
};

/// A V1 digital channel: `npts` values in Ihdr(33), Rhdr(13) = dt in ms.
ChannelSpec v1_channel(int chn, int npts, const std::string& descriptor = "(8f10.3)",
                       double dt_ms = 5.0);
/// A V1 film channel with `npts` pairs (time i * 0.01, acceleration from the seed).
ChannelSpec v1_film_channel(int chn, int npts);
/// A V2 channel with `npts` values in each block, all "(8f10.3)", time steps `dt`.
ChannelSpec v2_channel(int chn, int npts, double dt = 0.005);

/// The file of these channels, CRLF line ends.
std::string volume_file(const std::vector<ChannelSpec>& channels);

/// The program's parts over an in-memory file system, with the log file open.
struct MemoryRun : RunFixture {
  MemoryRun() { open_log(); }
  /// Opens an input file placed in `fs` and returns its unit.
  int open_input(const std::string& name);
  /// Closes every unit (saving the files) and returns the console output.
  std::string finish();
};

/// Lines joined, each ended by LF (as the program writes its files).
std::string lf(const std::vector<std::string>& lines);

}  // namespace quintrel::testing
