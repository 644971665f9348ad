// The hover looks of the main window follow the pointer: moving from one table row to another,
// or from "About" to "Settings", draws the one left in its plain look and the one entered in its
// hovered look at once, exactly as a window drawn afresh with the pointer there.

#include <gtest/gtest.h>

#include "view_support.h"

namespace vantor::app::test {
namespace {

using ui::Rectangle;

// The pixels of a region of a frame, kept.
struct Snapshot {
  Rectangle region;
  std::vector<ui::Rgba8> pixels;
  Snapshot(const ui::Renderer& frame, Rectangle r) : region(r) {
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); ++y)
      for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); ++x) pixels.push_back(frame.pixel(x, y));
  }
};

// How many pixels of the snapshot's region differ in `frame`.
int differing(const ui::Renderer& frame, const Snapshot& s) {
  Snapshot now(frame, s.region);
  int n = 0;
  for (std::size_t i = 0; i < s.pixels.size(); ++i)
    if (now.pixels[i] != s.pixels[i]) ++n;
  return n;
}

AppState ten_rows() {
  AppState state = state_over(FakeAssetManager::with(10));
  state.first_row = 0;
  state.end_row = 10;
  return state;
}

void move(ViewProbe& probe, ui::Point p) { probe.send(move_to(p)); }

// Draws the window afresh (a resize to its own size lays it out and draws it again).
void redraw(ViewProbe& probe) {
  probe.backend.resize(probe.main, MAIN_SIZE);
  probe.runtime->run_until_idle();
}

Rectangle row(const ViewProbe& probe, std::size_t r) { return probe.table_body().child(0).child(0).child(r + 1).bounds(); }
Rectangle toggle(const ViewProbe& probe, std::size_t i) { return probe.header_row().child(2).child(0).child(i).bounds(); }

struct Case {
  const char* name;
  Rectangle (*target)(const ViewProbe&, std::size_t);
  std::size_t from, to;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class HoverLooks : public ::testing::TestWithParam<Case> {};

TEST_P(HoverLooks, MoveWithThePointer) {
  const Case& c = GetParam();
  // Where the pointer rests at last, drawn afresh; and with the pointer over nothing.
  ViewProbe fresh(ten_rows());
  const Rectangle from = c.target(fresh, c.from), to = c.target(fresh, c.to);
  move(fresh, {5, 600});
  redraw(fresh);
  const Snapshot plain_from(fresh.frame(), from), plain_to(fresh.frame(), to);
  move(fresh, to.center());
  redraw(fresh);
  const Snapshot hovered_from(fresh.frame(), from), hovered_to(fresh.frame(), to);
  ASSERT_GT(differing(fresh.frame(), plain_to), 100) << "no hover look to follow";

  // Over the first one, then over the second: no other event redraws the window.
  ViewProbe probe(ten_rows());
  move(probe, from.center());
  EXPECT_GT(differing(probe.frame(), plain_from), 100) << "the first one shows no hover look";
  move(probe, to.center());
  probe.save(std::string(c.name) + "-moved");
  EXPECT_EQ(differing(probe.frame(), hovered_from), 0) << "the one left keeps its hover look";
  EXPECT_EQ(differing(probe.frame(), hovered_to), 0) << "the one entered shows no hover look";
}

INSTANTIATE_TEST_SUITE_P(Cases, HoverLooks,
                         ::testing::Values(Case{"rows", row, 2, 4}, Case{"about_to_settings", toggle, 0, 2}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace vantor::app::test
