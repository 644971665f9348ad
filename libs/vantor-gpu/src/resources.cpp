/*
 * Creates and owns the Vulkan objects behind textures, host-mapped buffers, samplers, bind group
 * layouts and bind groups. Each is built by a static create that checks its arguments against
 * device limits and returns a GpuResult error instead of a half-built object. Each type holds the
 * device handle plus its own handles. Move assignment releases the target's handles before taking
 * the source's and leaving them null, and release does nothing once the device handle is null.
 * BindGroup::create checks resources binding by binding against a BindGroupLayout's stored
 * entries, reading handles and creation settings through the Texture, Buffer and Sampler
 * accessors.
 */
#include "vantor/gpu/resources.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include <fmt/format.h>

#include "vk_util.h"

namespace vantor::gpu {

namespace {

// Builds the image usage bits from the flag set. RenderAttachment becomes a depth-stencil
// attachment when the format has depth or stencil, and a color attachment otherwise, so
// Depth32Float with RenderAttachment and TextureBinding gives DEPTH_STENCIL_ATTACHMENT plus
// SAMPLED. A usage with none of the four flags yields 0, which Texture::create rejects.
VkImageUsageFlags vk_image_usage(TextureUsage usage, TextureFormat format) {
  VkImageUsageFlags flags = 0;
  if (flags_has(usage, TextureUsage::CopySrc)) flags |= VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
  if (flags_has(usage, TextureUsage::CopyDst)) flags |= VK_IMAGE_USAGE_TRANSFER_DST_BIT;
  if (flags_has(usage, TextureUsage::TextureBinding)) flags |= VK_IMAGE_USAGE_SAMPLED_BIT;
  if (flags_has(usage, TextureUsage::RenderAttachment)) {
    flags |= (texture_format_has_depth(format) || texture_format_has_stencil(format))
                 ? VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT
                 : VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
  }
  return flags;
}

// ClampToEdge and any value outside the listed cases fall through to clamp-to-edge; no mode maps
// to clamp-to-border.
VkSamplerAddressMode vk_address(AddressMode mode) {
  switch (mode) {
    case AddressMode::Repeat: return VK_SAMPLER_ADDRESS_MODE_REPEAT;
    case AddressMode::MirrorRepeat: return VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT;
    case AddressMode::ClampToEdge: break;
  }
  return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
}

VkFilter vk_filter(FilterMode mode) { return mode == FilterMode::Linear ? VK_FILTER_LINEAR : VK_FILTER_NEAREST; }

// Both sampler binding kinds share one Vulkan descriptor type, and every other binding type falls
// to the default case and becomes a sampled image.
VkDescriptorType vk_descriptor(BindingType type) {
  switch (type) {
    case BindingType::UniformBuffer: return VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
    case BindingType::FilteringSampler:
    case BindingType::NonFilteringSampler: return VK_DESCRIPTOR_TYPE_SAMPLER;
    default: return VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
  }
}

// Derived from vk_descriptor, so any binding type that reaches its default case counts as a
// texture binding.
bool is_texture_binding(BindingType type) { return vk_descriptor(type) == VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE; }

// Matches a texture binding to the format's sample kind. Both float binding types accept only
// Float formats, so a Uint format such as r32uint fails a FilterableFloatTexture binding.
// Non-texture binding types always return false.
bool takes_sample_kind(BindingType type, SampleKind kind) {
  switch (type) {
    case BindingType::FilterableFloatTexture:
    case BindingType::UnfilterableFloatTexture: return kind == SampleKind::Float;
    case BindingType::UintTexture: return kind == SampleKind::Uint;
    case BindingType::SintTexture: return kind == SampleKind::Sint;
    case BindingType::DepthTexture: return kind == SampleKind::Depth;
    default: return false;
  }
}

}  // namespace

// ---- Texture ----

GpuResult<Texture> Texture::create(const GpuInstance& gpu, const TextureDesc& desc) {
  const std::uint32_t max_side = gpu.limits().max_texture_dimension_2d;
  // Both sides are bounded by max_texture_dimension_2d. The reported value is 0 for an empty side
  // and otherwise the larger side, so 5000 x 300 against a limit of 4096 reports 5000.
  if (desc.width == 0 || desc.height == 0 || desc.width > max_side || desc.height > max_side) {
    const std::uint32_t offending = (desc.width == 0 || desc.height == 0) ? 0 : std::max(desc.width, desc.height);
    return gpu_fail(GpuErrorKind::InvalidArgument, offending,
                    fmt::format("texture of {} x {} (sides must be 1 to {})", desc.width, desc.height, max_side));
  }
  // Only single-sample and 4x multisample are accepted. The count is later cast straight to
  // VkSampleCountFlagBits, whose bit values 1 and 4 equal the counts.
  if (desc.sample_count != 1 && desc.sample_count != 4) {
    return gpu_fail(GpuErrorKind::InvalidArgument, desc.sample_count,
                    fmt::format("texture sample count {} (1 or 4)", desc.sample_count));
  }
  const VkFormat vk_format = texture_format_vk(desc.format);
  const VkImageUsageFlags usage = vk_image_usage(desc.usage, desc.format);
  if (usage == 0) return gpu_fail(GpuErrorKind::InvalidArgument, 0, "texture without a usage");

  VkImageFormatProperties props{};
  // Asks the device whether this format, tiling and usage combination exists at all, then checks
  // the sample count and extent against the reply. Any failure is reported as UnsupportedFormat,
  // carrying the format's enum value.
  VkResult r = vkGetPhysicalDeviceImageFormatProperties(gpu.physical_device(), vk_format, VK_IMAGE_TYPE_2D,
                                                        VK_IMAGE_TILING_OPTIMAL, usage, 0, &props);
  const auto samples = static_cast<VkSampleCountFlagBits>(desc.sample_count);
  if (r != VK_SUCCESS || !(props.sampleCounts & samples) || desc.width > props.maxExtent.width ||
      desc.height > props.maxExtent.height) {
    return gpu_fail(GpuErrorKind::UnsupportedFormat, static_cast<std::int64_t>(desc.format),
                    fmt::format("the device cannot make a {} x {} {} texture with {} sample(s) for this use",
                                desc.width, desc.height, texture_format_name(desc.format), desc.sample_count));
  }

  Texture t;
  t.device_ = gpu.device();
  t.desc_ = desc;
  // One 2D layer and one mip level. The image starts in the UNDEFINED layout, so its contents are
  // undefined until written.
  VkImageCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
  info.imageType = VK_IMAGE_TYPE_2D;
  info.format = vk_format;
  info.extent = {desc.width, desc.height, 1};
  info.mipLevels = 1;
  info.arrayLayers = 1;
  info.samples = samples;
  info.tiling = VK_IMAGE_TILING_OPTIMAL;
  info.usage = usage;
  info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
  r = vkCreateImage(t.device_, &info, nullptr, &t.image_);
  if (r != VK_SUCCESS) {
    t.image_ = VK_NULL_HANDLE;
    return vk_fail(r, "creating a texture");
  }

  VkMemoryRequirements req;
  vkGetImageMemoryRequirements(t.device_, t.image_, &req);
  // UINT32_MAX is the no-match result of find_memory_type, checked next; device-local is passed as
  // the preferred property.
  std::uint32_t type = gpu.find_memory_type(req.memoryTypeBits, 0, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
  if (type == UINT32_MAX) return gpu_fail(GpuErrorKind::OutOfMemory, static_cast<std::int64_t>(req.size), "no memory type for a texture");
  VkMemoryAllocateInfo alloc{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
  alloc.allocationSize = req.size;
  alloc.memoryTypeIndex = type;
  r = vkAllocateMemory(t.device_, &alloc, nullptr, &t.memory_);
  if (r != VK_SUCCESS) {
    t.memory_ = VK_NULL_HANDLE;
    return gpu_fail(GpuErrorKind::OutOfMemory, static_cast<std::int64_t>(req.size),
                    fmt::format("allocating {} bytes for a texture ({})", req.size, vk_result_name(r)));
  }
  r = vkBindImageMemory(t.device_, t.image_, t.memory_, 0);
  if (r != VK_SUCCESS) return vk_fail(r, "binding texture memory");

  VkImageViewCreateInfo view{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
  view.image = t.image_;
  view.viewType = VK_IMAGE_VIEW_TYPE_2D;
  view.format = vk_format;
  // aspect_of picks the aspect bits from the format. The range covers mip 0 and layer 0 only,
  // matching the one-level, one-layer image.
  view.subresourceRange = {aspect_of(desc.format), 0, 1, 0, 1};
  if (texture_format_has_depth(desc.format) && texture_format_has_stencil(desc.format) &&
      flags_has(desc.usage, TextureUsage::TextureBinding)) {
    view.subresourceRange.aspectMask = VK_IMAGE_ASPECT_DEPTH_BIT;  // a sampled view takes one aspect
  }
  r = vkCreateImageView(t.device_, &view, nullptr, &t.view_);
  if (r != VK_SUCCESS) {
    t.view_ = VK_NULL_HANDLE;
    return vk_fail(r, "creating a texture view");
  }
  return t;
}

// Releases this texture's own handles before taking the other's, and leaves the other with null
// handles so its release does nothing. desc_ is copied because it holds no handles.
Texture& Texture::operator=(Texture&& other) noexcept {
  if (this != &other) {
    release();
    device_ = std::exchange(other.device_, VK_NULL_HANDLE);
    image_ = std::exchange(other.image_, VK_NULL_HANDLE);
    view_ = std::exchange(other.view_, VK_NULL_HANDLE);
    memory_ = std::exchange(other.memory_, VK_NULL_HANDLE);
    desc_ = other.desc_;
    layout_ = std::exchange(other.layout_, VK_IMAGE_LAYOUT_UNDEFINED);
  }
  return *this;
}

// A null device marks an empty or moved-from texture. The view is destroyed before the image it
// refers to, and the memory is freed after the image bound to it.
void Texture::release() noexcept {
  if (!device_) return;
  if (view_) vkDestroyImageView(device_, view_, nullptr);
  if (image_) vkDestroyImage(device_, image_, nullptr);
  if (memory_) vkFreeMemory(device_, memory_, nullptr);
  view_ = VK_NULL_HANDLE;
  image_ = VK_NULL_HANDLE;
  memory_ = VK_NULL_HANDLE;
  device_ = VK_NULL_HANDLE;
}

// ---- Buffer ----

GpuResult<Buffer> Buffer::create(const GpuInstance& gpu, std::uint64_t size, BufferUsage usage, Fill fill) {
  const std::uint64_t max_size = gpu.limits().max_buffer_size;
  // A max_buffer_size of 0 disables the upper bound, leaving only the zero-size check.
  if (size == 0 || (max_size != 0 && size > max_size)) {
    return gpu_fail(GpuErrorKind::InvalidArgument, static_cast<std::int64_t>(size),
                    fmt::format("buffer of {} bytes (1 to {})", size, max_size));
  }
  VkBufferUsageFlags flags = 0;
  if (flags_has(usage, BufferUsage::CopySrc)) flags |= VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
  if (flags_has(usage, BufferUsage::CopyDst)) flags |= VK_BUFFER_USAGE_TRANSFER_DST_BIT;
  if (flags_has(usage, BufferUsage::Uniform)) flags |= VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT;
  if (flags_has(usage, BufferUsage::Vertex)) flags |= VK_BUFFER_USAGE_VERTEX_BUFFER_BIT;
  if (flags_has(usage, BufferUsage::Index)) flags |= VK_BUFFER_USAGE_INDEX_BUFFER_BIT;
  if (flags == 0) flags = VK_BUFFER_USAGE_TRANSFER_DST_BIT;  // map-read only: still a valid buffer

  Buffer b;
  b.device_ = gpu.device();
  b.size_ = size;
  b.usage_ = usage;
  VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
  info.size = size;
  info.usage = flags;
  info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  VkResult r = vkCreateBuffer(b.device_, &info, nullptr, &b.buffer_);
  if (r != VK_SUCCESS) {
    b.buffer_ = VK_NULL_HANDLE;
    return vk_fail(r, "creating a buffer");
  }
  VkMemoryRequirements req;
  vkGetBufferMemoryRequirements(b.device_, b.buffer_, &req);
  // Memory must be host-visible because the buffer stays mapped. MapRead buffers also prefer
  // host-cached memory for reading back on the host; other buffers prefer coherent memory only.
  const VkMemoryPropertyFlags preferred =
      flags_has(usage, BufferUsage::MapRead)
          ? VK_MEMORY_PROPERTY_HOST_CACHED_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT
          : VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
  std::uint32_t type = gpu.find_memory_type(req.memoryTypeBits, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT, preferred);
  if (type == UINT32_MAX) return gpu_fail(GpuErrorKind::OutOfMemory, static_cast<std::int64_t>(size), "no host-visible memory for a buffer");
  // Records whether the chosen type is coherent. When it is not, write, read and the zero fill
  // below flush or invalidate the mapping by hand.
  b.coherent_ = gpu.memory_type_coherent(type);
  VkMemoryAllocateInfo alloc{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
  alloc.allocationSize = req.size;
  alloc.memoryTypeIndex = type;
  r = vkAllocateMemory(b.device_, &alloc, nullptr, &b.memory_);
  if (r != VK_SUCCESS) {
    b.memory_ = VK_NULL_HANDLE;
    return gpu_fail(GpuErrorKind::OutOfMemory, static_cast<std::int64_t>(size),
                    fmt::format("allocating {} bytes for a buffer ({})", size, vk_result_name(r)));
  }
  r = vkBindBufferMemory(b.device_, b.buffer_, b.memory_, 0);
  if (r != VK_SUCCESS) return vk_fail(r, "binding buffer memory");
  void* mapped = nullptr;
  // The whole allocation is mapped once here and stays mapped for the buffer's life; write and
  // read go through mapped_ directly.
  r = vkMapMemory(b.device_, b.memory_, 0, VK_WHOLE_SIZE, 0, &mapped);
  if (r != VK_SUCCESS) return vk_fail(r, "mapping a buffer");
  b.mapped_ = static_cast<std::uint8_t*>(mapped);
  // Fill::Unset skips zeroing, for callers that overwrite every byte next. Otherwise all size
  // bytes are zeroed and, on non-coherent memory, flushed so the device sees the zeros.
  if (fill == Fill::Unset) return b;
  std::memset(b.mapped_, 0, size);
  if (!b.coherent_) {
    VkMappedMemoryRange range{VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE, nullptr, b.memory_, 0, VK_WHOLE_SIZE};
    vkFlushMappedMemoryRanges(b.device_, 1, &range);
  }
  return b;
}

GpuResult<Buffer> Buffer::create_init(const GpuInstance& gpu, std::span<const std::byte> contents, BufferUsage usage) {
  // A contents span of zero bytes fails here as a zero-size buffer.
  auto b = create(gpu, contents.size(), usage, Fill::Unset);  // every byte is written next
  if (!b) return b;
  // A write error is converted to this function's result type. Since the size matches, the write
  // can fail only on the flush.
  if (auto w = b->write(0, contents); !w) return std::unexpected(w.error());
  return b;
}

GpuResult<void> Buffer::write(std::uint64_t offset, std::span<const std::byte> bytes) {
  // Tests offset first so size_ - offset cannot wrap. For a 16-byte buffer, offset 12 with 8 bytes
  // fails because 8 > 4, and the error value is the end the write would reach, 20; offset 20 fails
  // on the first test.
  if (!mapped_ || offset > size_ || bytes.size() > size_ - offset) {
    return gpu_fail(GpuErrorKind::InvalidArgument, static_cast<std::int64_t>(offset + bytes.size()),
                    fmt::format("writing {} bytes at {} into a buffer of {}", bytes.size(), offset, size_));
  }
  // memcpy is skipped for an empty span, whose data pointer may be null. A zero-byte write at
  // offset size_ still passes.
  if (!bytes.empty()) std::memcpy(mapped_ + offset, bytes.data(), bytes.size());
  if (!coherent_) {
    // Flushes the whole mapping, not just the written range. Offset 0 with VK_WHOLE_SIZE needs no
    // rounding to the non-coherent atom size.
    VkMappedMemoryRange range{VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE, nullptr, memory_, 0, VK_WHOLE_SIZE};
    VkResult r = vkFlushMappedMemoryRanges(device_, 1, &range);
    if (r != VK_SUCCESS) return vk_fail(r, "flushing a buffer");
  }
  return {};
}

// Returns all size_ bytes as a view into the mapping, which lasts only until release frees the
// memory. On non-coherent memory the range is invalidated first, so device writes become visible
// to the host.
GpuResult<std::span<const std::uint8_t>> Buffer::read() const {
  if (!mapped_) return gpu_fail(GpuErrorKind::InvalidArgument, 0, "reading an empty buffer");
  if (!coherent_) {
    VkMappedMemoryRange range{VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE, nullptr, memory_, 0, VK_WHOLE_SIZE};
    VkResult r = vkInvalidateMappedMemoryRanges(device_, 1, &range);
    if (r != VK_SUCCESS) return vk_fail(r, "reading a buffer back");
  }
  return std::span<const std::uint8_t>(mapped_, size_);
}

// coherent_ and usage_ are copied while size_ is zeroed in the source. A moved-from buffer
// therefore has no mapping and size 0, and its read and write fail.
Buffer& Buffer::operator=(Buffer&& other) noexcept {
  if (this != &other) {
    release();
    device_ = std::exchange(other.device_, VK_NULL_HANDLE);
    buffer_ = std::exchange(other.buffer_, VK_NULL_HANDLE);
    memory_ = std::exchange(other.memory_, VK_NULL_HANDLE);
    mapped_ = std::exchange(other.mapped_, nullptr);
    coherent_ = other.coherent_;
    size_ = std::exchange(other.size_, 0);
    usage_ = other.usage_;
  }
  return *this;
}

// Destroys the buffer before freeing the memory bound to it.
void Buffer::release() noexcept {
  if (!device_) return;
  if (buffer_) vkDestroyBuffer(device_, buffer_, nullptr);
  if (memory_) vkFreeMemory(device_, memory_, nullptr);  // unmaps too
  buffer_ = VK_NULL_HANDLE;
  memory_ = VK_NULL_HANDLE;
  mapped_ = nullptr;
  device_ = VK_NULL_HANDLE;
}

// ---- Sampler ----

GpuResult<Sampler> Sampler::create(const GpuInstance& gpu, const SamplerDesc& desc) {
  Sampler s;
  s.device_ = gpu.device();
  // The desc is kept so filtering() can be answered later without querying Vulkan.
  s.desc_ = desc;
  VkSamplerCreateInfo info{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
  info.magFilter = vk_filter(desc.mag_filter);
  info.minFilter = vk_filter(desc.min_filter);
  info.mipmapMode = desc.mipmap_filter == FilterMode::Linear ? VK_SAMPLER_MIPMAP_MODE_LINEAR
                                                            : VK_SAMPLER_MIPMAP_MODE_NEAREST;
  info.addressModeU = vk_address(desc.address_u);
  info.addressModeV = vk_address(desc.address_v);
  info.addressModeW = vk_address(desc.address_w);
  info.minLod = desc.lod_min_clamp;
  info.maxLod = desc.lod_max_clamp;
  // Anisotropy stays disabled because its enable flag is left zero, so this is only the neutral
  // 1.0.
  info.maxAnisotropy = 1.0f;
  // The border color matters only for clamp-to-border addressing, which vk_address never returns.
  info.borderColor = VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK;
  VkResult r = vkCreateSampler(s.device_, &info, nullptr, &s.sampler_);
  if (r != VK_SUCCESS) {
    s.sampler_ = VK_NULL_HANDLE;
    return vk_fail(r, "creating a sampler");
  }
  return s;
}

// True when any of the three filters is linear. BindGroup::create uses this to refuse such a
// sampler on a NonFilteringSampler binding.
bool Sampler::filtering() const noexcept {
  return desc_.mag_filter == FilterMode::Linear || desc_.min_filter == FilterMode::Linear ||
         desc_.mipmap_filter == FilterMode::Linear;
}

Sampler& Sampler::operator=(Sampler&& other) noexcept {
  if (this != &other) {
    release();
    device_ = std::exchange(other.device_, VK_NULL_HANDLE);
    sampler_ = std::exchange(other.sampler_, VK_NULL_HANDLE);
    desc_ = other.desc_;
  }
  return *this;
}

void Sampler::release() noexcept {
  // Also serves as the moved-from reset: both handles end null whether or not a sampler existed.
  if (device_ && sampler_) vkDestroySampler(device_, sampler_, nullptr);
  sampler_ = VK_NULL_HANDLE;
  device_ = VK_NULL_HANDLE;
}

// ---- BindGroupLayout ----

GpuResult<BindGroupLayout> BindGroupLayout::create(const GpuInstance& gpu, std::span<const BindGroupLayoutEntry> entries) {
  std::vector<VkDescriptorSetLayoutBinding> bindings;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& e = entries[i];
    // Compares each entry against every earlier one, so the second of two entries sharing a
    // binding number is the one reported. Binding numbers need not be contiguous.
    for (std::size_t j = 0; j < i; ++j) {
      if (entries[j].binding == e.binding) {
        return gpu_fail(GpuErrorKind::InvalidArgument, e.binding, fmt::format("binding {} declared twice", e.binding));
      }
    }
    VkDescriptorSetLayoutBinding b{};
    b.binding = e.binding;
    b.descriptorType = vk_descriptor(e.type);
    b.descriptorCount = 1;
    // Only vertex and fragment visibility are translated; an entry with neither gets stage flags
    // 0.
    if (flags_has(e.visibility, ShaderStage::Vertex)) b.stageFlags |= VK_SHADER_STAGE_VERTEX_BIT;
    if (flags_has(e.visibility, ShaderStage::Fragment)) b.stageFlags |= VK_SHADER_STAGE_FRAGMENT_BIT;
    bindings.push_back(b);
  }
  BindGroupLayout l;
  l.device_ = gpu.device();
  // The entries are kept so BindGroup::create can check each resource against its declared type.
  l.entries_.assign(entries.begin(), entries.end());
  VkDescriptorSetLayoutCreateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
  info.bindingCount = static_cast<std::uint32_t>(bindings.size());
  info.pBindings = bindings.data();
  VkResult r = vkCreateDescriptorSetLayout(l.device_, &info, nullptr, &l.layout_);
  if (r != VK_SUCCESS) {
    l.layout_ = VK_NULL_HANDLE;
    return vk_fail(r, "creating a bind group layout");
  }
  return l;
}

BindGroupLayout& BindGroupLayout::operator=(BindGroupLayout&& other) noexcept {
  if (this != &other) {
    release();
    device_ = std::exchange(other.device_, VK_NULL_HANDLE);
    layout_ = std::exchange(other.layout_, VK_NULL_HANDLE);
    entries_ = std::move(other.entries_);
  }
  return *this;
}

void BindGroupLayout::release() noexcept {
  if (device_ && layout_) vkDestroyDescriptorSetLayout(device_, layout_, nullptr);
  layout_ = VK_NULL_HANDLE;
  device_ = VK_NULL_HANDLE;
}

// ---- BindGroup ----

GpuResult<BindGroup> BindGroup::create(const GpuInstance& gpu, const BindGroupLayout& layout,
                                       std::span<const BindGroupEntry> entries) {
  // The first pass requires each given binding number to appear exactly once and to be declared in
  // the layout. Declared bindings with no resource are caught in the second pass.
  const auto& declared = layout.entries();
  for (const auto& e : entries) {
    auto n = std::count_if(entries.begin(), entries.end(), [&](const BindGroupEntry& o) { return o.binding == e.binding; });
    bool known = std::any_of(declared.begin(), declared.end(), [&](const BindGroupLayoutEntry& d) { return d.binding == e.binding; });
    if (n != 1 || !known) {
      return gpu_fail(GpuErrorKind::InvalidArgument, e.binding,
                      fmt::format("binding {} is given {} or not in the layout", e.binding, n != 1 ? "twice" : "but is"));
    }
  }

  BindGroup g;
  // Both vectors are sized to the layout before any write takes their addresses. The writes hold
  // pointers into them, so they must not grow before vkUpdateDescriptorSets. Slot i serves
  // declared entry i, and only one of the two vectors is used per slot.
  std::vector<VkDescriptorBufferInfo> buffers(declared.size());
  std::vector<VkDescriptorImageInfo> images(declared.size());
  std::vector<VkWriteDescriptorSet> writes;
  std::uint32_t uniform_count = 0, image_count = 0, sampler_count = 0;
  for (std::size_t i = 0; i < declared.size(); ++i) {
    const BindGroupLayoutEntry& d = declared[i];
    auto it = std::find_if(entries.begin(), entries.end(), [&](const BindGroupEntry& e) { return e.binding == d.binding; });
    if (it == entries.end()) {
      return gpu_fail(GpuErrorKind::InvalidArgument, d.binding, fmt::format("binding {} has no resource", d.binding));
    }
    auto wrong = [&](std::string_view why) {
      return gpu_fail(GpuErrorKind::InvalidArgument, d.binding, fmt::format("binding {}: {}", d.binding, why));
    };
    VkWriteDescriptorSet w{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
    w.dstBinding = d.binding;
    w.descriptorCount = 1;
    w.descriptorType = vk_descriptor(d.type);
    // The buffer must be valid and made with Uniform usage; the descriptor covers it from offset 0
    // to its end.
    if (d.type == BindingType::UniformBuffer) {
      if (!it->buffer || !it->buffer->valid() || !flags_has(it->buffer->usage(), BufferUsage::Uniform)) {
        return wrong("needs a uniform buffer");
      }
      buffers[i] = {it->buffer->buffer(), 0, VK_WHOLE_SIZE};
      w.pBufferInfo = &buffers[i];
      ++uniform_count;
    } else if (is_texture_binding(d.type)) {
      const Texture* t = it->texture;
      // Multisampled textures and textures made without TextureBinding usage are refused before
      // the format check.
      if (!t || !t->valid() || !flags_has(t->desc().usage, TextureUsage::TextureBinding) || t->desc().sample_count != 1) {
        return wrong("needs a single-sample texture made for binding");
      }
      if (!takes_sample_kind(d.type, texture_format_sample_kind(t->format()))) {
        return gpu_fail(GpuErrorKind::UnsupportedFormat, static_cast<std::int64_t>(t->format()),
                        fmt::format("binding {} cannot sample a {} texture", d.binding, texture_format_name(t->format())));
      }
      // Depth bindings name the depth-stencil read-only layout and the others shader read-only;
      // the image is expected in that layout whenever the group is used.
      images[i] = {VK_NULL_HANDLE, t->view(),
                   d.type == BindingType::DepthTexture ? VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL
                                                       : VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
      w.pImageInfo = &images[i];
      // The group keeps raw pointers to the bound textures, in layout order.
      g.textures_.push_back(t);
      ++image_count;
    } else {
      // Every remaining binding type is a sampler. FilteringSampler accepts any sampler, but
      // NonFilteringSampler refuses one with any linear filter.
      if (!it->sampler || !it->sampler->sampler()) return wrong("needs a sampler");
      if (d.type == BindingType::NonFilteringSampler && it->sampler->filtering()) {
        return wrong("a non-filtering binding cannot take a linear sampler");
      }
      images[i] = {it->sampler->sampler(), VK_NULL_HANDLE, VK_IMAGE_LAYOUT_UNDEFINED};
      w.pImageInfo = &images[i];
      ++sampler_count;
    }
    writes.push_back(w);
  }

  // The pool is sized exactly for this one set: a layout with a uniform at 0, a texture at 1 and a
  // sampler at 2 gives three sizes, each of count 1.
  std::vector<VkDescriptorPoolSize> sizes;
  if (uniform_count) sizes.push_back({VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, uniform_count});
  if (image_count) sizes.push_back({VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, image_count});
  if (sampler_count) sizes.push_back({VK_DESCRIPTOR_TYPE_SAMPLER, sampler_count});
  // Vulkan requires at least one pool size, so a layout with no bindings still gets one
  // uniform-buffer size of count 1.
  if (sizes.empty()) sizes.push_back({VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 1});

  g.device_ = gpu.device();
  VkDescriptorPoolCreateInfo pool{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
  pool.maxSets = 1;
  pool.poolSizeCount = static_cast<std::uint32_t>(sizes.size());
  pool.pPoolSizes = sizes.data();
  VkResult r = vkCreateDescriptorPool(g.device_, &pool, nullptr, &g.pool_);
  if (r != VK_SUCCESS) {
    g.pool_ = VK_NULL_HANDLE;
    return vk_fail(r, "creating a bind group");
  }
  VkDescriptorSetLayout set_layout = layout.layout();
  VkDescriptorSetAllocateInfo alloc{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
  alloc.descriptorPool = g.pool_;
  alloc.descriptorSetCount = 1;
  alloc.pSetLayouts = &set_layout;
  r = vkAllocateDescriptorSets(g.device_, &alloc, &g.set_);
  if (r != VK_SUCCESS) {
    g.set_ = VK_NULL_HANDLE;
    return vk_fail(r, "allocating a bind group");
  }
  // dstSet is known only after allocation, so it is filled into every write before the single
  // update call.
  for (auto& w : writes) w.dstSet = g.set_;
  vkUpdateDescriptorSets(g.device_, static_cast<std::uint32_t>(writes.size()), writes.data(), 0, nullptr);
  return g;
}

// textures_ is moved, so the source group keeps no texture pointers.
BindGroup& BindGroup::operator=(BindGroup&& other) noexcept {
  if (this != &other) {
    release();
    device_ = std::exchange(other.device_, VK_NULL_HANDLE);
    pool_ = std::exchange(other.pool_, VK_NULL_HANDLE);
    set_ = std::exchange(other.set_, VK_NULL_HANDLE);
    textures_ = std::move(other.textures_);
  }
  return *this;
}

void BindGroup::release() noexcept {
  if (device_ && pool_) vkDestroyDescriptorPool(device_, pool_, nullptr);  // frees the set
  pool_ = VK_NULL_HANDLE;
  set_ = VK_NULL_HANDLE;
  device_ = VK_NULL_HANDLE;
}

}  // namespace vantor::gpu
