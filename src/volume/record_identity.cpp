// Only the headers are read, never a data block, so a check of many inputs costs a
// few lines of each.
#include "volume/record_identity.h"

#include <algorithm>

#include "platform/text_file.h"
#include "support/text.h"
#include "support/where.h"

namespace quintrel {

namespace {

// The count comes from a file's header, so it is clamped before the cast: -5 gives an empty text
// instead of turning into a huge size.
std::string head(const std::string& text, long long n) {
  return text.substr(0, static_cast<std::size_t>(std::clamp<long long>(n, 0, kLineWidth)));
}

}  // namespace

std::string station_name(const ChannelHeaders& h, int nVol) {
  // Widened before the 4 is added, so that a count near the integer limit cannot overflow.
  std::string line =
      head(h.Txthdr(nVol == 3 ? 8 : nVol + 5), static_cast<long long>(h.Ihdr(30)) + 4);
  return std::string(trim(line));
}

RecordLines record_lines(const ChannelHeaders& h, int nVol) {
  // A V3 file keeps the same facts in other text lines.
  int event = nVol == 3 ? 4 : nVol + 1;
  int station = nVol == 3 ? 8 : nVol + 5;
  int record = nVol == 3 ? 6 : nVol + 3;
  return {head(h.Txthdr(event), h.Ihdr(29)),
          head(h.Txthdr(station), static_cast<long long>(h.Ihdr(30)) + 4) +
              h.Txthdr(record).substr(0, 17)};
}

std::optional<RecordIdentity> read_identity(TextReader& in, std::string& why) {
  ChannelHeaders h;
  std::string_view first;
  if (!in.next_line(first)) {
    why = "holds no channel";
    return std::nullopt;
  }
  // The line that tells the volume is also the first text line; it is already consumed, so the
  // reading below fills the array from index 1 with one line fewer.
  h.txt[0] = fit(first, kLineWidth);
  RecordIdentity id;
  id.nVol = volume_word(lowered(h.txt[0]));
  if (id.nVol == 0) {
    why = "is not a volume file: " + quoted(h.txt[0]) +
          " does not begin with \"UNCORRECTED\", \"CORRECTED\" or \"RESPONSE\"";
    return std::nullopt;
  }
  int ntxt = text_lines_of(id.nVol);
  ReadResult text = read_text_lines(
      in, std::span<std::string>(h.txt).subspan(1, static_cast<std::size_t>(ntxt - 1)));
  // Each header is read only when the one before it succeeded; otherwise the earlier result is
  // passed along. So the last result holds the first failure, whichever header it came from.
  ReadResult ints = text.status == kReadOk ? read_int_header(in, h) : text;
  ReadResult reals =
      ints.status == kReadOk ? read_real_header(in, h, real_values_of(id.nVol)) : ints;
  const char* part = text.status != kReadOk   ? "text header"
                     : ints.status != kReadOk ? "integer header"
                                              : "real header";
  if (reals.status == kReadEnd) {
    why = std::string("ends inside the ") + part + " of its first channel";
    return std::nullopt;
  }
  if (reals.status != kReadOk) {
    why = "has a bad " + std::string(part) + ": " + reals.detail + " in line " +
          std::to_string(reals.line);
    return std::nullopt;
  }
  id.station = h.Ihdr(3);
  id.lines = record_lines(h, id.nVol);
  if (id.nVol == 1) {
    id.film = h.Ihdr(8) == 1;
    // Only the V1 step is divided by 1000 (5 becomes 0.005); its other two steps stay 0, as do all
    // three of a V3 channel.
    id.dt[0] = h.Rhdr(13) / 1000.0f;
  } else if (id.nVol == 2) {
    id.film = h.Ihdr(8) == 1;
    id.dt = {h.Rhdr(61), h.Rhdr(74), h.Rhdr(75)};
  } else {
    id.nPrds = h.Ihdr(68);
    id.nDamps = h.Ihdr(69);
  }
  return id;
}

}  // namespace quintrel
