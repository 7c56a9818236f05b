// One buffer holds a continued text until the piece that completes it; each
// finished message goes to the console (the error stream for failures) and to the
// log unit, or, while there is none, to "_error.msg", which is opened with a
// dated banner and closed again around every single message.
#include "support/message_log.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "support/fixed_io/fixed_io.h"
#include "support/raised_flag.h"
#include "support/run.h"
#include "support/text.h"
#include "support/where.h"

namespace quintrel {

namespace {

const char kFallbackName[] = "_error.msg";

std::string date_stamp(const DateTime& t) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%2d/%02d/%02d at %2d:%02d:%02d", t.month % 100, t.day % 100,
                t.year % 100, t.hour % 100, t.minute % 100, t.second % 100);
  return buf;
}

}  // namespace

void MessageLog::say(std::string_view text) {
  if (error_) {
    run_.console.error_line(text);
  } else {
    run_.console.line(text);
  }
}

void MessageLog::mesag(std::string_view text, int iwhere) {
  run_.jobs->in_turn([this, line = std::string(text), iwhere] {
    int w = iwhere;
    mesag_ref(line, w);
  });
}

void MessageLog::error(std::string_view text) {
  run_.jobs->in_turn([this, line = std::string(text)] {
    RaisedFlag failure(error_);
    int w = 2;
    mesag_ref(line, w);
  });
}

void MessageLog::where(std::string_view text, bool failure) {
  run_.jobs->in_turn([this, line = std::string(text), failure] {
    RaisedFlag uncut(whole_);
    RaisedFlag failing(failure ? error_ : whole_);  // whole_ is raised already
    int w = 2;
    mesag_ref(line, w);
  });
}

void MessageLog::not_set_notice(bool full_stop) {
  say(std::string("*Mesag: Output file not set, see \"") + kFallbackName + "\" for messages" +
      (full_stop ? "." : ""));
}

int MessageLog::open_error_msg_file(int& lu, int level) {
  if (lu == -1) lu = run_.nextlu();
  std::string path = resolve_name(run_.fs, kFallbackName);
  bool existed = run_.fs.exists(path);
  if (level >= 1) run_.console.line("(open_error_msg_file: lu=" + std::to_string(lu) + ")");
  std::string stamp = date_stamp(run_.clock.now());
  int err = 0;
  auto sink = run_.fs.open_write(path, existed, err);
  if (!sink && err == kErrNotRegular) {
    // Told by the system's number for what stands there.
    NameKind kind = run_.fs.kind_of(path);
    err = kind == NameKind::kDirectory ? EISDIR : kind == NameKind::kLink ? ELOOP : ENXIO;
  }
  if (!sink && err == kErrProtected) err = EACCES;
  if (!sink) {
    say((existed ? "*Mesag: iostat!=0:" : "*Mesag: iostat ne 0: ") + std::to_string(err) +
        with_meaning(err));
    return 0;
  }
  auto writer = run_.units.make_writer(std::move(sink), path);
  writer->line((existed ? "--- Error message(s) added to existing file on: "
                        : "--- Error message(s) written on: ") +
               stamp);
  run_.units.attach(lu, path, nullptr, std::move(writer));
  return 0;
}

void MessageLog::write_fallback(bool blank_line, std::string_view message, bool may_open) {
  if (may_open && !run_.units.is_open(fallback_unit_)) open_error_msg_file(fallback_unit_, debug_);
  if (!run_.units.is_open(fallback_unit_)) return;
  TextWriter& w = run_.units.writer(fallback_unit_);
  if (blank_line) w.line(" ");
  w.line(message);
  run_.units.close(fallback_unit_);
}

void MessageLog::mesag_ref(std::string_view text, int& iwhere) {
  if (debug_ >= 1) {
    run_.console.line(">> In mesag - iwhere,text= " + std::to_string(iwhere) + ", " +
                      std::string(text));
  }
  if (same_text(text, "Set ktest")) {
    debug_ = iwhere;
    return;
  }
  if (same_text(text, "Get lu")) {
    if (log_unit_ >= 0) {
      iwhere = log_unit_;
    } else {
      run_.console.line("*Err: Rqst to get lu from mesag(), but not set");
      not_set_notice(false);
      open_error_msg_file(log_unit_, debug_);
    }
    return;
  }
  bool to_console = iwhere == 0 || iwhere == 2;
  bool to_log = iwhere != 0;
  if (first_call_) {
    first_call_ = false;
    held_.clear();
    if (iwhere < 0) {
      log_unit_ = -iwhere;
      log_set_ = true;
      return;
    }
  } else if (iwhere < 0 || same_text(text, "Initialize")) {
    return;
  }
  // After "Get lu" opened the fallback file as the log, messages simply go on into it.
  bool log_open = log_unit_ >= 0 && run_.units.is_open(log_unit_);
  bool opened = false;  // the fallback file was just opened, or failed to open
  if (to_log && !log_set_ && !log_open) {
    not_set_notice(true);
    open_error_msg_file(fallback_unit_, debug_);
    opened = true;
  }

  int pos = static_cast<int>(held_.size()) + 1;
  std::string_view body = trim_right(text);
  int n = body.empty() ? 1 : static_cast<int>(body.size());
  if (pos + n - 1 >= kLengthLimit && !whole_) {
    say("*Mesag: mesag too long: " + std::string(text.substr(0, 20)));
    n = kLengthLimit - pos;
  }
  std::string piece = body.empty() ? std::string(" ") : std::string(body);
  piece.resize(static_cast<std::size_t>(std::max(n, 0)), ' ');
  if (!body.empty() && body[0] == '\\') {
    if (piece.size() > 1) held_ += piece.substr(1);
    return;
  }
  std::string message = held_ + piece;
  held_.clear();

  std::size_t slashes = 0;
  while (slashes < message.size() && slashes < 100 && message[slashes] == '/') ++slashes;
  std::string_view proper = std::string_view(message).substr(slashes);

  // The log first: a console write that fails ends the run, and the log then still
  // holds the message it was writing.
  bool log_was_open = log_unit_ >= 0 && run_.units.is_open(log_unit_);
  if (to_log) {
    if (log_unit_ >= 0 && log_unit_ != fallback_unit_ && log_was_open) {
      TextWriter& w = run_.units.writer(log_unit_);
      if (slashes) w.line(" ");
      w.line(proper);
      w.save_now();  // an interrupted run's log shows how far it got
    } else {
      write_fallback(slashes != 0, proper, !opened);
    }
  }
  if (to_console) {
    if (slashes) say("");
    say(trim_right(proper));
  }
  if (to_log && debug_ >= 1) {
    run_.console.line("writeTofile: lu,iwhere=" + std::to_string(log_unit_) + " " +
                      std::to_string(iwhere));
    run_.console.line("Unit " + std::to_string(log_unit_) +
                      " is open: " + (log_was_open ? "T" : "F"));
  }
  if (debug_ >= 1) run_.console.line("<< Leaving mesag..   ");
}

void MessageLog::mesag_wrapped(std::string_view text, int iwhere) {
  for (const std::string& line : wrap_at_commas(text, kLongestMessage, kContinued))
    mesag(line, iwhere);
}

}  // namespace quintrel
