// The handler may touch nothing but what a signal handler may: it counts the
// signal and keeps the first one's number in lock-free atomics and writes one
// byte to a pipe that every wait watches. They live in static storage, since a
// handler has no other way to reach them; there is one per process, as there is
// one handler.
#include "platform/interrupt.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>

namespace quintrel {

namespace {

// Read by the program's threads, written by the handler: lock-free atomics are safe for both.
std::atomic<int> g_first{0};
std::atomic<int> g_count{0};
static_assert(std::atomic<int>::is_always_lock_free);
int g_wake[2] = {-1, -1};
int g_watches = 0;  // the watches alive, made and ended on one thread

extern "C" void note_signal(int sig) {
  int saved = errno;
  int none = 0;
  g_first.compare_exchange_strong(none, sig);
  g_count.fetch_add(1);
  if (g_wake[1] >= 0) {
    char b = 1;
    ssize_t n = ::write(g_wake[1], &b, 1);
    (void)n;
  }
  errno = saved;
}

sigset_t stop_signals() {
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  return stops;
}

// The two signals are held back from the look at the count until the wait has begun, and
// ppoll lets them in and waits in one step: one that comes after the look ends the wait
// at once, at whatever moment it comes. The wake pipe catches one handled on another
// thread.
bool wait_for(int fd, short events) {
  sigset_t stops = stop_signals(), before;
  ::pthread_sigmask(SIG_BLOCK, &stops, &before);
  sigset_t waiting = before;
  sigdelset(&waiting, SIGINT);
  sigdelset(&waiting, SIGTERM);
  bool ready = false;
  while (g_first.load() == 0) {
    struct pollfd fds[2] = {{fd, events, 0}, {g_wake[0], POLLIN, 0}};
    int n = ::ppoll(fds, g_wake[0] >= 0 ? 2 : 1, nullptr, &waiting);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || (g_first.load() == 0 && fds[0].revents != 0)) {
      ready = true;  // a failure is the read's or write's to report
      break;
    }
  }
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return ready;
}

// True when `fd` takes bytes now, without waiting.
bool writable_now(int fd) {
  struct pollfd p = {fd, POLLOUT, 0};
  return ::poll(&p, 1, 0) != 0;  // a failure is the write's to report
}

}  // namespace

std::unique_ptr<ByteSource> watched(std::unique_ptr<ByteSource> source, const Interrupt& stop) {
  return stoppable(
      std::move(source), [&stop] { return stop.signal() != 0; }, EINTR);
}

SignalWatch::SignalWatch() {
  if (g_watches++ > 0) return;
  g_first = 0;
  g_count = 0;
  if (g_wake[0] < 0 && ::pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) g_wake[0] = g_wake[1] = -1;
  char b;
  while (g_wake[0] >= 0 && ::read(g_wake[0], &b, 1) == 1) {
  }  // an earlier watch's wake-ups
  struct sigaction sa = {};
  sa.sa_handler = note_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no restart: a call blocked on a pipe returns to be looked at
  ::sigaction(SIGINT, &sa, &old_int_);
  ::sigaction(SIGTERM, &sa, &old_term_);
  sigset_t stops = stop_signals();
  ::pthread_sigmask(SIG_UNBLOCK, &stops, nullptr);
}

SignalWatch::~SignalWatch() {
  if (--g_watches > 0) return;
  ::sigaction(SIGINT, &old_int_, nullptr);
  ::sigaction(SIGTERM, &old_term_, nullptr);
}

int SignalWatch::signal() const {
  return g_first.load();
}

int SignalWatch::count() const {
  return g_count.load();
}

bool SignalWatch::wait_readable(int fd) const {
  return wait_for(fd, POLLIN);
}

bool SignalWatch::wait_writable(int fd) const {
  return wait_for(fd, POLLOUT);
}

InterruptibleInput::int_type InterruptibleInput::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  for (;;) {
    if (!stop_.wait_readable(fd_)) return traits_type::eof();
    ssize_t got = ::read(fd_, buf_, sizeof buf_);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) return traits_type::eof();
    setg(buf_, buf_, buf_ + got);
    return traits_type::to_int_type(*gptr());
  }
}

// At most a pipe's atomic size a write, once the stream takes bytes: a pipe that has
// room takes that many without waiting.
bool InterruptibleOutput::put(const char* data, std::size_t n) {
  while (n > 0 && !failed_) {
    bool ready = stop_.signal() == 0 ? stop_.wait_writable(fd_) : false;
    if (!ready && !writable_now(fd_)) {
      errno = EINTR;
      failed_ = true;
      break;
    }
    ssize_t put = ::write(fd_, data, std::min<std::size_t>(n, PIPE_BUF));
    if (put < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (put < 0) {
      failed_ = true;
      break;
    }
    data += put;
    n -= static_cast<std::size_t>(put);
  }
  return !failed_;
}

InterruptibleOutput::int_type InterruptibleOutput::overflow(int_type c) {
  if (sync() != 0) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

int InterruptibleOutput::sync() {
  std::size_t n = static_cast<std::size_t>(pptr() - pbase());
  setp(buf_, buf_ + sizeof buf_);
  return put(buf_, n) ? 0 : -1;
}

}  // namespace quintrel
