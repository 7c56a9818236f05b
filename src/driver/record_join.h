// One record from its single-channel files: a later command word that names an
// existing file is an input too, and the inputs are converted as one file of
// their channels joined in station-channel order, when they are channels of one
// record. Whatever does not belong is refused before anything is written.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "volume/record_identity.h"

namespace quintrel {

class FileSystem;

/// The inputs of a joined run, in station-channel order.
struct JoinedRecord {
  std::vector<std::string> inputs;  ///< as given on the command line, lower-cased
  std::string base;                 ///< the name the outputs are named from
  long long bytes = 0;              ///< the inputs' sizes together; -1 when one is unknown
};

/// Checks that `inputs` (the first as the reference) are channels of one record and
/// orders them; the first that is not ends the run with exit status 2 and one line
/// naming it and why. `volume`, when given, gets the first input's volume number as soon
/// as it is read, a refusal after it too.
JoinedRecord join_record(FileSystem& fs, std::span<const std::string> inputs,
                         int* volume = nullptr);

/// The reason `id` is not a channel of the record of `first`, "" when it is one;
/// `first_name` names the reference file.
std::string not_of_record(const RecordIdentity& id, const RecordIdentity& first,
                          std::string_view first_name);

/// A file name with the channel part of its stem dropped: the one to three digits that
/// end the stem before its first "." when they read as `station`, and a "_" or "-" before them
/// ("CHAN001.V2" of channel 1 gives "CHAN.V2", "ce24386_003.v2" of 3 gives
/// "ce24386.v2"); the name as it is when its stem has no such part or would be empty.
std::string without_channel_part(const std::string& file_name, int station);

}  // namespace quintrel
