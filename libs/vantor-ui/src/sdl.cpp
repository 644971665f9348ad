#include "vantor/ui/sdl.h"

#include <algorithm>

#include <SDL.h>
// X11's headers (through SDL_syswm.h) define macros that clash with our names.
#include <SDL_syswm.h>
#undef None
#undef Status
#undef Bool

#include "sdl_x11_errors.h"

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
  if (k > 0 && k < 0x7F && k >= 0x20) return {Named::None, std::string(1, static_cast<char>(k))};
  return {Named::Other, {}};
}

// The text a key press typed: SDL queues it (with Shift and the keyboard layout applied) right
// after the key event; without it the key's own character stands in, and a press with Ctrl, Alt
// or the logo key types nothing.
std::string typed_text(const keyboard::Key& key, const Modifiers& m) {
  bool types = key.named == keyboard::Named::None || key.named == keyboard::Named::Space;
  if (!types || m.control || m.alt || m.logo) return key.named == keyboard::Named::None ? key.character : std::string();
  SDL_Event t;
  if (SDL_PeepEvents(&t, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT) == 1) return t.text.text;
  return key.named == keyboard::Named::Space ? std::string(" ") : key.character;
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
  Modifiers modifiers;
  std::vector<BackendEvent> pending;  // events made by the backend itself (Opened, Closed)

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
  void translate(const SDL_Event& e, std::vector<BackendEvent>& out);
};

Result<std::unique_ptr<SdlBackend>> SdlBackend::create() {
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return fail(ErrorKind::Io, 0, SDL_GetError());
  detail::tolerate_events_sent_to_gone_windows();
  std::unique_ptr<SdlBackend> b(new SdlBackend());
  b->impl_ = std::make_unique<Impl>();
  b->impl_->wake_event = SDL_RegisterEvents(1);
  SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
  return b;
}

SdlBackend::~SdlBackend() {
  if (!impl_) return;
  for (auto& [id, w] : impl_->windows) SDL_DestroyWindow(w.window);
  for (auto& [k, c] : impl_->cursors) SDL_FreeCursor(c);
  SDL_Quit();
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

void SdlBackend::Impl::translate(const SDL_Event& e, std::vector<BackendEvent>& out) {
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
      emit(e.button.windowID, mouse::Event(mouse::ButtonPressed{b, other}));
      break;
    }
    case SDL_MOUSEBUTTONUP: {
      std::uint16_t other = 0;
      MouseButton b = button_of(e.button.button, other);
      emit(e.button.windowID, mouse::Event(mouse::ButtonReleased{b, other}));
      break;
    }
    case SDL_MOUSEWHEEL:
      emit(e.wheel.windowID, mouse::Event(mouse::WheelScrolled{e.wheel.preciseX, e.wheel.preciseY, true}));
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      Modifiers m = modifiers_of(e.key.keysym.mod);
      if (m != modifiers) {
        modifiers = m;
        emit(e.key.windowID, keyboard::Event(keyboard::ModifiersChanged{m}));
      }
      keyboard::Key key = key_of(e.key.keysym.sym);
      if (e.type == SDL_KEYDOWN)
        emit(e.key.windowID, keyboard::Event(keyboard::KeyPressed{key, m, typed_text(key, m)}));
      else
        emit(e.key.windowID, keyboard::Event(keyboard::KeyReleased{key, m}));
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
  SDL_Event e;
  if (out.empty()) {
    int ms = -1;
    if (deadline) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
      ms = static_cast<int>(std::clamp<long long>(left, 0, 1000 * 60 * 60));
    }
    int got = ms < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, ms);
    if (got) impl_->translate(e, out);
  }
  while (SDL_PollEvent(&e)) impl_->translate(e, out);
  for (auto& p : impl_->pending) out.push_back(std::move(p));
  impl_->pending.clear();
  return out;
}

}  // namespace vantor::ui
