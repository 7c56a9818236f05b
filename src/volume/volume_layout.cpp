/*
 * Recognises which volume a channel's first line announces and moves its header sections between
 * text and ChannelHeaders. The volume number sets the count of text lines and real values, which
 * the callers pass back in as ntxt and nrhdr. Sections lie in the order text, integers, reals, and
 * the readers take them from one TextReader, so they must be called in that order. The
 * where-functions turn a value's number back into its line and columns by the same widths.
 */
#include "volume/volume_layout.h"

#include "support/text.h"

namespace quintrel {

namespace {

// Reads `what` at `i` of the lower-cased `s`, after any blanks; false when it is not there.
bool take(std::string_view s, std::size_t& i, std::string_view what) {
  while (i < s.size() && s[i] == ' ') ++i;
  // On a mismatch `i` stays past the blanks, so a caller that fails here has to start again from a
  // position of its own.
  if (s.substr(i, what.size()) != what) return false;
  i += what.size();
  return true;
}

// Reads a run of digits at `i`; false when there is none.
bool take_digits(std::string_view s, std::size_t& i) {
  std::size_t start = i;
  while (i < s.size() && is_digit(s[i])) ++i;
  return i > start;
}

}  // namespace

std::string_view cosmos_format_statement(std::string_view line) {
  std::string low = lowered(line);
  std::string_view s = low;
  // A parenthesis that opens something else doesn't end the search; the next one is tried.
  for (std::size_t at = s.find('('); at != std::string_view::npos; at = s.find('(', at + 1)) {
    std::size_t i = at + 1;
    if (!take(s, i, "format") || !take(s, i, "v") || !take_digits(s, i) || !take(s, i, ".") ||
        !take_digits(s, i) || !take(s, i, "with")) {
      continue;
    }
    while (i < s.size() && s[i] == ' ') ++i;
    // take_digits skips no blanks itself, hence the loop before it; the digits after "v" and "."
    // must follow directly.
    if (!take_digits(s, i) || !take(s, i, "text") || !take(s, i, "line")) continue;
    if (i < s.size() && s[i] == 's') ++i;
    if (!take(s, i, ")")) continue;
    // `i` and `at` were found in the lower-cased copy, so this cut relies on lowering keeping each
    // character's position.
    return line.substr(at, i - at);
  }
  return {};
}

int volume_word(std::string_view line) {
  if (!cosmos_format_statement(line).empty()) return 0;
  auto at = [&](std::size_t i) { return i < line.size() ? line[i] : ' '; };
  // Past the end `at` gives a blank, so a bare "uncorrected" counts, while "uncorrectedx" gives 0.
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
      return end_of_file(in);
    }
    l = fit(line, kLineWidth);
  }
  return r;
}

ReadResult read_int_header(TextReader& in, ChannelHeaders& h) {
  return read_int_values(in, h.ints, kIntPerLine, kIntWidth);
}

// `nrhdr` must lie between 0 and kMaxRealHeader, as `first` doesn't check it; reals beyond it keep
// their values.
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

// Rounded up: (100 + 15) / 16 = 7, the last line holding four values.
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
    // The second test ends a part-filled last line: 50 reals make six lines of eight and one of
    // two.
    if ((i + 1) % kRealPerLine == 0 || i + 1 == nrhdr) buf += '\n';
  }
  out.done_direct();
}

}  // namespace quintrel
