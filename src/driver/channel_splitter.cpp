#include "driver/channel_splitter.h"

#include "support/run.h"
#include "support/stop.h"
#include "support/text.h"
#include "volume/volume_layout.h"

namespace quintrel {

ChannelSplitter::ChannelSplitter(Run& run, std::string infile, int ktest)
    : run_(run), infile_(std::move(infile)), ktest_(ktest) {}

ChannelSplitter::Outcome ChannelSplitter::split(int lu) {
  std::string_view line;
  if (!run_.units.reader(lu).next_line(line)) return Outcome::kDone;
  int vol = volume_word(lowered(fit(line, kLineWidth)));
  if (vol == 0) run_.nerrmsg("Error - file not a DORVA data file; Stop", 2);
  if (vol == 3) return Outcome::kResponse;
  stop_run("V1 and V2 files are not converted yet");
}

}  // namespace quintrel
