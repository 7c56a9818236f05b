// The handler may touch nothing but what a signal handler may: it stores the
// first signal's number in a flag and writes one byte to a pipe that a waiting
// read of the console watches. Both live in static storage, since a handler has
// no other way to reach them; there is one per process, as there is one handler.
#include "platform/interrupt.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

namespace quintrel {

namespace {

// Read by the run's threads, written by the handler: a lock-free atomic is safe for both.
std::atomic<int> g_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);
int g_wake[2] = {-1, -1};

extern "C" void note_signal(int sig) {
  int saved = errno;
  int none = 0;
  g_signal.compare_exchange_strong(none, sig);
  if (g_wake[1] >= 0) {
    char b = 1;
    ssize_t n = ::write(g_wake[1], &b, 1);
    (void)n;
  }
  errno = saved;
}

class WatchedSource : public ByteSource {
 public:
  WatchedSource(std::unique_ptr<ByteSource> inner, const Interrupt& stop)
      : inner_(std::move(inner)), stop_(stop) {}
  long read(char* buf, std::size_t n) override {
    if (stop_.signal() != 0) {
      err_ = EINTR;
      return -1;
    }
    long got = inner_->read(buf, n);
    if (got < 0) err_ = inner_->error();
    return got;
  }
  int error() const override { return err_; }
  bool reads_on_any_thread() const override { return inner_->reads_on_any_thread(); }
  long long size_hint() const override { return inner_->size_hint(); }
  bool rereadable() const override { return inner_->rereadable(); }

 private:
  std::unique_ptr<ByteSource> inner_;
  const Interrupt& stop_;
  int err_ = 0;
};

}  // namespace

std::unique_ptr<ByteSource> watched(std::unique_ptr<ByteSource> source, const Interrupt& stop) {
  return std::make_unique<WatchedSource>(std::move(source), stop);
}

SignalInterrupt::SignalInterrupt() {
  if (g_wake[0] < 0 && ::pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) g_wake[0] = g_wake[1] = -1;
  struct sigaction sa = {};
  sa.sa_handler = note_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no restart: a read blocked on a pipe returns to be looked at
  ::sigaction(SIGINT, &sa, nullptr);
  ::sigaction(SIGTERM, &sa, nullptr);
}

int SignalInterrupt::signal() const {
  return g_signal.load();
}

int SignalInterrupt::wake_fd() const {
  return g_wake[0];
}

// The two signals are held back from the look at the flag until the wait has begun, and
// ppoll lets them in and waits in one step: one that comes after the look ends the wait
// at once, at whatever moment it comes. The self-pipe catches one handled on another
// thread.
bool SignalInterrupt::wait_readable(int fd) const {
  sigset_t stops, before;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  ::pthread_sigmask(SIG_BLOCK, &stops, &before);
  sigset_t waiting = before;
  sigdelset(&waiting, SIGINT);
  sigdelset(&waiting, SIGTERM);
  bool ready = false;
  while (signal() == 0) {
    struct pollfd fds[2] = {{fd, POLLIN, 0}, {wake_fd(), POLLIN, 0}};
    int n = ::ppoll(fds, wake_fd() >= 0 ? 2 : 1, nullptr, &waiting);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || (signal() == 0 && fds[0].revents != 0)) {
      ready = true;  // a failure is the read's to report
      break;
    }
  }
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return ready;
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

}  // namespace quintrel
