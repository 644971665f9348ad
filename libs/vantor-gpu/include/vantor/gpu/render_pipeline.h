#pragma once
// Render pipelines: a vertex and a fragment entry point of one shader module, the vertex
// buffer layouts, the primitive state (topology, winding, culling, fill or line mode), one
// colour target, an optional depth target and the sample count. Viewport and scissor are set by
// the render pass (the whole target, y pointing up as in the shaders' clip space).

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <vulkan/vulkan_core.h>

#include "vantor/gpu/gpu_error.h"
#include "vantor/gpu/gpu_instance.h"
#include "vantor/gpu/resources.h"
#include "vantor/gpu/texture_format.h"

namespace vantor::gpu {

enum class VertexFormat : std::uint8_t { Float32, Float32x2, Float32x3, Float32x4, Uint32, Unorm8x4 };

struct VertexAttribute {
  VertexFormat format = VertexFormat::Float32x3;
  std::uint32_t offset = 0;
  std::uint32_t location = 0;
};

struct VertexBufferLayout {
  std::uint32_t stride = 0;
  std::vector<VertexAttribute> attributes;
};

enum class Topology : std::uint8_t { TriangleList, TriangleStrip, LineList, LineStrip, PointList };
enum class FrontFace : std::uint8_t { Ccw, Cw };
enum class CullMode : std::uint8_t { None, Front, Back };
enum class PolygonMode : std::uint8_t { Fill, Line };
enum class CompareFunction : std::uint8_t { Never, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };
// Replace writes the fragment as it is (blending off); Alpha blends by the fragment's alpha.
enum class BlendMode : std::uint8_t { Replace, Alpha };

struct DepthState {
  TextureFormat format = TextureFormat::Depth32Float;
  bool write = true;
  CompareFunction compare = CompareFunction::Less;
};

struct RenderPipelineDesc {
  std::vector<const BindGroupLayout*> bind_group_layouts;  // group i is entry i
  const ShaderModule* shader = nullptr;
  std::string_view vertex_entry;
  std::string_view fragment_entry;
  std::vector<VertexBufferLayout> vertex_buffers;  // slot i is entry i
  Topology topology = Topology::TriangleList;
  FrontFace front_face = FrontFace::Ccw;
  CullMode cull_mode = CullMode::None;
  PolygonMode polygon_mode = PolygonMode::Fill;
  TextureFormat color_format = TextureFormat::Rgba8Unorm;
  BlendMode blend = BlendMode::Replace;
  std::optional<DepthState> depth;
  std::uint32_t sample_count = 1;
};

class RenderPipeline {
 public:
  // Fails with InvalidArgument for a missing shader or entry point (value 0) or a sample count
  // other than 1 and 4, with UnsupportedFormat when the colour format cannot be rendered to.
  static GpuResult<RenderPipeline> create(const GpuInstance& gpu, const RenderPipelineDesc& desc);

  RenderPipeline() = default;
  RenderPipeline(RenderPipeline&& other) noexcept { *this = std::move(other); }
  RenderPipeline& operator=(RenderPipeline&& other) noexcept;
  ~RenderPipeline() { release(); }

  VkPipeline pipeline() const noexcept { return pipeline_; }
  // Kept with the pipeline: binding groups needs it.
  VkPipelineLayout layout() const noexcept { return layout_; }
  TextureFormat color_format() const noexcept { return color_format_; }
  std::uint32_t sample_count() const noexcept { return sample_count_; }

 private:
  void release() noexcept;

  VkDevice device_ = VK_NULL_HANDLE;
  VkPipelineLayout layout_ = VK_NULL_HANDLE;
  VkPipeline pipeline_ = VK_NULL_HANDLE;
  TextureFormat color_format_ = TextureFormat::Rgba8Unorm;
  std::uint32_t sample_count_ = 1;
};

}  // namespace vantor::gpu
