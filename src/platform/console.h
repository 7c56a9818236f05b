// The console: records that begin with a line-control character, as the
// program writes them, shown the way a printer-style console shows them.
// A line is completed only when the next one starts, so that "+" can return
// to the start of the line; finish() completes the last one. What tells of a
// failure, and the one question, go to the error stream; all else to the output.
// On a terminal the error stream may also carry one progress line, rewritten in
// place and taken away before anything else is shown.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace quintrel {

/// Which of the console's streams are terminals, asked once when the console is made.
class Terminals {
 public:
  virtual ~Terminals() = default;
  /// The input: a reply typed there ends its own line on the screen.
  virtual bool input() const = 0;
  /// The error stream: someone may be watching it, so the progress line is shown there.
  virtual bool error() const = 0;
};

/// The program's own standard input and standard error, as the system tells.
class SystemTerminals final : public Terminals {
 public:
  bool input() const override;
  bool error() const override;
};

/// Console output and the one line of input the program ever reads. A write that fails
/// (the console was closed) ends the run with the I/O layer's report, once; nothing more
/// is written to that stream, and the stop and failure messages never end the run.
class Console {
 public:
  /// `reply_echoed`: the reply's own line end shows on the screen (a terminal).
  /// Failures and the question are shown on `err`. No progress line is shown.
  Console(std::ostream& out, std::ostream& err, std::istream& in, bool reply_echoed = false)
      : out_(out), err_(err), in_(in), reply_echoed_(reply_echoed) {}
  /// A console whose terminals say whether replies are echoed and progress is shown.
  Console(std::ostream& out, std::ostream& err, std::istream& in, const Terminals& terminals)
      : out_(out),
        err_(err),
        in_(in),
        reply_echoed_(terminals.input()),
        progress_(terminals.error()) {}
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

  /// True when the error stream is a terminal: only then is a progress line shown.
  bool shows_progress() const { return progress_; }
  /// On a terminal, the one line on the error stream that tells how far a long piece
  /// of work is; each call rewrites it in place. Anything else shown takes it away
  /// first. Where the error stream is not a terminal nothing is shown.
  void progress(std::string_view text);
  /// Takes the progress line away, if one is shown, leaving the screen as it was.
  void end_progress();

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
  bool progress_ = false;
  std::ostream* open_ = nullptr;    // the stream whose last line is shown but not yet ended
  std::size_t progress_width_ = 0;  // characters of the progress line shown; 0: none
  bool out_broken_ = false, err_broken_ = false;
};

}  // namespace quintrel
