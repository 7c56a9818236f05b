// How far the writing of a workbook or a plot page is, for someone watching: one
// progress line on the console, "Writing quake.xlsx: sheet quake.acc 45%". The line
// is rewritten only when the whole per cent changes, so a file of millions of rows
// costs the screen a hundred lines at most; where the console shows no progress
// line, every call returns at once.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace quintrel {

class Console;
class TextReader;

/// Lines a reader of a long file passes between two looks at how far it is.
inline constexpr int kRowsPerLook = 4096;

class Progress {
 public:
  /// The work on the file `file` (its name as the user gave it).
  Progress(Console& console, std::string file) : console_(console), file_(std::move(file)) {}
  /// Takes the line away.
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  /// `part` is `done` of `total` on its way (bytes, rows); without a total, no per cent.
  void step(std::string_view part, long long done, long long total);
  /// `part` is being read from `in`, in pass `pass` (from 0) of `passes`.
  void reading(std::string_view part, const TextReader& in, int pass = 0, int passes = 1);
  /// The text shown for `part` at `percent` (none below 0).
  std::string text(std::string_view part, int percent) const;

 private:
  Console& console_;
  std::string file_;
  std::string part_;
  int percent_ = -2;  // shown last; -1 is a part without per cent
};

}  // namespace quintrel
