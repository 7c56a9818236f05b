// Counts errors and decides, per error, whether to print it, to end the run
// at the abort limit, or to end it at once for the fatal code. Control texts
// are read by character positions, as their format was defined: only the
// slashes, the word "till" and fixed offsets after the second slash count.
#include "support/error_counter.h"

#include <cmath>
#include <cstdlib>

#include "platform/stop.h"
#include "support/fixed_io/fixed_io.h"
#include "support/run.h"
#include "support/text.h"

namespace quintrel {

namespace {

constexpr std::size_t kMessageLimit = 120;

// A number in free notation from at most the first 10 characters, rounded to the
// nearest integer (halves away from zero); false when there is none.
bool read_free_number(std::string_view text, int& value) {
  std::string_view t = trim(text.substr(0, 10));
  std::size_t end = t.find_first_of(" ,/");
  t = t.substr(0, end);
  if (t.empty()) return false;
  float v = 0;
  if (!parse_real_field(t, 0, v) || !std::isfinite(v) || std::fabs(v) > 2.0e9f) return false;
  value = static_cast<int>(std::lround(v));
  return true;
}

}  // namespace

int ErrorCounter::nerrmsg(std::string_view text, int code, std::string_view where) {
  if (code == kFatal) fatal(text, where);
  return count(text, code, where);
}

void ErrorCounter::fatal(std::string_view text, std::string_view where) {
  // A failure the jobs handed over before met comes first.
  run_.jobs->settle();
  count(text, kFatal, where);
  run_.log.error("*Terminating*");
  stop_run(" ");
}

int ErrorCounter::count(std::string_view text, int code, std::string_view where) {
  if (code < 0) {
    control(text, code);
    return 0;
  }
  if (code == 0) {
    if (!text.empty() && text[0] == '*') return stars_;
    if (!text.empty() && text[0] == '#') return hashes_;
    return count_;
  }
  auto log = [&](std::string_view line) {
    if (code == kFatal) {
      run_.log.error(line);
    } else {
      run_.mesag(line, 2);
    }
  };
  if (code != 4) {
    if (count_ < nPrint_ || code == kFatal) {
      std::string msg(trim_right(text));
      if (!msg.empty() && msg[0] == '/') {
        msg.erase(0, 1);
        log(" ");
      }
      if (msg.size() + context_.size() > kMessageLimit - 1) {
        msg.resize(kMessageLimit - 1 > context_.size() ? kMessageLimit - 1 - context_.size() : 0);
      }
      log(msg + context_);
      if (!where.empty()) run_.log.where(where, code == kFatal);
    }
    if (count_ == nPrint_ - 1) {
      log("(Reached max no. of error msgs to print (" + format_int(nPrint_, 3) +
          "); will stop printing them.)");
    }
  }
  if (abort_ && count_ >= nAbort_) {
    run_.log.error("*nerrmsg: Max number errs exceeded; Terminate");
    stop_run(" ");
  }
  ++count_;
  std::string_view head = text.substr(0, 3);
  if (head.find('*') != std::string_view::npos) ++stars_;
  if (head.find('#') != std::string_view::npos) ++hashes_;
  return count_;
}

void ErrorCounter::control(std::string_view text, int code) {
  std::string_view t = trim_right(text);
  std::size_t n = t.size();
  std::size_t s1 = t.find('/');
  std::size_t s2 = s1 == std::string_view::npos ? s1 : t.find('/', s1 + 1);
  bool faulty = s2 == std::string_view::npos;
  if (!faulty) {
    std::size_t till = t.substr(s1, s2 - s1).find("till");
    if (till == std::string_view::npos) {
      faulty = true;
    } else {
      std::size_t from = s1 + till + 4;
      faulty = !read_free_number(t.substr(from, s2 - from), nPrint_);
    }
  }
  if (!faulty && s2 < s1 + 2) faulty = true;
  if (!faulty) {
    if (t.size() >= s2 + 12 && t.substr(s2 + 7, 5) == "Never") {
      abort_ = false;
    } else {
      faulty = !read_free_number(s2 + 9 <= n ? t.substr(s2 + 9) : std::string_view(), nAbort_);
    }
  }
  if (faulty) {
    run_.mesag("*Error initializing \"nerrmsg\"; use 50,100", 1);
    run_.mesag(text, 2);
    nPrint_ = 50;
    nAbort_ = 100;
  }
  context_.clear();
  if (s1 != std::string_view::npos) {
    std::string_view before = trim_right(t.substr(0, s1));
    if (!before.empty()) context_ = (" (" + std::string(before) + ")").substr(0, 20);
  }
  count_ = stars_ = hashes_ = 0;
  if (code <= -2) {
    run_.console.line(">>In nerrmsg: nPrint,nAbort=" + std::to_string(nPrint_) + " " +
                      std::to_string(nAbort_));
  }
}

}  // namespace quintrel
