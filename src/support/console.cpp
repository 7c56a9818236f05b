// Each record ends the line before it, so "+" can still return to the start
// of the line last shown; a prompt stays open until the reply, and a reply
// typed at a terminal ends its own line.
#include "support/console.h"

#include <istream>
#include <ostream>

namespace quintrel {

void Console::end_pending() {
  if (pending_) out_ << '\n';
  pending_ = false;
}

void Console::record(char control, std::string_view text) {
  if (control == '+') {
    out_ << '\r';
  } else {
    end_pending();
    if (control == '0') out_ << '\n';
  }
  out_ << text;
  pending_ = true;
  out_.flush();
}

void Console::stop_message(std::string_view text) {
  end_pending();
  out_ << text << '\n';
  out_.flush();
}

void Console::error_line(std::string_view text) {
  end_pending();
  out_.flush();
  err_ << text << '\n';
  err_.flush();
}

void Console::prompt(std::string_view text) {
  end_pending();
  out_ << text;
  pending_ = true;
  out_.flush();
}

std::optional<std::string> Console::read_reply() {
  std::string reply;
  if (!std::getline(in_, reply)) return std::nullopt;
  if (!reply.empty() && reply.back() == '\r') reply.pop_back();
  if (reply_echoed_) pending_ = false;
  return reply;
}

void Console::finish() {
  end_pending();
  out_.flush();
}

}  // namespace quintrel
