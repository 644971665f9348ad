// The preview panel over a real preview state (its renderer on the machine's Vulkan driver, with
// the validation layer watching): the information rows for every kind of content, the status
// line's texts, and the panel in a headless window: header strip only when embedded, the three
// display modes, the spinner layer, the key hints, the mode buttons' enabling, the header buttons,
// and the hex view inside the panel (its height, the first row shown after a scroll, the header
// staying on top).

#include "vantor/app/components/asset_preview_view.h"

#include <numeric>

#include "vantor/app/components/preview.h"
#include "vantor/app/theme.h"
#include "vantor/app/widgets/hex_view.h"
#include "vantor/gpu/testing/gpu_test.h"
#include "view_support.h"

namespace vantor::app {
void PrintTo(const PreviewInfoRow& row, std::ostream* out) { *out << '{' << row.label << ": " << row.value << '}'; }
}  // namespace vantor::app

namespace vantor::app::test {
namespace {

using Rows = std::vector<PreviewInfoRow>;

PreviewState fresh_state() {
  auto s = PreviewState::create();
  if (!s) ADD_FAILURE() << s.error().describe();
  return std::move(*s);
}

texture::Image solid_image(std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, 4> rgba,
                           texture::ImageFormat format = texture::ImageFormat::R8G8B8A8_UNORM) {
  auto image = texture::Image::create(format, width, height, 1);
  EXPECT_TRUE(image);
  auto frame = image->create_frame();
  EXPECT_TRUE(frame);
  for (std::size_t i = 0; i < (*frame)->size(); ++i) (**frame)[i] = rgba[i % 4];
  return std::move(*image);
}

// A closed box of 8 vertices and 12 triangles, with `bones` bones when given.
model::Model box_model(std::size_t bones) {
  model::Model m;
  m.up_axis = model::Axis::Y;
  model::Mesh mesh;
  mesh.vertices = model::VertexBuffer::with_capacity(8, 0, 0, 0);
  for (int i = 0; i < 8; ++i) {
    model::VertexMut v = mesh.vertices.create_vertex();
    v.set_position({i & 1 ? 10.0f : -10.0f, i & 2 ? 10.0f : -10.0f, i & 4 ? 10.0f : -10.0f});
    v.set_normal({0, 1, 0});
  }
  const std::uint32_t faces[12][3] = {{0, 1, 3}, {0, 3, 2}, {4, 6, 7}, {4, 7, 5}, {0, 4, 5}, {0, 5, 1},
                                      {2, 3, 7}, {2, 7, 6}, {0, 2, 6}, {0, 6, 4}, {1, 5, 7}, {1, 7, 3}};
  for (const auto& f : faces) mesh.faces.push_back({f[0], f[1], f[2]});
  m.meshes.push_back(std::move(mesh));
  m.skeleton.bones.resize(bones);
  for (std::size_t i = 0; i < bones; ++i) m.skeleton.bones[i].parent = static_cast<std::int32_t>(i) - 1;
  return m;
}

class PreviewInfo : public gpu::testing::GpuTest {};

TEST_F(PreviewInfo, FailuresShowOneStatusRow) {
  PreviewState s = fresh_state();
  ASSERT_TRUE(s.controller.renderer().set_image("shown before", solid_image(4, 4, {1, 2, 3, 255})));
  s.error = true;
  EXPECT_EQ(preview_info_rows(s), (Rows{{"Status", "<failed to load>"}}));
  s.error = false;
  s.unsupported = true;
  EXPECT_EQ(preview_info_rows(s), (Rows{{"Status", "<not supported for preview>"}}));
  s.unsupported = false;
  s.controller.renderer().clear();
  EXPECT_EQ(preview_info_rows(s), (Rows{{"Name", "N/A"}}));
}

TEST_F(PreviewInfo, ImageRows) {
  PreviewState s = fresh_state();
  // 256 x 256 targets: a 400 x 300 image fits at 64 %.
  ASSERT_TRUE(s.controller.renderer().set_image("textures/rock_albedo", solid_image(400, 300, {9, 9, 9, 255})));
  EXPECT_EQ(preview_info_rows(s),
            (Rows{{"Name", "textures/rock_albedo"}, {"Width", "400"}, {"Height", "300"}, {"Scale", "64%"}}));
  ASSERT_TRUE(s.controller.renderer().set_image(std::nullopt, solid_image(16, 8, {9, 9, 9, 255})));
  EXPECT_EQ(preview_info_rows(s), (Rows{{"Name", "N/A"}, {"Width", "16"}, {"Height", "8"}, {"Scale", "100%"}}));
}

TEST_F(PreviewInfo, MaterialRowsFollowTheShownImage) {
  PreviewState s = fresh_state();
  std::vector<std::pair<model::TextureUsage, texture::Image>> images;
  images.emplace_back(model::TextureUsage::Normal, solid_image(64, 32, {128, 128, 255, 255}));
  images.emplace_back(model::TextureUsage::Albedo, solid_image(128, 128, {200, 10, 10, 255}));
  // An integer format cannot be previewed: it counts as 0 x 0, last of its usage.
  images.emplace_back(model::TextureUsage::Albedo, solid_image(8, 8, {1, 1, 1, 1}, texture::ImageFormat::R8G8B8A8_UINT));
  s.controller.renderer().set_material("metal", std::move(images));
  EXPECT_EQ(preview_info_rows(s), (Rows{{"Name", "metal"},
                                         {"Image", "1 of 3"},
                                         {"Usage", "Albedo"},
                                         {"Width", "128"},
                                         {"Height", "128"},
                                         {"Scale", "100%"}}));
  s.controller.update({viewport::ViewportMessage::CycleImage{}}, 10000.0f, PreviewControls::Maya);
  EXPECT_EQ(preview_info_rows(s),
            (Rows{{"Name", "metal"}, {"Image", "2 of 3"}, {"Status", "Unable to preview this image"}}));
  s.controller.update({viewport::ViewportMessage::CycleImage{}}, 10000.0f, PreviewControls::Maya);
  EXPECT_EQ(preview_info_rows(s), (Rows{{"Name", "metal"},
                                         {"Image", "3 of 3"},
                                         {"Usage", "Normal"},
                                         {"Width", "64"},
                                         {"Height", "32"},
                                         {"Scale", "100%"}}));

  s.controller.renderer().set_material(std::nullopt, {});
  EXPECT_EQ(preview_info_rows(s), (Rows{{"Name", "N/A"},
                                         {"Image", "0 of 0"},
                                         {"Usage", "Unknown"},
                                         {"Width", "0"},
                                         {"Height", "0"},
                                         {"Scale", "100%"}}));
}

TEST_F(PreviewInfo, ModelRowsCountMeshesVertsTrisAndBones) {
  PreviewState s = fresh_state();
  model::Model two = box_model(3);
  two.meshes.push_back(box_model(0).meshes[0]);
  ASSERT_TRUE(s.controller.renderer().set_model("characters/knight", std::move(two), {}));
  EXPECT_EQ(preview_info_rows(s), (Rows{{"Name", "characters/knight"},
                                         {"Meshes", "2"},
                                         {"Verts", "16"},
                                         {"Tris", "24"},
                                         {"Bones", "3"}}));
  ASSERT_TRUE(s.controller.renderer().set_model(std::nullopt, box_model(0), {}));
  EXPECT_EQ(preview_info_rows(s),
            (Rows{{"Name", "N/A"}, {"Meshes", "1"}, {"Verts", "8"}, {"Tris", "12"}, {"Bones", "0"}}));
}

TEST_F(PreviewInfo, StatusLineTexts) {
  PreviewState s = fresh_state();
  s.name = "scripts/startup.cfg";
  EXPECT_EQ(preview_status_name(s), "Name: scripts/startup.cfg");
  s.display_mode = DisplayMode::Text;
  s.content = ui::editor::Content::with_text("one\ntwo\nthree");
  EXPECT_EQ(preview_status_detail(s), "Lines: 3");
  s.display_mode = DisplayMode::Binary;
  struct Case {
    std::size_t bytes;
    const char* text;
  } cases[] = {{0, "Size: 0x00"}, {15, "Size: 0x0F"}, {300, "Size: 0x12C"}, {65536, "Size: 0x10000"}};
  for (const auto& c : cases) {
    s.raw_bytes = std::vector<std::uint8_t>(c.bytes, 0x41);
    EXPECT_EQ(preview_status_detail(s), c.text) << c.bytes;
  }
  s.raw_bytes.reset();
  EXPECT_EQ(preview_status_detail(s), "Size: 0x00");
}

// The panel's own styles: the header glyphs grey at rest and white under the pointer, the overlay
// boxes translucent window grey with round corners, the Text mode editor panel grey in every
// status; none has a shadow or a visible border.
TEST(PreviewStyles, HeaderOverlayAndEditor) {
  using ui::ButtonStatus;
  struct ButtonCase {
    ButtonStatus status;
    ui::Color text;
  } buttons[] = {{ButtonStatus::Active, GREY_0_5},
                 {ButtonStatus::Hovered, WHITE},
                 {ButtonStatus::Pressed, WHITE},
                 {ButtonStatus::Disabled, GREY_0_5}};
  for (const auto& c : buttons) {
    const ui::ButtonStyle s = preview_header_button_style(VANTOR_THEME, c.status);
    const int status = static_cast<int>(c.status);
    EXPECT_FALSE(s.background.has_value()) << status;
    EXPECT_EQ(s.text_color, c.text) << status;
    EXPECT_EQ(s.border.width, 0) << status;
    EXPECT_EQ(s.shadow, ui::Shadow{}) << status;
    EXPECT_TRUE(s.snap) << status;
  }

  const ui::ContainerStyle overlay = preview_overlay_style(VANTOR_THEME);
  EXPECT_FALSE(overlay.text_color.has_value());
  EXPECT_EQ(overlay.background, ui::Background(GREY_0_0667.with_alpha(0.75f)));
  EXPECT_EQ(overlay.border, (ui::Border{ui::Color::transparent(), 0, ui::Radius::all(4)}));
  EXPECT_EQ(overlay.shadow, ui::Shadow{});
  EXPECT_TRUE(overlay.snap);

  for (auto status : {ui::TextEditorStatus::Active, ui::TextEditorStatus::Hovered, ui::TextEditorStatus::Focused,
                      ui::TextEditorStatus::Disabled}) {
    const ui::TextEditorStyle s = preview_text_editor_style(VANTOR_THEME, status);
    const int n = static_cast<int>(status);
    EXPECT_EQ(s.background, ui::Background(GREY_0_1133)) << n;
    EXPECT_EQ(s.border, (ui::Border{ui::Color::transparent(), 0, ui::Radius::all(0)})) << n;
    EXPECT_EQ(s.placeholder, WHITE) << n;
    EXPECT_EQ(s.value, WHITE) << n;
    EXPECT_EQ(s.selection, ACCENT) << n;
  }
}

// The panel alone in a 600 x 500 window over a preview state the test sets up. Viewport messages
// reach the state's controller as the preview update hands them over; every other message is
// recorded.
struct PanelProbe {
  PreviewState state = fresh_state();
  bool overlay = true;
  std::optional<bool> loading;
  bool embedded = true;
  WindowProbe window;

  PanelProbe()
      : window({600, 500}, [this] { return asset_preview_view(state, overlay, loading, embedded); },
               [this](Message& m) {
                 auto* preview = std::get_if<Message::Preview>(&m.payload);
                 auto* v = preview ? std::get_if<PreviewMessage::Viewport>(&preview->message.payload) : nullptr;
                 if (v) state.controller.update(v->message, 10000.0f, PreviewControls::Maya);
                 return v != nullptr;
               }) {}
  void refresh() { window.refresh(); }
  // Shows raw bytes as the preview update does.
  void show_raw(std::string name, std::vector<std::uint8_t> bytes, DisplayMode mode) {
    state.name = std::move(name);
    if (mode == DisplayMode::Text)
      state.content = ui::editor::Content::with_text(std::string(bytes.begin(), bytes.end()));
    state.raw_bytes = std::move(bytes);
    state.display_mode = mode;
    refresh();
  }
  ui::Layout part(std::size_t i) const { return window.root().child(0).child(i); }
  std::size_t part_count() const { return window.root().child(0).child_count(); }
  ui::Layout content() const { return part(embedded ? 1 : 0).child(0); }
  ui::Layout mode_button(std::size_t i) const { return part(part_count() - 1).child(i); }
  std::vector<Message> click(ui::Rectangle b) { return window.click(b); }
  const ui::Renderer& frame() const { return window.frame(); }
  void save(const std::string& name) const { window.save(name); }
};

template <class T>
bool is_preview(const std::vector<Message>& m) {
  if (m.size() != 1) return false;
  auto* p = std::get_if<Message::Preview>(&m[0].payload);
  return p && std::holds_alternative<T>(p->message.payload);
}

template <class T>
bool is_component(const std::vector<Message>& m) {
  if (m.size() != 1) return false;
  auto* w = std::get_if<Message::MainWindow>(&m[0].payload);
  auto* c = w ? std::get_if<MainWindowMessage::Component>(&w->message.payload) : nullptr;
  return c && std::holds_alternative<T>(c->message.payload);
}

class PreviewPanel : public gpu::testing::GpuTest {};

// Embedded: header strip (30 px, the pop-out and close buttons), content, mode buttons; the
// pop-out window's panel starts with the content. No status line in the Viewport mode.
TEST_F(PreviewPanel, HeaderStripOnlyWhenEmbedded) {
  PanelProbe probe;
  probe.save("embedded");
  ASSERT_EQ(probe.part_count(), 3u);
  EXPECT_EQ(probe.part(0).bounds(), (ui::Rectangle{0, 0, 600, 30}));
  EXPECT_TRUE(is_component<ComponentMessage::PopOutPreview>(probe.click(probe.part(0).child(0).child(1).bounds())));
  EXPECT_TRUE(is_component<ComponentMessage::TogglePreview>(probe.click(probe.part(0).child(0).child(2).bounds())));
  // The two glyph buttons sit at the right end, 8 px from the edge.
  EXPECT_NEAR(probe.part(0).child(0).child(2).bounds().x + probe.part(0).child(0).child(2).bounds().width, 592, 0.5);

  probe.embedded = false;
  probe.refresh();
  probe.save("pop-out");
  ASSERT_EQ(probe.part_count(), 2u);
  EXPECT_EQ(probe.part(0).bounds().y, 0);
  EXPECT_EQ(probe.content().bounds().y, 1);  // inside the content area's 1 px padding
}

// Without raw bytes only "Viewport" is enabled; with them only "Text" and "Binary".
TEST_F(PreviewPanel, ModeButtonsFollowTheRawBytes) {
  PanelProbe probe;
  EXPECT_TRUE(is_preview<PreviewMessage::ShowViewport>(probe.click(probe.mode_button(0).bounds())));
  EXPECT_TRUE(probe.click(probe.mode_button(1).bounds()).empty());
  EXPECT_TRUE(probe.click(probe.mode_button(2).bounds()).empty());

  probe.show_raw("notes.txt", {'a', 'b', 'c', '\r', '\n'}, DisplayMode::Text);
  probe.save("text-mode");
  ASSERT_EQ(probe.part_count(), 4u);  // the status line joins
  EXPECT_TRUE(probe.click(probe.mode_button(0).bounds()).empty());
  EXPECT_TRUE(is_preview<PreviewMessage::ShowText>(probe.click(probe.mode_button(1).bounds())));
  EXPECT_TRUE(is_preview<PreviewMessage::ShowBinary>(probe.click(probe.mode_button(2).bounds())));
  // The selected mode's button has the panel grey behind it, the others none (pointer away).
  probe.window.send(move_to({300, 100}));
  auto inside = [&](std::size_t i) {
    ui::Rectangle b = probe.mode_button(i).bounds();
    return probe.frame().pixel(static_cast<int>(b.x + 3), static_cast<int>(b.y + 3));
  };
  EXPECT_TRUE(near(inside(1), rgba8(GREY_0_1133), 1));
  EXPECT_FALSE(near(inside(2), rgba8(GREY_0_1133), 1));
}

// The Viewport mode's layers: info box at the top left, the spinner (while loading) centred in
// its share, the key hints at the bottom left; the shares are equal; no overlay leaves the hints
// out.
TEST_F(PreviewPanel, ViewportLayers) {
  PanelProbe probe;
  ASSERT_TRUE(probe.state.controller.renderer().set_image("rock", solid_image(32, 32, {200, 30, 30, 255})));
  probe.state.controller.request_redraw();
  probe.refresh();
  ui::Layout layers = probe.content().child(1);
  ASSERT_EQ(layers.child_count(), 2u);
  const ui::Rectangle area = probe.content().bounds();
  // The info box: four rows (name, width, height, scale) in a box at the top left.
  ui::Layout info = layers.child(0).child(0);
  EXPECT_EQ(info.bounds().x, area.x + 4);
  EXPECT_EQ(info.bounds().y, area.y + 4);
  EXPECT_EQ(info.child(0).child_count(), 4u);
  // The hints: six rows at the bottom left of the lower half.
  ui::Layout hints = layers.child(1).child(0);
  EXPECT_EQ(hints.child(0).child_count(), 6u);
  EXPECT_NEAR(hints.bounds().y + hints.bounds().height, area.y + area.height - 4, 0.5);
  EXPECT_NEAR(layers.child(0).bounds().height, layers.child(1).bounds().height, 0.5);
  probe.save("viewport-with-hints");
  // The frame shows the image in the middle of the viewport.
  const ui::Point mid = area.center();
  EXPECT_TRUE(near(probe.frame().pixel(static_cast<int>(mid.x), static_cast<int>(mid.y)), {200, 30, 30, 255}, 3));

  probe.loading = false;  // present: a preview job runs (of an asset, not raw)
  probe.refresh();
  probe.save("viewport-loading");
  layers = probe.content().child(1);
  ASSERT_EQ(layers.child_count(), 3u);
  ui::Rectangle share = layers.child(1).bounds();
  ui::Rectangle spinner = layers.child(1).child(0).bounds();
  EXPECT_EQ(spinner.width, 48);
  EXPECT_EQ(spinner.height, 48);
  EXPECT_NEAR(spinner.x + 24, share.x + share.width / 2, 0.5);
  EXPECT_NEAR(spinner.y + 24, share.y + share.height / 2, 0.5);
  EXPECT_NEAR(share.height, layers.child(0).bounds().height, 0.5);
  EXPECT_NEAR(share.height, layers.child(2).bounds().height, 0.5);

  probe.overlay = false;
  probe.refresh();
  layers = probe.content().child(1);
  ASSERT_EQ(layers.child_count(), 3u);
  EXPECT_EQ(layers.child(2).bounds().height, 0);  // the empty space takes no share
  EXPECT_NEAR(layers.child(0).bounds().height, layers.child(1).bounds().height, 0.5);
  probe.loading.reset();
  probe.refresh();
  layers = probe.content().child(1);
  ASSERT_EQ(layers.child_count(), 2u);
  EXPECT_NEAR(layers.child(0).bounds().height, probe.content().bounds().height, 0.5);
  probe.save("viewport-no-hints");
}

// A failed answer: one "Status" row; the info box holds only that.
TEST_F(PreviewPanel, FailedAnswerShowsOneRow) {
  PanelProbe probe;
  probe.state.error = true;
  probe.refresh();
  EXPECT_EQ(probe.content().child(1).child(0).child(0).child(0).child_count(), 1u);
  probe.save("failed");
}

// Text mode: the read-only editor in the panel's scrollable, the status line with the name on the
// left (clipped, never wrapped) and the line count on the right; a click in the text is an editor
// action for the update.
TEST_F(PreviewPanel, TextModeEditorAndStatusLine) {
  PanelProbe probe;
  std::string name(300, 'n');
  std::string text;
  for (int i = 0; i < 100; ++i) text += "line " + std::to_string(i) + "\n";
  probe.show_raw(name, std::vector<std::uint8_t>(text.begin(), text.end()), DisplayMode::Text);
  probe.save("text");
  ui::Layout status = probe.part(2);
  EXPECT_EQ(status.bounds().width, 600);
  EXPECT_LT(status.bounds().height, 40);  // one line: the long name is clipped, not wrapped
  auto m = probe.click({probe.content().bounds().x + 20, probe.content().bounds().y + 4, 20, 10});
  ASSERT_FALSE(m.empty());
  EXPECT_TRUE(is_preview<PreviewMessage::TextEditorAction>({m.front()}));
}

// Binary mode: the hex view over the raw bytes, one row per 16 bytes plus the header; scrolled
// by five rows the dump shows row 5 where it showed row 0, under the same header.
TEST_F(PreviewPanel, BinaryModeHexView) {
  PanelProbe probe;
  std::vector<std::uint8_t> bytes(16 * 200);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i / 16);
  probe.show_raw("data.bin", bytes, DisplayMode::Binary);
  ui::Layout hex = probe.content().child(0);
  EXPECT_EQ(hex.bounds().height, 201 * 21);
  probe.save("binary-top");
  const ui::Rectangle area = probe.content().bounds();
  auto pixels = [&] { return probe.frame().to_rgba(); };
  auto top = pixels();
  // Scroll by five rows through the panel's scrollable id, as the preview update does.
  probe.window.run(scroll_to_offset(probe.state.scroll_id, 0, 5 * 21));
  probe.save("binary-five-rows-down");
  auto scrolled = pixels();
  // Hex columns (from the offset column's end to the decoded column's end), below the header.
  const int w = static_cast<int>(probe.frame().width());
  int differing = 0;
  for (int y = static_cast<int>(area.y) + 22; y < static_cast<int>(area.y + area.height) - 5 * 21 - 1; ++y)
    for (int x = static_cast<int>(area.x) + 100; x < static_cast<int>(area.x) + 520; ++x)
      for (int c = 0; c < 4; ++c)
        if (scrolled[(static_cast<std::size_t>(y) * w + x) * 4 + c] != top[(static_cast<std::size_t>(y + 5 * 21) * w + x) * 4 + c])
          ++differing;
  EXPECT_EQ(differing, 0);
  // The header band stays at the top of the visible area.
  EXPECT_TRUE(near(probe.frame().pixel(static_cast<int>(area.x) + 2, static_cast<int>(area.y) + 2), rgba8(GREY_0_1133), 1));
}

}  // namespace
}  // namespace vantor::app::test
