// The lines saying where a channel's checks failed: the header field refused, or
// the announcing line whose spacing the time column would take.
#include <cmath>

#include "driver/channel_splitter.h"
#include "driver/v2_blocks.h"
#include "platform/stop.h"
#include "support/text.h"
#include "volume/stated_spacing.h"

namespace quintrel {

using namespace v2_blocks;

std::string ChannelSplitter::count_where(int k, long long n, const std::string& what) const {
  std::string meaning = "the number of " + what + " of " + channel();
  if (k == 28) meaning += ", as integer header value 33 is 0";
  return int_header_where(first_, ntxt_, k, std::to_string(n), meaning);
}

// The real header values that give the time steps: V1 holds its step in milliseconds.
std::array<float, 3> ChannelSplitter::header_steps() const {
  if (nVol_ == 1) return {h_.Rhdr(13), 0, 0};
  return {h_.Rhdr(kV2Blocks[0].dt_at), h_.Rhdr(kV2Blocks[1].dt_at), h_.Rhdr(kV2Blocks[2].dt_at)};
}

// Where the channel's step parts from the first channel's: its real header, or, when
// the headers agree, the announcing line whose stated spacing the time column takes.
void ChannelSplitter::step_changed(int kind) {
  std::size_t k = static_cast<std::size_t>(kind);
  std::string word = nVol_ == 1 ? "accel" : kV2Blocks[k].word;
  if (std::fabs(dt_[k] - refDt_[k]) > kDtTolerance) {
    int at = nVol_ == 1 ? 13 : kV2Blocks[k].dt_at;
    stop_run_at(kDtChanged[k],
                real_header_where(first_, ntxt_, at, shortest_text(header_steps()[k]),
                                  "the " + word + " time step of " + channel() +
                                      "; channel 1 has " + shortest_text(refStep_[k])));
  }
  // A film channel has no announcing line; its first line stands for it.
  stop_run_at(kDtChanged[k],
              where_line(announced_[k] > 0 ? Place{first_.file, announced_[k]} : first_,
                         "the " + word + " values of " + channel() + " are spaced " +
                             header_time_step(used_[k]) + " sec, those of channel 1 " +
                             header_time_step(refUsed_[k]) + " sec"));
}

}  // namespace quintrel
