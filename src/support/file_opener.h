// Unit numbers and file opening: nextlu hands out unit numbers, opnfil connects
// a file to a unit under one of four access modes, decides whether an existing
// output file may be replaced (never, silently, or after asking), and reports
// its failures through the message log.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace quintrel {

struct Run;
class ByteSink;
class TextWriter;

/// Result codes of opnfil.
enum OpenResult : int {
  kOpenOk = 0,
  kOpenAppendCreated = 1,
  kOpenNotFound = 2,
  kOpenKept = 3,
  kOpenNameInUse = 4,
  kOpenUnitInUse = 6,
  kOpenFailed = 8,
  kOpenBothInUse = 10,
};

class FileOpener {
 public:
  explicit FileOpener(Run& run) : run_(run) {}
  /// First unit number handed out, and the last.
  static constexpr int kFirstUnit = 14;
  static constexpr int kLastUnit = 99;

  /// What an output is for: a file that stays, or a temporary file, created new.
  enum Use { kKept, kTemporary };

  /// A unit number never handed out before and not open; none left ends the run.
  int nextlu();
  /// Opens `filnam` on `lu`; `mode` is "Input", "Output", "Append" or "In/out" (any case,
  /// first 6 characters); `kontrl` = 10 x overwrite digit + failure digit.
  /// The command form: `filnam` "Set ktest" sets the debug level from `kontrl`.
  /// An output name that is not a regular file, or that is the input, ends the run.
  void opnfil(int lu, std::string_view filnam, std::string_view mode, int kontrl, int& opnErr,
              Use use = kKept);
  /// The spelling under which the output `name` is written; a name the rule for outputs
  /// refuses (not a regular file, or the input) ends the run with its message.
  std::string writable_name(const std::string& name);
  /// The files the run must never write: its input, once known.
  std::span<const FileId> inputs() const;
  /// Asks on the console; false when the reply begins with "n" or "N" or there is none.
  bool ask_yes_no(std::string_view question);

 private:
  /// One call of opnfil, as the four modes read it.
  struct Request {
    int lu = 0;
    std::string name;   ///< as given, trailing blanks off
    std::string shown;  ///< as messages show it: 60 characters
    std::string path;   ///< the spelling of the file on disk, when there is one
    bool found = false;
    int overwrite = 0;   ///< 0 or 1: an existing output is kept; 2: asked; 4: replaced
    int fail_digit = 0;  ///< 1: a failure ends the run; 2: a declined reply is silent
    Use use = kKept;
  };
  /// kOpenOk, or the codes of the name and the unit already open (each logged).
  int units_free(const Request& r);
  /// When `tried`, the name as spelled was opened already: `source` is the file, or `err`
  /// says why there is none.
  int open_input(const Request& r, bool tried, std::unique_ptr<ByteSource> source, int err);
  int open_in_out(const Request& r);
  int open_append(const Request& r);
  /// None when the file is kept on a declined reply that asks for nothing more to be said.
  std::optional<int> open_output(const Request& r);
  void status_line(int err);
  /// Ends the run when `err` refuses the output `name`.
  void refuse_if(int err, const std::string& name, const std::string& path);
  std::unique_ptr<TextWriter> writer_for(std::unique_ptr<ByteSink> sink, const std::string& path);
  Run& run_;
  int next_ = kFirstUnit;
  int debug_ = 0;
};

}  // namespace quintrel
