#include "quit_signals.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace vantor::ui::detail {

namespace {

constexpr std::array<int, 3> QUIT_SIGNALS{SIGTERM, SIGINT, SIGHUP};

// The pipe's write end for the handler: -1 until the watcher runs, then never closed, so that a
// handler running late on another thread never writes into a descriptor reused for a file.
std::atomic<int> request_pipe{-1};
static_assert(std::atomic<int>::is_always_lock_free);

void on_quit_signal(int) {
  const int saved = errno;
  const int fd = request_pipe.load(std::memory_order_relaxed);
  if (fd >= 0) {
    const char byte = 1;
    // A full pipe already holds a request: the byte is not needed then.
    (void)!::write(fd, &byte, 1);
  }
  errno = saved;
}

struct Watch {
  std::mutex mutex;
  bool watcher_running = false;
  bool handlers_set = false;
  std::function<void()> on_request;
};

// Never destroyed: the watcher thread reads it until the process ends.
Watch& the_watch() {
  static Watch* const watch = new Watch;
  return *watch;
}

void watcher(int read_fd) {
  Watch& watch = the_watch();
  for (;;) {
    char bytes[64];
    const ssize_t n = ::read(read_fd, bytes, sizeof bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    // Requests that arrived together are one request.
    std::lock_guard lock(watch.mutex);
    if (watch.on_request) watch.on_request();
  }
}

// Starts the pipe and its watcher thread, once per process. Called with the watch's lock held.
Result<void> start_watcher(Watch& watch) {
  if (watch.watcher_running) return {};
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return fail_io(errno, "pipe for quit signals");
  // The handler must never block on a full pipe.
  if (::fcntl(fds[1], F_SETFL, O_NONBLOCK) != 0) {
    const int e = errno;
    ::close(fds[0]);
    ::close(fds[1]);
    return fail_io(e, "pipe for quit signals");
  }
  try {
    std::thread(watcher, fds[0]).detach();
  } catch (const std::system_error& e) {
    ::close(fds[0]);
    ::close(fds[1]);
    return fail_io(e.code().value(), "quit signal watcher");
  }
  request_pipe.store(fds[1]);
  watch.watcher_running = true;
  return {};
}

// Sets the handler for each quit signal not ignored now, once per process. On a failure the
// signals set so far get their earlier handling back. Called with the watch's lock held.
Result<void> set_handlers(Watch& watch) {
  if (watch.handlers_set) return {};
  std::array<struct sigaction, QUIT_SIGNALS.size()> previous{};
  std::array<bool, QUIT_SIGNALS.size()> replaced{};
  struct sigaction action{};
  action.sa_handler = on_quit_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < QUIT_SIGNALS.size(); ++i) {
    const bool read = ::sigaction(QUIT_SIGNALS[i], nullptr, &previous[i]) == 0;
    // Ignored: whoever started the process asked it to go on without this signal.
    if (read && previous[i].sa_handler == SIG_IGN) continue;
    if (!read || ::sigaction(QUIT_SIGNALS[i], &action, nullptr) != 0) {
      const int e = errno;
      for (std::size_t j = 0; j < i; ++j)
        if (replaced[j]) ::sigaction(QUIT_SIGNALS[j], &previous[j], nullptr);
      return fail_io(e, "handler for quit signals");
    }
    replaced[i] = true;
  }
  watch.handlers_set = true;
  return {};
}

}  // namespace

Result<void> watch_quit_signals(std::function<void()> on_request) {
  Watch& watch = the_watch();
  std::lock_guard lock(watch.mutex);
  if (auto started = start_watcher(watch); !started) return started;
  if (auto set = set_handlers(watch); !set) return set;
  watch.on_request = std::move(on_request);
  return {};
}

void clear_quit_signals_watch() {
  Watch& watch = the_watch();
  std::lock_guard lock(watch.mutex);
  watch.on_request = nullptr;
}

}  // namespace vantor::ui::detail
