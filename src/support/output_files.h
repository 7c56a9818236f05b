// The files a run writes, as far as its end needs them: which outputs are not
// finished (opened for writing and not closed after their last line), and which
// temporary files the run created. A run that is interrupted removes those; the
// clean-up of a complete run deletes its own temporary files and no other.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace quintrel {

class OutputFiles {
 public:
  /// `sink`, which tells this list when its file `path` is written to its end. Its
  /// writes and close may run on any thread.
  std::unique_ptr<ByteSink> track(std::unique_ptr<ByteSink> sink, const std::string& path);
  /// The files opened for writing whose writing did not reach its end, each once.
  std::vector<std::string> unfinished() const;
  /// The files whose writing reached its end, each once, in the order they were opened;
  /// temporary files not among them.
  std::vector<std::string> finished_files() const;
  /// Notes the rows under the heading of the column, pair or spectra file `path`.
  void note_rows(const std::string& path, long rows);
  /// The rows noted for each finished file, as finished_files() orders them; one figure
  /// when they agree ("1000", else "151/120"); empty when none was noted.
  std::string rows_text() const;
  /// Notes a temporary file the run created.
  void add_temporary(const std::string& path);
  /// The temporary files the run created, each once, in order.
  std::vector<std::string> temporaries() const;
  /// The spelling of the temporary file the run created as `name`, without regard to
  /// case; empty when none.
  std::string temporary_named(const std::string& name) const;

 private:
  friend class TrackedSink;
  void finished(long id);
  mutable std::mutex m_;  // sinks are closed on helper threads too
  long next_ = 0;
  std::map<long, std::string> open_;
  std::map<long, std::string> done_;
  std::vector<std::string> temporaries_;
  std::map<std::string, long> rows_;
};

}  // namespace quintrel
