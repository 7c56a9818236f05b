// What a reading of a volume file hands on in place of the files a conversion
// writes: each channel's headers once they are read and checked, then its values
// as they come, block by block. The conversion and a reading share one way
// through the file; only the end of each step differs.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace quintrel {

struct ChannelHeaders;

class RecordSink {
 public:
  virtual ~RecordSink() = default;
  /// A V1 or V2 channel whose headers are read and checked.
  virtual void channel(int nVol, bool film, const ChannelHeaders& h, int ntxt, int nrhdr) = 0;
  /// A data block of that channel begins: kind 0, 1, 2 (acceleration, velocity,
  /// displacement), its value count and the time step its time column takes.
  virtual void block(int kind, int npts, float dt) = 0;
  /// The fields of one or more data lines of the block, in order, as their text (a
  /// field cut off by a short line is shorter than its width, or empty).
  virtual void fields(std::span<const std::string_view> values) = 0;
  /// Pairs of a film channel as read, times and accelerations alike.
  virtual void pairs(std::span<const float> times, std::span<const float> accs) = 0;
  /// A V3 channel whose headers, dampings and periods are read.
  virtual void spectra_channel(const ChannelHeaders& h, std::span<const float> dampings,
                               std::span<const float> periods) = 0;
  /// One spectrum of that channel: kind "Sa", "Sv", "Sd" or "PSV", damping index from 0,
  /// one field of `width` characters per period.
  virtual void spectrum(std::string_view kind, int damping, std::string_view fields,
                        std::size_t width) = 0;
};

}  // namespace quintrel
