// The event filter: which window and keyboard events reach the update, with which window id.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vantor/app/message.h"
#include "vantor/app/subscription.h"
#include "vantor/ui/headless.h"
#include "vantor/ui/runtime.h"

namespace vantor::app {
namespace {

using ui::Status;
namespace kb = ui::keyboard;
namespace win = ui::window;
namespace mouse = ui::mouse;

// One row of the filter table: an event, the status the widgets reported for it, and whether
// event_filter must turn it into a message.
struct FilterCase {
  std::string name;
  ui::Event event;
  Status status;
  bool passes;
};

// A character key with no named key; the string is the key's text.
kb::Key letter(const char* c) { return kb::Key{kb::Named::None, c}; }

// Keyboard events pass unless captured, except ModifiersChanged, which passes even when captured.
// Of window events only Opened, Closed and uncaptured FileDropped pass, and no mouse event passes.
// The control flag is set so the modifiers can be checked after forwarding.
std::vector<FilterCase> filter_cases() {
  ui::Modifiers ctrl;
  ctrl.control = true;
  return {
      {"key pressed", kb::Event(kb::KeyPressed{letter("e"), {}, "e"}), Status::Ignored, true},
      {"key pressed, captured by a text input", kb::Event(kb::KeyPressed{letter("e"), {}, "e"}), Status::Captured, false},
      {"key released", kb::Event(kb::KeyReleased{kb::Key{kb::Named::ArrowDown, {}}, {}}), Status::Ignored, true},
      {"key released, captured", kb::Event(kb::KeyReleased{letter("p"), {}}), Status::Captured, false},
      {"modifiers changed", kb::Event(kb::ModifiersChanged{ctrl}), Status::Ignored, true},
      {"modifiers changed, reported captured", kb::Event(kb::ModifiersChanged{ctrl}), Status::Captured, true},
      {"window opened", win::Event(win::Opened{{10, 20}, {980, 625}}), Status::Ignored, true},
      {"window closed", win::Event(win::Closed{}), Status::Ignored, true},
      {"file dropped", win::Event(win::FileDropped{"/games/dr4/@a.csv"}), Status::Ignored, true},
      {"file dropped, captured", win::Event(win::FileDropped{"/games/dr4/@a.csv"}), Status::Captured, false},
      {"file hovered", win::Event(win::FileHovered{"/games/dr4/@a.csv"}), Status::Ignored, false},
      {"files hovered left", win::Event(win::FilesHoveredLeft{}), Status::Ignored, false},
      {"close requested", win::Event(win::CloseRequested{}), Status::Ignored, false},
      {"resized", win::Event(win::Resized{{1200, 800}}), Status::Ignored, false},
      {"moved", win::Event(win::Moved{{5, 5}}), Status::Ignored, false},
      {"focused", win::Event(win::Focused{}), Status::Ignored, false},
      {"unfocused", win::Event(win::Unfocused{}), Status::Ignored, false},
      {"redraw requested", win::Event(win::RedrawRequested{}), Status::Ignored, false},
      {"cursor moved", mouse::Event(mouse::CursorMoved{{3, 4}}), Status::Ignored, false},
      {"button pressed", mouse::Event(mouse::ButtonPressed{}), Status::Ignored, false},
      {"button released", mouse::Event(mouse::ButtonReleased{}), Status::Ignored, false},
      {"wheel scrolled", mouse::Event(mouse::WheelScrolled{0, 1, true}), Status::Ignored, false},
      {"cursor left", mouse::Event(mouse::CursorLeft{}), Status::Ignored, false},
  };
}

TEST(EventFilter, PassesUncapturedKeyboardAndOpenedClosedDroppedWithTheirWindow) {
  const ui::WindowId window{42};
  for (const FilterCase& c : filter_cases()) {
    SCOPED_TRACE(c.name);
    // The same window id must come back in the message; 42 is any id at all.
    std::optional<Message> m = event_filter(c.event, c.status, window);
    ASSERT_EQ(m.has_value(), c.passes);
    if (!m) continue;
    auto* e = std::get_if<Message::Event>(&m->payload);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->window, window);
    // Equal variant indexes only show the event kept its kind; the checks below show that the
    // dropped path, the pressed key and the modifiers were carried over unchanged.
    EXPECT_EQ(e->event.index(), c.event.index());
    if (auto* dropped = ui::window_event<win::FileDropped>(e->event)) {
      EXPECT_EQ(dropped->path, ui::window_event<win::FileDropped>(c.event)->path);
    }
    if (auto* pressed = ui::keyboard_event<kb::KeyPressed>(e->event)) {
      EXPECT_EQ(pressed->key, ui::keyboard_event<kb::KeyPressed>(c.event)->key);
    }
    if (auto* changed = ui::keyboard_event<kb::ModifiersChanged>(e->event)) {
      EXPECT_TRUE(changed->modifiers.control);
    }
  }
}

// Through the runtime: the application's subscription hears every window, one message per
// dropped file, each with its window's id; resizes and focus changes do not reach the update.
TEST(EventFilter, TheSubscriptionDeliversOneMessagePerDroppedFileWithItsWindow) {
  ui::HeadlessBackend backend;
  std::vector<Message> received;
  ui::WindowId first, second;
  ui::Program<Message> program;
  // Boot opens two windows in one batch and records their ids, so the events below can be pushed
  // to a chosen window and checked against it.
  program.boot = [&] {
    auto [a, open_a] = ui::window_action::open<Message>({});
    auto [b, open_b] = ui::window_action::open<Message>({});
    first = a;
    second = b;
    return ui::Task<Message>::batch_of(std::move(open_a), std::move(open_b));
  };
  program.update = [&](Message m) {
    // Only Event messages are recorded, so nothing else the program receives affects the counts.
    if (std::holds_alternative<Message::Event>(m.payload)) received.push_back(std::move(m));
    return ui::Task<Message>::none();
  };
  program.view = [](ui::WindowId) { return ui::Element<Message>(); };
  program.subscription = subscription;
  ui::Runtime<Message> runtime(backend, std::move(program));
  ASSERT_TRUE(runtime.start().has_value());
  // Running until idle lets boot's tasks finish and the opening events reach the update; clearing
  // afterwards leaves only the events pushed below.
  runtime.run_until_idle();
  received.clear();

  backend.push(first, win::Event(win::FileDropped{"a.csv"}));
  backend.push(first, win::Event(win::FileDropped{"b.csv"}));
  backend.push(first, win::Event(win::FileDropped{"c.txt"}));
  // The resize and the focus change are pushed to show they are filtered out on the way through
  // the runtime.
  backend.resize(first, {500, 400});
  backend.push(second, win::Event(win::Focused{}));
  backend.push(second, kb::Event(kb::KeyPressed{letter("p"), {}, "p"}));
  runtime.run_until_idle();

  // Four = three dropped files on the first window plus one key press on the second; the resize
  // and Focused events add nothing.
  ASSERT_EQ(received.size(), 4u);
  std::vector<std::string> dropped;
  // The drops are expected first and in push order, which the path list confirms.
  for (int i = 0; i < 3; ++i) {
    auto& e = std::get<Message::Event>(received[i].payload);
    EXPECT_EQ(e.window, first);
    dropped.push_back(ui::window_event<win::FileDropped>(e.event)->path.string());
  }
  EXPECT_EQ(dropped, (std::vector<std::string>{"a.csv", "b.csv", "c.txt"}));
  // The key press pushed to the second window must carry that window's id, not the first's.
  auto& key = std::get<Message::Event>(received[3].payload);
  EXPECT_EQ(key.window, second);
  EXPECT_NE(ui::keyboard_event<kb::KeyPressed>(key.event), nullptr);
}

}  // namespace
}  // namespace vantor::app
