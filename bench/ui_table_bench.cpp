// Lays out and draws a 980 x 625 window holding a table of 50 rows and 4 columns of text cells
// (the asset table's worst case): view build, tree diff, layout and draw per iteration. The
// window frame adds a search row (text input and pick list) over the table inside a scrollable in
// both directions, scrolled into the middle of its rows; a copy of the frame's pixels is the
// reference measured in the same run.
//
//   build/release/bench/ui_table_bench
//
// Goal: under 4 ms per frame.

#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <vector>

#include "bench_model.h"
#include "vantor/ui/ui.h"

namespace {

using namespace vantor::ui;

struct Msg {
  int row = 0;
};
using E = Element<Msg>;

constexpr Size WINDOW{980, 625};
constexpr float COLUMN_WIDTHS[4] = {350, 115, 150, 250};

ButtonStyle row_style(Color c, const Theme&, ButtonStatus status) {
  ButtonStyle s;
  s.background = c;
  s.text_color = Color::white();
  s.border = {status == ButtonStatus::Hovered ? Color::rgb8(93, 180, 223) : c, 1, Radius::all(4)};
  return s;
}

Column<Msg> table_rows(int first_row, int salt);

Element<Msg> table(int first_row, int salt) {
  return container<Msg>(table_rows(first_row, salt).width(Length::fill()))
      .padding(Padding{0, 8, 0, 8})
      .width(Length::fill())
      .height(Length::fill());
}

Column<Msg> table_rows(int first_row, int salt) {
  Column<Msg> rows;
  for (int r = first_row; r < first_row + 50; ++r) {
    Row<Msg> cells;
    std::string texts[4] = {fmt::format("models/characters/npc_{:05}_{}_body_lod0.mdl", r, salt), "Model",
                            r % 3 ? "Loaded" : "Exported", fmt::format("Bones: {}, Meshes: {}", r % 90, r % 7)};
    for (int c = 0; c < 4; ++c)
      cells.add(text<Msg>(texts[c]).width(Length::fixed(COLUMN_WIDTHS[c])).height(Length::fill())
                    .align_y(Alignment::Center).ellipsis());
    Color color = r % 2 ? Color::grey(0.09f) : Color::grey(0.1133f);
    rows.add(button<Msg>(mouse_area<Msg>(std::move(cells).width(Length::fill()).height(Length::fill())
                                             .padding(Padding{0, 0, 0, 4}).spacing(4).align_items(Alignment::Center)
                                             .clip())
                             .on_press({r}))
                 .on_press({r})
                 .padding(0)
                 .width(Length::fill())
                 .height(Length::fixed(28))
                 .style([color](const Theme& t, ButtonStatus s) { return row_style(color, t, s); }));
  }
  return rows;
}

const WidgetId BODY = WidgetId::unique();
const std::vector<std::string> FORMATS = {"DDS", "PNG", "TIFF", "TGA"};

// The search row over the table body: 50 materialised rows between spacers standing in for
// 10000 rows of 28 px, in a scrollable of both directions.
Element<Msg> window_view(int first_row, const std::string& search) {
  constexpr int TOTAL = 10000;
  Column<Msg> body;
  body.add(space<Msg>(Length::fixed(870), Length::fixed(first_row * 28.0f)));
  body.add(table_rows(first_row, 0).width(Length::fixed(870)));
  body.add(space<Msg>(Length::fixed(870), Length::fixed((TOTAL - first_row - 50) * 28.0f)));
  return column<Msg>(
             row<Msg>(text_input<Msg>("Search for assets...", search).width(Length::fixed(350)).on_input([](std::string) {
                        return Msg{-1};
                      }),
                      pick_list<Msg>(FORMATS, std::string("PNG"), [](std::string) { return Msg{-2}; })
                          .width(Length::fixed(250)))
                 .spacing(4)
                 .padding(8),
             scrollable<Msg>(E(std::move(body)))
                 .id(BODY)
                 .direction(ScrollDirection::both(Scrollbar{16, 0, 16, 0.0f}, Scrollbar{16, 0, 16, 0.0f}))
                 .width(Length::fill())
                 .height(Length::fill()))
      .width(Length::fill())
      .height(Length::fill());
}

void frame(benchmark::State& state, bool fresh_text) {
  TextEngine text;
  Renderer renderer(text, static_cast<int>(WINDOW.width), static_cast<int>(WINDOW.height));
  Theme theme = Theme::custom("Vantor", {Color::rgb8(17, 17, 17), Color::white(), Color::rgb8(39, 155, 212),
                                         Color::rgb8(18, 102, 79), Color::rgb8(183, 126, 51), Color::rgb8(195, 66, 63)});
  Element<Msg> root = table(0, 0);
  Tree tree = Tree::make(root.widget());
  int salt = 0;
  for (auto _ : state) {
    Element<Msg> next = table(0, fresh_text ? ++salt : 0);
    tree.diff(next.widget());
    root = std::move(next);
    Node layout = root.widget().layout(tree, text, Limits{{0, 0}, WINDOW});
    renderer.begin_frame(static_cast<int>(WINDOW.width), static_cast<int>(WINDOW.height), theme.palette.background);
    root.widget().draw(tree, renderer, theme, DrawStyle{theme.palette.text}, Layout(layout), Point{200, 100},
                       Rectangle{0, 0, WINDOW.width, WINDOW.height});
    benchmark::DoNotOptimize(renderer.pixel(10, 10));
  }
}

void BM_TableFrame(benchmark::State& state) { frame(state, false); }
void BM_TableFrameNewTexts(benchmark::State& state) { frame(state, true); }

// The window frame: view build, diff, layout and draw of the search row and the scrolled body.
void BM_WindowFrame(benchmark::State& state) {
  TextEngine text;
  Renderer renderer(text, static_cast<int>(WINDOW.width), static_cast<int>(WINDOW.height));
  Theme theme = Theme::dark();
  Element<Msg> root = window_view(5000, "npc");
  Tree tree = Tree::make(root.widget());
  Node layout = root.widget().layout(tree, text, Limits{{0, 0}, WINDOW});
  // Scroll the body to the materialised rows.
  struct Scroll final : Operation {
    void scrollable(const WidgetId* id, Rectangle, Rectangle, Vector, ScrollableOperable& s) override {
      if (id && *id == BODY) s.scroll_to({0, 5000 * 28.0f});
    }
  } scroll;
  root.widget().operate(tree, Layout(layout), text, scroll);
  for (auto _ : state) {
    Element<Msg> next = window_view(5000, "npc");
    tree.diff(next.widget());
    root = std::move(next);
    layout = root.widget().layout(tree, text, Limits{{0, 0}, WINDOW});
    renderer.begin_frame(static_cast<int>(WINDOW.width), static_cast<int>(WINDOW.height), theme.palette.background);
    root.widget().draw(tree, renderer, theme, DrawStyle{theme.palette.text}, Layout(layout), Point{200, 300},
                       Rectangle{0, 0, WINDOW.width, WINDOW.height});
    benchmark::DoNotOptimize(renderer.pixel(10, 300));
  }
}

// The reference: copying one frame's pixels.
void BM_FrameCopy(benchmark::State& state) {
  vantor::bench::run_memcpy(state, static_cast<std::size_t>(WINDOW.width * WINDOW.height * 4));
}

BENCHMARK(BM_TableFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableFrameNewTexts)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
