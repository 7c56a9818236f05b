// The whole-word test walks the occurrences of the key from left to right and
// accepts the first one bracketed on both sides; an occurrence inside a longer
// word ("sd" in "ttsd") is passed over and the search goes on after it.
#include "spectra/word_and_status_check.h"

#include "platform/stop.h"
#include "support/fixed_io/fixed_io.h"
#include "support/run.h"
#include "support/text.h"

namespace quintrel {

namespace {

constexpr int kMaxRounds = 100;
constexpr std::size_t kLineLength = 82;

bool is_separator(char c) {
  return c == ' ' || c == ',' || c == ';' || c == ':';
}

}  // namespace

bool present_in_string(std::string_view key, std::string_view text) {
  key = trim_right(key);
  text = trim_right(text);
  if (key.empty()) return false;
  std::size_t lk = key.size(), lt = text.size();
  std::size_t s = 0;  // where the search resumes, 0-based
  for (int round = 0; round < kMaxRounds; ++round) {
    std::size_t p = text.find(key, s);
    if (p == std::string_view::npos) return false;
    std::size_t e = p + lk - 1;
    bool left = p == 0 || is_separator(text[p - 1]);
    bool right = e + 1 >= lt || is_separator(text[e + 1]);
    if (left && right) return true;
    s = e + 1;
    // One character at most is left, and its left neighbour is the key's last one.
    if (s + 1 >= lt) return false;
  }
  return false;
}

std::string err_check_line(int ival, int iexpect, std::string_view msg) {
  std::string line(trim_right(msg));
  line += " =";
  append_int(line, ival, 5);
  line += ", should be =";
  append_int(line, iexpect, 5);
  if (line.size() > kLineLength) return "Error writing err msg in err_check";
  return line;
}

int err_check(Run& run, int ival, int iexpect, std::string_view msg, std::string_view action,
              std::string_view where) {
  if (ival == iexpect) return 0;
  bool stop = same_text(action, "stop");
  if (stop) {
    run.log.error(err_check_line(ival, iexpect, msg));
  } else {
    run.mesag(err_check_line(ival, iexpect, msg), 2);
  }
  if (!where.empty()) run.log.where(where, stop);
  if (stop) stop_run("Stopping..");
  return 0;
}

}  // namespace quintrel
