// The column resizer: hit area, drag messages, capture, cursor shape and its quad.

#include "vantor/app/widgets/column_resizer.h"

#include "widget_support.h"

namespace vantor::app::test {
namespace {

TEST(ColumnResizerHit, HandleWidenedBy5pxOnEachSide) {
  const ui::Rectangle b{100, 10, 4, 26};
  struct Case {
    ui::Point p;
    bool inside;
  } cases[] = {
      {{97, 20}, true},     // 3 px left of the drawn handle
      {{94, 20}, false},    // 6 px left
      {{95, 20}, true},     // the left edge of the hit area
      {{94.9f, 20}, false},
      {{108.9f, 20}, true},  // 5 px right of the handle (its right edge is 104)
      {{109, 20}, false},
      {{102, 10}, true},     // top edge included
      {{102, 9.9f}, false},
      {{102, 35.9f}, true},
      {{102, 36}, false},    // bottom edge excluded
  };
  for (const auto& c : cases) EXPECT_EQ(column_resizer_hit(b, c.p), c.inside) << c.p.x << "," << c.p.y;
}

TEST(ColumnResizerUpdate, EventSequences) {
  using P = ColumnResizerResponse::Publish;
  const ui::Rectangle b{100, 0, 4, 26};
  struct Step {
    ui::Event event;
    std::optional<ui::Point> cursor;
    P publish;
    float delta;
    bool capture;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"press 3 px left starts, two moves, release ends",
       {{move_to({97, 5}), ui::Point{97, 5}, P::Nothing, 0, false},
        {press(), ui::Point{97, 5}, P::DragStart, 0, true},
        {move_to({101, 5}), ui::Point{101, 5}, P::Step, 4, true},
        {move_to({107, 6}), ui::Point{107, 6}, P::Step, 6, true},
        {release(), ui::Point{107, 6}, P::DragEnd, 0, true},
        {move_to({120, 6}), ui::Point{120, 6}, P::Nothing, 0, false}}},
      {"press 6 px left does nothing",
       {{move_to({94, 5}), ui::Point{94, 5}, P::Nothing, 0, false},
        {press(), ui::Point{94, 5}, P::Nothing, 0, false},
        {move_to({120, 5}), ui::Point{120, 5}, P::Nothing, 0, false},
        {release(), ui::Point{120, 5}, P::Nothing, 0, false}}},
      {"release without press",
       {{move_to({101, 5}), ui::Point{101, 5}, P::Nothing, 0, false},
        {release(), ui::Point{101, 5}, P::Nothing, 0, false}}},
      {"a drag goes on outside the hit area, also leftwards",
       {{press(), ui::Point{102, 5}, P::DragStart, 0, true},
        {move_to({300, 80}), ui::Point{300, 80}, P::Step, 198, true},
        {move_to({10, 80}), ui::Point{10, 80}, P::Step, -290, true},
        {release(), ui::Point{10, 80}, P::DragEnd, 0, true}}},
      {"other buttons neither start nor end a drag",
       {{press(ui::MouseButton::Right), ui::Point{102, 5}, P::Nothing, 0, false},
        {press(), ui::Point{102, 5}, P::DragStart, 0, true},
        {release(ui::MouseButton::Right), ui::Point{102, 5}, P::Nothing, 0, false},
        {press(ui::MouseButton::Middle), ui::Point{102, 5}, P::Nothing, 0, false},
        {release(), ui::Point{102, 5}, P::DragEnd, 0, true}}},
      // The state is newer than the last move (the view was rebuilt under a resting pointer):
      // the drag still starts where the pointer is, so the first step is the real movement.
      {"press before any move the state saw",
       {{press(), ui::Point{101, 5}, P::DragStart, 0, true},
        {move_to({103, 5}), ui::Point{103, 5}, P::Step, 2, true}}},
      {"no cursor known: nothing starts",
       {{press(), std::nullopt, P::Nothing, 0, false}}},
  };
  for (const auto& c : cases) {
    ColumnResizerState st;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      ColumnResizerResponse r = column_resizer_update(st, s.event, b, s.cursor);
      EXPECT_EQ(r.publish, s.publish) << c.name << " step " << i;
      EXPECT_EQ(r.delta, s.delta) << c.name << " step " << i;
      EXPECT_EQ(r.capture, s.capture) << c.name << " step " << i;
    }
    EXPECT_FALSE(st.dragging && c.steps.back().publish == P::DragEnd) << c.name;
  }
}

TEST(ColumnResizerUpdate, HoverFollowsThePointerAndAsksForRedraws) {
  const ui::Rectangle b{100, 0, 4, 26};
  ColumnResizerState st;
  struct Case {
    std::optional<ui::Point> cursor;
    bool hovered;
    bool redraw;
  } cases[] = {
      {ui::Point{50, 5}, false, false}, {ui::Point{96, 5}, true, true}, {ui::Point{103, 5}, true, false},
      {std::nullopt, false, true},      {ui::Point{108, 5}, true, true}, {ui::Point{108, 30}, false, true},
  };
  for (const auto& c : cases) {
    ui::Event e = c.cursor ? move_to(*c.cursor) : mouse(ui::mouse::CursorLeft{});
    ColumnResizerResponse r = column_resizer_update(st, e, b, c.cursor);
    EXPECT_EQ(st.hovered, c.hovered);
    EXPECT_EQ(r.redraw, c.redraw);
  }
}

// A header of two resizers in a row, as the table places them after its cells.
E header() {
  auto resizer = [](std::size_t column) {
    return E(ColumnResizer<Msg>(column, Msg{"start", column}, Msg{"end", column},
                                [](std::size_t c, float dx) { return Msg{"resize", c, dx}; }));
  };
  return E(ui::row<Msg>(ui::space<Msg>(ui::Length::fixed(100), ui::Length::fixed(26)), resizer(0),
                        ui::space<Msg>(ui::Length::fixed(100), ui::Length::fixed(26)), resizer(1)));
}

TEST(ColumnResizerWidget, DragPublishesStepsAndKeepsTheResizeCursor) {
  App app(header);
  const ui::Node* root = app.runtime->layout(app.window);
  ASSERT_EQ(root->children[3].bounds, (ui::Rectangle{204, 0, 4, 26}));
  app.send(move_to({50, 10}));
  EXPECT_EQ(app.backend.window(app.window)->cursor, ui::Interaction::None);
  app.send(move_to({201, 10}));  // 3 px left of the second handle
  EXPECT_EQ(app.backend.window(app.window)->cursor, ui::Interaction::ResizeHorizontally);
  app.send(press());
  app.send(move_to({205, 10}));
  app.send(move_to({211, 40}));  // outside the hit area: the drag and its cursor go on
  EXPECT_EQ(app.backend.window(app.window)->cursor, ui::Interaction::ResizeHorizontally);
  app.send(release());
  EXPECT_EQ(app.backend.window(app.window)->cursor, ui::Interaction::None);
  std::vector<Msg> expected = {{"start", 1}, {"resize", 1, 4}, {"resize", 1, 6}, {"end", 1}};
  EXPECT_EQ(app.received, expected);
  // Moves without a drag publish nothing.
  app.send(move_to({103, 10}));
  app.send(move_to({150, 10}));
  EXPECT_EQ(app.received.size(), expected.size());
}

TEST(ColumnResizerWidget, QuadSnapsToWholePixels) {
  ui::TextEngine text;
  ui::Renderer r(text, 40, 40);
  ColumnResizer<Msg> w(0, Msg{}, Msg{}, [](std::size_t, float) { return Msg{}; });
  ui::Tree tree = ui::Tree::make(w);
  // Drawn at x 10.5 .. 14.5: rounded (halves away from zero) to 11 .. 15.
  draw_alone(w, tree, r, {10.5f, 5, 4, 26}, ui::Color::white(), "resizer");
  EXPECT_EQ(r.pixel(10, 18), (ui::Rgba8{255, 255, 255, 255}));
  EXPECT_TRUE(near(r.pixel(11, 18), rgba8(GREY_0_0667), 1));
  EXPECT_TRUE(near(r.pixel(14, 18), rgba8(GREY_0_0667), 1));
  EXPECT_EQ(r.pixel(15, 18), (ui::Rgba8{255, 255, 255, 255}));
}

}  // namespace
}  // namespace vantor::app::test
