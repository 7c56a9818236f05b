// One run of the program from its command words to its exit status.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "support/run_report.h"

namespace quintrel {

class ChannelTable;
class Clock;
class Console;
class FileSystem;
class Interrupt;

/// Runs the program and reports what it did; the status as run_quintrel gives it. A run
/// given `channels` keeps its channel table there, whatever its words.
RunReport run_quintrel_report(std::span<const std::string> words, Console& console, FileSystem& fs,
                              Clock& clock, const Interrupt* interrupt = nullptr,
                              ChannelTable* channels = nullptr, std::size_t spooled = 0);

/// Runs the program: 0 after a completed conversion or a help request, 128 + the signal's
/// number when `interrupt` tells of a stop request, 1 otherwise. The run holds its temporary
/// files in memory within `spooled` bytes (0: they are all on the disk); the folder ends
/// the same either way.
int run_quintrel(std::span<const std::string> words, Console& console, FileSystem& fs, Clock& clock,
                 const Interrupt* interrupt = nullptr, std::size_t spooled = 0);

}  // namespace quintrel
