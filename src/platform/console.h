// The console: records that begin with a line-control character, as the
// program writes them, shown the way a printer-style console shows them.
// A line is completed only when the next one starts, so that "+" can return
// to the start of the line; finish() completes the last one. What tells of a
// failure, and the one question, go to the error stream; all else to the output.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace quintrel {

/// Console output and the one line of input the program ever reads. A write that fails
/// (the console was closed) ends the run with the I/O layer's report, once; nothing more
/// is written to that stream, and the stop and failure messages never end the run.
class Console {
 public:
  /// `reply_echoed`: the reply's own line end shows on the screen (a terminal).
  /// Failures and the question are shown on `err`.
  Console(std::ostream& out, std::ostream& err, std::istream& in, bool reply_echoed = false)
      : out_(out), err_(err), in_(in), reply_echoed_(reply_echoed) {}
  /// One stream for everything, in the order it was shown.
  Console(std::ostream& out, std::istream& in, bool reply_echoed = false)
      : Console(out, out, in, reply_echoed) {}
  /// A record: control character (blank: new line; "0": an empty line first;
  /// "1": new page, shown as a new line; "+": back to the start of the line), then text.
  void record(char control, std::string_view text);
  /// A free-form line (its control character is a blank).
  void line(std::string_view text) { record(' ', text); }
  /// A line that tells of a failure, on the error stream.
  void error_line(std::string_view text) { show(err_, ' ', text); }
  /// A stop message of a run that ends well, on a line of its own.
  void stop_message(std::string_view text) { stand_alone(out_, text); }
  /// A stop message of a failed run, on a line of its own on the error stream.
  void failure_message(std::string_view text) { stand_alone(err_, text); }
  /// A question, on the error stream; the cursor stays at its end.
  void prompt(std::string_view text);
  /// One reply line; nothing at the end of the input.
  std::optional<std::string> read_reply();
  /// Ends the last line shown, if any, and flushes.
  void finish();

 private:
  void show(std::ostream& to, char control, std::string_view text);
  void stand_alone(std::ostream& to, std::string_view text);
  void end_pending();
  /// False once `to` failed; the first failure is noted and, with `report`, ends the run.
  bool usable(std::ostream& to, bool report);
  bool& broken(std::ostream& to) { return &to == &out_ ? out_broken_ : err_broken_; }
  std::ostream& out_;
  std::ostream& err_;
  std::istream& in_;
  bool reply_echoed_;
  std::ostream* open_ = nullptr;  // the stream whose last line is shown but not yet ended
  bool out_broken_ = false, err_broken_ = false;
};

}  // namespace quintrel
