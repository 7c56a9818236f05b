// The error counter: counts reported errors, logs them under a print limit,
// ends the run beyond an abort limit, and ends it at once for the fatal code.
#pragma once

#include <string>
#include <string_view>

namespace quintrel {

struct Run;

class ErrorCounter {
 public:
  explicit ErrorCounter(Run& run) : run_(run) {}
  /// The fatal code: the message is logged and the run ends.
  static constexpr int kFatal = 2;
  /// Reports an error (code 1 or more), answers a query (0) or takes a control text
  /// ("Run A /Print till 20/Abort at 50") with code -1 or less. `where`, when not
  /// empty, is the line saying where the error was met; it follows the message.
  /// Messages that end the run show on the console's error stream. Jobs handed over
  /// before are released first: a failure they met comes before this one.
  int nerrmsg(std::string_view text, int code, std::string_view where = {});
  /// nerrmsg with the fatal code: the message is logged and the run ends.
  [[noreturn]] void fatal(std::string_view text, std::string_view where = {});

  int print_limit() const { return nPrint_; }
  int abort_limit() const { return nAbort_; }
  bool abort_on() const { return abort_; }
  const std::string& context() const { return context_; }

 private:
  /// nerrmsg but for the end of the run the fatal code brings.
  int count(std::string_view text, int code, std::string_view where);
  void control(std::string_view text, int code);
  Run& run_;
  int nPrint_ = 50;
  int nAbort_ = 100;
  bool abort_ = true;
  int count_ = 0, stars_ = 0, hashes_ = 0;
  std::string context_;
};

}  // namespace quintrel
