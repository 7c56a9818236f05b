// The command runner of the clean-up steps. No shell is ever started: the only
// commands the program gives, "del" with a file-name pattern, are carried out
// directly, on the temporary files the run itself created.
#pragma once

#include <cstddef>
#include <string_view>

namespace quintrel {

class OutputFiles;
class TemporaryFiles;

class CommandRunner {
 public:
  virtual ~CommandRunner() = default;
  /// Carries out one command line; returns 0 when it was understood.
  virtual int run(std::string_view command) = 0;
};

/// "del PATTERN": deletes the temporary files the run created whose names match the
/// pattern ("?" one character, letters in any case); a user's file of a matching name
/// stays. Failures are ignored.
class FileDeleter : public CommandRunner {
 public:
  FileDeleter(TemporaryFiles& temporaries, const OutputFiles& made)
      : temporaries_(temporaries), made_(made) {}
  int run(std::string_view command) override;

 private:
  TemporaryFiles& temporaries_;
  const OutputFiles& made_;
};

}  // namespace quintrel
