// The one exception type of the program: every end of a run that is not the
// normal return (a stop message, a fatal error, an I/O failure) is a Stop,
// thrown through stop_run() and caught once, at the top of the run.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace quintrel {

/// How the top of the run shows a Stop's message.
enum class StopKind {
  kConsole,  ///< written straight to the console as a line of its own
  kLogged,   ///< handed to the message log (console and log file)
};

/// Ends a run; carries the message to show and the exit status.
class Stop : public std::runtime_error {
 public:
  Stop(const std::string& message, int status, StopKind kind, std::string where = {})
      : std::runtime_error(message), status_(status), kind_(kind), where_(std::move(where)) {}
  int status() const { return status_; }
  StopKind kind() const { return kind_; }
  /// The line saying where the failure was met, shown after the message; may be empty.
  const std::string& where() const { return where_; }

 private:
  int status_;
  StopKind kind_;
  std::string where_;
};

/// Exit status of every end that is not a completed conversion or a help request.
inline constexpr int kFailureStatus = 1;

/// Exit status of a command line that cannot be used: words quintrel-batch does not know,
/// two FILEs that would share a folder, inputs of quintrel that are not one record.
inline constexpr int kUsageStatus = 2;

/// Throws a Stop; the single place that ends a run early.
[[noreturn]] void stop_run(const std::string& message, int status = kFailureStatus,
                           StopKind kind = StopKind::kConsole);

/// Throws a failure Stop, followed by the line saying `where`.
[[noreturn]] void stop_run_at(const std::string& message, const std::string& where,
                              StopKind kind = StopKind::kConsole);

}  // namespace quintrel
