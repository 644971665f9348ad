/*
 * Records one primary command buffer that uploads textures, runs render passes and copies textures
 * into buffers, then submits it once. Each recording method checks its preconditions and hands
 * failures to fault, which keeps only the first error; submit then returns that error instead of
 * submitting. Texture layouts are tracked on the Texture objects themselves: transition records a
 * barrier and updates the stored layout, so later checks see the layout the recorded commands
 * leave behind. Render state follows a fixed order: begin_render_pass, set_pipeline, then bind
 * groups, buffers and draws, and end_render_pass before submit. Upload staging buffers are owned
 * by the encoder until it is released.
 */
#include "vantor/gpu/command_encoder.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "vk_util.h"

namespace vantor::gpu {

namespace {

// Ceiling division: div_up(10, 4) is 2 + 1 = 3. Callers pass a block side as b, which is never 0.
std::uint32_t div_up(std::uint32_t a, std::uint32_t b) { return a / b + (a % b != 0 ? 1 : 0); }

// Rows of blocks, bytes of one such row, and the buffer span a copy of the whole texture with
// `bytes_per_row` touches; a fault message when the layout does not fit.
struct CopyShape {
  // Rows of texel blocks, which for uncompressed formats is the texture height.
  std::uint32_t rows = 0;
  // Bytes of one tightly packed row of blocks.
  std::uint64_t row_bytes = 0;
  // The last row counts only its own bytes, not a full bytes_per_row stride.
  std::uint64_t span = 0;
  // bytes_per_row converted to texels, the unit Vulkan's bufferRowLength takes.
  std::uint32_t row_length_texels = 0;
};

// Example for a 10 x 6 texture with 4 x 4 blocks of 8 bytes and bytes_per_row 32: rows 2,
// row_bytes 3 * 8 = 24, span 32 * 1 + 24 = 56, row_length_texels 32 / 8 * 4 = 16. Formats with a
// copy size of 0, and any format with stencil, are refused before any arithmetic.
std::optional<CopyShape> copy_shape(const Texture& t, std::uint32_t bytes_per_row, std::string& why) {
  const BlockSize block = texture_format_block_size(t.format());
  const std::uint32_t copy_size = texture_format_block_copy_size(t.format());
  if (copy_size == 0 || texture_format_has_stencil(t.format())) {
    why = fmt::format("{} textures cannot be copied whole", texture_format_name(t.format()));
    return std::nullopt;
  }
  CopyShape s;
  s.rows = div_up(t.height(), block.height);
  s.row_bytes = std::uint64_t{div_up(t.width(), block.width)} * copy_size;
  // The multiple-of-block-size rule keeps row_length_texels exact; 30 bytes per row with 8-byte
  // blocks is refused.
  if (bytes_per_row < s.row_bytes || bytes_per_row % copy_size != 0) {
    why = fmt::format("{} bytes per row for a row of {} bytes in blocks of {}", bytes_per_row, s.row_bytes, copy_size);
    return std::nullopt;
  }
  // rows is at least 1, because a texture side is at least 1, so rows - 1 cannot wrap.
  s.span = std::uint64_t{bytes_per_row} * (s.rows - 1) + s.row_bytes;
  s.row_length_texels = bytes_per_row / copy_size * block.width;
  return s;
}

}  // namespace

// On any failure the partly built encoder is destroyed; its release frees whatever pool was made.
// The handle is nulled when creation fails so release never destroys an invalid one.
GpuResult<CommandEncoder> CommandEncoder::create(const GpuInstance& gpu) {
  CommandEncoder e;
  e.gpu_ = &gpu;
  VkCommandPoolCreateInfo pool{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
  pool.flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT;
  pool.queueFamilyIndex = gpu.queue_family();
  VkResult r = vkCreateCommandPool(gpu.device(), &pool, nullptr, &e.pool_);
  if (r != VK_SUCCESS) {
    e.pool_ = VK_NULL_HANDLE;
    return vk_fail(r, "creating a command pool");
  }
  VkCommandBufferAllocateInfo alloc{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
  alloc.commandPool = e.pool_;
  alloc.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
  alloc.commandBufferCount = 1;
  r = vkAllocateCommandBuffers(gpu.device(), &alloc, &e.commands_);
  if (r != VK_SUCCESS) {
    e.commands_ = VK_NULL_HANDLE;
    return vk_fail(r, "allocating a command buffer");
  }
  VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
  // One-time submit matches submit, which refuses a second submission.
  begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
  r = vkBeginCommandBuffer(e.commands_, &begin);
  if (r != VK_SUCCESS) return vk_fail(r, "beginning a command buffer");
  return e;
}

// Releases this encoder's own pool and staging buffers before taking the other's; the moved-from
// encoder is left with a null gpu_ and pool, so submit on it fails.
CommandEncoder& CommandEncoder::operator=(CommandEncoder&& other) noexcept {
  if (this != &other) {
    release();
    gpu_ = std::exchange(other.gpu_, nullptr);
    pool_ = std::exchange(other.pool_, VK_NULL_HANDLE);
    commands_ = std::exchange(other.commands_, VK_NULL_HANDLE);
    staging_ = std::move(other.staging_);
    error_ = std::move(other.error_);
    pipeline_ = std::exchange(other.pipeline_, nullptr);
    in_pass_ = std::exchange(other.in_pass_, false);
    submitted_ = std::exchange(other.submitted_, false);
    pass_targets_ = std::move(other.pass_targets_);
  }
  return *this;
}

void CommandEncoder::release() noexcept {
  // Work is only ever submitted with a wait, so nothing recorded here can still be running.
  if (gpu_ && pool_) vkDestroyCommandPool(gpu_->device(), pool_, nullptr);  // frees the buffer
  pool_ = VK_NULL_HANDLE;
  commands_ = VK_NULL_HANDLE;
  // Staging buffers are dropped only here, after the command buffer that read them is gone.
  staging_.clear();
}

void CommandEncoder::fault(GpuErrorKind kind, std::int64_t value, std::string message) {
  // Later faults are ignored, so the reported error is the earliest misuse.
  if (!error_) error_ = GpuError{kind, value, std::move(message)};
}

// A deliberately broad barrier (all stages, any memory write before any read or write), so one
// helper serves uploads, attachments and copies. It covers mip 0 and layer 0 only, which is the
// whole of a texture made by Texture::create.
void CommandEncoder::transition(const Texture& texture, VkImageLayout to) {
  if (texture.layout() == to) return;
  VkImageMemoryBarrier barrier{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
  barrier.srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT;
  barrier.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
  barrier.oldLayout = texture.layout();
  barrier.newLayout = to;
  barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  barrier.image = texture.image();
  barrier.subresourceRange = {aspect_of(texture.format()), 0, 1, 0, 1};
  vkCmdPipelineBarrier(commands_, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 0,
                       nullptr, 0, nullptr, 1, &barrier);
  texture.set_layout(to);
}

void CommandEncoder::write_texture(const Texture& texture, std::span<const std::uint8_t> data,
                                   std::uint32_t bytes_per_row) {
  if (!recording()) return;
  if (in_pass_) return fault(GpuErrorKind::InvalidArgument, 0, "texture upload inside a render pass");
  // Multisampled textures cannot be upload targets.
  if (!texture.valid() || !flags_has(texture.desc().usage, TextureUsage::CopyDst) || texture.desc().sample_count != 1) {
    return fault(GpuErrorKind::InvalidArgument, 0, "upload into a texture not made as a single-sample copy destination");
  }
  std::string why;
  auto shape = copy_shape(texture, bytes_per_row, why);
  // The error value is the bytes_per_row that was refused.
  if (!shape) return fault(GpuErrorKind::InvalidArgument, bytes_per_row, why);
  if (data.size() < shape->span) {
    return fault(GpuErrorKind::InvalidArgument, static_cast<std::int64_t>(data.size()),
                 fmt::format("{} bytes given for a {} x {} {} texture that needs {}", data.size(), texture.width(),
                             texture.height(), texture_format_name(texture.format()), shape->span));
  }
  // Only the first span bytes are staged; extra trailing data is ignored.
  auto staging = Buffer::create_init(*gpu_, std::as_bytes(data.first(shape->span)), BufferUsage::CopySrc);
  if (!staging) {
    error_ = staging.error();
    return;
  }
  transition(texture, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
  VkBufferImageCopy region{};
  // With 256 bytes per row and 4-byte texels this is 64, so Vulkan skips the padding at the end of
  // each row.
  region.bufferRowLength = shape->row_length_texels;
  region.imageSubresource = {aspect_of(texture.format()), 0, 0, 1};
  region.imageExtent = {texture.width(), texture.height(), 1};
  vkCmdCopyBufferToImage(commands_, staging->buffer(), texture.image(), VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
  // Only sampled textures move to a read-only layout, which set_bind_group requires; others stay
  // in the transfer layout.
  if (flags_has(texture.desc().usage, TextureUsage::TextureBinding)) {
    transition(texture, texture_format_has_depth(texture.format()) ? VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL
                                                                   : VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
  }
  // Kept until release, because the GPU reads it only when the buffer is submitted.
  staging_.push_back(std::move(*staging));
}

// Every check runs before any layout is changed or pass_targets_ is touched, so a refused pass
// leaves the textures' tracked state as it was.
void CommandEncoder::begin_render_pass(const ColorAttachment& color, const std::optional<DepthAttachment>& depth) {
  if (!recording()) return;
  if (in_pass_) return fault(GpuErrorKind::InvalidArgument, 0, "render pass begun inside another");
  const Texture* target = color.target;
  auto attachable = [](const Texture* t) {
    return t && t->valid() && flags_has(t->desc().usage, TextureUsage::RenderAttachment);
  };
  if (!attachable(target) || texture_format_has_depth(target->format())) {
    return fault(GpuErrorKind::InvalidArgument, 0, "colour attachment is not a colour render target");
  }
  const std::uint32_t w = target->width(), h = target->height();
  if (color.resolve_target) {
    const Texture* r = color.resolve_target;
    // A resolve target is only accepted when the colour target is multisampled, for example 4
    // samples resolving into 1.
    if (!attachable(r) || target->desc().sample_count == 1 || r->desc().sample_count != 1 ||
        r->format() != target->format() || r->width() != w || r->height() != h) {
      return fault(GpuErrorKind::InvalidArgument, 0,
                   "resolve target must be a single-sample texture of the multisampled target's format and size");
    }
  }
  if (depth) {
    const Texture* d = depth->target;
    if (!attachable(d) || !texture_format_has_depth(d->format()) || d->width() != w || d->height() != h ||
        d->desc().sample_count != target->desc().sample_count) {
      return fault(GpuErrorKind::InvalidArgument, 0, "depth attachment must be a depth texture of the target's size and samples");
    }
  }

  pass_targets_.clear();
  // Attachments are cleared, so their old contents may be discarded.
  target->set_layout(VK_IMAGE_LAYOUT_UNDEFINED);
  transition(*target, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
  pass_targets_.push_back(target);
  VkRenderingAttachmentInfo color_info{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
  color_info.imageView = target->view();
  color_info.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
  color_info.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
  color_info.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
  // Clear components are converted to float for the clear value.
  for (int i = 0; i < 4; ++i) color_info.clearValue.color.float32[i] = static_cast<float>(color.clear[i]);
  if (color.resolve_target) {
    color.resolve_target->set_layout(VK_IMAGE_LAYOUT_UNDEFINED);
    transition(*color.resolve_target, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
    pass_targets_.push_back(color.resolve_target);
    color_info.resolveMode = VK_RESOLVE_MODE_AVERAGE_BIT;
    color_info.resolveImageView = color.resolve_target->view();
    color_info.resolveImageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
  }
  VkRenderingAttachmentInfo depth_info{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
  // A depth format that also has stencil is bound as the stencil attachment too, sharing the same
  // attachment info; the stencil part is cleared to 0.
  const bool stencil = depth && texture_format_has_stencil(depth->target->format());
  if (depth) {
    depth->target->set_layout(VK_IMAGE_LAYOUT_UNDEFINED);
    transition(*depth->target, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL);
    pass_targets_.push_back(depth->target);
    depth_info.imageView = depth->target->view();
    depth_info.imageLayout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
    depth_info.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
    depth_info.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    depth_info.clearValue.depthStencil = {depth->clear_depth, 0};
  }

  VkRenderingInfo info{VK_STRUCTURE_TYPE_RENDERING_INFO};
  info.renderArea = {{0, 0}, {w, h}};
  info.layerCount = 1;
  info.colorAttachmentCount = 1;
  info.pColorAttachments = &color_info;
  info.pDepthAttachment = depth ? &depth_info : nullptr;
  info.pStencilAttachment = stencil ? &depth_info : nullptr;
  vkCmdBeginRendering(commands_, &info);

  // A negative height turns y up, so clip-space y = +1 is the target's first row.
  VkViewport viewport{0.0f, static_cast<float>(h), static_cast<float>(w), -static_cast<float>(h), 0.0f, 1.0f};
  VkRect2D scissor{{0, 0}, {w, h}};
  vkCmdSetViewport(commands_, 0, 1, &viewport);
  vkCmdSetScissor(commands_, 0, 1, &scissor);
  in_pass_ = true;
  // A new pass forgets the previous pipeline, so each pass must call set_pipeline before drawing.
  pipeline_ = nullptr;
}

void CommandEncoder::set_pipeline(const RenderPipeline& pipeline) {
  if (!recording()) return;
  if (!in_pass_) return fault(GpuErrorKind::InvalidArgument, 0, "pipeline set outside a render pass");
  // The first entry is always the colour target, because it is pushed first in begin_render_pass.
  const Texture* target = pass_targets_.front();
  // The pipeline's colour format and sample count must match the target exactly; an Rgba8Unorm x1
  // pipeline on a Bgra8Unorm x4 target is refused.
  if (!pipeline.pipeline() || pipeline.color_format() != target->format() ||
      pipeline.sample_count() != target->desc().sample_count) {
    return fault(GpuErrorKind::InvalidArgument, static_cast<std::int64_t>(pipeline.color_format()),
                 fmt::format("pipeline for {} x{} used on a {} x{} target", texture_format_name(pipeline.color_format()),
                             pipeline.sample_count(), texture_format_name(target->format()), target->desc().sample_count));
  }
  vkCmdBindPipeline(commands_, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline.pipeline());
  pipeline_ = &pipeline;
}

void CommandEncoder::set_bind_group(std::uint32_t index, const BindGroup& group) {
  if (!recording()) return;
  // A pipeline is required because the descriptor set is bound through its layout.
  if (!in_pass_ || !pipeline_) return fault(GpuErrorKind::InvalidArgument, index, "bind group set without a pipeline");
  // Within this encoder only write_texture puts a texture into either read-only layout. A texture
  // that was only rendered to stays in the attachment layout, so sampling it is refused here.
  for (const Texture* t : group.textures()) {
    if (t->layout() != VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL &&
        t->layout() != VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL) {
      return fault(GpuErrorKind::InvalidArgument, index, "a texture is sampled before anything was written to it");
    }
  }
  VkDescriptorSet set = group.set();
  vkCmdBindDescriptorSets(commands_, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline_->layout(), index, 1, &set, 0, nullptr);
}

void CommandEncoder::set_vertex_buffer(std::uint32_t slot, const Buffer& buffer, std::uint64_t offset) {
  if (!recording()) return;
  // An offset equal to the buffer size is accepted.
  if (!in_pass_ || !buffer.valid() || !flags_has(buffer.usage(), BufferUsage::Vertex) || offset > buffer.size()) {
    return fault(GpuErrorKind::InvalidArgument, slot, "vertex buffer not usable here");
  }
  VkBuffer b = buffer.buffer();
  VkDeviceSize o = offset;
  vkCmdBindVertexBuffers(commands_, slot, 1, &b, &o);
}

void CommandEncoder::set_index_buffer(const Buffer& buffer, IndexFormat format, std::uint64_t offset) {
  if (!recording()) return;
  if (!in_pass_ || !buffer.valid() || !flags_has(buffer.usage(), BufferUsage::Index) || offset > buffer.size()) {
    return fault(GpuErrorKind::InvalidArgument, 0, "index buffer not usable here");
  }
  // Any IndexFormat other than Uint16 is treated as 32-bit indices.
  vkCmdBindIndexBuffer(commands_, buffer.buffer(), offset,
                       format == IndexFormat::Uint16 ? VK_INDEX_TYPE_UINT16 : VK_INDEX_TYPE_UINT32);
}

void CommandEncoder::draw(std::uint32_t vertex_count, std::uint32_t instance_count, std::uint32_t first_vertex,
                          std::uint32_t first_instance) {
  if (!recording()) return;
  if (!in_pass_ || !pipeline_) return fault(GpuErrorKind::InvalidArgument, vertex_count, "draw without a pipeline");
  vkCmdDraw(commands_, vertex_count, instance_count, first_vertex, first_instance);
}

void CommandEncoder::draw_indexed(std::uint32_t index_count, std::uint32_t instance_count, std::uint32_t first_index,
                                  std::int32_t base_vertex, std::uint32_t first_instance) {
  if (!recording()) return;
  if (!in_pass_ || !pipeline_) return fault(GpuErrorKind::InvalidArgument, index_count, "draw without a pipeline");
  vkCmdDrawIndexed(commands_, index_count, instance_count, first_index, base_vertex, first_instance);
}

void CommandEncoder::end_render_pass() {
  if (!recording()) return;
  if (!in_pass_) return fault(GpuErrorKind::InvalidArgument, 0, "render pass ended without one begun");
  vkCmdEndRendering(commands_);
  in_pass_ = false;
  pipeline_ = nullptr;
}

void CommandEncoder::copy_texture_to_buffer(const Texture& texture, const Buffer& buffer, std::uint32_t bytes_per_row) {
  if (!recording()) return;
  if (in_pass_) return fault(GpuErrorKind::InvalidArgument, 0, "copy inside a render pass");
  if (!texture.valid() || !flags_has(texture.desc().usage, TextureUsage::CopySrc) || texture.desc().sample_count != 1) {
    return fault(GpuErrorKind::InvalidArgument, 0, "copy from a texture not made as a single-sample copy source");
  }
  if (!buffer.valid() || !flags_has(buffer.usage(), BufferUsage::CopyDst)) {
    return fault(GpuErrorKind::InvalidArgument, 0, "copy into a buffer not made as a copy destination");
  }
  std::string why;
  auto shape = copy_shape(texture, bytes_per_row, why);
  if (!shape) return fault(GpuErrorKind::InvalidArgument, bytes_per_row, why);
  if (shape->span > buffer.size()) {
    return fault(GpuErrorKind::InvalidArgument, static_cast<std::int64_t>(shape->span),
                 fmt::format("copy needs {} bytes, the buffer has {}", shape->span, buffer.size()));
  }
  // An undefined tracked layout means nothing recorded ever wrote to the texture. A rendered
  // target stays in the attachment layout after its pass and passes this check.
  if (texture.layout() == VK_IMAGE_LAYOUT_UNDEFINED) {
    return fault(GpuErrorKind::InvalidArgument, 0, "copy from a texture nothing was written to");
  }
  transition(texture, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
  VkBufferImageCopy region{};
  region.bufferRowLength = shape->row_length_texels;
  // Depth formats copy their depth aspect; formats with stencil were already refused by
  // copy_shape.
  region.imageSubresource = {texture_format_has_depth(texture.format()) ? VkImageAspectFlags{VK_IMAGE_ASPECT_DEPTH_BIT}
                                                                        : VkImageAspectFlags{VK_IMAGE_ASPECT_COLOR_BIT},
                             0, 0, 1};
  region.imageExtent = {texture.width(), texture.height(), 1};
  vkCmdCopyImageToBuffer(commands_, texture.image(), VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, buffer.buffer(), 1, &region);
  // Makes the transfer write visible to host reads, so Buffer::read sees the copied bytes once the
  // submission has finished.
  VkBufferMemoryBarrier barrier{VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER};
  barrier.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
  barrier.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
  barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  barrier.buffer = buffer.buffer();
  barrier.offset = 0;
  barrier.size = VK_WHOLE_SIZE;
  vkCmdPipelineBarrier(commands_, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 0, nullptr, 1,
                       &barrier, 0, nullptr);
}

// submitted_ is set before the error checks, so a failed encoder also cannot be submitted a second
// time. A pass left open becomes the error unless an earlier fault came first. On success the
// result is whatever GpuInstance::submit returns.
GpuResult<void> CommandEncoder::submit() {
  if (!gpu_ || !commands_) return gpu_fail(GpuErrorKind::InvalidArgument, 0, "submitting an empty encoder");
  if (submitted_) return gpu_fail(GpuErrorKind::InvalidArgument, 0, "encoder submitted twice");
  submitted_ = true;
  if (in_pass_) fault(GpuErrorKind::InvalidArgument, 0, "submitted with a render pass still open");
  if (error_) return std::unexpected(*error_);
  VkResult r = vkEndCommandBuffer(commands_);
  if (r != VK_SUCCESS) return vk_fail(r, "ending a command buffer");
  return gpu_->submit(commands_);
}

}  // namespace vantor::gpu
