#include "testing/volume_files.h"

#include <cstdio>
#include <cstdlib>

namespace quintrel::testing {

namespace {

std::string padded(const std::string& s, std::size_t n) {
  std::string out = s.substr(0, n);
  out.resize(n, ' ');
  return out;
}

std::vector<std::string> text_header(int vol, int chn) {
  int n = vol == 1 ? 13 : 25;
  std::vector<std::string> text;
  text.push_back(vol == 1 ? "UNCORRECTED ACCELEROGRAM DATA" : "CORRECTED ACCELEROGRAM DATA");
  for (int k = 2; k <= n; ++k) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "TEXT LINE %02d OF CHN %03d", k, chn);
    text.push_back(buf);
  }
  for (std::string& l : text) l = padded(l, 81);
  return text;
}

// A real header field of 10 characters: 3 decimals, or as many more as the value needs.
std::string real_field(double v) {
  char buf[40];
  for (int d = 3; d <= 7; ++d) {
    std::snprintf(buf, sizeof buf, "%10.*f", d, v);
    if (std::strtod(buf, nullptr) == v) break;
  }
  return buf;
}

}  // namespace

std::vector<std::string> BlockSpec::lines() const {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < fields.size(); i += static_cast<std::size_t>(per_line)) {
    std::string l;
    for (std::size_t j = i; j < fields.size() && j < i + static_cast<std::size_t>(per_line); ++j)
      l += fields[j];
    out.push_back(l);
  }
  return out;
}

std::string field_text(int width, int seed) {
  // Digits from a small generator: "-12.345678" for width 10, every column used.
  unsigned x = static_cast<unsigned>(seed) * 2654435761u + 12345u;
  auto digit = [&] {
    x = x * 1103515245u + 12345u;
    return static_cast<char>('0' + (x >> 16) % 10);
  };
  bool neg = seed % 3 == 0;
  std::string s = neg ? "-" : "";
  s += static_cast<char>('1' + (x >> 8) % 9);
  s += digit();
  s += '.';
  while (static_cast<int>(s.size()) < width) s += digit();
  if (!neg && width > 4) s.pop_back(), s.insert(0, " ");
  return s.substr(0, static_cast<std::size_t>(width));
}

BlockSpec make_block(const std::string& label, int npts, int per_line, int width,
                     const std::string& descriptor, int seed) {
  BlockSpec b;
  char buf[80];
  std::snprintf(buf, sizeof buf, "%-5s %6d POINTS AT EQUAL INTERVALS, UNITS CM/SEC2 ",
                label.c_str(), npts);
  b.announce = padded(std::string(buf) + descriptor, 81);
  b.per_line = per_line;
  b.width = width;
  for (int i = 0; i < npts; ++i) b.fields.push_back(field_text(width, seed * 100003 + i));
  return b;
}

std::vector<std::string> ChannelSpec::lines() const {
  std::vector<std::string> out = text;
  for (int i = 0; i < 100; i += 16) {
    std::string l;
    for (int k = i; k < i + 16 && k < 100; ++k) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "%5d", ihdr[static_cast<std::size_t>(k)]);
      l += buf;
    }
    out.push_back(l);
  }
  int nr = vol == 1 ? 50 : 100;
  for (int i = 0; i < nr; i += 8) {
    std::string l;
    for (int k = i; k < i + 8 && k < nr; ++k) {
      l += real_field(rhdr[static_cast<std::size_t>(k)]);
    }
    out.push_back(l);
  }
  for (const BlockSpec& b : blocks) {
    out.push_back(b.announce);
    for (const std::string& l : b.lines()) out.push_back(l);
  }
  for (const std::string& l : pair_lines) out.push_back(l);
  out.push_back(end_line);
  return out;
}

namespace {

// A channel of volume `vol` with its text header, station number and the text
// lengths that the identification lines take.
ChannelSpec channel_of(int vol, int chn) {
  ChannelSpec c;
  c.vol = vol;
  c.text = text_header(vol, chn);
  c.ihdr[2] = chn;
  c.ihdr[28] = 24;
  c.ihdr[29] = 6;
  return c;
}

}  // namespace

ChannelSpec v1_channel(int chn, int npts, const std::string& descriptor, double dt_ms) {
  ChannelSpec c = channel_of(1, chn);
  c.ihdr[32] = npts;
  c.rhdr[12] = dt_ms;
  c.rhdr[0] = -999.0;
  c.blocks.push_back(make_block("ACCEL", npts, 8, 10, descriptor, chn));
  return c;
}

ChannelSpec v1_film_channel(int chn, int npts) {
  ChannelSpec c = v1_channel(chn, npts);
  c.ihdr[7] = 1;
  c.blocks.clear();
  std::string l;
  for (int i = 0; i < npts; ++i) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%7.3f%7.3f", i * 0.01, ((i * 37 + chn) % 200 - 100) / 100.0);
    l += buf;
    if (i % 5 == 4 || i + 1 == npts) {
      c.pair_lines.push_back(l);
      l.clear();
    }
  }
  return c;
}

ChannelSpec v2_channel(int chn, int npts, double dt) {
  ChannelSpec c = channel_of(2, chn);
  c.ihdr[52] = npts;
  c.ihdr[63] = npts;
  c.ihdr[65] = npts;
  c.rhdr[60] = dt;
  c.rhdr[73] = dt;
  c.rhdr[74] = dt;
  const char* labels[] = {"ACCEL", "VELOC", "DISPL"};
  for (int k = 0; k < 3; ++k) {
    c.blocks.push_back(make_block(labels[k], npts, 8, 10, "(8f10.3)", chn * 3 + k));
  }
  return c;
}

std::string volume_file(const std::vector<ChannelSpec>& channels) {
  std::string s;
  for (const ChannelSpec& c : channels) {
    for (const std::string& l : c.lines()) s += l + "\r\n";
  }
  return s;
}

int MemoryRun::open_input(const std::string& name) {
  int lu = run.nextlu();
  run.opnfil(lu, name, "input", 2);
  return lu;
}

std::string MemoryRun::finish() {
  run.units.close_all();
  console.finish();
  return out.str();
}

std::string lf(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

}  // namespace quintrel::testing
