// One run of the program from its command words to its exit status.
#pragma once

#include <span>
#include <string>

namespace quintrel {

class Clock;
class Console;
class FileSystem;
class Interrupt;

/// Runs the program: 0 after a completed conversion or a help request, 128 + the signal's
/// number when `interrupt` tells of a stop request, 1 otherwise.
int run_quintrel(std::span<const std::string> words, Console& console, FileSystem& fs, Clock& clock,
                 const Interrupt* interrupt = nullptr);

}  // namespace quintrel
