// A column file ends with its shortest channel; the values of the longer
// channels past that row are in no output file, and the log says which.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace quintrel {

/// The line naming the values that the column file `name` of `npts` rows leaves out,
/// channel i (station number `chnlist[i]`) holding `counts[i]` values; empty when none.
/// "quake.acc ends at row 10 with the shortest channel: values 11 to 12 of Chn 1 and
/// Chn 3 are not in it"; channels that drop up to different values get a clause each.
std::string dropped_values_line(std::string_view name, int npts, std::span<const int> chnlist,
                                std::span<const int> counts);

}  // namespace quintrel
