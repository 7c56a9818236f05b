// What tells the channels of one record apart from those of another, read from a
// channel's headers alone: its volume kind, the record's identification lines as
// the log shows them, its station channel number and its time steps.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "volume/volume_layout.h"

namespace quintrel {

class TextReader;

/// The record's two identification lines, as the log shows them for the first channel.
struct RecordLines {
  std::string event;  ///< the record identification line
  std::string place;  ///< the station line
};

/// The identification lines of a channel of volume `nVol` (1, 2 or 3).
RecordLines record_lines(const ChannelHeaders& h, int nVol);
/// The station's part of the station line as the log shows it, blanks cut.
std::string station_name(const ChannelHeaders& h, int nVol);

struct RecordIdentity {
  int nVol = 0;
  bool film = false;  ///< a V1 record digitised from film
  int station = 0;    ///< the station channel number
  RecordLines lines;
  std::array<float, 3> dt{};  ///< the header's time steps: accel (V1, V2), veloc, displ (V2)
  int nPrds = 0, nDamps = 0;  ///< the periods and dampings of a V3 channel
};

/// The identity of the first channel of `in`, from its headers only; none, with `why`
/// ("holds no channel", "ends inside the integer header of its first channel", ...),
/// when it has no complete headers.
std::optional<RecordIdentity> read_identity(TextReader& in, std::string& why);

}  // namespace quintrel
