// The table of open files, keyed by unit number as the rest of the program
// names them. Each entry holds the file's resolved name and its reader or writer.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/text_file.h"

namespace quintrel {

class UnitTable {
 public:
  bool is_open(int lu) const { return units_.count(lu) != 0; }
  /// True when a file of this (resolved) name is open on some unit.
  bool name_open(const std::string& name) const;
  void attach(int lu, const std::string& name, std::unique_ptr<TextReader> reader,
              std::unique_ptr<TextWriter> writer);
  /// The reader of a unit open for reading; any other unit ends the run.
  TextReader& reader(int lu);
  TextWriter& writer(int lu);
  /// Takes the writer of a unit open for writing and frees the unit; the file stays open
  /// in the writer's hands.
  std::unique_ptr<TextWriter> take_writer(int lu);
  /// Closes a unit, saving what was written; closing a unit that is not open does nothing.
  void close(int lu);
  /// Closes every unit, saving what was written.
  void close_all();
  /// Forgets every unit after an early end; what was written is saved where possible.
  void drop_all() { units_.clear(); }
  /// Whether writers save their blocks on threads of their own (true until set).
  void set_writes_behind(bool on) { pool_.set_writes_behind(on); }
  /// A writer for a file about to be attached; it shares the run's buffers and threads.
  std::unique_ptr<TextWriter> make_writer(std::unique_ptr<ByteSink> sink, const std::string& name) {
    return std::make_unique<TextWriter>(std::move(sink), name, &pool_);
  }

 private:
  struct Unit {
    std::string name;
    std::unique_ptr<TextReader> reader;
    std::unique_ptr<TextWriter> writer;
  };
  Unit& unit(int lu, const char* use);
  WriterPool pool_;  // before the units, which give their buffers back to it
  std::map<int, Unit> units_;
};

}  // namespace quintrel
