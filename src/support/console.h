// The console: records that begin with a line-control character, as the
// program writes them, shown the way a printer-style console shows them.
// A line is completed only when the next one starts, so that "+" can return
// to the start of the line; finish() completes the last one.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace quintrel {

/// Console output and the one line of input the program ever reads.
class Console {
 public:
  /// `reply_echoed`: the reply's own line end shows on the screen (a terminal).
  /// Notes about the command words are shown on `err`.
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
  /// A line on the error stream, on a line of its own.
  void error_line(std::string_view text);
  /// A stop message, on a line of its own.
  void stop_message(std::string_view text);
  /// A question; the cursor stays at its end.
  void prompt(std::string_view text);
  /// One reply line; nothing at the end of the input.
  std::optional<std::string> read_reply();
  /// Ends the last line shown, if any, and flushes.
  void finish();

 private:
  void end_pending();
  std::ostream& out_;
  std::ostream& err_;
  std::istream& in_;
  bool reply_echoed_;
  bool pending_ = false;  // a line is shown but not yet ended
};

}  // namespace quintrel
