/*
 * Describes the kinds of values in one constant table, a row for each, and hands it out in two
 * ways: as a span over all rows, or as a pointer to the row that matches a code or name. Both
 * refer to the table itself, which lasts for the whole run, so nothing is copied or freed.
 */
#include "volume/block_kinds.h"

#include <array>

#include "support/text.h"

namespace quintrel {

namespace {

using enum UnitSource;

// Row order is what block_kinds hands out. With fewer rows than the stated size, the rest would be
// kinds with empty texts.
constexpr std::array<BlockKind, 9> kKinds = {{
    {"A1", "ac1", "accel", "acceleration", "Acceleration (uncorrected)", kAnnouncingLine, true,
     false},
    {"pairs", "pairs", "accel", "acceleration", "Acceleration digitized from film", kTextHeader,
     true, false},
    {"A", "acc", "accel", "acceleration", "Acceleration", kAnnouncingLine, false, false},
    {"V", "vel", "veloc", "velocity", "Velocity", kAnnouncingLine, false, false},
    {"D", "dis", "displ", "displacement", "Displacement", kAnnouncingLine, false, false},
    {"Sa", "Sa", "Sa", "Sa", "Spectral acceleration Sa", kSpectraLines, false, true},
    {"Sv", "Sv", "Sv", "Sv", "Spectral velocity Sv", kSpectraLines, false, true},
    {"Sd", "Sd", "Sd", "Sd", "Spectral displacement Sd", kSpectraLines, false, true},
    {"PSV", "PSV", "PSV", "PSV", "Pseudo-spectral velocity PSV", kSpectraLines, false, true},
}};

}  // namespace

std::span<const BlockKind> block_kinds() {
  return kKinds;
}

const BlockKind* find_block_kind(std::string_view code_or_name) {
  for (const BlockKind& k : kKinds) {
    if (same_text(code_or_name, k.code) || same_text(code_or_name, k.name)) return &k;
  }
  return nullptr;
}

}  // namespace quintrel
