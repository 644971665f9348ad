// The scrollable: operations with clamping and the published viewport, the wheel, scroller drags
// and rail presses, the visible area its content draws, embedded scrollbars and styles.

#include <gtest/gtest.h>

#include "support.h"

namespace vantor::ui::test {
namespace {

// A fixed-size box that records the visible area and cursor it was drawn with.
struct ScrollProbe final : Widget<Msg> {
  // Collects, in draw order, the visible rectangle handed to each draw of the probes that point at
  // it. A test clears it before the step it checks, so only draws after that step remain.
  struct Seen {
    std::vector<Rectangle> viewports;
  };
  // `seen` may be null, as rows() passes; draw then records nothing.
  ScrollProbe(Size s, Seen* seen) : size_(s), seen_(seen) {}
  Sizing size() const override { return {Length::fixed(size_.width), Length::fixed(size_.height)}; }
  Node layout(Tree&, TextEngine&, const Limits& limits) override {
    return Node::with_size(limits.resolve(Length::fixed(size_.width), Length::fixed(size_.height), size_));
  }
  void draw(const Tree&, Renderer&, const Theme&, const DrawStyle&, Layout, std::optional<Point>,
            const Rectangle& viewport) const override {
    // Inside a scrollable this rectangle is in the content's coordinates: after a scroll to 700 it
    // starts at y 700, not 0.
    if (seen_) seen_->viewports.push_back(viewport);
  }
  Size size_;
  Seen* seen_;
};

// Builds n fixed-size probes stacked in a column, so the content is n × height tall: 50 rows of 28
// px give the 1400 px the list tests expect. The default width of 150 stays inside a 200 px
// window; ListApp's 500 px rows overflow it by 300 px horizontally. The probes get no Seen, so
// they record nothing.
E rows(int n, float height = 28, float width = 150) {
  Column<Msg> c;
  for (int i = 0; i < n; ++i) c.add(E(ScrollProbe({width, height}, nullptr)));
  return E(std::move(c));
}

// A single id shared by every test here. It names the scrollable that scroll_to and scroll_by
// reach.
const WidgetId LIST = WidgetId::unique();

// A 200 x 100 window filled by a vertical scrollable over 50 rows of 28 px (1400 px).
struct ListApp : App {
  // Every viewport handed to on_scroll, oldest first; back() is the latest.
  std::vector<ScrollViewport> published;
  // The base App starts its runtime with a plain filler view because the real view captures `this`
  // and appends to `published`, a member that does not exist yet while App is being built. The
  // real view is set afterwards and refresh() shows it.
  explicit ListApp(ScrollDirection direction = ScrollDirection::vertical_only(), float row_width = 150)
      : App([] { return E(space<Msg>(Length::fill(), Length::fill())); }, {200, 100}) {
    view = [this, direction, row_width] {
      return E(scrollable<Msg>(rows(50, 28, row_width))
                   .id(LIST)
                   .direction(direction)
                   .width(Length::fill())
                   .height(Length::fill())
                   .on_scroll([this](ScrollViewport v) {
                     published.push_back(v);
                     return Msg{"scrolled"};
                   }));
    };
    // Rebuilds the view with the scrollable, which lays it out and publishes its first viewport.
    refresh();
  }
  // Needs at least one published viewport; the constructor's refresh provides it.
  AbsoluteOffset offset() const { return published.back().absolute_offset(); }
};

// The first viewport is published at layout time, with no scroll operation run: the window is 200
// × 100, the content is 150 × 1400, and the offset is 0.
TEST(ScrollableWidget, PublishesItsFirstViewport) {
  ListApp app;
  ASSERT_FALSE(app.published.empty());
  const ScrollViewport& v = app.published.back();
  EXPECT_EQ(v.bounds, (Rectangle{0, 0, 200, 100}));
  EXPECT_EQ(v.content_bounds, (Rectangle{0, 0, 150, 1400}));
  EXPECT_EQ(v.absolute_offset(), (AbsoluteOffset{0, 0}));
}

struct OperationCase {
  const char* name;
  std::optional<AbsoluteOffset> to;  // first a scroll-to, when given
  std::optional<AbsoluteOffset> by;  // then a scroll-by, when given
  // The expected offsets. The relative offset is absolute / (1400 − 100), so 300 px gives
  // 300/1300.
  float absolute_y;
  float relative_y;
};

class ScrollOperations : public ::testing::TestWithParam<OperationCase> {};

TEST_P(ScrollOperations, ClampAndPublishTheViewport) {
  const OperationCase& c = GetParam();
  ListApp app;
  // Both operations start from offset 0. The scroll-to runs first, so the scroll-by starts from
  // wherever the scroll-to was clamped to.
  if (c.to) app.run(scroll_to<Msg>(LIST, *c.to));
  if (c.by) app.run(scroll_by<Msg>(LIST, *c.by));
  ASSERT_FALSE(app.published.empty());
  const ScrollViewport& v = app.published.back();
  EXPECT_FLOAT_EQ(v.absolute_offset().y, c.absolute_y);
  EXPECT_FLOAT_EQ(v.relative_offset().y, c.relative_y);
  EXPECT_FLOAT_EQ(v.absolute_offset().x, 0);
  // Scrolling only moves the view; the content's bounds stay as laid out.
  EXPECT_EQ(v.content_bounds, (Rectangle{0, 0, 150, 1400}));
  // The content is drawn moved up by the offset: the row under the window's top edge is the one
  // at that offset.
  std::size_t published = app.published.size();
  // Scrolling to the offset already reached leaves the viewport equal, so on_scroll is not called
  // and the count taken just before stays the same.
  app.run(scroll_to<Msg>(LIST, {0, c.absolute_y}));
  EXPECT_EQ(app.published.size(), published) << "an unchanged viewport is not published again";
}

// The largest offset is 1400 − 100 = 1300. In by_from_beyond_end, the scroll to 5000 is clamped to
// 1300 first and the −100 then gives 1200. Starting from the unclamped value, 4900 would clamp
// back to 1300.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScrollOperations,
    ::testing::Values(OperationCase{"to_inside", AbsoluteOffset{0, 300}, {}, 300, 300.0f / 1300},
                      OperationCase{"to_beyond_end", AbsoluteOffset{0, 5000}, {}, 1300, 1},
                      OperationCase{"to_negative", AbsoluteOffset{0, -20}, {}, 0, 0},
                      OperationCase{"by_from_start", {}, AbsoluteOffset{0, 100}, 100, 100.0f / 1300},
                      OperationCase{"by_back_past_start", AbsoluteOffset{0, 300}, AbsoluteOffset{0, -1000}, 0, 0},
                      OperationCase{"by_past_end", AbsoluteOffset{0, 300}, AbsoluteOffset{0, 5000}, 1300, 1},
                      OperationCase{"by_from_beyond_end", AbsoluteOffset{0, 5000}, AbsoluteOffset{0, -100}, 1200,
                                    1200.0f / 1300}),
    CaseName());

// Two scrollables side by side, each 50 px tall over 20 rows of 28 px. Both publish their first
// viewport at layout, so both lists are non-empty, but only the one named by the task moves to 90.
TEST(ScrollableWidget, OperationsReachOnlyTheNamedScrollable) {
  WidgetId other = WidgetId::unique();
  std::vector<AbsoluteOffset> first, second;
  App app([&] {
    auto list = [&](WidgetId id, std::vector<AbsoluteOffset>* out) {
      return E(scrollable<Msg>(rows(20)).id(id).height(Length::fixed(50)).on_scroll([out](ScrollViewport v) {
        out->push_back(v.absolute_offset());
        return Msg{"scrolled"};
      }));
    };
    return E(row<Msg>(list(LIST, &first), list(other, &second)));
  });
  app.run(scroll_to<Msg>(other, {0, 90}));
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  EXPECT_EQ(first.back().y, 0);
  EXPECT_EQ(second.back().y, 90);
}

// Three 600 px probes span 0–600, 600–1200 and 1200–1800. A 100 px view at offset 700 covers
// 700–800, so only the second probe is drawn.
TEST(ScrollableWidget, ContentDrawsOnlyWhatIsVisible) {
  ScrollProbe::Seen seen[3];
  App app(
      [&] {
        return E(scrollable<Msg>(E(column<Msg>(ScrollProbe({200, 600}, &seen[0]), ScrollProbe({200, 600}, &seen[1]),
                                               ScrollProbe({200, 600}, &seen[2]))))
                     .id(LIST)
                     .width(Length::fill())
                     .height(Length::fill()));
      },
      {200, 100});
  // Drops the draws made by the first frame, so only the frames after the scroll are checked.
  for (auto& s : seen) s.viewports.clear();
  app.run(scroll_to<Msg>(LIST, {0, 700}));
  EXPECT_TRUE(seen[0].viewports.empty());
  ASSERT_FALSE(seen[1].viewports.empty());
  EXPECT_TRUE(seen[2].viewports.empty());
  EXPECT_EQ(seen[1].viewports.back(), (Rectangle{0, 700, 200, 100}));
}

// With rows 500 px wide in a 200 px window, the horizontal offset can reach 300. One line is 60 px
// and a negative y scrolls forward, so −2 lines give 120. A 25 px pixel delta then brings that
// back to 95. With Shift held, the y delta moves x instead: −1 line gives 60. −100 lines would
// give 6000 and are clamped to 300.
TEST(ScrollableWidget, WheelScrollsSixtyPixelsALineAndShiftSwapsTheAxes) {
  ListApp app(ScrollDirection::both(), 500);
  // The wheel reaches only the scrollable under the cursor, so the pointer is placed inside it
  // first.
  app.move_to({50, 50});
  app.send(mouse::Event(mouse::WheelScrolled{0, -2, true}));
  EXPECT_EQ(app.offset(), (AbsoluteOffset{0, 120}));
  app.send(mouse::Event(mouse::WheelScrolled{0, 25, false}));  // pixels
  EXPECT_EQ(app.offset(), (AbsoluteOffset{0, 95}));
  app.send(keyboard::Event(keyboard::ModifiersChanged{Modifiers{.shift = true}}));
  app.send(mouse::Event(mouse::WheelScrolled{0, -1, true}));
  EXPECT_EQ(app.offset(), (AbsoluteOffset{60, 95}));
  app.send(mouse::Event(mouse::WheelScrolled{0, -100, true}));
  EXPECT_EQ(app.offset(), (AbsoluteOffset{300, 95}));
}

// A box of any height that records the renderer's exact translation each time it is drawn.
struct TranslationProbe final : Widget<Msg> {
  // `seen` must point at a vector, because draw appends to it without a check.
  TranslationProbe(Size s, std::vector<PreciseVector>* seen) : size_(s), seen_(seen) {}
  Sizing size() const override { return {Length::fixed(size_.width), Length::fixed(size_.height)}; }
  Node layout(Tree&, TextEngine&, const Limits& limits) override {
    return Node::with_size(limits.resolve(Length::fixed(size_.width), Length::fixed(size_.height), size_));
  }
  void draw(const Tree&, Renderer& renderer, const Theme&, const DrawStyle&, Layout, std::optional<Point>,
            const Rectangle&) const override {
    // Records the renderer's double-precision translation, which is the negated scroll offset when
    // the content is drawn.
    seen_->push_back(renderer.exact_translation());
  }
  Size size_;
  std::vector<PreciseVector>* seen_;
};

// 2^31 px of content: from 2^30 on an f32 steps by 128 px, so one wheel line (60 px) would round
// back to the same offset. Lines add up exactly there, the published offsets and the content's
// translation alike, and going back the same number of lines returns to the very start.
TEST(ScrollableWidget, WheelLinesAddUpDeepInsideAHugeContent) {
  constexpr double DEEP = 1073741824.0;  // 2^30
  std::vector<PreciseVector> drawn;
  std::vector<ScrollViewport> published;
  App app(
      [&] {
        // 2^31 is exactly representable as a float, so the content's height is exact.
        return E(scrollable<Msg>(E(TranslationProbe({150, 2147483648.0f}, &drawn)))
                     .id(LIST)
                     .width(Length::fill())
                     .height(Length::fill())
                     .on_scroll([&](ScrollViewport v) {
                       published.push_back(v);
                       return Msg{"scrolled"};
                     }));
      },
      {200, 100});
  // scroll_to takes floats; 2^30 converts exactly. The offset is then held as a ScrollOffset and
  // compared against doubles.
  app.run(scroll_to<Msg>(LIST, {0, static_cast<float>(DEEP)}));
  ASSERT_EQ(published.back().offset_y, ScrollOffset::absolute(DEEP));
  app.move_to({50, 50});
  // Each line adds exactly 60 px: 2^30 + 60, + 120, + 180. The content is drawn translated by the
  // exact negation.
  for (int line = 1; line <= 3; ++line) {
    app.send(mouse::Event(mouse::WheelScrolled{0, -1, true}));
    EXPECT_EQ(published.back().offset_y, ScrollOffset::absolute(DEEP + 60.0 * line)) << line;
    EXPECT_EQ(drawn.back(), (PreciseVector{0, -(DEEP + 60.0 * line)})) << line;
  }
  // A positive 2.5 lines scroll back 150 px: 2^30 + 180 − 150 = 2^30 + 30. The following 0.5 line
  // takes away the last 30 px.
  app.send(mouse::Event(mouse::WheelScrolled{0, 2.5f, true}));
  EXPECT_EQ(published.back().offset_y, ScrollOffset::absolute(DEEP + 30));
  app.send(mouse::Event(mouse::WheelScrolled{0, 0.5f, true}));
  EXPECT_EQ(published.back().offset_y, ScrollOffset::absolute(DEEP));
  EXPECT_EQ(drawn.back(), (PreciseVector{0, -DEEP}));
}

// The inner list is 10 rows of 30 px in a 100 px view, so it can scroll to 200. The outer content
// is 100 + 400 = 500 px in a 150 px window, so it can scroll to 350. The pointer at (50, 50) is
// over the inner list.
TEST(ScrollableWidget, InnerScrollableTakesTheWheelUntilItsEnd) {
  std::vector<float> outer, inner;
  App app(
      [&] {
        E list = scrollable<Msg>(rows(10, 30)).height(Length::fixed(100)).width(Length::fill())
                     .on_scroll([&](ScrollViewport v) {
                       inner.push_back(v.absolute_offset().y);
                       return Msg{"inner"};
                     });
        return E(scrollable<Msg>(E(column<Msg>(std::move(list), space<Msg>(Length::fill(), Length::fixed(400)))))
                     .width(Length::fill())
                     .height(Length::fill())
                     .on_scroll([&](ScrollViewport v) {
                       outer.push_back(v.absolute_offset().y);
                       return Msg{"outer"};
                     }));
      },
      {200, 150});
  app.move_to({50, 50});
  // The fourth line would take the inner list to 240. It stops at 200, and that line is still used
  // up by the inner list, even though only 20 px of it moved anything.
  for (int i = 0; i < 4; ++i) app.send(mouse::Event(mouse::WheelScrolled{0, -1, true}));
  // 60, 120, 180, 200 (the inner end), then the outer one moves.
  EXPECT_EQ(inner.back(), 200);
  EXPECT_EQ(outer.back(), 0);
  // Now the inner list is at its end, so the line goes to the outer scrollable.
  app.send(mouse::Event(mouse::WheelScrolled{0, -1, true}));
  EXPECT_EQ(inner.back(), 200);
  EXPECT_EQ(outer.back(), 60);
}

// The press at y 8 grabs the scroller in the middle of its 16 px. A drag to y 50 moves it (50 − 8)
// / 84 = 0.5 of its travel, which is 0.5 × 1300 = 650.
TEST(ScrollableWidget, ScrollerDragAndRailPress) {
  ListApp app(ScrollDirection::vertical_only(Scrollbar{10, 0, 10, std::nullopt}));
  // The scroller is 16 px (the shortest), travelling 84 px along the 100 px rail.
  app.move_to({195, 8});
  app.send(mouse::Event(mouse::ButtonPressed{MouseButton::Left}));
  app.move_to({195, 50});
  EXPECT_EQ(app.published.back().offset_y, ScrollOffset::relative(0.5f));
  EXPECT_FLOAT_EQ(app.offset().y, 650);
  app.move_to({20, 300});  // far outside: the drag holds on, clamped
  // (300 − 8) / 84 is more than 1, so the offset is clamped to its end, 1300.
  EXPECT_FLOAT_EQ(app.offset().y, 1300);
  app.send(mouse::Event(mouse::ButtonReleased{MouseButton::Left}));
  app.move_to({195, 8});
  EXPECT_FLOAT_EQ(app.offset().y, 1300) << "released";
  // A press on the rail centres the scroller on the pointer.
  app.send(mouse::Event(mouse::ButtonPressed{MouseButton::Left}));
  // The scroller now lies at the rail's bottom (84–100). Centring it on y 8 would put its top at
  // 0, so the offset goes to 0.
  EXPECT_FLOAT_EQ(app.offset().y, 0);
  app.send(mouse::Event(mouse::ButtonReleased{MouseButton::Left}));
  app.move_to({195, 50});
  app.send(mouse::Event(mouse::ButtonPressed{MouseButton::Left}));
  app.send(mouse::Event(mouse::ButtonReleased{MouseButton::Left}));
  // Centring the scroller on y 50 puts its top at 42, and 42 / 84 = 0.5, which is 650.
  EXPECT_FLOAT_EQ(app.offset().y, 650);
  EXPECT_EQ(app.backend.window(app.window)->cursor, Interaction::Idle);
  // Presses on the scrollbar do not reach the content, nor does a drag start outside the rail.
  app.move_to({100, 50});
  app.send(mouse::Event(mouse::ButtonPressed{MouseButton::Left}));
  app.move_to({100, 90});
  // The press at x 100 is over the content, not the rail, so moving afterwards does not drag and
  // the offset stays at 650.
  EXPECT_FLOAT_EQ(app.offset().y, 650);
}

struct StripCase {
  const char* name;
  float content_height;
  // The expected width when content exactly fills the view is the full 200; content 1 px taller
  // than the view overflows and gets 186. The scrollable itself stays 200 wide in both cases.
  float content_width;  // the fill-width content's laid-out width
};

class EmbeddedScrollbar : public ::testing::TestWithParam<StripCase> {};

TEST_P(EmbeddedScrollbar, TakesItsStripOnlyWhileTheContentOverflows) {
  const StripCase& c = GetParam();
  App app(
      [&] {
        return E(scrollable<Msg>(E(column<Msg>(space<Msg>(Length::fill(), Length::fixed(c.content_height)))
                                       .width(Length::fill())))
                     .direction(ScrollDirection::vertical_only(Scrollbar{10, 0, 10, 4.0f}))
                     .width(Length::fill())
                     .height(Length::fill()));
      },
      {200, 100});
  // children[0] is the content's node inside the scrollable's layout.
  EXPECT_EQ(app.root().children[0].bounds.width, c.content_width);
  EXPECT_EQ(app.root().bounds.width, 200);
}

INSTANTIATE_TEST_SUITE_P(Cases, EmbeddedScrollbar,
                         ::testing::Values(StripCase{"fits", 100, 200}, StripCase{"overflows", 101, 186}),
                         CaseName());

// The style function records every status it is called with, so back() is the status of the latest
// draw.
TEST(ScrollableWidget, StyleSeesTheDisabledFlagsAndRailsDrawOnlyWhenNeeded) {
  std::vector<ScrollableStatus> statuses;
  const Color rail = Color::rgb8(0, 0, 255), scroller = Color::rgb8(255, 0, 0), gap = Color::rgb8(0, 255, 0);
  auto style = [&](const Theme&, const ScrollableStatus& s) {
    statuses.push_back(s);
    ScrollableStyle st;
    st.vertical_rail.background = rail;
    st.vertical_rail.scroller.background = scroller;
    st.horizontal_rail = st.vertical_rail;
    st.gap = gap;
    return st;
  };
  // Captured by reference: the view reads the new value when the test changes it and calls
  // refresh().
  float width = 150;
  App app(
      [&] {
        return E(scrollable<Msg>(rows(50, 28, width))
                     .direction(ScrollDirection::both(Scrollbar{10, 0, 6, {}}, Scrollbar{10, 0, 6, {}}))
                     .width(Length::fill())
                     .height(Length::fill())
                     .style(style));
      },
      {200, 100});
  ASSERT_FALSE(statuses.empty());
  // 50 rows of 28 px overflow the 100 px height, but 150 px rows fit the 200 px width. So only the
  // horizontal axis reports itself disabled.
  EXPECT_FALSE(statuses.back().vertical_disabled);
  EXPECT_TRUE(statuses.back().horizontal_disabled);
  const Renderer& f = app.frame();
  EXPECT_EQ(f.pixel(191, 50), rgba8(rail));      // rail beside the 6 px scroller
  EXPECT_EQ(f.pixel(195, 5), rgba8(scroller));   // scroller at the top
  EXPECT_NE(f.pixel(100, 95), rgba8(rail));      // no horizontal bar
  // Wider content: both bars, the gap in the corner, and a hover status over the bars.
  width = 500;
  app.refresh();
  // The pointer at x 195 lies on the vertical bar, so the status becomes Hovered, over the
  // vertical bar only.
  app.move_to({195, 50});
  EXPECT_FALSE(statuses.back().horizontal_disabled);
  EXPECT_EQ(statuses.back().kind, ScrollableStatus::Kind::Hovered);
  EXPECT_TRUE(statuses.back().over_vertical);
  EXPECT_FALSE(statuses.back().over_horizontal);
  EXPECT_EQ(app.frame().pixel(195, 95), rgba8(gap));
  EXPECT_EQ(app.frame().pixel(100, 91), rgba8(rail));
}

}  // namespace
}  // namespace vantor::ui::test
