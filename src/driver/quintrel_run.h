// One run of the program from its command words to its exit status.
#pragma once

#include <span>
#include <string>

namespace quintrel {

class ChannelTable;
class Clock;
class Console;
class FileSystem;
class Interrupt;

/// Runs the program: 0 after a completed conversion or a help request, 128 + the signal's
/// number when `interrupt` tells of a stop request, 1 otherwise. A run given `channels`
/// keeps its channel table there, whatever its words.
int run_quintrel(std::span<const std::string> words, Console& console, FileSystem& fs, Clock& clock,
                 const Interrupt* interrupt = nullptr, ChannelTable* channels = nullptr);

}  // namespace quintrel
