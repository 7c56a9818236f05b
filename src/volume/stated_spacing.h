// The time spacing an announcing line states in words ("... equally spaced at
// .020 sec ..."). Older files hold other numbers in the real header's time steps
// of velocity and displacement, while their announcing lines state the spacing
// the values really have.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quintrel {

/// A spacing stated by an announcing line.
struct StatedSpacing {
  std::string text;   ///< the number as it stands in the line (".020")
  float seconds = 0;  ///< its value
};

/// The spacing stated by "spaced at" followed by a number and "sec" (letters in any
/// case, blanks around the number free); none when the line states none, or zero.
std::optional<StatedSpacing> stated_spacing(std::string_view line);

/// True when a stated spacing differs from the header's time step by more than 0.0005 s.
bool spacing_differs(float header_dt, float stated);

/// A time step as the header writes it: 3 decimals, no leading zero (".200", "1.250").
std::string header_time_step(float dt);

}  // namespace quintrel
