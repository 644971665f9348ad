#include "vantor/ui/sdl.h"

#include <algorithm>
#include <atomic>
#include <string_view>
#include <vector>

#include <SDL.h>
// X11's headers (through SDL_syswm.h) define macros that clash with our names.
#include <SDL_syswm.h>
#undef None
#undef Status
#undef Bool

#include "quit_signals.h"
#include "vantor/core/unicode.h"
#include "x11_error_filter.h"

namespace vantor::ui {

namespace {

struct SdlClipboard final : Clipboard {
  std::optional<std::string> read() override {
    if (!SDL_HasClipboardText()) return std::nullopt;
    char* t = SDL_GetClipboardText();
    if (!t) return std::nullopt;
    std::string s(t);
    SDL_free(t);
    return s;
  }
  void write(std::string text) override { SDL_SetClipboardText(text.c_str()); }
};

Modifiers modifiers_of(Uint16 mod) {
  return {(mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0, (mod & KMOD_ALT) != 0, (mod & KMOD_GUI) != 0};
}

keyboard::Key key_of(SDL_Keycode k) {
  using keyboard::Named;
  switch (k) {
    case SDLK_RETURN: case SDLK_KP_ENTER: return {Named::Enter, {}};
    case SDLK_ESCAPE: return {Named::Escape, {}};
    case SDLK_TAB: return {Named::Tab, {}};
    case SDLK_BACKSPACE: return {Named::Backspace, {}};
    case SDLK_DELETE: return {Named::Delete, {}};
    case SDLK_UP: return {Named::ArrowUp, {}};
    case SDLK_DOWN: return {Named::ArrowDown, {}};
    case SDLK_LEFT: return {Named::ArrowLeft, {}};
    case SDLK_RIGHT: return {Named::ArrowRight, {}};
    case SDLK_HOME: return {Named::Home, {}};
    case SDLK_END: return {Named::End, {}};
    case SDLK_PAGEUP: return {Named::PageUp, {}};
    case SDLK_PAGEDOWN: return {Named::PageDown, {}};
    case SDLK_SPACE: return {Named::Space, {}};
    case SDLK_INSERT: return {Named::Insert, {}};
    case SDLK_LSHIFT: case SDLK_RSHIFT: return {Named::Shift, {}};
    case SDLK_LCTRL: case SDLK_RCTRL: return {Named::Control, {}};
    case SDLK_LALT: case SDLK_RALT: return {Named::Alt, {}};
    case SDLK_LGUI: case SDLK_RGUI: return {Named::Super, {}};
    default: break;
  }
  if (k >= SDLK_F1 && k <= SDLK_F12) return {static_cast<Named>(static_cast<int>(Named::F1) + (k - SDLK_F1)), {}};
  // A character key's code is the character it gives without modifiers in the current layout
  // (keys without a character of their own carry the scancode flag).
  char32_t c = static_cast<char32_t>(k);
  bool character = k > 0 && (k & SDLK_SCANCODE_MASK) == 0 && c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0) &&
                   !(c >= 0xD800 && c < 0xE000) && c <= 0x10FFFF;
  if (!character) return {Named::Other, {}};
  std::string text;
  append_utf8(text, c);
  return {Named::None, std::move(text)};
}

// Whether SDL may queue text for this key: character keys, the space bar and keys without a
// name here (the keypad's digits); never the editing and movement keys.
bool may_type(const keyboard::Key& key) {
  using keyboard::Named;
  return key.named == Named::None || key.named == Named::Space || key.named == Named::Other;
}

// What a key press types, from the text SDL queued right after its key event (the layout, Shift
// and AltGr applied; null: none). Ctrl, the logo key and the left Alt make the press a shortcut
// that types nothing. The right Alt is AltGr on layouts that have one: the press types when the
// layout gives the key another character with it (AltGr+Q is "@" on a German layout); where the
// right Alt is a plain Alt the key keeps its own character and the press is a shortcut. (Windows
// reports AltGr as Ctrl with the right Alt, hence Ctrl is allowed beside it.)
std::string typed_text(const keyboard::Key& key, Uint16 mod, const char* queued) {
  if (!queued || !*queued) return {};
  if ((mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI | KMOD_MODE)) == 0) return queued;
  bool altgr = (mod & (KMOD_RALT | KMOD_MODE)) != 0 && (mod & (KMOD_LALT | KMOD_GUI)) == 0;
  if (altgr && to_lower_case(queued) != to_lower_case(key.character)) return queued;
  return {};
}

MouseButton button_of(Uint8 b, std::uint16_t& other) {
  switch (b) {
    case SDL_BUTTON_LEFT: return MouseButton::Left;
    case SDL_BUTTON_RIGHT: return MouseButton::Right;
    case SDL_BUTTON_MIDDLE: return MouseButton::Middle;
    case SDL_BUTTON_X1: return MouseButton::Back;
    case SDL_BUTTON_X2: return MouseButton::Forward;
    default: other = b; return MouseButton::Other;
  }
}

SDL_SystemCursor cursor_of(Interaction i) {
  switch (i) {
    case Interaction::Pointer: return SDL_SYSTEM_CURSOR_HAND;
    case Interaction::Grab: case Interaction::Grabbing: return SDL_SYSTEM_CURSOR_SIZEALL;
    case Interaction::Text: return SDL_SYSTEM_CURSOR_IBEAM;
    case Interaction::Crosshair: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case Interaction::Working: return SDL_SYSTEM_CURSOR_WAIT;
    case Interaction::NotAllowed: return SDL_SYSTEM_CURSOR_NO;
    case Interaction::ResizeHorizontally: return SDL_SYSTEM_CURSOR_SIZEWE;
    case Interaction::ResizeVertically: return SDL_SYSTEM_CURSOR_SIZENS;
    default: return SDL_SYSTEM_CURSOR_ARROW;
  }
}

}  // namespace

struct SdlBackend::Impl {
  struct Win {
    SDL_Window* window = nullptr;
    WindowSettings settings;
  };
  std::map<WindowId, Win> windows;
  std::map<Uint32, WindowId> by_sdl_id;
  std::map<SDL_SystemCursor, SDL_Cursor*> cursors;
  SdlClipboard clipboard;
  Uint32 wake_event = 0;
  std::atomic<bool> quit_requested{false};
  Modifiers modifiers;
  std::vector<BackendEvent> pending;  // events made by the backend itself (Opened, Closed)
  // The window in which each held mouse button was pressed: its release goes there, so that the
  // drag the press started ends even when SDL reports the release for no window (the pointer
  // left the window while the window did not hold the keyboard focus, so SDL had not captured
  // the mouse) or for another window.
  std::map<Uint8, WindowId> pressed_in;

  std::optional<WindowId> id_of(Uint32 sdl_id) {
    auto it = by_sdl_id.find(sdl_id);
    if (it == by_sdl_id.end()) return std::nullopt;
    return it->second;
  }
  void destroy(WindowId id) {
    auto it = windows.find(id);
    if (it == windows.end()) return;
    by_sdl_id.erase(SDL_GetWindowID(it->second.window));
    SDL_DestroyWindow(it->second.window);
    windows.erase(it);
    pending.push_back({id, window::Event(window::Closed{})});
  }
  // Turns a batch of SDL events, oldest first, into the toolkit's events.
  void translate(const std::vector<SDL_Event>& batch, std::vector<BackendEvent>& out);
  // One event that is neither a key press nor text (`translate` pairs those).
  void translate_one(const SDL_Event& e, std::vector<BackendEvent>& out);
  void key_down(const SDL_KeyboardEvent& e, const char* text, std::vector<BackendEvent>& out);
};

Result<std::unique_ptr<SdlBackend>> SdlBackend::create() {
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // SDL's own handlers turn SIGTERM and SIGINT into a quit event only when events are next
  // pumped, which a wait without a deadline never does when the signal lands on another thread:
  // the backend watches them itself.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  detail::install_x11_error_filter();
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    detail::remove_x11_error_filter();
    return fail(ErrorKind::Io, 0, SDL_GetError());
  }
  // Frames are drawn on the CPU and copied onto the window: X11's own window surface serves,
  // without the OpenGL stack SDL would otherwise load (and start threads for) to back it. SDL
  // reads the hint when the first surface is made. Drivers without a surface of their own
  // (Wayland) keep SDL's texture.
  if (const char* driver = SDL_GetCurrentVideoDriver(); driver && std::string_view(driver) == "x11")
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  std::unique_ptr<SdlBackend> b(new SdlBackend());
  b->impl_ = std::make_unique<Impl>();
  b->impl_->wake_event = SDL_RegisterEvents(1);
  SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
  SdlBackend* backend = b.get();
  if (auto watched = detail::watch_quit_signals([backend] {
        backend->impl_->quit_requested = true;
        backend->wake();
      });
      !watched) {
    b.reset();
    return std::unexpected(watched.error());
  }
  return b;
}

bool SdlBackend::quit_requested() { return impl_->quit_requested; }

SdlBackend::~SdlBackend() {
  if (!impl_) return;
  detail::clear_quit_signals_watch();
  for (auto& [id, w] : impl_->windows) SDL_DestroyWindow(w.window);
  for (auto& [k, c] : impl_->cursors) SDL_FreeCursor(c);
  SDL_Quit();
  detail::remove_x11_error_filter();
}

Result<void> SdlBackend::open_window(WindowId id, const WindowSettings& s, const std::string& title) {
  Uint32 flags = SDL_WINDOW_HIDDEN;
  if (s.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (!s.decorations) flags |= SDL_WINDOW_BORDERLESS;
  if (s.skip_taskbar) flags |= SDL_WINDOW_SKIP_TASKBAR;
  if (s.level == WindowLevel::AlwaysOnTop) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
  if (s.maximized) flags |= SDL_WINDOW_MAXIMIZED;
  if (s.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
  if (s.position.kind == WindowPosition::Kind::Default) x = y = SDL_WINDOWPOS_UNDEFINED;
  if (s.position.kind == WindowPosition::Kind::Specific) {
    x = static_cast<int>(s.position.point.x);
    y = static_cast<int>(s.position.point.y);
  }
  int w = std::max(1, static_cast<int>(s.size.width)), h = std::max(1, static_cast<int>(s.size.height));
  SDL_Window* win = SDL_CreateWindow(title.c_str(), x, y, w, h, flags);
  if (!win) return fail(ErrorKind::Io, 0, SDL_GetError());
  // The window's first surface may replace its native window (SDL backs the surface with a
  // renderer when it can, which re-creates the window for it): make it now, so that the size
  // limits below (and everything set on the native window later) stay on the window shown.
  SDL_GetWindowSurface(win);
  if (s.min_size) SDL_SetWindowMinimumSize(win, static_cast<int>(s.min_size->width), static_cast<int>(s.min_size->height));
  if (s.max_size) SDL_SetWindowMaximumSize(win, static_cast<int>(s.max_size->width), static_cast<int>(s.max_size->height));
  if (s.visible) SDL_ShowWindow(win);
  impl_->windows[id] = {win, s};
  impl_->by_sdl_id[SDL_GetWindowID(win)] = id;
  int px = 0, py = 0;
  SDL_GetWindowPosition(win, &px, &py);
  impl_->pending.push_back({id, window::Event(window::Opened{{static_cast<float>(px), static_cast<float>(py)},
                                                             {static_cast<float>(w), static_cast<float>(h)}})});
  return {};
}

void SdlBackend::close_window(WindowId id) { impl_->destroy(id); }

void SdlBackend::set_mode(WindowId id, WindowMode mode) {
  auto it = impl_->windows.find(id);
  if (it == impl_->windows.end()) return;
  SDL_Window* w = it->second.window;
  switch (mode) {
    case WindowMode::Windowed:
      SDL_SetWindowFullscreen(w, 0);
      SDL_ShowWindow(w);
      break;
    case WindowMode::Fullscreen:
      SDL_ShowWindow(w);
      SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP);
      break;
    case WindowMode::Hidden:
      SDL_HideWindow(w);
      break;
  }
}

void SdlBackend::set_title(WindowId id, const std::string& title) {
  if (auto it = impl_->windows.find(id); it != impl_->windows.end()) SDL_SetWindowTitle(it->second.window, title.c_str());
}

void SdlBackend::set_cursor(WindowId, Interaction interaction) {
  SDL_SystemCursor c = cursor_of(interaction);
  auto& slot = impl_->cursors[c];
  if (!slot) slot = SDL_CreateSystemCursor(c);
  if (slot) SDL_SetCursor(slot);
}

NativeHandle SdlBackend::native_handle(WindowId id) {
  auto it = impl_->windows.find(id);
  if (it == impl_->windows.end()) return {};
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(it->second.window, &info)) return {};
  switch (info.subsystem) {
#if defined(SDL_VIDEO_DRIVER_X11)
    case SDL_SYSWM_X11:
      return {NativeHandle::Kind::X11, static_cast<std::uintptr_t>(info.info.x11.window), info.info.x11.display};
#endif
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
    case SDL_SYSWM_WAYLAND:
      return {NativeHandle::Kind::Wayland, reinterpret_cast<std::uintptr_t>(info.info.wl.surface), info.info.wl.display};
#endif
#if defined(SDL_VIDEO_DRIVER_WINDOWS)
    case SDL_SYSWM_WINDOWS:
      return {NativeHandle::Kind::Win32, reinterpret_cast<std::uintptr_t>(info.info.win.window), nullptr};
#endif
    default:
      return {};
  }
}

Size SdlBackend::window_size(WindowId id) {
  auto it = impl_->windows.find(id);
  if (it == impl_->windows.end()) return {};
  int w = 0, h = 0;
  SDL_GetWindowSize(it->second.window, &w, &h);
  return {static_cast<float>(w), static_cast<float>(h)};
}

Point SdlBackend::window_position(WindowId id) {
  auto it = impl_->windows.find(id);
  if (it == impl_->windows.end()) return {};
  int x = 0, y = 0;
  SDL_GetWindowPosition(it->second.window, &x, &y);
  return {static_cast<float>(x), static_cast<float>(y)};
}

bool SdlBackend::is_decorated(WindowId id) {
  auto it = impl_->windows.find(id);
  return it != impl_->windows.end() && (SDL_GetWindowFlags(it->second.window) & SDL_WINDOW_BORDERLESS) == 0;
}

std::uint32_t SdlBackend::sdl_window_id(WindowId id) {
  auto it = impl_->windows.find(id);
  return it == impl_->windows.end() ? 0 : SDL_GetWindowID(it->second.window);
}

void present_on_sdl_window(SDL_Window* window, const Renderer& frame) {
  SDL_Surface* target = SDL_GetWindowSurface(window);
  if (!target) return;
  const auto* pixels = frame.raw_pixels();
  SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<unsigned char*>(pixels), frame.width(),
                                                        frame.height(), 32, frame.stride(), SDL_PIXELFORMAT_ARGB8888);
  if (!src) return;
  SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
  SDL_BlitSurface(src, nullptr, target, nullptr);
  SDL_FreeSurface(src);
  SDL_UpdateWindowSurface(window);
}

void SdlBackend::present(WindowId id, const Renderer& frame) {
  auto it = impl_->windows.find(id);
  if (it != impl_->windows.end()) present_on_sdl_window(it->second.window, frame);
}

Clipboard& SdlBackend::clipboard() { return impl_->clipboard; }

void SdlBackend::wake() {
  SDL_Event e{};
  e.type = impl_->wake_event;
  SDL_PushEvent(&e);
}

void SdlBackend::Impl::translate(const std::vector<SDL_Event>& batch, std::vector<BackendEvent>& out) {
  for (std::size_t i = 0; i < batch.size(); ++i) {
    const SDL_Event& e = batch[i];
    if (e.type == SDL_KEYDOWN) {
      // The text a key typed follows its key event: it belongs to the key (one event, so the
      // text is not typed twice).
      const SDL_Event* next = i + 1 < batch.size() ? &batch[i + 1] : nullptr;
      bool paired = next && next->type == SDL_TEXTINPUT && next->text.windowID == e.key.windowID &&
                    may_type(key_of(e.key.keysym.sym));
      key_down(e.key, paired ? next->text.text : nullptr, out);
      if (paired) ++i;
    } else if (e.type == SDL_TEXTINPUT) {
      // Text without a key of its own (an input method's commit, which SDL hands over in pieces
      // of at most 31 bytes): typed whole, as one event, without modifiers.
      std::string text = e.text.text;
      while (i + 1 < batch.size() && batch[i + 1].type == SDL_TEXTINPUT && batch[i + 1].text.windowID == e.text.windowID)
        text += batch[++i].text.text;
      if (auto id = id_of(e.text.windowID); id && !text.empty())
        out.push_back({*id, keyboard::Event(keyboard::KeyPressed{{}, {}, std::move(text)})});
    } else {
      translate_one(e, out);
    }
  }
}

void SdlBackend::Impl::key_down(const SDL_KeyboardEvent& e, const char* text, std::vector<BackendEvent>& out) {
  auto id = id_of(e.windowID);
  if (!id) return;
  Modifiers m = modifiers_of(e.keysym.mod);
  if (m != modifiers) {
    modifiers = m;
    out.push_back({*id, keyboard::Event(keyboard::ModifiersChanged{m})});
  }
  keyboard::Key key = key_of(e.keysym.sym);
  std::string typed = typed_text(key, e.keysym.mod, text);
  out.push_back({*id, keyboard::Event(keyboard::KeyPressed{std::move(key), m, std::move(typed)})});
}

void SdlBackend::Impl::translate_one(const SDL_Event& e, std::vector<BackendEvent>& out) {
  auto emit = [&](Uint32 sdl_id, Event ev) {
    if (auto id = id_of(sdl_id)) out.push_back({*id, std::move(ev)});
  };
  switch (e.type) {
    case SDL_WINDOWEVENT: {
      auto id = id_of(e.window.windowID);
      if (!id) return;
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          out.push_back({*id, window::Event(window::CloseRequested{})});
          if (windows[*id].settings.close_on_request) {
            destroy(*id);
            for (auto& p : pending) out.push_back(std::move(p));
            pending.clear();
          }
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_EXPOSED: {
          int w = 0, h = 0;
          SDL_GetWindowSize(windows[*id].window, &w, &h);
          out.push_back({*id, window::Event(window::Resized{{static_cast<float>(w), static_cast<float>(h)}})});
          break;
        }
        case SDL_WINDOWEVENT_MOVED:
          out.push_back({*id, window::Event(window::Moved{{static_cast<float>(e.window.data1), static_cast<float>(e.window.data2)}})});
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: out.push_back({*id, window::Event(window::Focused{})}); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: out.push_back({*id, window::Event(window::Unfocused{})}); break;
        case SDL_WINDOWEVENT_ENTER: out.push_back({*id, mouse::Event(mouse::CursorEntered{})}); break;
        case SDL_WINDOWEVENT_LEAVE: out.push_back({*id, mouse::Event(mouse::CursorLeft{})}); break;
        default: break;
      }
      break;
    }
    case SDL_MOUSEMOTION:
      emit(e.motion.windowID, mouse::Event(mouse::CursorMoved{{static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)}}));
      break;
    case SDL_MOUSEBUTTONDOWN: {
      std::uint16_t other = 0;
      MouseButton b = button_of(e.button.button, other);
      if (auto id = id_of(e.button.windowID)) {
        pressed_in[e.button.button] = *id;
        out.push_back({*id, mouse::Event(mouse::ButtonPressed{b, other})});
      }
      break;
    }
    case SDL_MOUSEBUTTONUP: {
      std::uint16_t other = 0;
      MouseButton b = button_of(e.button.button, other);
      std::optional<WindowId> id;
      if (auto it = pressed_in.find(e.button.button); it != pressed_in.end()) {
        if (windows.contains(it->second)) id = it->second;
        pressed_in.erase(it);
      }
      if (!id) id = id_of(e.button.windowID);
      if (id) out.push_back({*id, mouse::Event(mouse::ButtonReleased{b, other})});
      break;
    }
    case SDL_MOUSEWHEEL:
      emit(e.wheel.windowID, mouse::Event(mouse::WheelScrolled{e.wheel.preciseX, e.wheel.preciseY, true}));
      break;
    case SDL_KEYUP: {
      Modifiers m = modifiers_of(e.key.keysym.mod);
      if (m != modifiers) {
        modifiers = m;
        emit(e.key.windowID, keyboard::Event(keyboard::ModifiersChanged{m}));
      }
      emit(e.key.windowID, keyboard::Event(keyboard::KeyReleased{key_of(e.key.keysym.sym), m}));
      break;
    }
    case SDL_DROPFILE: {
      if (e.drop.file) {
        auto id = id_of(e.drop.windowID);
        if (id && windows[*id].settings.accepts_dropped_files)
          out.push_back({*id, window::Event(window::FileDropped{std::filesystem::path(e.drop.file)})});
        SDL_free(e.drop.file);
      }
      break;
    }
    default:
      break;
  }
}

std::vector<BackendEvent> SdlBackend::wait(std::optional<Instant> deadline) {
  std::vector<BackendEvent> out;
  for (auto& p : impl_->pending) out.push_back(std::move(p));
  impl_->pending.clear();
  std::vector<SDL_Event> batch;
  SDL_Event e;
  if (out.empty()) {
    int ms = -1;
    if (deadline) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
      ms = static_cast<int>(std::clamp<long long>(left, 0, 1000 * 60 * 60));
    }
    int got = ms < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, ms);
    if (got) batch.push_back(e);
  }
  while (SDL_PollEvent(&e)) batch.push_back(e);
  impl_->translate(batch, out);
  for (auto& p : impl_->pending) out.push_back(std::move(p));
  impl_->pending.clear();
  return out;
}

}  // namespace vantor::ui
