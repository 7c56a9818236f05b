#include "volume/volume_layout.h"

#include "support/text.h"

namespace quintrel {

int volume_word(std::string_view line) {
  auto at = [&](std::size_t i) { return i < line.size() ? line[i] : ' '; };
  if (line.substr(0, 11) == "uncorrected" && at(11) == ' ') return 1;
  if (line.substr(0, 9) == "corrected" && at(9) == ' ') return 2;
  if (line.substr(0, 8) == "response") return 3;
  return 0;
}

int text_lines_of(int nVol) {
  return nVol == 1 ? 13 : nVol == 2 ? 25 : 30;
}
int real_values_of(int nVol) {
  return nVol == 1 ? 50 : 100;
}

ReadResult read_text_lines(TextReader& in, std::span<std::string> lines) {
  ReadResult r;
  for (std::string& l : lines) {
    std::string_view line;
    if (!in.next_line(line)) {
      r.status = kReadEnd;
      r.line = in.line_number() + 1;
      r.detail = "end of file";
      return r;
    }
    l = fit(line, kLineWidth);
  }
  return r;
}

ReadResult read_int_header(TextReader& in, ChannelHeaders& h) {
  return read_int_values(in, h.ints, kIntPerLine, kIntWidth);
}

ReadResult read_real_header(TextReader& in, ChannelHeaders& h, int nrhdr) {
  return read_real_values(in, std::span<float>(h.reals).first(static_cast<std::size_t>(nrhdr)),
                          kRealPerLine, kRealWidth, kRealDecimals);
}

namespace {

// The integer header follows the text header on 7 lines, the real header follows that.
std::string header_where(Place place, long line, int k, int per_line, int width,
                         std::string_view value, std::string_view meaning) {
  place.line += line + (k - 1) / per_line;
  place.at_end = false;
  int column = (k - 1) % per_line * width;
  return where_line(place, std::string(value) + " in columns " + std::to_string(column + 1) + "-" +
                               std::to_string(column + width) + ", " + std::string(meaning));
}

constexpr int kIntHeaderLines = (kIntHeaderCount + kIntPerLine - 1) / kIntPerLine;

}  // namespace

std::string int_header_where(const Place& first, int ntxt, int k, std::string_view value,
                             std::string_view meaning) {
  return header_where(first, ntxt, k, kIntPerLine, kIntWidth, value, meaning);
}

std::string real_header_where(const Place& first, int ntxt, int k, std::string_view value,
                              std::string_view meaning) {
  return header_where(first, ntxt + kIntHeaderLines, k, kRealPerLine, kRealWidth, value, meaning);
}

void write_header_lines(TextWriter& out, const ChannelHeaders& h, int ntxt, int nrhdr) {
  for (int i = 0; i < ntxt && i < kMaxTextLines; ++i) out.line(fit(h.txt[i], kLineWidth));
  std::string& buf = out.direct();
  for (int i = 0; i < kIntHeaderCount; ++i) {
    append_int(buf, h.ints[i], kIntWidth);
    if ((i + 1) % kIntPerLine == 0 || i + 1 == kIntHeaderCount) buf += '\n';
  }
  for (int i = 0; i < nrhdr && i < kMaxRealHeader; ++i) {
    append_real(buf, h.reals[i], kRealWidth, kRealDecimals);
    if ((i + 1) % kRealPerLine == 0 || i + 1 == nrhdr) buf += '\n';
  }
  out.done_direct();
}

}  // namespace quintrel
