// The channel table's facts of each channel, taken as the channel is read and,
// for the peaks, from the temporary files once all are written.
#include "columns/channel_peaks.h"
#include "columns/channel_table.h"
#include "driver/channel_splitter.h"
#include "support/output_names.h"
#include "support/run.h"
#include "support/text.h"
#include "volume/block_kinds.h"
#include "volume/record_identity.h"
#include "volume/stated_units.h"

namespace quintrel {

// The channel's row of the channel table, when the run keeps one.
void ChannelSplitter::note_channel() {
  ChannelTable* table = run_.news.channel_table();
  if (!table) return;
  if (ichn_ == 1) {
    table->station = station_name(h_, nVol_);
    table->start_time = start_time_stated(text_lines());
  }
  ChannelRow& row = table->add(StaChn_, nVol_, h_.Txthdr(nVol_ + 6));
  row.film = nVol_ == 1 && film_;
  row.component = component_stated(h_.Txthdr(nVol_ + 6));
}

std::span<const std::string> ChannelSplitter::text_lines() const {
  return std::span<const std::string>(h_.txt).first(static_cast<std::size_t>(ntxt_));
}

// The facts of one kind of the channel just copied; a film channel's pairs give theirs
// when their file is read back (a reading writes none: its sink has the pairs).
void ChannelSplitter::note_kind(int kind, std::string_view name) {
  ChannelTable* table = run_.news.channel_table();
  if (!table) return;
  KindFacts& f = table->row(first_row_ + static_cast<std::size_t>(ichn_ - 1)).kind(name);
  int n = npts_[static_cast<std::size_t>(kind)];
  f.count = n;
  if (const BlockKind* b = find_block_kind(name)) {
    f.unit = unit_stated(*b, unit_line_, text_lines());
  }
  if (nVol_ == 1 && film_) return;  // its pairs are taken as their file is announced
  // The step the time column takes: the header's, or the announcing line's where that
  // states another.
  std::size_t k = static_cast<std::size_t>(kind);
  float dt = used_[k];
  f.step = dt;
  f.step_from = used_[k] != dt_[k] ? StepSource::kAnnouncingLine : StepSource::kHeader;
  f.first_time = 0;
  f.last_time = static_cast<double>(dt * static_cast<float>(n - 1));
}

// Every value of every channel, read back from the temporary files once they are all
// written, for the peaks of the channel table.
void ChannelSplitter::take_peaks(int nChns) {
  ChannelTable* table = run_.news.channel_table();
  if (!table) return;
  static constexpr const char* kAvd[] = {"A", "V", "D"};
  for (int i = 0; i < nChns; ++i) {
    ChannelRow& row = table->row(first_row_ + static_cast<std::size_t>(i));
    if (row.film) continue;  // its pairs were read back from its pair file
    for (KindFacts& f : row.kinds) {
      int k = f.kind == "vel" ? 1 : f.kind == "dis" ? 2 : 0;
      peaks_.take_values(chn_tmpfile_name(kAvd[k], row.station), static_cast<int>(f.count),
                         static_cast<float>(f.step), peak_column(nVol_, false, k, row.station), f);
    }
  }
}

}  // namespace quintrel
