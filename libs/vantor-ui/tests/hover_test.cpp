// Hover looks follow the pointer: moving from one button (or text field) to another redraws both,
// the one left in its plain look and the one entered in its hovered look, with no other event.

#include <gtest/gtest.h>

#include "support.h"

namespace vantor::ui::test {
namespace {

const Color PLAIN = Color::rgb8(30, 60, 90);
const Color HOVERED = Color::rgb8(200, 120, 40);

ButtonStyle hover_button_style(const Theme&, ButtonStatus status) {
  ButtonStyle s;
  s.background = Background(status == ButtonStatus::Hovered ? HOVERED : PLAIN);
  return s;
}

TextInputStyle hover_input_style(const Theme& theme, TextInputStatus status) {
  TextInputStyle s = default_text_input_style(theme, status);
  s.background = Background(status == TextInputStatus::Hovered ? HOVERED : PLAIN);
  return s;
}

TextEditorStyle hover_editor_style(const Theme& theme, TextEditorStatus status) {
  TextEditorStyle s = default_text_input_style(theme, status);
  s.background = Background(status == TextEditorStatus::Hovered ? HOVERED : PLAIN);
  return s;
}

// The editor's content, made before the program's first view.
struct EditorText {
  editor::Content content{"text"};
};

// Two buttons, two text inputs and a text editor in a column.
struct HoverApp : EditorText, App {
  HoverApp()
      : App([this] {
          auto button = [](const char* name) {
            return E(ui::button<Msg>(E(space<Msg>(Length::fill(), Length::fill())))
                         .on_press({name})
                         .width(Length::fill())
                         .height(Length::fixed(40))
                         .style(hover_button_style));
          };
          auto input = [](const char* name) {
            return E(text_input<Msg>("", "")
                         .on_input([name](std::string) { return Msg{name}; })
                         .style(hover_input_style));
          };
          return E(column<Msg>(button("one"), button("two"), input("three"), input("four"),
                               text_editor<Msg>(content)
                                   .on_action([](editor::Action) { return Msg{"edit"}; })
                                   .height(Length::fixed(40))
                                   .style(hover_editor_style))
                       .spacing(10));
        }, {200, 260}) {}
  Rectangle widget(std::size_t i) const { return root().children[i].bounds; }
  // The colour inside widget `i`, near its top-left corner.
  Rgba8 look(std::size_t i) const {
    Rectangle r = widget(i);
    return frame().pixel(static_cast<int>(r.x + 3), static_cast<int>(r.y + 3));
  }
};

TEST(HoverLooks, FollowThePointerFromOneWidgetToTheNext) {
  HoverApp app;
  ASSERT_EQ(app.root().children.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(app.look(i), rgba8(PLAIN)) << i;
  for (std::size_t i = 0; i < 5; ++i) {
    app.move_to(app.widget(i).center());
    for (std::size_t j = 0; j < 5; ++j)
      EXPECT_EQ(app.look(j), rgba8(i == j ? HOVERED : PLAIN)) << "pointer over " << i << ", look of " << j;
  }
  // Leaving the window takes the last one's hovered look away.
  app.send(mouse::Event(mouse::CursorLeft{}));
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(app.look(i), rgba8(PLAIN)) << i;
}

}  // namespace
}  // namespace vantor::ui::test
