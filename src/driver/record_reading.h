// A reading of a volume file: the conversion's own way through the file, with
// the headers and values handed to a sink in place of the files it would write.
// Nothing is shown, asked or written; a failure comes back as the program's
// message and the line saying where it was met.
#pragma once

#include <optional>
#include <string>

namespace quintrel {

class FileSystem;
class ChannelTable;
class RecordSink;

struct ReadFailure {
  std::string message;   ///< the program's message ("Err: Bad header")
  std::string where;     ///< where it was met ("line 14 of typo.v1: ..."); may be empty
  bool missing = false;  ///< the input file could not be opened
};

/// Reads the file `name` of `fs` and hands every channel to `sink`, and its facts (units,
/// components, station, start time; V3 peaks) to `table` when one is given; the failure
/// that ended the reading, if one did. The V1 and V2 values pass through the sink only,
/// which takes their peaks into the table by its rules (take_step_value, PairPeaks)
/// when it keeps them.
std::optional<ReadFailure> read_record(FileSystem& fs, const std::string& name, RecordSink& sink,
                                       ChannelTable* table = nullptr);

/// The failure a run showed: its last message and the line saying where, from the
/// text its console showed.
ReadFailure failure_shown(const std::string& console_text);

}  // namespace quintrel
