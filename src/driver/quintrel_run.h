// One run of the program from its command words to its exit status.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace quintrel {

class ChannelTable;
class Clock;
class Console;
class FileSystem;
class Interrupt;

/// What one run did; the command line, the batch and the in-process conversion all
/// report with it.
struct RunReport {
  int status = 0;                     ///< the exit status
  int nVol = 0;                       ///< volume number of the file; 0 when none was read
  int channels = 0;                   ///< header files written, one per channel
  std::string rows;                   ///< rows per column file ("1000", "151/120"); where counted
  std::vector<std::string> files;     ///< the files written whole and kept, in the order opened
  std::vector<std::string> messages;  ///< the lines the run showed; where kept
};

/// Runs the program and reports what it did; the status as run_quintrel gives it. A run
/// given `channels` keeps its channel table there, whatever its words.
RunReport run_quintrel_report(std::span<const std::string> words, Console& console, FileSystem& fs,
                              Clock& clock, const Interrupt* interrupt = nullptr,
                              ChannelTable* channels = nullptr);

/// Runs the program: 0 after a completed conversion or a help request, 128 + the signal's
/// number when `interrupt` tells of a stop request, 1 otherwise.
int run_quintrel(std::span<const std::string> words, Console& console, FileSystem& fs, Clock& clock,
                 const Interrupt* interrupt = nullptr);

}  // namespace quintrel
