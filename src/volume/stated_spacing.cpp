// The statement is found in a lower-cased copy of the line; the number is the
// run of digits and one point after "spaced at", and it counts only when "sec"
// follows it, so that "spaced at 8 per line" or a cut-off line state nothing.
#include "volume/stated_spacing.h"

#include <cmath>

#include "support/fixed_io/fixed_io.h"
#include "support/text.h"

namespace quintrel {

namespace {

constexpr double kSpacingTolerance = 0.0005;
// The header's and the line's numbers are single-precision: .0050 and .0055 differ by
// a hair more than 0.0005 once stored, and must still count as agreeing.
constexpr double kFloatSlack = 1e-6;

std::size_t skip_blanks(std::string_view s, std::size_t i) {
  while (i < s.size() && s[i] == ' ') ++i;
  return i;
}

}  // namespace

std::optional<StatedSpacing> stated_spacing(std::string_view line) {
  std::string low = lowered(line);
  std::string_view s = low;
  std::size_t at = s.find("spaced");
  if (at == std::string_view::npos) return std::nullopt;
  std::size_t i = at + 6;
  std::size_t after = skip_blanks(s, i);
  if (after == i || s.substr(after, 2) != "at") return std::nullopt;
  std::size_t start = skip_blanks(s, after + 2);
  std::size_t end = start;
  int digits = 0, points = 0;
  for (; end < s.size() && (is_digit(s[end]) || s[end] == '.'); ++end) {
    (s[end] == '.' ? points : digits) += 1;
  }
  if (digits == 0 || points > 1) return std::nullopt;
  if (s.substr(skip_blanks(s, end), 3) != "sec") return std::nullopt;
  StatedSpacing spacing{std::string(line.substr(start, end - start)), 0.0f};
  if (!parse_real_field(spacing.text, 0, spacing.seconds) || !(spacing.seconds > 0)) {
    return std::nullopt;
  }
  return spacing;
}

bool spacing_differs(float header_dt, float stated) {
  double d = std::fabs(static_cast<double>(header_dt) - static_cast<double>(stated));
  return d > kSpacingTolerance + kFloatSlack;
}

std::string header_time_step(float dt) {
  std::string s;
  append_real_widening(s, dt, 1, 3);
  std::size_t zero = s[0] == '-' ? 1 : 0;
  if (s.size() > zero + 1 && s[zero] == '0' && s[zero + 1] == '.') s.erase(zero, 1);
  return s;
}

}  // namespace quintrel
