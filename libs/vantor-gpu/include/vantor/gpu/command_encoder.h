#pragma once
// Records GPU work into one command buffer: texture uploads, render passes (one colour target,
// optionally multisampled with a resolve target, optional depth), draws, and texture-to-buffer
// copies; `submit` runs it and waits for the GPU. The layout transitions between these uses are
// inserted automatically.
//
// Argument faults found while recording (a wrong size, a draw outside a pass) do not stop the
// recording: the first one is kept and returned by `submit`, which then submits nothing.
// An encoder is used by one thread; several encoders may record and submit at once.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <vulkan/vulkan_core.h>

#include "vantor/gpu/gpu_error.h"
#include "vantor/gpu/gpu_instance.h"
#include "vantor/gpu/render_pipeline.h"
#include "vantor/gpu/resources.h"

namespace vantor::gpu {

struct ColorAttachment {
  const Texture* target = nullptr;           // needs TextureUsage::RenderAttachment
  const Texture* resolve_target = nullptr;   // single-sample texture for a multisampled target
  std::array<double, 4> clear{0.0, 0.0, 0.0, 1.0};  // red, green, blue, alpha
};

struct DepthAttachment {
  const Texture* target = nullptr;
  float clear_depth = 1.0f;
};

enum class IndexFormat : std::uint8_t { Uint16, Uint32 };

class CommandEncoder {
 public:
  static GpuResult<CommandEncoder> create(const GpuInstance& gpu);

  CommandEncoder() = default;
  CommandEncoder(CommandEncoder&& other) noexcept { *this = std::move(other); }
  CommandEncoder& operator=(CommandEncoder&& other) noexcept;
  ~CommandEncoder() { release(); }

  // Uploads `data` into the whole of `texture` (CopyDst usage): rows of `bytes_per_row` bytes,
  // one row per block row. `data` must hold at least bytes_per_row x block rows bytes, and
  // bytes_per_row at least one row of blocks; extra bytes are not read. Afterwards the
  // texture is ready for sampling.
  void write_texture(const Texture& texture, std::span<const std::uint8_t> data, std::uint32_t bytes_per_row);

  // Begins a pass that clears its attachments; every attachment must have the same size.
  void begin_render_pass(const ColorAttachment& color, const std::optional<DepthAttachment>& depth = std::nullopt);
  void set_pipeline(const RenderPipeline& pipeline);
  void set_bind_group(std::uint32_t index, const BindGroup& group);
  void set_vertex_buffer(std::uint32_t slot, const Buffer& buffer, std::uint64_t offset = 0);
  void set_index_buffer(const Buffer& buffer, IndexFormat format, std::uint64_t offset = 0);
  void draw(std::uint32_t vertex_count, std::uint32_t instance_count = 1, std::uint32_t first_vertex = 0,
            std::uint32_t first_instance = 0);
  void draw_indexed(std::uint32_t index_count, std::uint32_t instance_count = 1, std::uint32_t first_index = 0,
                    std::int32_t base_vertex = 0, std::uint32_t first_instance = 0);
  void end_render_pass();

  // Copies the whole of `texture` (CopySrc usage) into `buffer` (CopyDst usage) from offset 0:
  // rows of `bytes_per_row` bytes, one per block row; the buffer must be large enough.
  void copy_texture_to_buffer(const Texture& texture, const Buffer& buffer, std::uint32_t bytes_per_row);

  // Ends recording, submits, and blocks until the GPU has finished. The encoder is spent.
  GpuResult<void> submit();

 private:
  void fault(GpuErrorKind kind, std::int64_t value, std::string message);
  bool recording() const noexcept { return commands_ != VK_NULL_HANDLE && !error_ && !submitted_; }
  void transition(const Texture& texture, VkImageLayout to);
  void release() noexcept;

  const GpuInstance* gpu_ = nullptr;
  VkCommandPool pool_ = VK_NULL_HANDLE;
  VkCommandBuffer commands_ = VK_NULL_HANDLE;
  std::vector<Buffer> staging_;  // upload sources, kept until the work is done
  std::optional<GpuError> error_;
  const RenderPipeline* pipeline_ = nullptr;
  bool in_pass_ = false;
  bool submitted_ = false;
  std::vector<const Texture*> pass_targets_;
};

}  // namespace vantor::gpu
