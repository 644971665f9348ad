#include "vantor/testing/x_session.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "spawn.h"
#include "vantor/testing/test_output.h"
#include "x_errors.h"

extern char** environ;

namespace vantor::testing {

namespace {

using Clock = std::chrono::steady_clock;

// The program under test creates and destroys its windows while a client walks the window tree,
// so a window listed a moment ago can be gone by the next request. Xlib's default handler ends
// the whole test process on such an error (leaving the program and the X server behind);
// requests on a client's own connection fail instead, and the caller sees that failure. Errors
// on other connections (e.g. SDL's in the same process) go to the handler that was there before.
std::mutex client_displays_lock;
std::vector<Display*> client_displays;
XErrorHandler previous_handler = nullptr;

int client_error_handler(Display* dpy, XErrorEvent* error) {
  {
    std::lock_guard lock(client_displays_lock);
    if (std::find(client_displays.begin(), client_displays.end(), dpy) != client_displays.end()) return 0;
  }
  return previous_handler ? previous_handler(dpy, error) : 0;
}

// The window's name (WM_NAME, or _NET_WM_NAME as UTF-8), empty when it has none.
std::string window_name(Display* dpy, ::Window w) {
  Atom net_name = XInternAtom(dpy, "_NET_WM_NAME", False);
  Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string name;
  if (XGetWindowProperty(dpy, w, net_name, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
          Success &&
      data) {
    name.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
    if (!name.empty()) return name;
  }
  char* plain = nullptr;
  if (XFetchName(dpy, w, &plain) && plain) {
    name = plain;
    XFree(plain);
  }
  return name;
}

void collect(Display* dpy, ::Window w, std::string_view title, std::vector<XWindow>& out) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(dpy, w, &attributes)) return;
  if (attributes.map_state == IsViewable && window_name(dpy, w) == title) {
    int x = 0, y = 0;
    ::Window child;
    if (XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), 0, 0, &x, &y, &child))
      out.push_back({static_cast<std::uint64_t>(w), x, y, attributes.width, attributes.height});
  }
  ::Window root, parent;
  ::Window* children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(dpy, w, &root, &parent, &children, &n)) return;
  for (unsigned int i = 0; i < n; ++i) collect(dpy, children[i], title, out);
  if (children) XFree(children);
}

// The values of the 32-bit property `name` of the window.
std::vector<long> long_property(Display* dpy, ::Window w, const char* name) {
  Atom atom = XInternAtom(dpy, name, False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<long> values;
  if (XGetWindowProperty(dpy, w, atom, 0, 64, False, AnyPropertyType, &type, &format, &count, &after, &data) ==
          Success &&
      data) {
    if (format == 32) values.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
    XFree(data);
  }
  return values;
}

}  // namespace

namespace detail {

void tolerate_errors_on(Display* dpy) {
  std::lock_guard lock(client_displays_lock);
  if (client_displays.empty()) {
    XErrorHandler before = XSetErrorHandler(client_error_handler);
    if (before != client_error_handler) previous_handler = before;
  }
  client_displays.push_back(dpy);
}

void forget_connection(Display* dpy) {
  std::lock_guard lock(client_displays_lock);
  std::erase(client_displays, dpy);
}

}  // namespace detail

double process_cpu_seconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The fields after the command (which may hold spaces) start after its closing parenthesis;
  // utime and stime are the 14th and 15th fields, the 12th and 13th after it.
  auto close = all.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(all.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::vector<std::pair<std::string, std::string>>& env,
                           const std::vector<int>& ignored_signals) {
  if (argv.empty()) return;
  std::vector<std::string> entries;
  for (char** e = environ; *e; ++e) {
    std::string entry(*e);
    std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const auto& [n, v] : env) replaced |= n == name;
    if (!replaced) entries.push_back(std::move(entry));
  }
  for (const auto& [n, v] : env)
    if (!v.empty()) entries.push_back(n + "=" + v);
  std::vector<char*> envp;
  for (auto& e : entries) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  sigset_t ignored = detail::empty_signal_set();
  for (int signal : ignored_signals) ::sigaddset(&ignored, signal);
  pid_ = detail::spawn(args.data(), {.envp = envp.data(), .ignored_signals = ignored, .report_exec_failure = true});
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !status_) detail::kill_group_and_reap(pid_);
}

bool ChildProcess::running() {
  if (pid_ <= 0 || status_) return false;
  return !wait(std::chrono::milliseconds(0));
}

std::optional<int> ChildProcess::wait(std::chrono::milliseconds timeout) {
  if (status_ || pid_ <= 0) return status_;
  auto until = Clock::now() + timeout;
  for (;;) {
    // Seen ended but left unreaped, so that its group id still names its group: the children it
    // started and left running end with it.
    siginfo_t info{};
    const int r = waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT);
    if (r < 0 && errno == ECHILD) {
      status_ = -1;  // reaped by someone else: ended, how is not known
      return status_;
    }
    if (r == 0 && info.si_pid == pid_) {
      ::kill(-pid_, SIGKILL);
      int status = 0;
      while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
      status_ = detail::exit_status(status);
      return status_;
    }
    if (Clock::now() >= until) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

XClient::XClient(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
  // SDL states a window's decorations only through an atom that exists (a window manager makes
  // it): make it, as one would, before the program starts.
  if (!display_) return;
  detail::tolerate_errors_on(display_);
  XInternAtom(display_, "_MOTIF_WM_HINTS", False);
}

XClient::~XClient() {
  if (!display_) return;
  XCloseDisplay(display_);
  detail::forget_connection(display_);
}

std::vector<XWindow> XClient::shown_windows(std::string_view title) {
  std::vector<XWindow> out;
  if (!display_) return out;
  XSync(display_, False);
  collect(display_, DefaultRootWindow(display_), title, out);
  return out;
}

std::optional<XWindow> XClient::wait_for_window(std::string_view title, std::chrono::milliseconds timeout) {
  auto until = Clock::now() + timeout;
  do {
    auto found = shown_windows(title);
    if (found.size() == 1) return found.front();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  } while (Clock::now() < until);
  return std::nullopt;
}

bool XClient::wait_until_gone(std::string_view title, std::chrono::milliseconds timeout) {
  auto until = Clock::now() + timeout;
  do {
    if (shown_windows(title).empty()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  } while (Clock::now() < until);
  return false;
}

bool XClient::undecorated(std::uint64_t window) {
  // Motif hints: flags, functions, decorations, ...; bit 1 of the flags says the decorations
  // field is set, and 0 there asks for none.
  auto hints = long_property(display_, static_cast<::Window>(window), "_MOTIF_WM_HINTS");
  return hints.size() >= 3 && (hints[0] & 2) != 0 && hints[2] == 0;
}

bool XClient::skips_taskbar(std::uint64_t window) {
  Atom skip = XInternAtom(display_, "_NET_WM_STATE_SKIP_TASKBAR", False);
  for (long atom : long_property(display_, static_cast<::Window>(window), "_NET_WM_STATE"))
    if (static_cast<Atom>(atom) == skip) return true;
  return false;
}

Rgb XClient::pixel(int x, int y) {
  std::vector<Rgb> one = capture(x, y, 1, 1);
  return one.empty() ? Rgb{} : one.front();
}

std::vector<Rgb> XClient::capture(int x, int y, int width, int height) {
  std::vector<Rgb> out;
  if (!display_ || width <= 0 || height <= 0) return out;
  XImage* image = XGetImage(display_, DefaultRootWindow(display_), x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (!image) return out;
  out.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int row = 0; row < height; ++row) {
    for (int col = 0; col < width; ++col) {
      unsigned long p = XGetPixel(image, col, row);
      out.push_back({static_cast<std::uint8_t>((p >> 16) & 0xFF), static_cast<std::uint8_t>((p >> 8) & 0xFF),
                     static_cast<std::uint8_t>(p & 0xFF)});
    }
  }
  XDestroyImage(image);
  return out;
}

void XClient::focus(std::uint64_t window) {
  if (!display_) return;
  XSetInputFocus(display_, static_cast<::Window>(window), RevertToParent, CurrentTime);
  XFlush(display_);
}

std::uint64_t XClient::focused() {
  if (!display_) return 0;
  ::Window window = 0;
  int revert = 0;
  XGetInputFocus(display_, &window, &revert);
  return window;
}

std::uint64_t XClient::open_window(const std::string& title, int x, int y, int width, int height) {
  if (!display_) return 0;
  int screen = DefaultScreen(display_);
  ::Window window = XCreateSimpleWindow(display_, RootWindow(display_, screen), x, y, static_cast<unsigned>(width),
                                        static_cast<unsigned>(height), 0, BlackPixel(display_, screen),
                                        WhitePixel(display_, screen));
  if (!window) return 0;
  XStoreName(display_, window, title.c_str());
  XMapRaised(display_, window);
  XSync(display_, False);
  return window;
}

bool xdotool(const std::string& display, const std::vector<std::string>& args) {
  std::vector<std::string> argv{"env", "DISPLAY=" + display, "xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_command(argv, TOOL_TIMEOUT).status == 0;
}

bool screenshot(const std::string& display, const std::string& png_path) {
  return run_command({"import", "-display", display, "-window", "root", png_path}, TOOL_TIMEOUT).status == 0;
}

}  // namespace vantor::testing
