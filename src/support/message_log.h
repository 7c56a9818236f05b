// The message log: every progress and error message goes through mesag, to the
// console, the log file or both. Until the log file is set, and whenever its
// unit is not open, messages meant for it go to the fallback file "_error.msg",
// each after a banner line with the date and time.
#pragma once

#include <string>
#include <string_view>

namespace quintrel {

struct Run;

class MessageLog {
 public:
  explicit MessageLog(Run& run) : run_(run) {}
  /// Writes `text` by destination mode `iwhere` (0 console, 1 log, 2 both, 3+ log;
  /// negative on the first call: the log unit is -iwhere). Commands "Set ktest", "Get lu".
  /// A message comes in its turn, after what the jobs handed over before it tell.
  void mesag(std::string_view text, int iwhere);
  /// Writes a text that may be longer than a message holds as several messages,
  /// broken after commas, every one after the first indented by two blanks.
  void mesag_wrapped(std::string_view text, int iwhere);
  /// The same as mesag, at once; the command "Get lu" writes the log unit into `iwhere`.
  void mesag_ref(std::string_view text, int& iwhere);
  /// A message that tells why the run fails: to the log and both, its console part on
  /// the error stream.
  void error(std::string_view text);
  /// The line saying where an error was met, after its message and on its stream (the
  /// error stream when `failure`), never cut, however long the names in it.
  void where(std::string_view text, bool failure = true);
  /// Opens "_error.msg" on `lu` (taking a unit when it is -1) and writes its banner.
  int open_error_msg_file(int& lu, int level);
  /// True once the first call has set the log unit.
  bool log_set() const { return log_set_; }
  int log_unit() const { return log_unit_; }

  static constexpr int kLengthLimit = 140;
  static constexpr std::size_t kLongestMessage = kLengthLimit - 1;
  static constexpr std::string_view kContinued = "  ";  ///< the indent of a continued message

 private:
  void not_set_notice(bool full_stop);
  void say(std::string_view text);  // a console line, on the stream of the message
  void write_fallback(bool blank_line, std::string_view message, bool may_open);
  Run& run_;
  bool first_call_ = true;
  bool log_set_ = false;
  int log_unit_ = -1;
  int fallback_unit_ = -1;
  std::string held_;  // a continued text waiting for the rest of its message
  int debug_ = 0;
  bool error_ = false;  // the message being written tells of a failure
  bool whole_ = false;  // the message being written is not cut to the length limit
};

}  // namespace quintrel
