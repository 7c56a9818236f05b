// What a V3 channel adds to the channel table, and the end of a channel.
#include "columns/channel_table.h"
#include "platform/stop.h"
#include "platform/text_file.h"
#include "spectra/v3_conversion_state.h"
#include "support/text.h"
#include "volume/block_kinds.h"
#include "volume/stated_units.h"

namespace quintrel::v3 {

// The channel's row of the channel table, its peaks taken from the spectra as read; a
// damping the channel lacks is blank and gives none.
void Vol3Conversion::note_channel() {
  ChannelTable* table = run_.news.channel_table();
  if (!table) return;
  ChannelRow& row = table->add(staChn_, 3, h_.Txthdr(9));
  row.component = component_stated(h_.Txthdr(9));
  struct Present {
    Flag flag;
    Kind kind;
    const char* name;
  };
  for (Present p : {Present{kHaveSa, kSa, "Sa"}, Present{kHaveSv, kSv, "Sv"},
                    Present{kHaveSd, kSd, "Sd"}, Present{kHavePsv, kPsv, "PSV"}}) {
    if (!have_[p.flag]) continue;
    KindFacts& f = row.kind(p.name);
    f.count = nPrds_;
    if (const BlockKind* b = find_block_kind(p.name)) f.unit = unit_stated(*b, "", h_.txt);
    if (nPrds_ > 0) {
      f.first_time = prds_[0];
      f.last_time = prds_[static_cast<std::size_t>(nPrds_ - 1)];
    }
    for (int d = 1; d <= nDamps_; ++d) {
      std::string column(trim(heading_stem(p.name, damps_[static_cast<std::size_t>(d - 1)])));
      column += zero_padded(staChn_, 2);
      FieldNumber n;
      for (int k = 0; k < nPrds_; ++k) {
        const char* at = slot(p.kind, d) + static_cast<std::size_t>(k) * kSlot;
        std::string_view text(at, kSlot);
        if (parse_field_number(text, n)) {
          f.take(prds_[static_cast<std::size_t>(k)], n.value, column, text);
        }
      }
    }
  }
}

// A title line with "/&" was the end-of-channel line already.
void Vol3Conversion::read_end_of_channel() {
  if (line_.find(kEndOfChannel) != std::string::npos) return;
  bool got = read_current_line();
  if (line_.compare(0, kEndOfChannel.size(), kEndOfChannel) != 0) {
    std::string expected =
        "the end-of-channel line (\"" + std::string(kEndOfChannel) + "\")" + of_channel();
    stop_run_at("Err: End-of-chn not found",
                got ? where_line(place_of(in()), quoted(line_) + " is not " + expected)
                    : at_end("before " + expected));
  }
}

}  // namespace quintrel::v3
