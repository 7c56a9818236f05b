// Units are read the way the headers of these files write them: "SD IN CM,
// SV AND PSV IN CM/SEC, SA IN G." names several kinds on one line, so the unit
// of a kind is the first " IN " after the kind's own word.
#include "support/plot_notes.h"

#include <cctype>
#include <string>

#include "support/text.h"

namespace quintrel {

namespace {

bool word_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

// The first place of `word` in `text` as a whole word; npos when there is none.
std::size_t find_word(std::string_view text, std::string_view word) {
  std::string hay = lowered(text), needle = lowered(word);
  for (std::size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) {
    bool starts = at == 0 || !word_char(hay[at - 1]);
    std::size_t end = at + needle.size();
    if (starts && (end >= hay.size() || !word_char(hay[end]))) return at;
  }
  return std::string::npos;
}

}  // namespace

std::string unit_named(std::string_view text, std::string_view word) {
  std::size_t from = 0;
  if (!word.empty()) {
    from = find_word(text, word);
    if (from == std::string::npos) return "";
  }
  std::size_t in = find_word(text.substr(from), "in");
  if (in == std::string::npos) return "";
  std::string_view rest = text.substr(from + in + 2);
  std::size_t b = rest.find_first_not_of(' ');
  if (b == std::string_view::npos || rest[b] == '(') return "";
  std::size_t e = rest.find_first_of(" ,;(", b);
  std::string_view unit = rest.substr(b, e == std::string_view::npos ? e : e - b);
  while (!unit.empty() && unit.back() == '.') unit.remove_suffix(1);
  return std::string(unit);
}

void PlotNotes::note_unit(const std::string& kind, std::string_view text, std::string_view word) {
  if (units.count(kind) != 0) return;
  std::string unit = unit_named(text, word);
  if (!unit.empty()) units[kind] = unit;
}

void PlotNotes::note_written(const std::string& name) {
  for (const std::string& w : written) {
    if (w == name) return;
  }
  written.push_back(name);
}

}  // namespace quintrel
