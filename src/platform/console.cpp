// Each record ends the line before it, so "+" can still return to the start
// of the line last shown; a prompt stays open until the reply, and a reply
// typed at a terminal ends its own line. The output is flushed after every
// record, so a terminal shows both streams in the order they were written.
#include "platform/console.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <istream>
#include <ostream>

#include "platform/stop.h"

namespace quintrel {

bool Console::usable(std::ostream& to, bool report) {
  if (broken(to)) return false;
  if (!to.fail()) return true;
  int err = errno != 0 ? errno : EIO;
  broken(to) = true;
  if (&out_ == &err_) out_broken_ = err_broken_ = true;
  to.clear();
  if (open_ == &to) open_ = nullptr;
  if (report) {
    stop_run(std::string("Error writing to the console: ") + std::strerror(err), kFailureStatus,
             StopKind::kLogged);
  }
  return false;
}

bool SystemTerminals::input() const {
  return ::isatty(STDIN_FILENO) != 0;
}

bool SystemTerminals::error() const {
  return ::isatty(STDERR_FILENO) != 0;
}

void Console::end_pending() {
  std::ostream* was = open_;
  open_ = nullptr;
  if (was && !broken(*was)) {
    errno = 0;
    *was << '\n' << std::flush;
    usable(*was, true);
  }
}

// The line shown last is ended first: on one screen the progress line would
// otherwise write over it. Blanks wipe what a longer text before left.
void Console::progress(std::string_view text) {
  if (!progress_ || broken(err_)) return;
  if (progress_width_ == 0) end_pending();
  err_ << '\r' << text;
  if (text.size() < progress_width_) err_ << std::string(progress_width_ - text.size(), ' ');
  progress_width_ = std::max<std::size_t>(text.size(), 1);
  err_.flush();
}

void Console::end_progress() {
  if (progress_width_ == 0) return;
  if (broken(err_)) {
    progress_width_ = 0;
    return;
  }
  err_ << '\r' << std::string(progress_width_, ' ') << '\r';
  err_.flush();
  progress_width_ = 0;
}

void Console::show(std::ostream& to, char control, std::string_view text) {
  end_progress();
  if (broken(to)) return;
  errno = 0;  // what the failed write leaves names the failure
  if (control == '+' && (open_ == &to || open_ == nullptr)) {
    to << '\r';
  } else {
    end_pending();
    if (control == '0') to << '\n';
  }
  to << text;
  open_ = &to;
  to.flush();
  usable(to, true);
}

void Console::record(char control, std::string_view text) {
  show(out_, control, text);
}

// The last words of a run: a closed console loses them, and they end nothing.
void Console::stand_alone(std::ostream& to, std::string_view text) {
  end_progress();
  if (open_ && !broken(*open_)) {
    *open_ << '\n' << std::flush;
    usable(*open_, false);
  }
  open_ = nullptr;
  if (broken(to)) return;
  to << text << '\n';
  to.flush();
  usable(to, false);
}

void Console::prompt(std::string_view text) {
  end_progress();
  end_pending();
  if (broken(err_)) return;
  errno = 0;
  err_ << text;
  open_ = &err_;
  err_.flush();
  usable(err_, true);
}

std::optional<std::string> Console::read_reply() {
  std::string reply;
  if (!std::getline(in_, reply)) return std::nullopt;
  if (!reply.empty() && reply.back() == '\r') reply.pop_back();
  if (reply_echoed_) open_ = nullptr;
  return reply;
}

void Console::finish() {
  end_progress();
  if (open_ && !broken(*open_)) *open_ << '\n';
  open_ = nullptr;
  for (std::ostream* s : {&out_, &err_}) {
    if (broken(*s)) continue;
    s->flush();
    usable(*s, false);
  }
}

}  // namespace quintrel
