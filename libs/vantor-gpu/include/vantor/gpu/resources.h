#pragma once
// GPU objects made on the shared device: textures (each with its default view), buffers,
// samplers, bind group layouts and bind groups. Each is a move-only owner that releases its
// Vulkan objects when destroyed; none may outlive the GpuInstance (which lives forever).
//
// Limits: a texture side must be 1 to the device's maxImageDimension2D; a buffer's size 1 to its
// maxBufferSize. Buffers live in host-visible memory and stay mapped: writes and reads go
// through the mapping, and are only valid while no submitted GPU work uses the buffer (every
// submission of this layer waits for the GPU, so between calls that always holds).

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include <vulkan/vulkan_core.h>

#include "vantor/gpu/gpu_error.h"
#include "vantor/gpu/gpu_instance.h"
#include "vantor/gpu/texture_format.h"

namespace vantor::gpu {

template <class E>
constexpr E flags_or(E a, E b) noexcept {
  return static_cast<E>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
template <class E>
constexpr bool flags_has(E set, E bit) noexcept {
  return (static_cast<std::uint32_t>(set) & static_cast<std::uint32_t>(bit)) != 0;
}

enum class TextureUsage : std::uint32_t {
  CopySrc = 1,
  CopyDst = 2,
  TextureBinding = 4,
  RenderAttachment = 8,
};
constexpr TextureUsage operator|(TextureUsage a, TextureUsage b) noexcept { return flags_or(a, b); }

struct TextureDesc {
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  TextureFormat format = TextureFormat::Rgba8Unorm;
  std::uint32_t sample_count = 1;  // 1 or 4
  TextureUsage usage = TextureUsage::TextureBinding;
};

class Texture {
 public:
  // A 2D texture with one mip level and one layer. Fails with InvalidArgument for a zero or
  // too large side or a sample count other than 1 and 4, with UnsupportedFormat when the
  // device cannot use the format for the asked usage.
  static GpuResult<Texture> create(const GpuInstance& gpu, const TextureDesc& desc);

  Texture() = default;
  Texture(Texture&& other) noexcept { *this = std::move(other); }
  Texture& operator=(Texture&& other) noexcept;
  ~Texture() { release(); }

  const TextureDesc& desc() const noexcept { return desc_; }
  std::uint32_t width() const noexcept { return desc_.width; }
  std::uint32_t height() const noexcept { return desc_.height; }
  TextureFormat format() const noexcept { return desc_.format; }
  VkImage image() const noexcept { return image_; }
  // The default view: the whole texture in its own format.
  VkImageView view() const noexcept { return view_; }
  bool valid() const noexcept { return image_ != VK_NULL_HANDLE; }

  // The layout the last recorded command left the texture in (tracked by CommandEncoder; a
  // texture is recorded into by one encoder at a time).
  VkImageLayout layout() const noexcept { return layout_; }
  void set_layout(VkImageLayout layout) const noexcept { layout_ = layout; }

 private:
  void release() noexcept;

  VkDevice device_ = VK_NULL_HANDLE;
  VkImage image_ = VK_NULL_HANDLE;
  VkImageView view_ = VK_NULL_HANDLE;
  VkDeviceMemory memory_ = VK_NULL_HANDLE;
  TextureDesc desc_;
  mutable VkImageLayout layout_ = VK_IMAGE_LAYOUT_UNDEFINED;
};

enum class BufferUsage : std::uint32_t {
  MapRead = 1,
  CopySrc = 2,
  CopyDst = 4,
  Uniform = 8,
  Vertex = 16,
  Index = 32,
};
constexpr BufferUsage operator|(BufferUsage a, BufferUsage b) noexcept { return flags_or(a, b); }

class Buffer {
 public:
  // What a new buffer holds: zeros, or whatever the memory held (for read-back buffers the GPU
  // fills before anything reads them; saves touching every byte twice).
  enum class Fill : std::uint8_t { Zero, Unset };

  // A buffer of `size` bytes, zero-filled unless asked otherwise.
  static GpuResult<Buffer> create(const GpuInstance& gpu, std::uint64_t size, BufferUsage usage, Fill fill = Fill::Zero);
  // A buffer holding a copy of `contents` (which must not be empty).
  static GpuResult<Buffer> create_init(const GpuInstance& gpu, std::span<const std::byte> contents,
                                       BufferUsage usage);

  Buffer() = default;
  Buffer(Buffer&& other) noexcept { *this = std::move(other); }
  Buffer& operator=(Buffer&& other) noexcept;
  ~Buffer() { release(); }

  std::uint64_t size() const noexcept { return size_; }
  BufferUsage usage() const noexcept { return usage_; }
  VkBuffer buffer() const noexcept { return buffer_; }
  bool valid() const noexcept { return buffer_ != VK_NULL_HANDLE; }

  // Copies `bytes` to `offset`; InvalidArgument when it would pass the end.
  GpuResult<void> write(std::uint64_t offset, std::span<const std::byte> bytes);
  // The whole contents as the GPU left them (after the submission that wrote them finished).
  GpuResult<std::span<const std::uint8_t>> read() const;

 private:
  void release() noexcept;

  VkDevice device_ = VK_NULL_HANDLE;
  VkBuffer buffer_ = VK_NULL_HANDLE;
  VkDeviceMemory memory_ = VK_NULL_HANDLE;
  std::uint8_t* mapped_ = nullptr;
  bool coherent_ = true;
  std::uint64_t size_ = 0;
  BufferUsage usage_ = BufferUsage::Uniform;
};

enum class AddressMode : std::uint8_t { ClampToEdge, Repeat, MirrorRepeat };
enum class FilterMode : std::uint8_t { Nearest, Linear };

struct SamplerDesc {
  AddressMode address_u = AddressMode::ClampToEdge;
  AddressMode address_v = AddressMode::ClampToEdge;
  AddressMode address_w = AddressMode::ClampToEdge;
  FilterMode mag_filter = FilterMode::Nearest;
  FilterMode min_filter = FilterMode::Nearest;
  FilterMode mipmap_filter = FilterMode::Nearest;
  float lod_min_clamp = 0.0f;
  float lod_max_clamp = 32.0f;
};

class Sampler {
 public:
  static GpuResult<Sampler> create(const GpuInstance& gpu, const SamplerDesc& desc);

  Sampler() = default;
  Sampler(Sampler&& other) noexcept { *this = std::move(other); }
  Sampler& operator=(Sampler&& other) noexcept;
  ~Sampler() { release(); }

  const SamplerDesc& desc() const noexcept { return desc_; }
  VkSampler sampler() const noexcept { return sampler_; }
  // True when any of its filters is linear (it may then only fill a filtering binding).
  bool filtering() const noexcept;

 private:
  void release() noexcept;

  VkDevice device_ = VK_NULL_HANDLE;
  VkSampler sampler_ = VK_NULL_HANDLE;
  SamplerDesc desc_;
};

enum class ShaderStage : std::uint32_t { Vertex = 1, Fragment = 2 };
constexpr ShaderStage operator|(ShaderStage a, ShaderStage b) noexcept { return flags_or(a, b); }

// What a binding holds. Texture bindings say which sample kind they take: a filterable float
// binding takes only formats that sample as floats; the unfilterable one takes the same formats
// (for non-filtering samplers); integer and depth formats need their own kinds.
enum class BindingType : std::uint8_t {
  UniformBuffer,
  FilterableFloatTexture,
  UnfilterableFloatTexture,
  UintTexture,
  SintTexture,
  DepthTexture,
  FilteringSampler,
  NonFilteringSampler,
};

struct BindGroupLayoutEntry {
  std::uint32_t binding = 0;
  ShaderStage visibility = ShaderStage::Fragment;
  BindingType type = BindingType::UniformBuffer;
};

class BindGroupLayout {
 public:
  static GpuResult<BindGroupLayout> create(const GpuInstance& gpu, std::span<const BindGroupLayoutEntry> entries);

  BindGroupLayout() = default;
  BindGroupLayout(BindGroupLayout&& other) noexcept { *this = std::move(other); }
  BindGroupLayout& operator=(BindGroupLayout&& other) noexcept;
  ~BindGroupLayout() { release(); }

  VkDescriptorSetLayout layout() const noexcept { return layout_; }
  const std::vector<BindGroupLayoutEntry>& entries() const noexcept { return entries_; }

 private:
  void release() noexcept;

  VkDevice device_ = VK_NULL_HANDLE;
  VkDescriptorSetLayout layout_ = VK_NULL_HANDLE;
  std::vector<BindGroupLayoutEntry> entries_;
};

// One resource for one binding: set exactly the member the layout's binding type asks for.
struct BindGroupEntry {
  std::uint32_t binding = 0;
  const Buffer* buffer = nullptr;    // the whole buffer (needs BufferUsage::Uniform)
  const Texture* texture = nullptr;  // its default view (needs TextureUsage::TextureBinding)
  const Sampler* sampler = nullptr;
};

class BindGroup {
 public:
  // Fails with InvalidArgument (value: the binding) when an entry is missing, doubled, of the
  // wrong kind, or a sampler or texture does not fit its binding type; with UnsupportedFormat
  // (value: the format) for a texture whose sample kind the binding does not take.
  static GpuResult<BindGroup> create(const GpuInstance& gpu, const BindGroupLayout& layout,
                                     std::span<const BindGroupEntry> entries);

  BindGroup() = default;
  BindGroup(BindGroup&& other) noexcept { *this = std::move(other); }
  BindGroup& operator=(BindGroup&& other) noexcept;
  ~BindGroup() { release(); }

  VkDescriptorSet set() const noexcept { return set_; }
  // The textures it binds (the encoder checks they were written before they are sampled).
  const std::vector<const Texture*>& textures() const noexcept { return textures_; }

 private:
  void release() noexcept;

  VkDevice device_ = VK_NULL_HANDLE;
  VkDescriptorPool pool_ = VK_NULL_HANDLE;
  VkDescriptorSet set_ = VK_NULL_HANDLE;
  std::vector<const Texture*> textures_;
};

}  // namespace vantor::gpu
