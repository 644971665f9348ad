// The popup menu on Linux: SDL windows drawn by the toolkit, held modal by a pointer and
// keyboard grab on an X connection of the menu's own, with an event loop of its own inside
// `track_popup_menu`.
//
// The grab belongs to that second connection, so every press, release, motion and key while the
// menu is open arrives there, with screen coordinates, whatever window is under the pointer;
// SDL's connection keeps delivering the program's window events, which the menu puts back on
// SDL's queue when it closes. Without a grab (another program holds one) the menu reads the
// input that SDL sees in the program's own windows and closes on focus loss.
//
// Without a window manager SDL gives the keyboard focus to every window it shows, the menu's
// too, and the focus goes nowhere when the menu goes: the menu hands it back to its owner. A
// focus that another program took meanwhile (the user clicked into it) stays there.

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
// X11's headers define macros that clash with our names.
#undef None
#undef Status
#undef Bool

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "linux/popup_layout.h"
#include "vantor/platform/menu.h"
#include "vantor/ui/sdl.h"

namespace vantor::platform {

namespace {

using detail::MenuLayout;

// The menu's own X connection holding the pointer and keyboard grab. The grab is on the root
// window, so it can start before the menu is shown: from the moment the menu can be seen, every
// press, release, motion and key goes to the menu.
class InputGrab {
 public:
  // Connects to `display_name` and grabs; `active()` is false when either failed (another
  // program may hold a grab for a moment: a few tries).
  explicit InputGrab(const char* display_name) {
    display_ = XOpenDisplay(display_name);
    if (!display_) return;
    ::Window root = DefaultRootWindow(display_);
    constexpr unsigned POINTER_EVENTS = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
    for (int attempt = 0; attempt < 20 && !active_; ++attempt) {
      if (XGrabPointer(display_, root, False, POINTER_EVENTS, GrabModeAsync, GrabModeAsync, 0, 0, CurrentTime) ==
          GrabSuccess) {
        if (XGrabKeyboard(display_, root, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess) {
          active_ = true;
        } else {
          XUngrabPointer(display_, CurrentTime);
        }
      }
      if (!active_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    XFlush(display_);
  }
  ~InputGrab() {
    if (!display_) return;
    if (active_) {
      XUngrabKeyboard(display_, CurrentTime);
      XUngrabPointer(display_, CurrentTime);
    }
    XCloseDisplay(display_);
  }
  InputGrab(const InputGrab&) = delete;
  InputGrab& operator=(const InputGrab&) = delete;

  bool active() const { return active_; }
  Display* display() const { return display_; }

 private:
  Display* display_ = nullptr;
  bool active_ = false;
};

// The screen area (of the display under `point`) that menus stay inside.
ui::Rectangle screen_at(ui::Point point) {
  SDL_Rect chosen{0, 0, 0, 0};
  int displays = SDL_GetNumVideoDisplays();
  SDL_Point p{static_cast<int>(point.x), static_cast<int>(point.y)};
  for (int i = 0; i < displays; ++i) {
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(i, &bounds) != 0) continue;
    if (chosen.w == 0 || SDL_PointInRect(&p, &bounds)) {
      if (SDL_GetDisplayUsableBounds(i, &chosen) != 0) chosen = bounds;
    }
  }
  if (chosen.w <= 0 || chosen.h <= 0) return {point.x, point.y, 1 << 14, 1 << 14};
  return {static_cast<float>(chosen.x), static_cast<float>(chosen.y), static_cast<float>(chosen.w),
          static_cast<float>(chosen.h)};
}

// Where the pointer is on the screen, asked of the X server (SDL's global position can lag
// behind pointer warps).
ui::Point pointer_position(Display* display) {
  ::Window root = 0, child = 0;
  int x = 0, y = 0, wx = 0, wy = 0;
  unsigned mask = 0;
  XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &wx, &wy, &mask);
  return {static_cast<float>(x), static_cast<float>(y)};
}

// The window holding the keyboard focus (0 for none, 1 for the pointer's root).
::Window input_focus(Display* display) {
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  return focus;
}

int ignore_x_error(Display*, XErrorEvent*) { return 0; }

// Gives the keyboard focus to `window` when it is shown; a window that went meanwhile is left
// alone (the request's error is dropped instead of ending the program).
void give_focus(Display* display, ::Window window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return;
  XSync(display, False);
  auto previous = XSetErrorHandler(ignore_x_error);
  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  XSync(display, False);
  XSetErrorHandler(previous);
}

// Whether the event is pointer or keyboard input.
bool is_input(Uint32 type) {
  switch (type) {
    case SDL_KEYDOWN: case SDL_KEYUP: case SDL_TEXTINPUT: case SDL_TEXTEDITING:
    case SDL_MOUSEMOTION: case SDL_MOUSEBUTTONDOWN: case SDL_MOUSEBUTTONUP: case SDL_MOUSEWHEEL:
    case SDL_FINGERDOWN: case SDL_FINGERUP: case SDL_FINGERMOTION: case SDL_MULTIGESTURE:
      return true;
    default:
      return false;
  }
}

class PopupSession {
 public:
  PopupSession(Display* display, ::Window owner, ui::TextEngine& text, const ui::MenuStyle& style, ui::Rectangle screen)
      : display_(display), owner_(owner), text_(text), style_(style), screen_(screen) {}

  ~PopupSession() {
    grab_.reset();
    // The owner had the keyboard focus before the menu showed: it has it again, when the focus
    // is still on our windows or on none.
    bool give_back = owner_had_focus_ && focus_is_ours(input_focus(display_));
    close_from(0);
    if (give_back && input_focus(display_) != owner_) give_focus(display_, owner_);
    requeue_deferred();
  }

  PopupSession(const PopupSession&) = delete;
  PopupSession& operator=(const PopupSession&) = delete;

  // Grabs input and opens the top menu at `anchor`; false when no window could be made.
  bool open(const std::vector<PopupEntry>& entries, ui::Point anchor) {
    owner_had_focus_ = owner_ != 0 && input_focus(display_) == owner_;
    grab_ = std::make_unique<InputGrab>(DisplayString(display_));
    MenuLayout layout = detail::layout_menu(entries, text_);
    return open_level(entries, std::move(layout), [&](ui::Size size) { return detail::place_menu(anchor, size, screen_); });
  }

  // Runs until a choice (its id) or a dismissal (0).
  std::uint32_t run() {
    Display* grabbed = grab_->active() ? grab_->display() : nullptr;
    for (;;) {
      SDL_Event e;
      SDL_PumpEvents();
      while (SDL_PollEvent(&e)) {
        if (auto done = on_sdl_event(e)) return *done;
      }
      while (grabbed && XPending(grabbed) > 0) {
        XEvent x;
        XNextEvent(grabbed, &x);
        if (auto done = on_grabbed_event(x)) return *done;
      }
      // Both connections' sockets; a short limit also covers events that reach SDL's queue by
      // other ways (wake-ups pushed from other threads).
      pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {grabbed ? ConnectionNumber(grabbed) : -1, POLLIN, 0}};
      ::poll(fds, 2, 20);
    }
  }

 private:
  struct Level {
    const std::vector<PopupEntry>* entries = nullptr;
    MenuLayout layout;
    ui::Rectangle frame;  // on the screen
    SDL_Window* window = nullptr;
    ::Window x_window = 0;  // 0 when SDL does not say
    std::unique_ptr<ui::Renderer> renderer;
    int hovered = -1;     // the entry under the pointer
    int open_child = -1;  // the caption whose submenu is the next level
  };

  struct Hit {
    int level = -1;  // -1: outside every menu
    int entry = -1;  // -1: no entry to act on (padding, separator, disabled entry)
  };

  template <class Place>
  bool open_level(const std::vector<PopupEntry>& entries, MenuLayout layout, Place place) {
    ui::Rectangle frame = place(layout.size);
    std::string title = "popup menu " + std::to_string(levels_.size());
    SDL_Window* window = SDL_CreateWindow(
        title.c_str(), static_cast<int>(frame.x), static_cast<int>(frame.y), static_cast<int>(frame.width),
        static_cast<int>(frame.height),
        SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_SKIP_TASKBAR |
            SDL_WINDOW_POPUP_MENU);
    if (!window) return false;
    Level level;
    level.entries = &entries;
    level.layout = std::move(layout);
    level.frame = frame;
    level.window = window;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) level.x_window = info.info.x11.window;
    level.renderer = std::make_unique<ui::Renderer>(text_, static_cast<int>(frame.width), static_cast<int>(frame.height));
    levels_.push_back(std::move(level));
    // Mapped last, an override-redirect window is above the others; it takes no focus.
    SDL_ShowWindow(window);
    draw(levels_.back());
    return true;
  }

  // Closes level `first` and every level after it.
  void close_from(std::size_t first) {
    while (levels_.size() > first) {
      SDL_DestroyWindow(levels_.back().window);
      levels_.pop_back();
    }
    if (first > 0 && first - 1 < levels_.size()) levels_[first - 1].open_child = -1;
  }

  void draw(Level& level) {
    int highlighted = level.hovered >= 0 ? level.hovered : level.open_child;
    level.renderer->begin_frame(static_cast<int>(level.frame.width), static_cast<int>(level.frame.height),
                                ui::Color::transparent());
    detail::draw_menu(*level.renderer, *level.entries, level.layout, highlighted, style_);
    ui::present_on_sdl_window(level.window, *level.renderer);
  }

  Hit hit_at(ui::Point p) const {
    for (std::size_t i = levels_.size(); i-- > 0;) {
      const Level& level = levels_[i];
      if (!level.frame.contains(p)) continue;
      ui::Point local{p.x - level.frame.x, p.y - level.frame.y};
      return {static_cast<int>(i), detail::entry_at(*level.entries, level.layout, local)};
    }
    return {};
  }

  const PopupEntry* entry_of(Hit hit) const {
    if (hit.level < 0 || hit.entry < 0) return nullptr;
    return &(*levels_[static_cast<std::size_t>(hit.level)].entries)[static_cast<std::size_t>(hit.entry)];
  }

  // Follows the pointer: highlights the entry under it, opens the submenu whose caption it is
  // over, closes the submenu of a level when it moves to another entry of that level.
  void track(ui::Point p) {
    Hit hit = hit_at(p);
    for (std::size_t i = 0; i < levels_.size(); ++i) {
      int hovered = static_cast<int>(i) == hit.level ? hit.entry : -1;
      if (levels_[i].hovered != hovered) {
        levels_[i].hovered = hovered;
        draw(levels_[i]);
      }
    }
    const PopupEntry* entry = entry_of(hit);
    if (!entry) return;
    auto level = static_cast<std::size_t>(hit.level);
    if (entry->kind == PopupEntry::Kind::Submenu) {
      if (levels_[level].open_child == hit.entry && level + 1 < levels_.size()) return;
      close_from(level + 1);
      open_submenu(level, hit.entry);
    } else if (levels_[level].open_child >= 0) {
      close_from(level + 1);
      draw(levels_[level]);
    }
  }

  void open_submenu(std::size_t level, int entry) {
    const Level& parent = levels_[level];
    const PopupEntry& caption = (*parent.entries)[static_cast<std::size_t>(entry)];
    ui::Rectangle caption_box =
        parent.layout.entries[static_cast<std::size_t>(entry)].translated({parent.frame.x, parent.frame.y});
    ui::Rectangle parent_frame = parent.frame;
    MenuLayout layout = detail::layout_menu(caption.children, text_);
    if (open_level(caption.children, std::move(layout), [&](ui::Size size) {
          return detail::place_submenu(parent_frame, caption_box, size, screen_);
        })) {
      levels_[level].open_child = entry;
      draw(levels_[level]);
    }
  }

  // A press outside every menu dismisses it; a press on a submenu caption opens the submenu.
  std::optional<std::uint32_t> on_press(ui::Point p) {
    if (hit_at(p).level < 0) return 0;
    track(p);
    return std::nullopt;
  }

  // Releasing the left or right button over a command chooses it.
  std::optional<std::uint32_t> on_release(ui::Point p, bool left_or_right) {
    const PopupEntry* entry = entry_of(hit_at(p));
    if (left_or_right && entry && entry->kind == PopupEntry::Kind::Command) return entry->id;
    return std::nullopt;
  }

  std::optional<std::uint32_t> on_grabbed_event(const XEvent& x) {
    switch (x.type) {
      case ButtonPress:
        if (x.xbutton.button >= 4 && x.xbutton.button <= 7) break;  // wheel steps
        return on_press({static_cast<float>(x.xbutton.x_root), static_cast<float>(x.xbutton.y_root)});
      case ButtonRelease:
        return on_release({static_cast<float>(x.xbutton.x_root), static_cast<float>(x.xbutton.y_root)},
                          x.xbutton.button == Button1 || x.xbutton.button == Button3);
      case MotionNotify:
        track({static_cast<float>(x.xmotion.x_root), static_cast<float>(x.xmotion.y_root)});
        break;
      case KeyPress: {
        XKeyEvent key = x.xkey;
        if (XLookupKeysym(&key, 0) == XK_Escape) return 0;
        break;
      }
      default:
        break;
    }
    return std::nullopt;
  }

  // Whether `focus` (an X focus window) is the owner, a menu window, or no window: none, the
  // pointer's root, or the root that a closed window's focus fell back to.
  bool focus_is_ours(::Window focus) const {
    if (focus == 0 || focus == PointerRoot || focus == DefaultRootWindow(display_) || focus == owner_) return true;
    return std::any_of(levels_.begin(), levels_.end(), [&](const Level& l) { return l.x_window == focus; });
  }

  bool is_menu_window(Uint32 id) const {
    return std::any_of(levels_.begin(), levels_.end(), [&](const Level& l) { return SDL_GetWindowID(l.window) == id; });
  }

  // One SDL event: a result ends the menu (an id, or 0 for a dismissal).
  std::optional<std::uint32_t> on_sdl_event(const SDL_Event& e) {
    if (is_input(e.type)) {
      // Input that SDL still sees is the menu's too: all of it without a grab, and what arrived
      // between the menu's showing and the grab.
      switch (e.type) {
        case SDL_KEYDOWN:
          if (e.key.keysym.sym == SDLK_ESCAPE) return 0;
          break;
        case SDL_MOUSEMOTION:
          track(pointer_position(display_));
          break;
        case SDL_MOUSEBUTTONDOWN:
          return on_press(pointer_position(display_));
        case SDL_MOUSEBUTTONUP:
          return on_release(pointer_position(display_),
                            e.button.button == SDL_BUTTON_LEFT || e.button.button == SDL_BUTTON_RIGHT);
        default:
          break;
      }
      return std::nullopt;
    }
    if (e.type == SDL_WINDOWEVENT && is_menu_window(e.window.windowID)) {
      switch (e.window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
          for (auto& level : levels_)
            if (SDL_GetWindowID(level.window) == e.window.windowID) draw(level);
          break;
        case SDL_WINDOWEVENT_LEAVE:
          track(pointer_position(display_));
          break;
        case SDL_WINDOWEVENT_CLOSE:
          return 0;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          if (!SDL_GetKeyboardFocus()) return 0;
          break;
        default:
          break;
      }
      return std::nullopt;
    }
    // Everything else belongs to the program: kept for its own loop.
    deferred_.push_back(e);
    if (e.type == SDL_QUIT) return 0;
    // The program's window lost the keyboard to something that is not one of our windows.
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && !SDL_GetKeyboardFocus()) return 0;
    return std::nullopt;
  }

  // Puts the kept events back on SDL's queue ahead of those that arrived since, in order.
  void requeue_deferred() {
    SDL_PumpEvents();
    SDL_Event buffer[64];
    for (;;) {
      int n = SDL_PeepEvents(buffer, 64, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
      if (n <= 0) break;
      deferred_.insert(deferred_.end(), buffer, buffer + n);
    }
    if (!deferred_.empty())
      SDL_PeepEvents(deferred_.data(), static_cast<int>(deferred_.size()), SDL_ADDEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
    deferred_.clear();
  }

  Display* display_;  // SDL's connection
  ::Window owner_;
  bool owner_had_focus_ = false;
  ui::TextEngine& text_;
  const ui::MenuStyle& style_;
  ui::Rectangle screen_;
  std::vector<Level> levels_;
  std::unique_ptr<InputGrab> grab_;
  std::vector<SDL_Event> deferred_;
};

}  // namespace

std::uint32_t track_popup_menu(const std::vector<PopupEntry>& menu, const ui::NativeHandle& owner,
                               const ui::MenuStyle& style) {
  if (menu.empty() || owner.kind != ui::NativeHandle::Kind::X11 || !owner.display || !SDL_WasInit(SDL_INIT_VIDEO))
    return 0;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::strcmp(driver, "x11") != 0) return 0;
  // Shaping the labels needs the toolkit's fonts; one engine serves every menu (main thread).
  static ui::TextEngine text;
  auto* display = static_cast<Display*>(owner.display);
  ui::Point anchor = pointer_position(display);
  PopupSession session(display, static_cast<::Window>(owner.window), text, style, screen_at(anchor));
  if (!session.open(menu, anchor)) return 0;
  return session.run();
}

}  // namespace vantor::platform
