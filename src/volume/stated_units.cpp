// Units are read the way the headers of these files write them. A block's
// announcing line says "... AT .005 SEC, IN G.", "(UNITS: CM/SEC/SEC)" or "in
// units of g ."; the text header says "ACCELERATION IN CM/SEC/SEC, VELOCITY IN
// CM/SEC", "UNITS OF UNCOR ACCEL ARE SEC AND G/10." or, for spectra, "SD IN
// CM, SV AND PSV IN CM/SEC, SA IN G." and "Units for spectra are inches and
// sec, except Sa is in fraction of g.". A word that is not a unit is never
// taken for one.
#include "volume/stated_units.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "support/text.h"
#include "volume/block_kinds.h"

namespace quintrel {

namespace {

bool word_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

// The first place at or after `from` of `word` (lower case) in the lower-cased `hay`
// as a whole word; npos when there is none.
std::size_t find_word(std::string_view hay, std::string_view word, std::size_t from = 0) {
  for (std::size_t at = hay.find(word, from); at != std::string::npos;
       at = hay.find(word, at + 1)) {
    bool starts = at == 0 || !word_char(hay[at - 1]);
    std::size_t end = at + word.size();
    if (starts && (end >= hay.size() || !word_char(hay[end]))) return at;
  }
  return std::string::npos;
}

// The token of `text` at or after `from` (blanks skipped), up to a blank, a comma, a
// semicolon or a parenthesis, its closing periods cut; "fraction of g" is one token.
std::string_view token_at(std::string_view text, std::size_t from, std::size_t* end = nullptr) {
  std::size_t b = text.find_first_not_of(' ', std::min(from, text.size()));
  if (b == std::string_view::npos) return {};
  std::size_t e = text.find_first_of(" ,;()", b);
  if (e == std::string_view::npos) e = text.size();
  std::string_view t = text.substr(b, e - b);
  std::string low = lowered(text);
  if (lowered(t) == "fraction") {
    std::size_t of = find_word(low, "of", e);
    std::size_t g = of == std::string::npos ? of : find_word(low, "g", of + 2);
    if (g != std::string::npos && trim(low.substr(e, of - e)).empty() &&
        trim(low.substr(of + 2, g - of - 2)).empty()) {
      e = g + 1;
      t = text.substr(b, e - b);
    }
  }
  if (end) *end = e;
  while (!t.empty() && t.back() == '.') t.remove_suffix(1);
  return t;
}

StatedUnit as_unit(std::string_view written) {
  std::string unit = unit_word(written);
  if (unit.empty()) return {};
  return {unit, std::string(written)};
}

// "(UNITS: CM/SEC)", "in units of g .", "Units of uncor data are sec and g .": the
// statements that name no kind.
StatedUnit general_statement(std::string_view line) {
  std::string low = lowered(line);
  for (std::size_t at = find_word(low, "units"); at != std::string::npos;
       at = find_word(low, "units", at + 1)) {
    std::size_t after = at + 5;
    if (after < low.size() && low[after] == ':') {
      if (StatedUnit u = as_unit(token_at(line, after + 1)); !u.unit.empty()) return u;
      continue;
    }
    std::size_t of = find_word(low, "of", after);
    if (of == std::string::npos || !trim(low.substr(after, of - after)).empty()) continue;
    if (StatedUnit u = as_unit(token_at(line, of + 2)); !u.unit.empty()) return u;
    // "... are sec and X" or "... are X and sec"
    std::size_t are = find_word(low, "are", of);
    if (are == std::string::npos) continue;
    std::size_t e1 = 0, e2 = 0, e3 = 0;
    std::string_view first = token_at(line, are + 3, &e1);
    std::string_view conj = token_at(line, e1, &e2);
    std::string_view second = token_at(line, e2, &e3);
    if (lowered(conj) != "and") continue;
    if (lowered(first) == "sec") {
      if (StatedUnit u = as_unit(second); !u.unit.empty()) return u;
    } else if (lowered(second) == "sec") {
      if (StatedUnit u = as_unit(first); !u.unit.empty()) return u;
    }
  }
  return {};
}

// A unit stated by a block's own announcing line.
StatedUnit announced(std::string_view line) {
  if (StatedUnit u = general_statement(line); !u.unit.empty()) return u;
  return as_unit(unit_named(line, ""));
}

// "Units for spectra are inches and sec": the length's unit, and what the kind makes of it.
StatedUnit spectra_statement(const BlockKind& kind, std::string_view line) {
  std::string low = lowered(line);
  std::size_t at = low.find("spectra are");
  if (at == std::string::npos) return {};
  std::size_t e1 = 0, e2 = 0, e3 = 0;
  std::string_view length = token_at(line, at + 11, &e1);
  std::string_view conj = token_at(line, e1, &e2);
  std::string_view sec = token_at(line, e2, &e3);
  std::string unit = unit_word(length);
  if (unit.empty() || unit.find('/') != std::string::npos || unit == "g") return {};
  std::string text(length);
  if (lowered(conj) == "and" && lowered(sec) == "sec")
    text = std::string(line.substr(at + 12, e3 - at - 12));
  text = std::string(trim(text));
  if (kind.code == "Sd") return {unit, text};
  if (kind.code == "Sa") return {unit + "/s2", text};
  return {unit + "/s", text};
}

bool speaks_of_uncorrected(std::string_view line) {
  std::string low = lowered(line);
  for (std::size_t at = low.find("uncor"); at != std::string::npos;
       at = low.find("uncor", at + 1)) {
    if (at == 0 || !word_char(low[at - 1])) return true;
  }
  return false;
}

}  // namespace

std::string unit_word(std::string_view written) {
  std::string w = lowered(trim(written));
  while (!w.empty() && (w.back() == '.' || w.back() == ' ')) w.pop_back();
  if (w == "g" || w == "fraction of g") return "g";
  if (w == "g/10") return "g/10";
  std::size_t slash = w.find('/');
  std::string length = w.substr(0, slash);
  std::string rest = slash == std::string::npos ? "" : w.substr(slash + 1);
  if (length == "inch" || length == "inches") length = "in";
  if (length != "cm" && length != "mm" && length != "m" && length != "in") return "";
  if (slash == std::string::npos) return length;
  if (rest == "sec" || rest == "s") return length + "/s";
  static constexpr std::array<std::string_view, 8> kSquared = {"sec2",   "s2",   "sec/sec", "s/s",
                                                               "sec**2", "s**2", "sec^2",   "s^2"};
  for (std::string_view s : kSquared) {
    if (rest == s) return length + "/s2";
  }
  return "";
}

std::string unit_named(std::string_view text, std::string_view word) {
  std::string hay = lowered(text);
  std::size_t from = 0;
  if (!word.empty()) {
    from = find_word(hay, lowered(word));
    if (from == std::string::npos) return "";
  }
  std::size_t in = find_word(hay, "in", from);
  if (in == std::string::npos) return "";
  std::size_t b = text.find_first_not_of(' ', in + 2);
  if (b == std::string_view::npos || text[b] == '(') return "";
  return std::string(token_at(text, b));
}

StatedUnit unit_stated(const BlockKind& kind, std::string_view announcing_line,
                       std::span<const std::string> text_lines) {
  if (kind.unit_source == UnitSource::kAnnouncingLine && !announcing_line.empty()) {
    if (StatedUnit u = announced(announcing_line); !u.unit.empty()) return u;
  }
  for (const std::string& line : text_lines) {
    if (!kind.uncorrected && speaks_of_uncorrected(line)) continue;
    if (StatedUnit u = as_unit(unit_named(line, kind.quantity)); !u.unit.empty()) return u;
    if (kind.spectrum) {
      if (StatedUnit u = spectra_statement(kind, line); !u.unit.empty()) return u;
    } else if (kind.uncorrected) {
      if (StatedUnit u = general_statement(line); !u.unit.empty()) return u;
    }
  }
  return {};
}

std::string component_stated(std::string_view channel_line) {
  std::string low = lowered(channel_line);
  std::size_t from = 0;
  // "CHAN  14:" or "CHANNEL 12:" leads the line; the component follows it.
  for (std::string_view lead : {"chan", "channel"}) {
    std::size_t at = find_word(low, lead);
    if (at == std::string::npos) continue;
    std::size_t p = low.find_first_not_of(' ', at + lead.size());
    while (p < low.size() && std::isdigit(static_cast<unsigned char>(low[p]))) ++p;
    p = low.find_first_not_of(' ', std::min(p, low.size()));
    if (p != std::string::npos && low[p] == ':') from = p + 1;
    break;
  }
  static constexpr std::array<std::string_view, 10> kWords = {
      "up",           "down", "vert",  "vertical",   "long",
      "longitudinal", "tran", "trans", "transverse", "radial"};
  std::size_t e = from;
  for (std::string_view t = token_at(channel_line, from, &e); !t.empty();
       t = token_at(channel_line, e, &e)) {
    std::string lt = lowered(t);
    std::size_t start = static_cast<std::size_t>(t.data() - channel_line.data());
    bool digits = lt.size() <= 3 && std::all_of(lt.begin(), lt.end(), [](char c) {
                    return std::isdigit(static_cast<unsigned char>(c)) != 0;
                  });
    if (digits) {
      std::size_t e2 = 0;
      std::string_view unit = token_at(channel_line, e, &e2);
      std::string lu = lowered(unit);
      if (lu == "deg" || lu == "degrees") {
        return std::string(channel_line.substr(start, e2 - start));
      }
    }
    for (std::string_view w : kWords) {
      if (lt == w) return std::string(t);
    }
    // A compass bearing: "N00E", "S45W".
    bool bearing = lt.size() >= 3 && lt.size() <= 4 && (lt[0] == 'n' || lt[0] == 's') &&
                   (lt.back() == 'e' || lt.back() == 'w') &&
                   std::all_of(lt.begin() + 1, lt.end() - 1, [](char c) {
                     return std::isdigit(static_cast<unsigned char>(c)) != 0;
                   });
    if (bearing) return std::string(t);
  }
  return "";
}

std::string start_time_stated(std::span<const std::string> text_lines) {
  for (std::string_view key : {"start time", "record start", "trigger time", "trigger"}) {
    for (const std::string& line : text_lines) {
      std::string low = lowered(line);
      std::size_t at = find_word(low, key);
      if (at == std::string::npos) continue;
      std::size_t b = low.find_first_not_of(" :=", at + key.size());
      if (b == std::string::npos) continue;
      std::size_t e = low.find("  ", b);
      std::string_view time =
          trim(std::string_view(line).substr(b, e == std::string::npos ? e : e - b));
      bool has_digit = std::any_of(time.begin(), time.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) != 0;
      });
      if (has_digit) return std::string(time);
    }
  }
  return "";
}

}  // namespace quintrel
