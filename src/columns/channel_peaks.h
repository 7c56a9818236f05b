// The peaks of the channel table taken from the files a run has written: a
// channel temporary file (one value per line at even steps) or a pair file
// (a time and a value per line), a line at a time.
#pragma once

#include <string>
#include <string_view>

namespace quintrel {

struct Run;
struct KindFacts;

/// Reads files back for their peaks; keeps its one unit number for the whole run.
class ChannelPeaks {
 public:
  explicit ChannelPeaks(Run& run) : run_(run) {}
  /// Takes the first `count` values of the channel temporary file `name`, value j at
  /// time `step` x (j - 1) as the column files give it, into `facts` under `column`.
  void take_values(const std::string& name, int count, float step, const std::string& column,
                   KindFacts& facts);

 private:
  int open(const std::string& name);
  Run& run_;
  int lu_ = -1;
};

/// The peaks of a pair file taken from its lines one at a time, with its first and
/// last time; the heading names the column.
class PairPeaks {
 public:
  void take(std::string_view line, bool heading, KindFacts& facts);

 private:
  std::string column_;
  bool first_ = true;
};

}  // namespace quintrel
