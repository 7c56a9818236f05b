/*
 * Turns work done into a whole per cent for the console line; reading() works out the bytes over
 * its passes and leaves the drawing to step().
 */
#include "support/progress.h"

#include <algorithm>

#include "platform/console.h"
#include "platform/text_file.h"

namespace quintrel {

Progress::~Progress() {
  console_.end_progress();
}

std::string Progress::text(std::string_view part, int percent) const {
  std::string t = "Writing " + file_ + ": " + std::string(part);
  if (percent >= 0) t += " " + std::to_string(percent) + "%";
  return t;
}

void Progress::step(std::string_view part, long long done, long long total) {
  if (!console_.shows_progress()) return;
  int percent = -1;
  if (total > 0) {
    // Multiplying first keeps the fraction from being lost: 45 of 200 gives 22, not 0.
    percent = static_cast<int>(std::clamp<long long>(done * 100 / total, 0, 100));
  }
  if (percent == percent_ && part == part_) return;
  percent_ = percent;
  part_ = part;
  console_.progress(text(part, percent));
}

void Progress::reading(std::string_view part, const TextReader& in, int pass, int passes) {
  if (!console_.shows_progress()) return;
  long long size = in.size_hint();
  if (size <= 0 || passes <= 0) {
    step(part, 0, 0);
    return;
  }
  long long at = std::min(in.taken(), size);
  // The passes share one scale: 300 of 1000 bytes in pass 1 of 2 is 1300 of 2000, shown as 65%.
  step(part, pass * size + at, static_cast<long long>(passes) * size);
}

}  // namespace quintrel
