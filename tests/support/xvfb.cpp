#include "vantor/testing/xvfb.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "spawn.h"
#include "x_errors.h"
#include "vantor/testing/test_output.h"

namespace vantor::testing {

namespace {

using Clock = std::chrono::steady_clock;

// Whether the unreaped child `pid` has ended, without reaping it.
bool ended(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

}  // namespace

Xvfb::Xvfb(int width, int height) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return;
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  const std::string fd = std::to_string(fds[1]);
  // The server picks a free display and writes its number to the pipe. It does not reset when
  // its last client goes (a tool connecting just then would be refused).
  std::vector<std::string> argv{"Xvfb", "-displayfd", fd, "-screen", "0", screen, "-nolisten", "tcp", "-noreset"};
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_ = detail::spawn(args.data(), {.inherit_fd = fds[1]});
  ::close(fds[1]);
  if (pid_ <= 0) {
    ::close(fds[0]);
    return;
  }
  // Read until the line ends, the server ends (end of file) or a deadline only a hung server
  // reaches.
  std::string number;
  const auto until = Clock::now() + START_TIMEOUT;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) break;
    pollfd p{fds[0], POLLIN, 0};
    int ready = ::poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char c;
    ssize_t n = ::read(fds[0], &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n != 1 || c == '\n') break;
    number.push_back(c);
  }
  ::close(fds[0]);
  if (!number.empty()) display_ = ":" + number;
}

Xvfb::~Xvfb() {
  if (pid_ <= 0) return;
  // Asked to end first (it removes its lock file and socket), killed if it does not.
  ::kill(pid_, SIGTERM);
  const auto until = Clock::now() + std::chrono::seconds(10);
  while (!ended(pid_) && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  detail::kill_group_and_reap(pid_);
}

XvfbSession::XvfbSession(int width, int height) : server_(width, height) {
  if (server_.display().empty()) return;
  const std::filesystem::path out = test_output_dir();
  home_ = out / "home";
  std::filesystem::path runtime = out / "runtime";
  std::error_code ec;
  for (const char* sub : {".config", ".cache", ".local/share", ".local/state"})
    std::filesystem::create_directories(home_ / sub, ec);
  std::filesystem::create_directories(runtime, ec);
  ::chmod(runtime.c_str(), 0700);
  for (const auto& [name, value] : environment(home_, runtime)) env_.set(name, value);
  env_.set("DISPLAY", server_.display());
  env_.set("SDL_VIDEODRIVER", std::string("x11"));
}

std::vector<std::pair<std::string, std::string>> XvfbSession::environment(const std::filesystem::path& home,
                                                                          const std::filesystem::path& runtime) {
  return {{"HOME", home.string()},
          {"XDG_CONFIG_HOME", (home / ".config").string()},
          {"XDG_CACHE_HOME", (home / ".cache").string()},
          {"XDG_DATA_HOME", (home / ".local/share").string()},
          {"XDG_STATE_HOME", (home / ".local/state").string()},
          {"XDG_RUNTIME_DIR", runtime.string()},
          // No session bus: one of the machine's would be shared with everything else on it, and
          // without an address the D-Bus library may start a bus of its own that outlives the test.
          {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (runtime / "no-bus").string()}};
}

void send_close_request(const std::string& display, std::uintptr_t window) {
  Display* dpy = XOpenDisplay(display.c_str());
  if (!dpy) return;
  // The window may be gone already (the program ended): the request then fails, not the test.
  detail::tolerate_errors_on(dpy);
  auto w = static_cast<::Window>(window);
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = w;
  ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", 0);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", 0));
  ev.xclient.data.l[1] = CurrentTime;
  XSendEvent(dpy, w, 0, NoEventMask, &ev);
  XSync(dpy, False);
  XCloseDisplay(dpy);
  detail::forget_connection(dpy);
}

}  // namespace vantor::testing
