// One run of the program from its command words to its exit status.
#pragma once

#include <span>
#include <string>

namespace quintrel {

class Clock;
class Console;
class FileSystem;

/// Runs the program: 0 after a completed conversion or a help request, 1 otherwise.
int run_quintrel(std::span<const std::string> words, Console& console, FileSystem& fs,
                 Clock& clock);

}  // namespace quintrel
