// The settings panel: every callback saves a copy with exactly its one field changed; each of the
// six tabs driven through a headless window (every control clicked or chosen, its message
// checked); the raw-only override, the custom scale's enabling, the far clip's display and step,
// the notes and the tab buttons.

#include "vantor/app/components/settings_view.h"

#include <functional>

#include "vantor/app/theme.h"

#include "view_support.h"

namespace vantor::app::test {
namespace {

using Change = std::function<void(Settings&)>;

// The settings carried by a save message, if `m` is one.
std::optional<Settings> saved(const Message& m) {
  // Unwraps three nested variants in turn (the application message, the main window's settings
  // message, then the save), so a message of any other kind at any level gives nullopt and never
  // throws.
  auto* w = std::get_if<Message::MainWindow>(&m.payload);
  if (!w) return std::nullopt;
  auto* s = std::get_if<MainWindowMessage::Settings>(&w->message.payload);
  if (!s) return std::nullopt;
  auto* save = std::get_if<SettingsMessage::Save>(&s->message.payload);
  return save ? std::optional(save->settings) : std::nullopt;
}

// Like saved, but stops one level earlier and returns any settings-message alternative T. It gives
// null for other messages, and the pointer points into `m`, so `m` must outlive it.
template <class T>
const T* settings_part(const Message& m) {
  auto* w = std::get_if<Message::MainWindow>(&m.payload);
  if (!w) return nullptr;
  auto* s = std::get_if<MainWindowMessage::Settings>(&w->message.payload);
  return s ? std::get_if<T>(&s->message.payload) : nullptr;
}

// A record with every field away from its default and flag words full of bits without a name,
// so that a change of anything but the one field shows.
Settings unusual() {
  Settings s;
  s.version = 7;
  // 0xFFFF0015 sets bits 0, 2 and 4 plus the top sixteen bits, so a callback that rebuilt the word
  // from named flags alone would lose bits and fail the whole-record comparison.
  s.load_settings = 0xFFFF0015;
  // 0x152 sets bits 1, 4, 6 and 8 of the model word, with high bits above them.
  s.model_settings = 0xABCD0152;
  s.model_material_processing = ModelMaterialProcessing::InMaterialFolder;
  s.anim_settings = 0xF0;
  s.audio_settings = 9;
  s.image_file_type = texture::ImageFileType::Tga;
  s.image_normal_map_processing = ImageNormalMapProcessing::DirectX;
  s.output_directory = "/tmp/out";
  s.preview_controls = PreviewControls::Blender;
  s.preview_overlay = false;
  s.auto_scale = false;
  s.far_clip = 123;
  s.preview_window = true;
  s.custom_scale = 2.5f;
  s.last_files = std::vector<std::string>{"/games/a.csv"};
  s.volume = 77;
  s.anim_bake = true;
  return s;
}

// A callback under test paired with the single change it should make to the record it is given;
// name labels failures.
struct CallbackCase {
  const char* name;
  std::function<Message(const Settings&)> call;
  Change change;
};

TEST(SettingsCallbacks, EachSavesACopyWithItsOneFieldChanged) {
  // Builds a Change for any uint32 flag field through a pointer to member: setting ORs the bit in,
  // clearing ANDs with its complement, and every other bit, named or not, keeps its value.
  auto bit = [](std::uint32_t Settings::*field, std::uint32_t b, bool set) -> Change {
    return [=](Settings& s) { s.*field = set ? (s.*field | b) : (s.*field & ~b); };
  };
  using S = Settings;
  // The "other ... text" cases pass labels that differ from the real ones only in case or a
  // trailing space; these fall to a fixed value (Skip, Dds, None or Maya) rather than to the
  // nearest match. Turning the custom scale on always stores 1.0.
  const CallbackCase cases[] = {
      {"load models on", [](const S& s) { return settings_toggle_load_models(s, true); }, bit(&S::load_settings, 0x01, true)},
      {"load models off", [](const S& s) { return settings_toggle_load_models(s, false); }, bit(&S::load_settings, 0x01, false)},
      {"load images on", [](const S& s) { return settings_toggle_load_images(s, true); }, bit(&S::load_settings, 0x02, true)},
      {"load materials off", [](const S& s) { return settings_toggle_load_materials(s, false); }, bit(&S::load_settings, 0x04, false)},
      {"load animations on", [](const S& s) { return settings_toggle_load_animations(s, true); }, bit(&S::load_settings, 0x08, true)},
      {"load raw files on", [](const S& s) { return settings_toggle_load_raw_files(s, true); }, bit(&S::load_settings, 0x20, true)},
      {"raw files only on", [](const S& s) { return settings_toggle_raw_files_only(s, true); }, bit(&S::load_settings, 0x40, true)},
      {"obj on", [](const S& s) { return settings_toggle_export_obj(s, true); }, bit(&S::model_settings, 0x01, true)},
      {"smd off", [](const S& s) { return settings_toggle_export_smd(s, false); }, bit(&S::model_settings, 0x02, false)},
      {"xnalara on", [](const S& s) { return settings_toggle_export_xna_lara(s, true); }, bit(&S::model_settings, 0x04, true)},
      {"xmodel on", [](const S& s) { return settings_toggle_export_xmodel(s, true); }, bit(&S::model_settings, 0x08, true)},
      {"cast off", [](const S& s) { return settings_toggle_export_cast(s, false); }, bit(&S::model_settings, 0x20, false)},
      {"maya off", [](const S& s) { return settings_toggle_export_maya(s, false); }, bit(&S::model_settings, 0x40, false)},
      {"fbx on", [](const S& s) { return settings_toggle_export_fbx(s, true); }, bit(&S::model_settings, 0x80, true)},
      {"anim cast on", [](const S& s) { return settings_toggle_anim_cast(s, true); }, bit(&S::anim_settings, 0x02, true)},
      {"auto scale on", [](const S& s) { return settings_toggle_auto_scale(s, true); }, [](S& s) { s.auto_scale = true; }},
      {"custom scale on", [](const S& s) { return settings_toggle_custom_scale(s, true); }, [](S& s) { s.custom_scale = 1.0f; }},
      {"custom scale off", [](const S& s) { return settings_toggle_custom_scale(s, false); }, [](S& s) { s.custom_scale.reset(); }},
      {"separate window off", [](const S& s) { return settings_toggle_preview_window(s, false); }, [](S& s) { s.preview_window = false; }},
      {"overlay on", [](const S& s) { return settings_toggle_preview_overlay(s, true); }, [](S& s) { s.preview_overlay = true; }},
      {"far clip", [](const S& s) { return settings_set_far_clip(s, 250000); }, [](S& s) { s.far_clip = 250000; }},
      {"models folder", [](const S& s) { return settings_select_material_folder(s, "In Models Folder"); },
       [](S& s) { s.model_material_processing = ModelMaterialProcessing::InModelFolder; }},
      {"materials folder", [](const S& s) { return settings_select_material_folder(s, "In Materials Folder"); },
       [](S& s) { s.model_material_processing = ModelMaterialProcessing::InMaterialFolder; }},
      {"skip", [](const S& s) { return settings_select_material_folder(s, "Skip"); },
       [](S& s) { s.model_material_processing = ModelMaterialProcessing::Skip; }},
      {"other folder text", [](const S& s) { return settings_select_material_folder(s, "in models folder"); },
       [](S& s) { s.model_material_processing = ModelMaterialProcessing::Skip; }},
      {"DDS", [](const S& s) { return settings_select_image_format(s, "DDS"); },
       [](S& s) { s.image_file_type = texture::ImageFileType::Dds; }},
      {"PNG", [](const S& s) { return settings_select_image_format(s, "PNG"); },
       [](S& s) { s.image_file_type = texture::ImageFileType::Png; }},
      {"TIFF", [](const S& s) { return settings_select_image_format(s, "TIFF"); },
       [](S& s) { s.image_file_type = texture::ImageFileType::Tiff; }},
      {"TGA", [](const S& s) { return settings_select_image_format(s, "TGA"); },
       [](S& s) { s.image_file_type = texture::ImageFileType::Tga; }},
      {"other format text", [](const S& s) { return settings_select_image_format(s, "PNG "); },
       [](S& s) { s.image_file_type = texture::ImageFileType::Dds; }},
      {"OpenGL", [](const S& s) { return settings_select_normal_map(s, "OpenGL"); },
       [](S& s) { s.image_normal_map_processing = ImageNormalMapProcessing::OpenGl; }},
      {"DirectX", [](const S& s) { return settings_select_normal_map(s, "DirectX"); },
       [](S& s) { s.image_normal_map_processing = ImageNormalMapProcessing::DirectX; }},
      {"other normal text", [](const S& s) { return settings_select_normal_map(s, "opengl"); },
       [](S& s) { s.image_normal_map_processing = ImageNormalMapProcessing::None; }},
      {"Blender", [](const S& s) { return settings_select_preview_controls(s, "Blender"); },
       [](S& s) { s.preview_controls = PreviewControls::Blender; }},
      {"Maya", [](const S& s) { return settings_select_preview_controls(s, "Autodesk Maya"); },
       [](S& s) { s.preview_controls = PreviewControls::Maya; }},
      {"other controls text", [](const S& s) { return settings_select_preview_controls(s, "blender"); },
       [](S& s) { s.preview_controls = PreviewControls::Maya; }},
  };
  // Each case runs from the defaults and from unusual(). From the defaults many changes do nothing
  // (for example, "load models on" keeps 0x1F), so the unusual start is what shows the field
  // actually moving.
  for (const Settings& start : {Settings{}, unusual()}) {
    for (const auto& c : cases) {
      Settings want = start;
      c.change(want);
      auto got = saved(c.call(start));
      ASSERT_TRUE(got) << c.name;
      // Comparing whole records catches any second field the callback touched, not just the
      // expected one.
      EXPECT_EQ(*got, want) << c.name;
    }
  }
}

TEST(SettingsCallbacks, InputsAndTheReadOnlyField) {
  // The input message carries the text exactly as typed, even an unfinished exponent such as this
  // one; checking it is left to submission.
  const Message typed = custom_scale_on_input("2.5e");
  auto* input = settings_part<SettingsMessage::CustomScaleInput>(typed);
  ASSERT_TRUE(input);
  EXPECT_EQ(input->text, "2.5e");
  // Any text typed into the read-only field becomes Noop, which is how that field keeps its value.
  EXPECT_TRUE(std::holds_alternative<Message::Noop>(ignore_text_input("/somewhere/else").payload));
}

TEST(SettingsTexts, FieldsShowWhatIsStored) {
  Settings s;
  // With no directory stored, the field shows default_output_directory; once one is stored, it
  // shows exactly that string.
  EXPECT_EQ(export_folder_text(s), default_output_directory().string());
  s.output_directory = "/data/exports";
  EXPECT_EQ(export_folder_text(s), "/data/exports");

  struct Case {
    const char* name;
    std::optional<std::string> typed;
    std::optional<float> stored;
    const char* shown;
  } cases[] = {{"nothing stored", std::nullopt, std::nullopt, "1.0"},
               {"100", std::nullopt, 100.0f, "100.0"},
               {"0.5", std::nullopt, 0.5f, "0.5"},
               {"0.00001", std::nullopt, 0.00001f, "1e-5"},
               {"typed text wins", std::string("3.7"), 100.0f, "3.7"},
               {"typed without a stored scale", std::string("x"), std::nullopt, "x"}};
  // Typed text, when present, is shown instead of the stored scale, even if it is not a number.
  // Otherwise the stored float is shown in its shortest form, and with nothing stored the field
  // shows "1.0".
  for (const auto& c : cases) {
    SettingsPage page{c.typed, SettingsTab::General};
    Settings t;
    t.custom_scale = c.stored;
    EXPECT_EQ(custom_scale_field_text(page, t), c.shown) << c.name;
  }
}

TEST(SettingsTexts, FarClipClampsForTheSlider) {
  struct Case {
    std::uint32_t stored, shown;
  } cases[] = {{0, 10000}, {9999, 10000}, {10000, 10000}, {250000, 250000}, {1000000, 1000000}, {5000000, 1000000},
               {0xFFFFFFFF, 1000000}};
  // The slider runs from 10000 to 1000000: 0 and 9999 show 10000, 5000000 and 0xFFFFFFFF show
  // 1000000, and values in range show unchanged.
  for (const auto& c : cases) EXPECT_EQ(far_clip_slider_value(c.stored), c.shown) << c.stored;
}

TEST(SettingsTexts, ImageFormatNotes) {
  using T = texture::ImageFileType;
  const std::string_view recommended = "(The selected image format is lossless and recommended for export)";
  struct Case {
    T type;
    std::string_view text;
    ui::Color color;
  } cases[] = {
      {T::Dds, "(The selected image format is lossless, some software may have trouble opening it)", NOTE_GREEN},
      {T::Png, recommended, NOTE_GREEN},
      {T::Tiff, recommended, NOTE_GREEN},
      {T::Tga, "(The selected image format may be lossy or take up more space than necessary)", NOTE_GOLD},
      {T::Pvr, recommended, NOTE_GREEN},
  };
  // Pvr is not one of the four choices, yet it gets the same green recommended note as PNG and
  // TIFF; only TGA gets gold. The type cast to int labels each failure.
  for (const auto& c : cases) {
    SettingsNote n = image_format_note(c.type);
    EXPECT_EQ(n.text, c.text) << static_cast<int>(c.type);
    EXPECT_EQ(n.color, c.color) << static_cast<int>(c.type);
  }
}

// The panel alone in a 980 x 900 window (tall enough that no page scrolls), drawn from a page
// state and an application state the test sets; every message is recorded, none changes them.
struct SettingsProbe {
  // Declared before window on purpose: members are built in declaration order, so state and page
  // already exist when the window's view function, which captures this, reads them.
  AppState state;
  SettingsPage page;
  WindowProbe window;

  explicit SettingsProbe(Settings settings, SettingsTab tab = SettingsTab::General)
      : state(with_settings(std::move(settings))),
        page{std::nullopt, tab},
        window({980, 900}, [this] { return settings_view(page, state); }) {}
  // Static, so the initialiser list can call it before the probe object itself is built.
  static AppState with_settings(Settings settings) {
    AppState s;
    s.settings = std::move(settings);
    return s;
  }
  // Shows another tab (as the update would after its message).
  void show(SettingsTab tab) {
    // Messages are only recorded, never applied, so a tab changes only when the test sets it here;
    // refresh then redraws the window.
    page.tab = tab;
    refresh();
  }
  void refresh() { window.refresh(); }
  ui::Layout root() const { return window.root(); }
  // Layout paths into the view tree: root child 0 then child 0 holds the six tab buttons, and root
  // child 1, 0, 0 holds the page's items. If settings_view nests differently, every lookup here
  // breaks.
  ui::Layout tab(std::size_t i) const { return root().child(0).child(0).child(i); }
  std::size_t item_count() const { return root().child(1).child(0).child(0).child_count(); }
  ui::Layout item(std::size_t i) const { return root().child(1).child(0).child(0).child(i); }
  std::vector<Message> click(ui::Point p) { return window.click(p); }
  std::vector<Message> click(ui::Layout l) { return window.click(l.bounds()); }
  // Opens the pick list at `l` and chooses its option `index` (the menu opens below the field,
  // one field height per option).
  std::vector<Message> choose(ui::Layout l, std::size_t index) {
    ui::Rectangle b = l.bounds();
    window.click(b);
    // The first click opens the menu, and this one aims at the middle of option `index` below the
    // field. For a 30 px field at y 100, option 1 is at 100 + 30 + 1.5 × 30 = 175.
    return window.click(ui::Point{b.center().x, b.y + b.height + (static_cast<float>(index) + 0.5f) * b.height});
  }
  std::vector<Message> type(std::string text) { return window.type(std::move(text)); }
  const ui::Renderer& frame() const { return window.frame(); }
  void save(const std::string& name) const { window.save(name); }
};

// The one save among `messages`, changed from `before` exactly as `change` does.
void expect_save(const std::vector<Message>& messages, const Settings& before, const Change& change, const char* what) {
  // Exactly one message is required, so a control that also sent something extra fails here.
  ASSERT_EQ(messages.size(), 1u) << what;
  auto got = saved(messages[0]);
  ASSERT_TRUE(got) << what;
  Settings want = before;
  change(want);
  EXPECT_EQ(*got, want) << what;
}

// The same set-or-clear rule as `bit` in the callbacks test, each fixed to one flag field.
Change load_bit(std::uint32_t bit, bool set) {
  return [=](Settings& s) { s.load_settings = set ? s.load_settings | bit : s.load_settings & ~bit; };
}
Change model_bit(std::uint32_t bit, bool set) {
  return [=](Settings& s) { s.model_settings = set ? s.model_settings | bit : s.model_settings & ~bit; };
}

TEST(SettingsPanel, TabButtonsSelectTheirTab) {
  SettingsProbe probe(Settings{});
  for (std::size_t i = 0; i < 6; ++i) {
    // Casts 0 to 5 to SettingsTab, relying on the tabs being numbered in the order of
    // SETTINGS_TAB_LABELS.
    probe.show(static_cast<SettingsTab>(i));
    probe.save(std::string("tab-") + std::string(SETTINGS_TAB_LABELS[i]));
    EXPECT_EQ(probe.tab(i).bounds().height, 48) << i;
    // Only the shown tab has the lighter background of a selected tab.
    for (std::size_t j = 0; j < 6; ++j) {
      ui::Rectangle b = probe.tab(j).bounds();
      // Samples 6 px inside each button's top-left corner, which lies away from its label; a
      // tolerance of 1 allows for rounding in the colour conversion.
      ui::Rgba8 inside = probe.frame().pixel(static_cast<int>(b.x + 6), static_cast<int>(b.y + 6));
      EXPECT_TRUE(near(inside, rgba8(i == j ? GREY_0_16 : GREY_0_1133), 1)) << i << " " << j;
    }
    // Pressing any tab, the shown one too, selects its own value.
    auto m = probe.click(probe.tab(i));
    ASSERT_EQ(m.size(), 1u);
    auto* select = settings_part<SettingsMessage::SelectTab>(m[0]);
    ASSERT_TRUE(select);
    EXPECT_EQ(select->tab, static_cast<SettingsTab>(i));
    // Clicking the next tab too, wrapping from 5 to 0, shows that a click selects its own tab and
    // not the one being shown.
    auto other = probe.click(probe.tab((i + 1) % 6));
    ASSERT_EQ(other.size(), 1u);
    EXPECT_EQ(settings_part<SettingsMessage::SelectTab>(other[0])->tab, static_cast<SettingsTab>((i + 1) % 6));
  }
}

TEST(SettingsPanel, GeneralTabControls) {
  Settings before = unusual();
  // 0x15 has bits 0, 2 and 4, so models and materials show ticked and animations and images do
  // not; each expected change below is the opposite of what is stored.
  before.load_settings = 0x15;  // models, materials, the unnamed bit 4
  before.auto_scale = true;
  SettingsProbe probe(before);
  probe.save("general");
  // 21 items here because bit 0x40 is clear; the raw-only note adds a 22nd.
  ASSERT_EQ(probe.item_count(), 21u);
  struct Box {
    std::size_t item;
    const char* name;
    Change change;
  } boxes[] = {{4, "Load Models", load_bit(0x01, false)},
               {5, "Load Animations", load_bit(0x08, true)},
               {6, "Load Images", load_bit(0x02, true)},
               {7, "Load Materials", load_bit(0x04, false)},
               {8, "Load Raw Files", load_bit(0x20, true)},
               {16, "Automatically scale assets", [](Settings& s) { s.auto_scale = false; }},
               {20, "Custom scale:", [](Settings& s) { s.custom_scale.reset(); }}};
  for (const auto& b : boxes) {
    // Item 20 is a row holding the check box, then the input with Apply, so its box is child 0.
    // With 2.5 stored, clicking the box clears the scale.
    ui::Layout l = b.item == 20 ? probe.item(20).child(0) : probe.item(b.item);
    expect_save(probe.click(l), before, b.change, b.name);
  }

  EXPECT_EQ(probe.item(12).child(0).bounds().width, 475);
  // The export folder field (child 0, 475 px) is read-only: clicking it only focuses it, and the
  // text then typed comes back as a single Noop. Child 1 browses and child 2 opens the folder.
  EXPECT_TRUE(probe.click(probe.item(12).child(0)).empty());
  auto typed = probe.type("x");
  ASSERT_EQ(typed.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<Message::Noop>(typed[0].payload));
  auto browse = probe.click(probe.item(12).child(1));
  ASSERT_EQ(browse.size(), 1u);
  EXPECT_TRUE(settings_part<SettingsMessage::BrowseExportDirectory>(browse[0]));
  auto open = probe.click(probe.item(12).child(2));
  ASSERT_EQ(open.size(), 1u);
  EXPECT_TRUE(settings_part<SettingsMessage::OpenExportDirectory>(open[0]));
}

// The custom scale: its box needs automatic scaling; its input and "Apply" need automatic
// scaling and a stored scale; the prompt dims without automatic scaling.
TEST(SettingsPanel, CustomScaleEnablingRules) {
  struct Case {
    const char* name;
    bool auto_scale;
    std::optional<float> custom;
    bool box_enabled, input_enabled;
  } cases[] = {{"auto off, scale stored", false, 2.5f, false, false},
               {"auto off, no scale", false, std::nullopt, false, false},
               {"auto on, no scale", true, std::nullopt, true, false},
               {"auto on, scale stored", true, 2.5f, true, true}};
  // All four combinations of automatic scaling and a stored scale, each in a new probe so that no
  // focus or typed text carries over.
  for (const auto& c : cases) {
    Settings before;
    before.auto_scale = c.auto_scale;
    before.custom_scale = c.custom;
    SettingsProbe probe(before);
    probe.save(std::string("custom-scale-") + (c.auto_scale ? "auto-" : "manual-") + (c.custom ? "stored" : "none"));
    auto row = [&] { return probe.item(20); };
    auto box = probe.click(row().child(0));
    if (c.box_enabled) {
      // The box flips the stored state: a stored scale is cleared, and no scale stores 1.0.
      expect_save(box, before, [&](Settings& s) { s.custom_scale = c.custom ? std::nullopt : std::optional(1.0f); },
                  c.name);
    } else {
      EXPECT_TRUE(box.empty()) << c.name;
    }
    EXPECT_TRUE(probe.click(row().child(1).child(0)).empty()) << c.name;  // focusing sends nothing
    // Row child 1 groups the input (child 0) and Apply (child 1); the digit typed after the
    // focusing click goes to the input only when it is enabled.
    auto typed = probe.type("7");
    auto apply = probe.click(row().child(1).child(1));
    if (c.input_enabled) {
      ASSERT_EQ(typed.size(), 1u) << c.name;
      auto* input = settings_part<SettingsMessage::CustomScaleInput>(typed[0]);
      ASSERT_TRUE(input) << c.name;
      // No typed text is held in the page, so the input starts from the stored 2.5 shown as "2.5".
      EXPECT_EQ(input->text, "2.57") << c.name;  // the shown "2.5" with the typed digit after it
      ASSERT_EQ(apply.size(), 1u) << c.name;
      EXPECT_TRUE(settings_part<SettingsMessage::SubmitCustomScale>(apply[0])) << c.name;
    } else {
      EXPECT_TRUE(typed.empty()) << c.name;
      EXPECT_TRUE(apply.empty()) << c.name;
    }
    // The prompt: prompt grey with automatic scaling, dim grey without (its brightest pixels).
    ui::Rectangle prompt = probe.item(18).bounds();
    const auto& frame = probe.frame();
    int brightest = 0;
    for (int y = static_cast<int>(prompt.y); y < static_cast<int>(prompt.y + prompt.height); ++y)
      for (int x = static_cast<int>(prompt.x); x < static_cast<int>(prompt.x + prompt.width); ++x)
        brightest = std::max(brightest, static_cast<int>(frame.pixel(x, y).r));
    // Takes the highest red value over the prompt's bounds as its text colour, within 2 for
    // smoothing at glyph edges.
    EXPECT_NEAR(brightest, c.auto_scale ? rgba8(GREY_0_75).r : rgba8(GREY_0_1725).r, 2) << c.name;
  }
}

// The white pixels of the check mark inside the 20 px box of the check box at `l`.
int mark_pixels(const SettingsProbe& probe, ui::Layout l) {
  ui::Rectangle b = l.bounds();
  const auto& frame = probe.frame();
  int n = 0;
  // The mark's square is 20 px, centred vertically at the item's left edge: an item 28 px high at
  // y 100 gives a top of 104. Pixels within 40 of white are counted as the mark.
  const float top = b.y + (b.height - 20) / 2;
  for (int y = static_cast<int>(top); y < static_cast<int>(top + 20); ++y)
    for (int x = static_cast<int>(b.x); x < static_cast<int>(b.x + 20); ++x)
      if (near(frame.pixel(x, y), rgba8(WHITE), 40)) ++n;
  return n;
}

// With "treat all assets as raw files" stored, the four kinds show unticked, raw files ticked,
// all five disabled, and the gold note follows them; the stored bits stay, and clearing the
// option on the Advanced tab saves them unchanged.
TEST(SettingsPanel, RawOnlyOverridesTheLoadBoxes) {
  Settings before;
  // 0x6F: raw-only plus all four kinds and raw files stored set, yet the four show unticked and
  // only raw files ticked.
  before.load_settings = 0x40 | 0x2F;
  SettingsProbe probe(before);
  probe.save("raw-only");
  ASSERT_EQ(probe.item_count(), 22u);  // the note joins after "Load Raw Files"
  for (std::size_t item : {4, 5, 6, 7}) EXPECT_EQ(mark_pixels(probe, probe.item(item)), 0) << item;
  EXPECT_GT(mark_pixels(probe, probe.item(8)), 0);
  // All five boxes are disabled, so clicks send nothing, and the stored bits cannot change from
  // this tab.
  for (std::size_t item : {4, 5, 6, 7, 8}) EXPECT_TRUE(probe.click(probe.item(item)).empty()) << item;
  probe.show(SettingsTab::Advanced);
  ASSERT_EQ(probe.item_count(), 9u);
  EXPECT_GT(mark_pixels(probe, probe.item(4)), 0);
  // Clearing the option clears 0x40 alone, so the saved word is 0x2F with the kind bits as they
  // were.
  expect_save(probe.click(probe.item(4)), before, load_bit(0x40, false), "Treat all assets as raw files");

  // Without the option: the stored bits show, and "Load Raw Files" unticks bit 5 alone.
  probe.state.settings.load_settings = 0x2F;
  probe.show(SettingsTab::General);
  ASSERT_EQ(probe.item_count(), 21u);
  for (std::size_t item : {4, 5, 6, 7, 8}) EXPECT_GT(mark_pixels(probe, probe.item(item)), 0) << item;
  // The expected record comes from the state now holding 0x2F, so the save should hold 0x0F.
  expect_save(probe.click(probe.item(8)), probe.state.settings, load_bit(0x20, false), "Load Raw Files");
}

TEST(SettingsPanel, ModelsTabControls) {
  Settings before = unusual();  // model bits 0x152: SMD, Cast, Maya and unnamed ones
  SettingsProbe probe(before, SettingsTab::Models);
  probe.save("models");
  ASSERT_EQ(probe.item_count(), 15u);
  struct Box {
    std::size_t item;
    const char* name;
    std::uint32_t bit;
  } boxes[] = {{4, "Cast", 0x20},       {5, "OBJ", 0x01},           {6, "Valve SMD", 0x02}, {7, "XNALara", 0x04},
               {8, "CoD XModel", 0x08}, {9, "Autodesk Maya", 0x40}, {10, "FBX", 0x80}};
  for (const auto& b : boxes) {
    // Each box's tick must match its stored bit, and a click saves it flipped. Every click starts
    // from the same unchanged state, so the flips never add up.
    const bool ticked = (before.model_settings & b.bit) != 0;
    EXPECT_EQ(mark_pixels(probe, probe.item(b.item)) > 0, ticked) << b.name;
    expect_save(probe.click(probe.item(b.item)), before, model_bit(b.bit, !ticked), b.name);
  }
  const char* options[] = {"Skip", "In Models Folder", "In Materials Folder"};
  const ModelMaterialProcessing values[] = {ModelMaterialProcessing::Skip, ModelMaterialProcessing::InModelFolder,
                                            ModelMaterialProcessing::InMaterialFolder};
  EXPECT_EQ(probe.item(14).bounds().width, 250);
  // Menu order is Skip, In Models Folder, In Materials Folder; choosing the option already stored
  // still sends a save.
  for (std::size_t i = 0; i < 3; ++i)
    expect_save(probe.choose(probe.item(14), i), before,
                [&](Settings& s) { s.model_material_processing = values[i]; }, options[i]);
}

TEST(SettingsPanel, ImagesTabControls) {
  using T = texture::ImageFileType;
  Settings before = unusual();
  before.image_file_type = T::Pvr;  // shows "DDS" and the recommended note
  SettingsProbe probe(before, SettingsTab::Images);
  probe.save("images");
  ASSERT_EQ(probe.item_count(), 11u);
  // The four format options in menu order; Pvr, which is stored, is not among them.
  const T types[] = {T::Dds, T::Png, T::Tiff, T::Tga};
  for (std::size_t i = 0; i < 4; ++i)
    expect_save(probe.choose(probe.item(4), i), before, [&](Settings& s) { s.image_file_type = types[i]; }, "format");
  const ImageNormalMapProcessing maps[] = {ImageNormalMapProcessing::None, ImageNormalMapProcessing::OpenGl,
                                           ImageNormalMapProcessing::DirectX};
  // Normal map options at item 10, in the order None, OpenGL, DirectX.
  for (std::size_t i = 0; i < 3; ++i)
    expect_save(probe.choose(probe.item(10), i), before, [&](Settings& s) { s.image_normal_map_processing = maps[i]; },
                "normal map");
  // The note's colour follows the stored type: green for Pvr, gold for Tga.
  auto note_has = [&](ui::Color c) {
    // True if any pixel of the note at item 6 is within 2 of the colour; after the stored type
    // changes, refresh must redraw for the gold note to appear.
    ui::Rectangle b = probe.item(6).bounds();
    const auto& frame = probe.frame();
    for (int y = static_cast<int>(b.y); y < static_cast<int>(b.y + b.height); ++y)
      for (int x = static_cast<int>(b.x); x < static_cast<int>(b.x + b.width); ++x)
        if (near(frame.pixel(x, y), rgba8(c), 2)) return true;
    return false;
  };
  EXPECT_TRUE(note_has(NOTE_GREEN));
  probe.state.settings.image_file_type = T::Tga;
  probe.refresh();
  EXPECT_TRUE(note_has(NOTE_GOLD));
  EXPECT_FALSE(note_has(NOTE_GREEN));
}

TEST(SettingsPanel, AnimationsTabControl) {
  Settings before = unusual();
  SettingsProbe probe(before, SettingsTab::Animations);
  ASSERT_EQ(probe.item_count(), 5u);
  // 0xF0 lacks 0x02, so the box sets it and the high bits stay.
  expect_save(probe.click(probe.item(4)), before,
              [](Settings& s) { s.anim_settings |= AnimSettings::EXPORT_CAST; }, "Cast");
}

TEST(SettingsPanel, PreviewTabControls) {
  Settings before = unusual();
  SettingsProbe probe(before, SettingsTab::Preview);
  probe.save("preview");
  // Items: 4 is the controls list (Autodesk Maya first, then Blender), 8 the separate-window box
  // (true, so it clears), 12 the overlay box (false, so it sets) and 16 the far-clip row.
  ASSERT_EQ(probe.item_count(), 17u);
  expect_save(probe.choose(probe.item(4), 0), before, [](Settings& s) { s.preview_controls = PreviewControls::Maya; },
              "Autodesk Maya");
  expect_save(probe.choose(probe.item(4), 1), before,
              [](Settings& s) { s.preview_controls = PreviewControls::Blender; }, "Blender");
  expect_save(probe.click(probe.item(8)), before, [](Settings& s) { s.preview_window = false; }, "Separate window");
  expect_save(probe.click(probe.item(12)), before, [](Settings& s) { s.preview_overlay = true; },
              "Show controls overlay");
}

// The far clip: the stored value shown clamped, the slider 400 x 22, every saved value a multiple
// of 10000 within range, nothing saved by a press that keeps the shown value.
TEST(SettingsPanel, FarClipSliderShowsAndSteps) {
  Settings before;
  // 0 shows as 10000 at the left end, which is why a press there sends nothing.
  before.far_clip = 0;
  SettingsProbe probe(before, SettingsTab::Preview);
  const ui::Rectangle b = probe.item(16).child(0).bounds();
  EXPECT_EQ(b.width, 400);
  EXPECT_EQ(b.height, 22);
  EXPECT_EQ(probe.item(16).child(1).bounds().width, 100);
  EXPECT_TRUE(probe.click(ui::Point{b.x, b.center().y}).empty());  // already at the left end
  for (float f : {0.3f, 0.505f, 0.77f, 1.0f}) {
    // At the right end the press moves in half a pixel so it lands inside the 400 px bounds. Only
    // the first message is read, since the slider may send more than one.
    auto m = probe.click(ui::Point{b.x + f * b.width - (f == 1.0f ? 0.5f : 0.0f), b.center().y});
    ASSERT_FALSE(m.empty()) << f;
    auto got = saved(m.front());
    ASSERT_TRUE(got) << f;
    EXPECT_EQ(got->far_clip % 10000, 0u) << f;
    EXPECT_GE(got->far_clip, 10000u) << f;
    EXPECT_LE(got->far_clip, 1000000u) << f;
    Settings want = before;
    want.far_clip = got->far_clip;
    // Any allowed step is accepted, but no other field may change.
    EXPECT_EQ(*got, want) << f;
  }
}

TEST(SettingsPanel, AdvancedTabControls) {
  Settings before = unusual();
  SettingsProbe probe(before, SettingsTab::Advanced);
  probe.save("advanced");
  ASSERT_EQ(probe.item_count(), 9u);
  expect_save(probe.click(probe.item(4)), before, load_bit(0x40, true), "Treat all assets as raw files");
  // Reset (item 8, child 0) saves a fresh Settings, dropping unusual's stored paths, folder and
  // scale; child 1 asks to open the config folder.
  auto reset = probe.click(probe.item(8).child(0));
  ASSERT_EQ(reset.size(), 1u);
  auto got = saved(reset[0]);
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, Settings{});
  EXPECT_FALSE(got->last_files);
  EXPECT_FALSE(got->output_directory);
  EXPECT_FALSE(got->custom_scale);
  auto config = probe.click(probe.item(8).child(1));
  ASSERT_EQ(config.size(), 1u);
  EXPECT_TRUE(settings_part<SettingsMessage::OpenConfigFolder>(config[0]));
}

}  // namespace
}  // namespace vantor::app::test
