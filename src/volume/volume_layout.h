// The volume file layout as the program reads it: line counts and field widths
// of the header sections, the header values the program uses, the volume words
// and the end-of-channel marker. Header values are numbered from 1, as in the
// format's own description: ihdr(3) is the station channel number.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "support/fixed_io/fixed_io.h"
#include "support/where.h"

namespace quintrel {

inline constexpr int kMaxChannels = 50;
inline constexpr std::size_t kLineWidth = 80;
inline constexpr std::string_view kEndOfChannel = "/&";

inline constexpr int kIntHeaderCount = 100;
inline constexpr int kIntPerLine = 16;
inline constexpr int kIntWidth = 5;
inline constexpr int kRealPerLine = 8;
inline constexpr int kRealWidth = 10;
inline constexpr int kRealDecimals = 3;
inline constexpr int kMaxTextLines = 30;
inline constexpr int kMaxRealHeader = 100;

/// The volume number named by a channel's lower-cased first line: 1 "uncorrected ",
/// 2 "corrected ", 3 "response"; 0 when the line carries no volume word, or opens a
/// file of the COSMOS strong-motion format, whose first words are the same.
int volume_word(std::string_view lowered_line);

/// The "(Format v01.20 with 13 text lines)" statement of a first line of the COSMOS
/// strong-motion format, as it stands in `line` (letters in any case, blanks around the
/// words free); empty when the line holds none.
std::string_view cosmos_format_statement(std::string_view line);

/// Text lines and real values of the headers of volume `nVol` (1, 2 or 3).
int text_lines_of(int nVol);
int real_values_of(int nVol);

/// The three header sections of one channel.
struct ChannelHeaders {
  std::array<std::string, kMaxTextLines> txt;  ///< each exactly 80 characters
  std::array<std::int32_t, kIntHeaderCount> ints{};
  std::array<float, kMaxRealHeader> reals{};

  /// Text line k, integer k and real k, counted from 1.
  const std::string& Txthdr(int k) const { return txt[static_cast<std::size_t>(k - 1)]; }
  std::int32_t Ihdr(int k) const { return ints[static_cast<std::size_t>(k - 1)]; }
  float Rhdr(int k) const { return reals[static_cast<std::size_t>(k - 1)]; }
};

/// Reads lines as 80-character texts (cut or blank-filled).
ReadResult read_text_lines(TextReader& in, std::span<std::string> lines);
/// Reads the 100 integer header values (7 lines).
ReadResult read_int_header(TextReader& in, ChannelHeaders& h);
/// Reads the first `nrhdr` real header values, 8 to a line.
ReadResult read_real_header(TextReader& in, ChannelHeaders& h, int nrhdr);

/// The where-line of header value `k` (counted from 1) of a channel whose first line
/// is `first` and whose text header has `ntxt` lines: the value's line, then `value`
/// as found, its columns and `meaning` ("  line 29 of f.v2: 0 in columns 16-20, ...").
std::string int_header_where(const Place& first, int ntxt, int k, std::string_view value,
                             std::string_view meaning);
std::string real_header_where(const Place& first, int ntxt, int k, std::string_view value,
                              std::string_view meaning);

/// Writes the headers in the layout they were read in: `ntxt` text lines of 80
/// characters, the 100 integers 16 to a line in 5 characters, the first `nrhdr`
/// reals 8 to a line with 3 decimals in 10 characters.
void write_header_lines(TextWriter& out, const ChannelHeaders& h, int ntxt, int nrhdr);

}  // namespace quintrel
