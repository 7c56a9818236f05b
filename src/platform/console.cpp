// Each record ends the line before it, so "+" can still return to the start
// of the line last shown; a prompt stays open until the reply, and a reply
// typed at a terminal ends its own line. The output is flushed after every
// record, so a terminal shows both streams in the order they were written.
#include "platform/console.h"

#include <unistd.h>

#include <algorithm>
#include <istream>
#include <ostream>

namespace quintrel {

bool SystemTerminals::input() const {
  return ::isatty(STDIN_FILENO) != 0;
}

bool SystemTerminals::error() const {
  return ::isatty(STDERR_FILENO) != 0;
}

void Console::end_pending() {
  if (open_) *open_ << '\n' << std::flush;
  open_ = nullptr;
}

// The line shown last is ended first: on one screen the progress line would
// otherwise write over it. Blanks wipe what a longer text before left.
void Console::progress(std::string_view text) {
  if (!progress_) return;
  if (progress_width_ == 0) end_pending();
  err_ << '\r' << text;
  if (text.size() < progress_width_) err_ << std::string(progress_width_ - text.size(), ' ');
  progress_width_ = std::max<std::size_t>(text.size(), 1);
  err_.flush();
}

void Console::end_progress() {
  if (progress_width_ == 0) return;
  err_ << '\r' << std::string(progress_width_, ' ') << '\r';
  err_.flush();
  progress_width_ = 0;
}

void Console::show(std::ostream& to, char control, std::string_view text) {
  end_progress();
  if (control == '+' && (open_ == &to || open_ == nullptr)) {
    to << '\r';
  } else {
    end_pending();
    if (control == '0') to << '\n';
  }
  to << text;
  open_ = &to;
  to.flush();
}

void Console::record(char control, std::string_view text) {
  show(out_, control, text);
}

void Console::stand_alone(std::ostream& to, std::string_view text) {
  end_progress();
  end_pending();
  to << text << '\n';
  to.flush();
}

void Console::prompt(std::string_view text) {
  end_progress();
  end_pending();
  err_ << text;
  open_ = &err_;
  err_.flush();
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
  end_pending();
  out_.flush();
  err_.flush();
}

}  // namespace quintrel
