// One conversion of a batch: an ordinary run of the single program in the
// input's temporary folder, and what the batch learns from it.
#pragma once

#include <string>

#include "batch/batch_plan.h"

namespace quintrel {

class ChannelTable;
class Interrupt;

/// Converts `job` in its temporary folder, which exists. Fills the status, volume kind,
/// channels, rows and message of `r`, and with `facts` what the record says of itself
/// (station, start time, components, units, peaks); a completed conversion gets its
/// marker, written last. A wait for the bytes of an input that is a pipe ends, failing
/// the conversion, once `stop` tells of a signal.
void convert_in_temp(const Job& job, bool csv, bool xlsx, bool plot, bool facts, FileReport& r,
                     const Interrupt* stop = nullptr);

/// Station, start time and the per-channel components, units and peaks of `table`.
void take_facts(const ChannelTable& table, FileReport& r);

/// The word that names the input `name` to the single program, which takes a name such
/// as "help" or "csv" as a request or one of its words: "./" keeps those a file.
std::string run_word(const std::string& name);

}  // namespace quintrel
