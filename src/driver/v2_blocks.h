// The blocks of a V2 channel and the time-step checks across channels, shared by the
// splitter's files.
#pragma once

namespace quintrel::v2_blocks {

inline constexpr float kDtTolerance = 0.001f;

// The blocks of a V2 channel, in file order.
struct V2Block {
  const char* avd;
  int dt_at;    // Rhdr index of the time step
  int npts_at;  // Ihdr index of the value count
  const char* word;
  const char* no_line;  // stop message when the announcing line is missing
};
inline constexpr V2Block kV2Blocks[] = {
    {"A", 61, 53, "accel", "Err reading v2 accel format line"},
    {"V", 74, 64, "veloc", "Err reading v2 veloc format line"},
    {"D", 75, 66, "displ", "Err reading v2 displ format line"},
};

inline constexpr const char* kDtChanged[] = {
    "Err - Accel dt changd in file",
    "Err: Vel dt change in file",
    "Err: Dsp dt changd in file",
};

}  // namespace quintrel::v2_blocks
