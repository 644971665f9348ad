// Copying messages: payloads are copied, except that a preview answer is never duplicated (a
// copy carries NotSupported with the same request id) and a copied controller is a new sender
// into the same channel.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "vantor/app/message.h"

namespace vantor::app {
namespace {

// A 2 x 2 RGBA8 image with one mip level and one frame of 16 bytes (2 * 2 * 4), each set to 0x7F.
texture::Image small_image() {
  texture::Image image;
  image.format = texture::ImageFormat::R8G8B8A8_UNORM;
  image.width = 2;
  image.height = 2;
  image.mipmaps = 1;
  image.frames.push_back(std::vector<std::uint8_t>(16, 0x7F));
  return image;
}

// One default mesh and one material named "skin", enough for a model answer to hold content.
model::Model small_model() {
  model::Model m;
  m.meshes.emplace_back();
  m.materials.emplace_back();
  m.materials.back().name = "skin";
  return m;
}

// Every kind of answer, built fresh for each case.
struct AnswerCase {
  std::string name;
  std::function<AssetPreview()> make;
  std::size_t index;  // of the variant
};

std::vector<AnswerCase> answer_cases() {
  return {
      {"not supported", [] { return AssetPreview(AssetPreview::NotSupported{}); }, 0},
      {"failed", [] { return AssetPreview(AssetPreview::Failed{}); }, 1},
      {"raw bytes", [] { return AssetPreview(AssetPreview::Raw{"body", {1, 2, 3}}); }, 2},
      {"image", [] { return AssetPreview(AssetPreview::Image{"tex", small_image()}); }, 3},
      {"model",
       [] {
         std::vector<std::optional<texture::Image>> images;
         images.emplace_back(small_image());
         return AssetPreview(AssetPreview::Model{"body", small_model(), std::move(images)});
       },
       4},
      {"material",
       [] {
         std::vector<std::pair<model::TextureUsage, texture::Image>> images;
         images.emplace_back(model::TextureUsage::Albedo, small_image());
         return AssetPreview(AssetPreview::Material{"skin", std::move(images)});
       },
       5},
  };
}

// Where a preview answer can sit inside a message, and how to reach it again.
struct Placement {
  std::string name;
  std::function<Message(AssetPreview)> wrap;
  std::function<const AssetPreview*(const Message&)> find;
};

// Returns nullptr when the preview message holds any alternative other than Loaded.
const AssetPreview* loaded_in(const PreviewMessage& m) {
  auto* loaded = std::get_if<PreviewMessage::Loaded>(&m.payload);
  return loaded ? &loaded->preview : nullptr;
}
// Unwraps the component's Preview alternative and then looks for a Loaded answer inside it.
const AssetPreview* loaded_in(const ComponentMessage& m) {
  auto* p = std::get_if<ComponentMessage::Preview>(&m.payload);
  return p ? loaded_in(p->message) : nullptr;
}

// Four nestings, from a top-level PreviewResult with request id 77 down to answers inside the main
// window's and the preview window's components; each `find` returns nullptr as soon as a level
// holds another alternative.
std::vector<Placement> placements() {
  auto loaded = [](AssetPreview p) { return PreviewMessage{PreviewMessage::Loaded(std::move(p))}; };
  return {
      {"Message::PreviewResult",
       [](AssetPreview p) { return Message{Message::PreviewResult(std::move(p), 77)}; },
       [](const Message& m) -> const AssetPreview* {
         auto* r = std::get_if<Message::PreviewResult>(&m.payload);
         return r ? &r->preview : nullptr;
       }},
      {"Message::Preview(Loaded)", [=](AssetPreview p) { return Message{Message::Preview{loaded(std::move(p))}}; },
       [](const Message& m) -> const AssetPreview* {
         auto* p = std::get_if<Message::Preview>(&m.payload);
         return p ? loaded_in(p->message) : nullptr;
       }},
      {"MainWindow(Component(Preview(Loaded)))",
       [=](AssetPreview p) {
         return main_window_message(MainWindowMessage{
             MainWindowMessage::Component{ComponentMessage{ComponentMessage::Preview{loaded(std::move(p))}}}});
       },
       [](const Message& m) -> const AssetPreview* {
         auto* w = std::get_if<Message::MainWindow>(&m.payload);
         if (!w) return nullptr;
         auto* c = std::get_if<MainWindowMessage::Component>(&w->message.payload);
         return c ? loaded_in(c->message) : nullptr;
       }},
      {"PreviewWindow(Component(Preview(Loaded)))",
       [=](AssetPreview p) {
         return Message{Message::PreviewWindow{PreviewWindowMessage{
             PreviewWindowMessage::Component{ComponentMessage{ComponentMessage::Preview{loaded(std::move(p))}}}}}};
       },
       [](const Message& m) -> const AssetPreview* {
         auto* w = std::get_if<Message::PreviewWindow>(&m.payload);
         if (!w) return nullptr;
         auto* c = std::get_if<PreviewWindowMessage::Component>(&w->message.payload);
         return c ? loaded_in(c->message) : nullptr;
       }},
  };
}

// Every placement is paired with every answer, and both copy construction and copy assignment over
// a Noop must leave NotSupported where the answer sat.
TEST(MessageCopy, APreviewAnswerIsNeverDuplicatedWhereverItSits) {
  for (const Placement& place : placements()) {
    for (const AnswerCase& answer : answer_cases()) {
      SCOPED_TRACE(place.name + " / " + answer.name);
      Message original = place.wrap(answer.make());
      Message copy = original;  // copy construction
      Message assigned{Message::Noop{}};
      assigned = original;  // copy assignment
      for (const Message* m : {&copy, &assigned}) {
        const AssetPreview* p = place.find(*m);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(std::holds_alternative<AssetPreview::NotSupported>(p->payload));
      }
      // The original keeps its answer; a move carries it on whole.
      ASSERT_NE(place.find(original), nullptr);
      EXPECT_EQ(place.find(original)->payload.index(), answer.index);
      // After the move only `moved` is read; the moved-from original is not used again.
      Message moved = std::move(original);
      EXPECT_EQ(place.find(moved)->payload.index(), answer.index);
    }
  }
}

TEST(MessageCopy, ACopiedPreviewResultKeepsItsRequestId) {
  // The id sits near the top of the 64-bit range, so any narrowing on copy would change it.
  Message original{Message::PreviewResult(AssetPreview::Raw{"a", {1}}, 0xFFFF'FFFF'FFFF'FFFEull)};
  Message copy = original;
  EXPECT_EQ(std::get<Message::PreviewResult>(copy.payload).request_id, 0xFFFF'FFFF'FFFF'FFFEull);
  Message::PreviewResult target(AssetPreview::Failed{}, 1);
  // Assigning into an existing PreviewResult replaces both its Failed answer and its id 1: the id
  // comes from the source while the answer becomes NotSupported.
  target = std::get<Message::PreviewResult>(original.payload);
  EXPECT_EQ(target.request_id, 0xFFFF'FFFF'FFFF'FFFEull);
  EXPECT_TRUE(std::holds_alternative<AssetPreview::NotSupported>(target.preview.payload));
}

TEST(MessageCopy, ACopiedControllerIsANewSenderIntoTheSameChannel) {
  auto [controller, receiver] = controller_channel();
  // The optional lets the original message, and the sender it holds, be destroyed before the copy
  // is used.
  std::optional<Message> original{Message{Message::ControllerReady{std::move(controller)}}};
  Message copy = *original;
  original.reset();  // the first sender goes with the original message
  auto& ready = std::get<Message::ControllerReady>(copy.payload);
  EXPECT_FALSE(ready.controller.is_closed());
  // The Progress sent through the copy's controller reaches the receiver, so the copy writes into
  // the original channel.
  controller_send(ready.controller, Message{Message::Progress{40, false}});
  auto m = receiver.try_recv();
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(std::get<Message::Progress>(m->payload).percent, 40u);
  // Once no sender is left, `recv()` returns no message instead of a Progress or anything else.
  copy = Message{Message::Noop{}};  // the last sender goes: the channel ends for the receiver
  EXPECT_FALSE(receiver.recv().has_value());
}

// The other payloads are copied whole and independently of the original.
TEST(MessageCopy, OtherPayloadsAreCopiedWhole) {
  std::vector<std::filesystem::path> files{"/g/@a.csv", "/g/@b.csv"};
  Message finished{Message::LoadFinished{"Failed to load resource file!", files}};
  Message copy = finished;
  // Clearing the original's file list after copying must leave the copy's list equal to `files`,
  // so the two do not share it.
  std::get<Message::LoadFinished>(finished.payload).files->clear();
  auto& f = std::get<Message::LoadFinished>(copy.payload);
  EXPECT_EQ(f.error, "Failed to load resource file!");
  EXPECT_EQ(f.files, files);

  Message selected{Message::FilesSelected{files}};
  // Copying a temporary copy of the message still keeps the paths.
  EXPECT_EQ(std::get<Message::FilesSelected>(Message(selected).payload).paths, files);

  // Two settings are changed from their defaults so the equality check after copying through three
  // nested levels cannot pass on defaults alone.
  Settings changed;
  changed.far_clip = 500000;
  changed.last_files = std::vector<std::string>{"x"};
  Message save = main_window_message(
      MainWindowMessage{MainWindowMessage::Settings{SettingsMessage{SettingsMessage::Save{changed}}}});
  Message save_copy = save;
  auto& s = std::get<SettingsMessage::Save>(
      std::get<MainWindowMessage::Settings>(std::get<Message::MainWindow>(save_copy.payload).message.payload)
          .message.payload);
  EXPECT_EQ(s.settings, changed);

  ui::ScrollViewport viewport;
  // A viewport scrolled to the bottom (relative offset 1.0) over 28000 px of content; the copy
  // must compare equal in offset and both bounds.
  viewport.offset_y = ui::ScrollOffset::relative(1.0f);
  viewport.bounds = {0, 40, 900, 600};
  viewport.content_bounds = {0, 40, 900, 28000};
  Message scrolled = list_message(ListMessage{ListMessage::Scrolled{viewport}});
  Message scrolled_copy = scrolled;
  auto& l = std::get<ComponentMessage::List>(
      std::get<MainWindowMessage::Component>(std::get<Message::MainWindow>(scrolled_copy.payload).message.payload)
          .message.payload);
  EXPECT_EQ(std::get<ListMessage::Scrolled>(l.message.payload).viewport, viewport);

  auto paste = ui::editor::Action::perform_edit(ui::editor::Edit::paste("pasted text"));
  Message edit{Message::Preview{PreviewMessage{PreviewMessage::TextEditorAction{paste}}}};
  Message edit_copy = edit;
  EXPECT_EQ(std::get<PreviewMessage::TextEditorAction>(std::get<Message::Preview>(edit_copy.payload).message.payload)
                .action,
            paste);

  // A window event keeps both its window id and the dropped file's path through the copy.
  Message event{Message::Event{ui::window::Event(ui::window::FileDropped{"/g/@c.csv"}), ui::WindowId{9}}};
  Message event_copy = event;
  auto& e = std::get<Message::Event>(event_copy.payload);
  EXPECT_EQ(e.window, ui::WindowId{9});
  EXPECT_EQ(ui::window_event<ui::window::FileDropped>(e.event)->path, "/g/@c.csv");
}

TEST(Message, ToolbarLabels) {
  const std::vector<std::pair<ToolbarAction, std::string_view>> cases{
      {ToolbarAction::LoadGame, "Load Game"},           {ToolbarAction::LoadFile, "Load File"},
      {ToolbarAction::ExportSelected, "Export Selected"}, {ToolbarAction::ExportAll, "Export All"},
      {ToolbarAction::Cancel, "Cancel"},
  };
  for (auto [action, label] : cases) EXPECT_EQ(toolbar_action_label(action), label);
  // Cancel is the fifth enumerator, value 4.
  EXPECT_EQ(static_cast<int>(ToolbarAction::Cancel), 4);
}

TEST(Message, AListMessageGoesToTheMainWindowsTable) {
  // `list_message` nests a list message three levels deep: main window, then component, then list.
  Message m = list_message(ListMessage{ListMessage::ResetScroll{}});
  auto& w = std::get<Message::MainWindow>(m.payload);
  auto& c = std::get<MainWindowMessage::Component>(w.message.payload);
  auto& l = std::get<ComponentMessage::List>(c.message.payload);
  EXPECT_TRUE(std::holds_alternative<ListMessage::ResetScroll>(l.message.payload));
}

}  // namespace
}  // namespace vantor::app
