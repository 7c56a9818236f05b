// The V1/V2 road: the channels of the file are read one after another, their
// headers checked and saved, their data blocks copied to channel temporary
// files (or, for a film record, to pair files), and after the last channel the
// column files are assembled.
#pragma once

#include <string>

namespace quintrel {

struct Run;

class ChannelSplitter {
 public:
  enum class Outcome {
    kDone,      ///< every channel read and the column files assembled
    kResponse,  ///< a V3 channel was met: the file goes to the V3 road
  };
  ChannelSplitter(Run& run, std::string infile, int ktest);
  /// Reads the input file open on `lu` channel by channel.
  Outcome split(int lu);
  /// The volume number of the file (0 when no channel was read).
  int nVol() const { return nVol_; }

 private:
  Run& run_;
  std::string infile_;
  int ktest_;
  int nVol_ = 0;
};

}  // namespace quintrel
