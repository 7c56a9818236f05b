// Writes V3 files for the tests: every section of a channel as real files
// have it (CRLF ends, 81-character text lines, 8 fields of 10 to a line),
// with switches for the departures the tests need. Each spectrum value tells
// its channel, kind, damping and period, so every output field can be checked.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace quintrel::testing {

/// Kinds in the order their blocks stand in a damping block.
enum V3Kind { kV3Sd, kV3Sv, kV3Sa, kV3Psv };

/// The 10-character text of one value: "1.31005" for station 1, Sa (kind 2 -> digit 3),
/// damping 1, period 5; negative for even periods; right-aligned.
inline std::string spectrum_value(int sta, int kind, int d, int k) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s%d.%d%d%03d", k % 2 ? "" : "-", sta, kind + 1, d, k);
  std::string v(buf);
  return std::string(v.size() < 10 ? 10 - v.size() : 0, ' ') + v;
}

/// Period k as the file holds it: 0.040 x k with 3 decimals.
inline double period_of(int k) {
  return 40 * k / 1000.0;
}

inline std::string fixed(double v, int width, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, v);
  return buf;
}

/// Text header line i (1 to 30) of a channel, without its trailing blank.
inline std::string text_line(int sta, int i) {
  switch (i) {
    case 1:
      return "RESPONSE SPECTRA: PSV, PSA & FS   CHANNEL " + std::to_string(sta);
    case 4:
      return "STATION 00101 HILLSIDE RESERVOIR, LOWER DECK";
    case 6:
      return "RECORD 94001-A7  TRIGGER 04:31:58 GMT";
    case 8:
      return "EARTHQUAKE OF JAN 17, 1994 04:31 PST";
    case 9:
      return "CHN " + std::to_string(sta) + ": 90 DEG, FREE FIELD";
    default:
      return "HEADER LINE " + std::to_string(i) + " OF CHN " + std::to_string(sta);
  }
}

struct V3Channel {
  int sta = 1;
  std::vector<float> damps = {0.02f, 0.05f};
  int nPrds = 2;
  std::optional<int> nDamps;  ///< Ihdr(69); by default the number of damping values
  int blocks = -1;            ///< damping blocks written before the end line; -1: nDamps
  std::string title = "Data of Sd,Sv,Sa,Pssv :";
  std::vector<int> kinds = {kV3Sd, kV3Sv, kV3Sa, kV3Psv};  ///< blocks in a damping block
  int skipped = 0;                                         ///< ttSd.. blocks after them
  std::vector<std::string> search = {"Fourier amplitude spectra :"};
  bool fourier_block = true;
  std::string end = "/&";
  int ihdr29 = 32, ihdr30 = 29;

  int damp_count() const { return nDamps.value_or(static_cast<int>(damps.size())); }
};

/// Integer header line r (0 to 6) of a channel: 16 values in 5 characters, 4 on the last.
inline std::string int_line(const V3Channel& c, int r) {
  std::string s;
  for (int j = 16 * r; j < 16 * r + 16 && j < 100; ++j) {
    int k = j + 1, v = k % 7;
    if (k == 3) v = c.sta;
    if (k == 29) v = c.ihdr29;
    if (k == 30) v = c.ihdr30;
    if (k == 68) v = c.nPrds;
    if (k == 69) v = c.damp_count();
    s += fixed(v, 5, 0);
  }
  return s;
}

/// Real header line r (0 to 12): 8 values with 3 decimals in 10 characters, 4 on the last.
inline std::string real_line(int r) {
  std::string s;
  for (int j = 8 * r; j < 8 * r + 8 && j < 100; ++j) s += fixed(j * 1.25 - 20, 10, 3);
  return s;
}

/// Lines of 8 fields of 10 characters; at least one line.
inline std::vector<std::string> field_lines(const std::vector<std::string>& fields) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < fields.size(); i += 8) {
    std::string l;
    for (std::size_t j = i; j < i + 8 && j < fields.size(); ++j) l += fields[j];
    lines.push_back(l);
  }
  if (lines.empty()) lines.push_back("");
  return lines;
}

/// The 13 lines of one spectrum block of 100 values.
inline std::vector<std::string> spectrum_block(int sta, int kind, int d) {
  std::vector<std::string> f;
  for (int k = 1; k <= 100; ++k) f.push_back(spectrum_value(sta, kind, d, k));
  return field_lines(f);
}

inline void append(std::vector<std::string>& to, const std::vector<std::string>& lines) {
  to.insert(to.end(), lines.begin(), lines.end());
}

/// The 50 header lines of a channel as its header file holds them (text lines in 80).
inline std::vector<std::string> header_lines(const V3Channel& c) {
  std::vector<std::string> h;
  for (int i = 1; i <= 30; ++i) {
    std::string t = text_line(c.sta, i);
    t.resize(80, ' ');
    h.push_back(t);
  }
  for (int r = 0; r < 7; ++r) h.push_back(int_line(c, r));
  for (int r = 0; r < 13; ++r) h.push_back(real_line(r));
  return h;
}

/// All lines of one channel.
inline std::vector<std::string> v3_channel(const V3Channel& c) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 30; ++i) {
    std::string t = text_line(c.sta, i);
    t.resize(81, ' ');  // real files carry a trailing blank
    lines.push_back(t);
  }
  for (int r = 0; r < 7; ++r) lines.push_back(int_line(c, r));
  for (int r = 0; r < 13; ++r) lines.push_back(real_line(r));
  std::vector<std::string> d, p;
  for (float v : c.damps) d.push_back(fixed(v, 10, 3));
  for (int k = 1; k <= c.nPrds; ++k) p.push_back(fixed(period_of(k), 10, 3));
  append(lines, field_lines(d));
  append(lines, field_lines(p));
  append(lines, c.search);
  if (c.fourier_block) {
    for (int r = 0; r < 13; ++r) lines.push_back("  0.123E-01  0.456E-02");
  }
  int blocks = c.blocks < 0 ? c.damp_count() : c.blocks;
  for (int n = 1; n <= blocks; ++n) {
    lines.push_back(c.title);
    for (int kind : c.kinds) append(lines, spectrum_block(c.sta, kind, n));
    for (int t = 0; t < c.skipped; ++t) append(lines, spectrum_block(c.sta, 9, n));
  }
  lines.push_back(c.end);
  return lines;
}

inline std::vector<std::string> v3_file(const std::vector<V3Channel>& channels) {
  std::vector<std::string> lines;
  for (const V3Channel& c : channels) append(lines, v3_channel(c));
  return lines;
}

}  // namespace quintrel::testing
