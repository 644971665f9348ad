/*
 * Renders the preview viewport offscreen on the GPU and reads each frame back as tightly packed
 * RGBA bytes. ViewportRenderer holds one content variant at a time: nothing, one image, a
 * material's image list or a model. A camera uniform reaches every pipeline through one bind
 * group. set_image and set_model build all their GPU resources before touching content_, so an
 * error leaves the previous content shown. Each content change ends in update_camera so the
 * uniform buffer matches the new mode and size. render() records a 4-sample pass resolved into a
 * single-sample target, copies that target into a buffer with 256-byte aligned rows, maps it and
 * strips the padding.
 */
#include "vantor/viewport/viewport_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include <fmt/format.h>

#include "preview_pipeline.h"
#include "vantor/gpu/command_encoder.h"
#include "vantor/texture/image_format.h"
#include "vantor/viewport/hair_ribbon.h"
#include "vantor/viewport/viewport_grid.h"

namespace vantor::viewport {
namespace {

// Float to unsigned 32-bit with saturation: negative and NaN to 0, too large to the maximum.
std::uint32_t saturate_u32(float v) noexcept {
  // The negated comparison sends NaN to 0 as well as negatives, since any comparison with NaN is
  // false.
  if (!(v > 0.0f)) return 0;
  // Values at or above 2^32 would overflow the cast, so they are capped first; the cast then
  // truncates, so 640.5 gives 640.
  if (v >= 4294967296.0f) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(v);
}

// Both helpers copy 16 floats as raw bytes between a Mat4 and the uniform's float arrays, so
// Mat4::data() must hold exactly those 16 floats in the uniform's order.
void store_matrix(float (&target)[16], const Mat4& m) noexcept { std::memcpy(target, m.data(), sizeof target); }
Mat4 load_matrix(const float (&source)[16]) noexcept {
  Mat4 m;
  std::memcpy(m.data(), source, sizeof source);
  return m;
}

}  // namespace

// Rows of 4-byte pixels are rounded up to a multiple of 256 bytes, the stride the
// texture-to-buffer copy uses. Width 10 gives 40 bytes, padded to 256; width 65 gives 260, padded
// to 512. The 64-bit math keeps width * 4 from overflowing.
std::uint64_t padded_row_bytes(std::uint32_t width) noexcept {
  return (std::uint64_t{width} * 4 + 255) / 256 * 256;
}

// Copies the first width * 4 bytes of each padded row into a tight buffer of height rows. A
// mapping that already has the tight size, as when no padding was needed (width 64), is copied
// whole. Rows that would end past the mapping stay zero.
std::vector<std::uint8_t> unpad_rows(std::span<const std::uint8_t> mapped, std::uint32_t width, std::uint32_t height,
                                     std::uint64_t padded_row) {
  const std::uint64_t row = std::uint64_t{width} * 4;
  const std::uint64_t total = row * height;
  if (mapped.size() == total) return std::vector<std::uint8_t>(mapped.begin(), mapped.end());
  std::vector<std::uint8_t> pixels(total, 0);
  for (std::uint64_t r = 0; r < height; ++r) {
    const std::uint64_t from = r * padded_row;
    if (from + row > mapped.size()) break;  // never read past the mapping
    std::memcpy(pixels.data() + r * row, mapped.data() + from, row);
  }
  return pixels;
}

// Pixel sizes of the render targets are the float size_ truncated, so a 640.5 wide viewport
// renders 640 pixels.
std::uint32_t ViewportRenderer::target_width() const noexcept { return saturate_u32(size_[0]); }
std::uint32_t ViewportRenderer::target_height() const noexcept { return saturate_u32(size_[1]); }

RenderResult<ViewportRenderer::Targets> ViewportRenderer::create_targets(const gpu::GpuInstance& gpu,
                                                                         std::uint32_t width, std::uint32_t height) {
  // Each failure returns at once and drops the textures already made in t; callers replace their
  // targets only on success.
  Targets t;
  auto texture = [&](gpu::TextureFormat format, std::uint32_t samples,
                     gpu::TextureUsage usage) -> RenderResult<std::unique_ptr<gpu::Texture>> {
    auto made = gpu::Texture::create(gpu, {width, height, format, samples, usage});
    if (!made) {
      return std::unexpected(detail::from_gpu_error(made.error(), fmt::format("{} x {} viewport target", width, height)));
    }
    return std::make_unique<gpu::Texture>(std::move(*made));
  };
  // Single-sample colour texture that the MSAA pass resolves into; it is the source of the
  // read-back copy.
  auto resolve = texture(gpu::TextureFormat::Rgba8Unorm, 1, gpu::TextureUsage::CopySrc | gpu::TextureUsage::RenderAttachment);
  if (!resolve) return std::unexpected(std::move(resolve.error()));
  t.resolve = std::move(*resolve);
  // Sized for padded rows so the copy in render() fits: at 256 x 256 each row is already 1024
  // bytes, giving 1024 * 256.
  auto read_back = gpu::Buffer::create(gpu, padded_row_bytes(width) * height,
                                       gpu::BufferUsage::MapRead | gpu::BufferUsage::CopyDst);
  if (!read_back) return std::unexpected(detail::from_gpu_error(read_back.error(), "viewport read-back buffer"));
  t.read_back = std::move(*read_back);
  // Depth and colour both use 4 samples, since the attachments of one render pass must share a
  // sample count.
  auto depth = texture(gpu::TextureFormat::Depth32Float, 4,
                       gpu::TextureUsage::TextureBinding | gpu::TextureUsage::RenderAttachment);
  if (!depth) return std::unexpected(std::move(depth.error()));
  t.depth = std::move(*depth);
  auto msaa = texture(gpu::TextureFormat::Rgba8Unorm, 4, gpu::TextureUsage::RenderAttachment);
  if (!msaa) return std::unexpected(std::move(msaa.error()));
  t.msaa = std::move(*msaa);
  return t;
}

RenderResult<ViewportRenderer> ViewportRenderer::create() {
  auto gpu = gpu::GpuInstance::get();
  if (!gpu) return std::unexpected(detail::from_gpu_error(gpu.error(), "the GPU device"));
  ViewportRenderer r;
  r.gpu_ = *gpu;
  // Targets start at 256 x 256 so a frame can be rendered before the first resize.
  auto targets = create_targets(*r.gpu_, 256, 256);
  if (!targets) return std::unexpected(std::move(targets.error()));
  r.targets_ = std::move(*targets);

  // All five matrices start as identity, and the uniform buffer's first bytes are copied from
  // camera_uniform_ itself.
  store_matrix(r.camera_uniform_.view_matrix, MAT4_IDENTITY);
  store_matrix(r.camera_uniform_.inverse_view_matrix, MAT4_IDENTITY);
  store_matrix(r.camera_uniform_.projection_matrix, MAT4_IDENTITY);
  store_matrix(r.camera_uniform_.model_matrix, MAT4_IDENTITY);
  store_matrix(r.camera_uniform_.inverse_model_matrix, MAT4_IDENTITY);
  auto uniform = gpu::Buffer::create_init(*r.gpu_, std::as_bytes(std::span(&r.camera_uniform_, 1)),
                                          gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst);
  if (!uniform) return std::unexpected(detail::from_gpu_error(uniform.error(), "camera uniform"));
  r.uniform_buffer_ = std::move(*uniform);
  // This one layout is reused by the grid, image, mesh and skeleton pipelines, which all bind the
  // camera at group 0.
  auto layout = create_camera_layout(*r.gpu_);
  if (!layout) return std::unexpected(std::move(layout.error()));
  r.camera_bind_group_layout_ = std::make_unique<gpu::BindGroupLayout>(std::move(*layout));
  // Binding 0 refers to the uniform buffer, so later writes to that buffer reach every pipeline
  // without rebuilding the group.
  const gpu::BindGroupEntry entries[] = {{0, &r.uniform_buffer_, nullptr, nullptr}};
  auto group = gpu::BindGroup::create(*r.gpu_, *r.camera_bind_group_layout_, entries);
  if (!group) return std::unexpected(detail::from_gpu_error(group.error(), "camera bind group"));
  r.camera_bind_group_ = std::make_unique<gpu::BindGroup>(std::move(*group));

  // Grid vertices are uploaded once; render() draws grid_vertex_count_ of them.
  const std::vector<float> grid = grid_vertices();
  auto grid_buffer = gpu::Buffer::create_init(*r.gpu_, std::as_bytes(std::span(grid)), gpu::BufferUsage::Vertex);
  if (!grid_buffer) return std::unexpected(detail::from_gpu_error(grid_buffer.error(), "grid"));
  r.grid_buffer_ = std::move(*grid_buffer);
  auto grid_pipeline = create_grid_pipeline(*r.gpu_, *r.camera_bind_group_layout_);
  if (!grid_pipeline) return std::unexpected(std::move(grid_pipeline.error()));
  r.grid_pipeline_ = std::move(*grid_pipeline);
  // The first frame must already see through the orbit camera: a first resize to the same
  // 256 x 256 rebuilds nothing and so would not update the camera.
  r.update_camera();
  return r;
}

RenderResult<void> ViewportRenderer::resize(std::array<float, 2> size, float far_clip) {
  // Each side is clamped to [1, device maximum] and NaN becomes 1. A 0 x 0 rect renders 1 x 1, and
  // 640.5 x NaN becomes 640.5 x 1, rendering 640 x 1.
  const float max_side = static_cast<float>(gpu_->limits().max_texture_dimension_2d);
  auto clamp_side = [&](float v) { return std::isnan(v) ? 1.0f : std::clamp(v, 1.0f, max_side); };
  const std::array<float, 2> clamped{clamp_side(size[0]), clamp_side(size[1])};
  // The far clip is stored before the rebuild, so a failed rebuild still updates the camera with
  // it while size_ and the targets keep their old values.
  far_clip_ = far_clip;
  auto targets = create_targets(*gpu_, saturate_u32(clamped[0]), saturate_u32(clamped[1]));
  if (!targets) {
    update_camera();
    return std::unexpected(std::move(targets.error()));
  }
  // Old targets are released only after the new ones exist.
  targets_ = std::move(*targets);
  size_ = clamped;
  // A model shown before the viewport had its real size (a panel a few pixels wide while the
  // layout settles) was fitted for that size; until the user moves the camera it follows.
  if (at_home_ && std::holds_alternative<ModelContent>(content_)) go_home();
  update_camera();
  return {};
}

void ViewportRenderer::clear() {
  // Only content, label and mode reset; the orbit camera and image zoom keep their values.
  content_ = NoContent{};
  label_.reset();
  camera_mode_ = CameraMode::Perspective;
  update_camera();
}

void ViewportRenderer::show_image_size(std::uint32_t width, std::uint32_t height) {
  // Zoom is the fitting percentage and image_scale_ is that over 100: a 258 x 1 image in 256 x 256
  // fits at 99, scale 0.99.
  image_zoom_ = fit_zoom(size_[0], size_[1], static_cast<float>(width), static_cast<float>(height));
  camera_mode_ = CameraMode::Orthographic;
  image_size_ = {static_cast<float>(width), static_cast<float>(height)};
  image_scale_ = static_cast<float>(image_zoom_) / 100.0f;
}

RenderResult<void> ViewportRenderer::set_image(std::optional<std::string> label, texture::Image image) {
  // If the GPU image cannot be made, content, label and zoom stay as they were and the error is
  // returned.
  auto made = RenderImage::create(*gpu_, *camera_bind_group_layout_, image);
  if (!made) return std::unexpected(std::move(made.error()));
  show_image_size((*made)->width(), (*made)->height());
  content_ = ImageContent{std::move(*made)};
  label_ = std::move(label);
  update_camera();
  return {};
}

void ViewportRenderer::set_material(std::optional<std::string> label,
                                    std::vector<std::pair<model::TextureUsage, texture::Image>> images) {
  ImagesContent content;
  content.entries.reserve(images.size());
  // An entry is kept for every input image with its format and usage, even when its GPU image
  // could not be made; its image is then left empty.
  for (auto& [usage, image] : images) {
    RenderImageEntry entry;
    auto made = RenderImage::create(*gpu_, *camera_bind_group_layout_, image);
    if (made) entry.image = std::move(*made);
    entry.format = image.format;
    entry.usage = usage;
    content.entries.push_back(std::move(entry));
  }
  images.clear();
  // Stable sorting keeps equal-ranked images in their given order; the first entry after sorting
  // decides the fitted zoom.
  std::stable_sort(content.entries.begin(), content.entries.end(), material_image_order);
  if (!content.entries.empty() && content.entries.front().previewable()) {
    show_image_size(content.entries.front().width(), content.entries.front().height());
  } else {
    // With no entries, or a first entry that cannot be previewed, the zoom is fitted to a 0 x 0
    // image.
    show_image_size(0, 0);
  }
  content_ = std::move(content);
  label_ = std::move(label);
  update_camera();
}

RenderResult<void> ViewportRenderer::set_model(std::optional<std::string> label, model::Model model,
                                               std::vector<std::optional<texture::Image>> images) {
  // The model counts as sRGB as soon as any present image has an sRGB format.
  bool srgb = false;
  for (const auto& image : images) {
    if (image && texture::is_srgb(image->format)) srgb = true;
  }
  auto shared = MaterialShared::create(*gpu_);
  if (!shared) return std::unexpected(std::move(shared.error()));
  // A material with no image is made up front and appended last, so materials holds images.size()
  // + 1 entries.
  auto grey = RenderMaterial::create(*gpu_, *shared, nullptr);
  if (!grey) return std::unexpected(std::move(grey.error()));

  std::vector<std::shared_ptr<const RenderMaterial>> materials;
  materials.reserve(images.size() + 1);
  for (const auto& image : images) {
    // A material that fails for its image falls back to an imageless one, keeping indices aligned
    // with images; loading stops only if that also fails.
    auto material = image ? RenderMaterial::create(*gpu_, *shared, &*image) : RenderMaterial::create(*gpu_, *shared, nullptr);
    if (!material) material = RenderMaterial::create(*gpu_, *shared, nullptr);
    if (!material) return std::unexpected(std::move(material.error()));
    materials.push_back(std::move(*material));
  }
  materials.push_back(std::move(*grey));
  images.clear();

  // Each pipeline set is made at most once, on the first mesh or hair that needs it, and shared by
  // all later ones; meshes pass true and hairs false.
  std::shared_ptr<const MeshPipelines> culled;
  std::shared_ptr<const MeshPipelines> unculled;
  ModelContent content;
  content.srgb = srgb;
  content.meshes.reserve(model.meshes.size() + model.hairs.size());
  for (const model::Mesh& mesh : model.meshes) {
    if (!culled) {
      auto made = MeshPipelines::create(*gpu_, *camera_bind_group_layout_, *(*shared)->layout, true);
      if (!made) return std::unexpected(std::move(made.error()));
      culled = std::move(*made);
    }
    auto render_mesh = RenderMesh::create(*gpu_, mesh, materials, culled);
    if (!render_mesh) return std::unexpected(std::move(render_mesh.error()));
    content.meshes.push_back(std::move(*render_mesh));
  }
  // Hair is converted to ribbon geometry and then goes through the same RenderMesh path as meshes.
  for (const model::Hair& hair : model.hairs) {
    if (!unculled) {
      auto made = MeshPipelines::create(*gpu_, *camera_bind_group_layout_, *(*shared)->layout, false);
      if (!made) return std::unexpected(std::move(made.error()));
      unculled = std::move(*made);
    }
    auto render_mesh = RenderMesh::create(*gpu_, to_ribbon_mesh(hair), materials, unculled);
    if (!render_mesh) return std::unexpected(std::move(render_mesh.error()));
    content.meshes.push_back(std::move(*render_mesh));
  }
  // A skeleton is built only when there are bones, and render() draws bones only when one exists.
  if (!model.skeleton.bones.empty()) {
    auto skeleton = RenderSkeleton::create(*gpu_, model.skeleton.bones, *camera_bind_group_layout_);
    if (!skeleton) return std::unexpected(std::move(skeleton.error()));
    content.skeleton = std::move(*skeleton);
  }

  // One up-axis matrix feeds bounds, facing and the uniform's model matrix, so fitting and drawing
  // agree on orientation.
  const Mat4 model_matrix = up_axis_matrix(model.up_axis);
  content.bounds = model_bounds(model, model_matrix);
  content.facing = model_facing(model, model_matrix);
  // Nothing above touched renderer state, so any earlier error leaves the previous content and
  // model matrix in place.
  store_matrix(camera_uniform_.model_matrix, model_matrix);
  camera_mode_ = CameraMode::Perspective;
  content_ = std::move(content);
  label_ = std::move(label);
  // Each model starts from its fitted view: a camera left where the last model needed it shows
  // an ordinary model cut off, or not at all from inside it.
  go_home();
  update_camera();
  return {};
}

OrbitView ViewportRenderer::home_view() const noexcept {
  const auto* model = std::get_if<ModelContent>(&content_);
  // Without a model, or for a model without bounds, the home view is a default OrbitView.
  if (model == nullptr || !model->bounds) return OrbitView{};
  return fitted_view(*model->bounds, size_[0], size_[1], model->facing);
}

void ViewportRenderer::go_home() noexcept {
  const OrbitView view = home_view();
  // Marks the camera as fitted, which resize() checks to refit a model on each size change.
  at_home_ = true;
  camera_ = view.camera;
  // The target goes straight into the uniform; update_camera() must still run to rebuild the
  // matrices.
  camera_uniform_.target_c[0] = view.target.x;
  camera_uniform_.target_c[1] = view.target.y;
  camera_uniform_.target_c[2] = view.target.z;
}

bool ViewportRenderer::content_srgb() const noexcept {
  if (const auto* image = std::get_if<ImageContent>(&content_)) return texture::is_srgb(image->image->format());
  if (const auto* images = std::get_if<ImagesContent>(&content_)) {
    // A current index past the end, as with an empty list, reads as not sRGB.
    if (images->current < images->entries.size()) return texture::is_srgb(images->entries[images->current].format);
    return false;
  }
  if (const auto* model = std::get_if<ModelContent>(&content_)) return model->srgb;
  return false;
}

void ViewportRenderer::update_camera() {
  const float w = size_[0];
  const float h = size_[1];
  camera_uniform_.srgb = content_srgb() ? 1u : 0u;
  Mat4 projection;
  Mat4 view;
  if (camera_mode_ == CameraMode::Orthographic) {
    // Orthographic mode places the image quad from viewport size, image size and scale; camera_
    // plays no part here.
    projection = orthographic_projection(w, h);
    view = image_view_matrix(w, h, image_size_[0], image_size_[1], image_scale_);
  } else {
    float far_plane = far_clip_;
    if (const auto* model = std::get_if<ModelContent>(&content_); model != nullptr && model->bounds) {
      // The far plane never falls below the model's fitted reach, so a small configured far clip
      // cannot cut off a fitted model.
      far_plane = std::max(far_plane, fitted_reach(*model->bounds, w, h));
    }
    projection = perspective_projection(w, h, far_plane);
    view = look_at_view(eye_position(camera_, target()), target(), camera_.up_sign);
  }
  store_matrix(camera_uniform_.projection_matrix, projection);
  store_matrix(camera_uniform_.view_matrix, view);
  // Both inverses are recomputed on every update, from the view just built and from the stored
  // model matrix.
  store_matrix(camera_uniform_.inverse_view_matrix, mat4_inverse(view));
  store_matrix(camera_uniform_.inverse_model_matrix, mat4_inverse(load_matrix(camera_uniform_.model_matrix)));
  // Only fails for a write past the buffer's end, which a 352-byte write into 352 bytes is not.
  (void)uniform_buffer_.write(0, std::as_bytes(std::span(&camera_uniform_, 1)));
}

ViewportFrame ViewportRenderer::render() const {
  // A failure in encoding, submitting or mapping returns a default ViewportFrame rather than an
  // error.
  auto encoder = gpu::CommandEncoder::create(*gpu_);
  if (!encoder) return {};
  gpu::CommandEncoder& e = *encoder;
  // The 4-sample colour target resolves into targets_.resolve at the end of the pass; depth clears
  // to 1.0, the far end.
  e.begin_render_pass(gpu::ColorAttachment{targets_.msaa.get(), targets_.resolve.get(), CLEAR_COLOR},
                      gpu::DepthAttachment{targets_.depth.get(), 1.0f});

  auto draw_grid = [&] {
    e.set_pipeline(grid_pipeline_);
    e.set_bind_group(0, *camera_bind_group_);
    e.set_vertex_buffer(0, grid_buffer_);
    e.draw(grid_vertex_count_);
  };
  auto draw_image = [&](const RenderImage& image) {
    e.set_pipeline(image.pipeline());
    e.set_bind_group(0, *camera_bind_group_);
    e.set_bind_group(1, image.bind_group());
    e.set_vertex_buffer(0, image.quad_buffer());
    e.draw(6);
  };

  // The grid is drawn with no content and behind models, never behind images.
  if (std::holds_alternative<NoContent>(content_)) {
    if (show_grid_) draw_grid();
  } else if (const auto* image = std::get_if<ImageContent>(&content_)) {
    draw_image(*image->image);
  } else if (const auto* images = std::get_if<ImagesContent>(&content_)) {
    // Only the current entry is drawn, and only when it can be previewed; otherwise the pass just
    // clears.
    if (images->current < images->entries.size() && images->entries[images->current].previewable()) {
      draw_image(*images->entries[images->current].image);
    }
  } else if (const auto* model = std::get_if<ModelContent>(&content_)) {
    if (show_grid_) draw_grid();
    for (const RenderMesh& mesh : model->meshes) {
      // Meshes without vertices or faces are skipped, so no empty draw is issued.
      if (mesh.vertex_count() == 0 || mesh.face_count() == 0) continue;
      e.set_pipeline(wireframe_ ? mesh.wireframe_pipeline() : mesh.solid_pipeline());
      e.set_bind_group(0, *camera_bind_group_);
      e.set_bind_group(1, mesh.material().bind_group());
      e.set_vertex_buffer(0, mesh.vertex_buffer());
      e.set_index_buffer(mesh.index_buffer(), gpu::IndexFormat::Uint32);
      // Three 32-bit indices per face.
      e.draw_indexed(static_cast<std::uint32_t>(mesh.face_count() * 3));
    }
    if (show_bones_ && model->skeleton) {
      e.set_pipeline(model->skeleton->pipeline());
      e.set_bind_group(0, *camera_bind_group_);
      e.set_vertex_buffer(0, model->skeleton->vertex_buffer());
      // Two vertices per bone, capped at the largest 32-bit draw count.
      e.draw(static_cast<std::uint32_t>(std::min<std::uint64_t>(model->skeleton->bone_count() * 2,
                                                                std::numeric_limits<std::uint32_t>::max())));
    }
  }
  e.end_render_pass();

  // Size comes from the resolve texture, not size_, so the frame matches the pixels actually
  // copied.
  const std::uint32_t width = targets_.resolve->width();
  const std::uint32_t height = targets_.resolve->height();
  const std::uint64_t padded_row = padded_row_bytes(width);
  e.copy_texture_to_buffer(*targets_.resolve, targets_.read_back, static_cast<std::uint32_t>(padded_row));
  if (!e.submit()) return {};
  // The mapped bytes still carry the row padding, which unpad_rows removes.
  auto mapped = targets_.read_back.read();
  if (!mapped) return {};
  ViewportFrame frame;
  frame.width = width;
  frame.height = height;
  frame.pixels = unpad_rows(*mapped, width, height, padded_row);
  return frame;
}

}  // namespace vantor::viewport
