/*
 * Builds a graphics pipeline for dynamic rendering from a RenderPipelineDesc and owns its pipeline
 * and layout handles. create checks the description against the shader module and the device's
 * format support before making any Vulkan object. It then makes the pipeline layout from the bind
 * group layouts, and the pipeline with viewport and scissor left dynamic. The translation helpers
 * map the library's enums to Vulkan values, with a fixed fallback for values outside them. Move
 * assignment and release hand the handles over or destroy them; a null device handle marks that
 * nothing is owned.
 */
#include "vantor/gpu/render_pipeline.h"

#include <utility>

#include <fmt/format.h>

#include "vk_util.h"

namespace vantor::gpu {

namespace {

VkFormat vk_vertex_format(VertexFormat f) {
  switch (f) {
    case VertexFormat::Float32: return VK_FORMAT_R32_SFLOAT;
    case VertexFormat::Float32x2: return VK_FORMAT_R32G32_SFLOAT;
    case VertexFormat::Float32x3: return VK_FORMAT_R32G32B32_SFLOAT;
    case VertexFormat::Float32x4: return VK_FORMAT_R32G32B32A32_SFLOAT;
    case VertexFormat::Uint32: return VK_FORMAT_R32_UINT;
    case VertexFormat::Unorm8x4: return VK_FORMAT_R8G8B8A8_UNORM;
  }
  // Fallback for values outside the enum: three 32-bit floats.
  return VK_FORMAT_R32G32B32_SFLOAT;
}

VkPrimitiveTopology vk_topology(Topology t) {
  switch (t) {
    case Topology::TriangleStrip: return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP;
    case Topology::LineList: return VK_PRIMITIVE_TOPOLOGY_LINE_LIST;
    case Topology::LineStrip: return VK_PRIMITIVE_TOPOLOGY_LINE_STRIP;
    case Topology::PointList: return VK_PRIMITIVE_TOPOLOGY_POINT_LIST;
    case Topology::TriangleList: break;
  }
  // TriangleList and any unknown value both end up here.
  return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
}

VkCompareOp vk_compare(CompareFunction c) {
  switch (c) {
    case CompareFunction::Never: return VK_COMPARE_OP_NEVER;
    case CompareFunction::Less: return VK_COMPARE_OP_LESS;
    case CompareFunction::Equal: return VK_COMPARE_OP_EQUAL;
    case CompareFunction::LessEqual: return VK_COMPARE_OP_LESS_OR_EQUAL;
    case CompareFunction::Greater: return VK_COMPARE_OP_GREATER;
    case CompareFunction::NotEqual: return VK_COMPARE_OP_NOT_EQUAL;
    case CompareFunction::GreaterEqual: return VK_COMPARE_OP_GREATER_OR_EQUAL;
    case CompareFunction::Always: return VK_COMPARE_OP_ALWAYS;
  }
  // Unknown compare values fall back to Less.
  return VK_COMPARE_OP_LESS;
}

}  // namespace

// Every check that needs no Vulkan object runs first, so those errors leave nothing to clean up.
GpuResult<RenderPipeline> RenderPipeline::create(const GpuInstance& gpu, const RenderPipelineDesc& desc) {
  if (!desc.shader) return gpu_fail(GpuErrorKind::InvalidArgument, 0, "pipeline without a shader module");
  VkShaderModule vs = desc.shader->entry(desc.vertex_entry);
  VkShaderModule fs = desc.shader->entry(desc.fragment_entry);
  if (!vs || !fs) {
    return gpu_fail(GpuErrorKind::InvalidArgument, 0,
                    fmt::format("{} has no entry point \"{}\"", desc.shader->label(), vs ? desc.fragment_entry : desc.vertex_entry));
  }
  // Only 1 and 4 are accepted; they equal VK_SAMPLE_COUNT_1_BIT and VK_SAMPLE_COUNT_4_BIT, which
  // lets the cast further down use the number directly.
  if (desc.sample_count != 1 && desc.sample_count != 4) {
    return gpu_fail(GpuErrorKind::InvalidArgument, desc.sample_count, "pipeline sample count must be 1 or 4");
  }
  const VkFormat color_format = texture_format_vk(desc.color_format);
  // The colour format must be renderable, and with alpha blending also blendable; the format's
  // numeric value becomes the error code.
  if (!(gpu.format_features(color_format) & VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BIT)) {
    return gpu_fail(GpuErrorKind::UnsupportedFormat, static_cast<std::int64_t>(desc.color_format),
                    fmt::format("the device cannot render to {}", texture_format_name(desc.color_format)));
  }
  if (desc.blend == BlendMode::Alpha &&
      !(gpu.format_features(color_format) & VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BLEND_BIT)) {
    return gpu_fail(GpuErrorKind::UnsupportedFormat, static_cast<std::int64_t>(desc.color_format),
                    fmt::format("the device cannot blend into {}", texture_format_name(desc.color_format)));
  }
  // A depth attachment whose format has no depth part is refused before anything is created.
  if (desc.depth && !texture_format_has_depth(desc.depth->format)) {
    return gpu_fail(GpuErrorKind::UnsupportedFormat, static_cast<std::int64_t>(desc.depth->format),
                    fmt::format("{} is no depth format", texture_format_name(desc.depth->format)));
  }

  RenderPipeline p;
  p.device_ = gpu.device();
  p.color_format_ = desc.color_format;
  p.sample_count_ = desc.sample_count;

  std::vector<VkDescriptorSetLayout> set_layouts;
  for (const BindGroupLayout* l : desc.bind_group_layouts) {
    // A null entry, or one without a Vulkan layout, is refused with its index as the code, e.g. 2
    // when the third entry is missing; list order gives the set numbers.
    if (!l || !l->layout()) return gpu_fail(GpuErrorKind::InvalidArgument, static_cast<std::int64_t>(set_layouts.size()), "missing bind group layout");
    set_layouts.push_back(l->layout());
  }
  VkPipelineLayoutCreateInfo layout_info{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
  layout_info.setLayoutCount = static_cast<std::uint32_t>(set_layouts.size());
  layout_info.pSetLayouts = set_layouts.data();
  VkResult r = vkCreatePipelineLayout(p.device_, &layout_info, nullptr, &p.layout_);
  if (r != VK_SUCCESS) {
    p.layout_ = VK_NULL_HANDLE;
    return vk_fail(r, "creating a pipeline layout");
  }

  // Each entry point is its own VkShaderModule, so both stages use the same entry name and differ
  // only in module and stage bit.
  VkPipelineShaderStageCreateInfo stages[2]{};
  stages[0].sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
  stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
  stages[0].module = vs;
  stages[0].pName = "main";
  stages[1] = stages[0];
  stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
  stages[1].module = fs;

  std::vector<VkVertexInputBindingDescription> bindings;
  std::vector<VkVertexInputAttributeDescription> attributes;
  // Each buffer's index in desc becomes its binding number, and its attributes point at that
  // binding. Example: buffers {stride 12, location 0} and {stride 4, location 1} give bindings 0
  // and 1 and attributes (0, binding 0) and (1, binding 1). Input rate is always per vertex.
  for (std::uint32_t slot = 0; slot < desc.vertex_buffers.size(); ++slot) {
    const auto& b = desc.vertex_buffers[slot];
    bindings.push_back({slot, b.stride, VK_VERTEX_INPUT_RATE_VERTEX});
    for (const auto& a : b.attributes) attributes.push_back({a.location, slot, vk_vertex_format(a.format), a.offset});
  }
  VkPipelineVertexInputStateCreateInfo vertex_input{VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
  vertex_input.vertexBindingDescriptionCount = static_cast<std::uint32_t>(bindings.size());
  vertex_input.pVertexBindingDescriptions = bindings.data();
  vertex_input.vertexAttributeDescriptionCount = static_cast<std::uint32_t>(attributes.size());
  vertex_input.pVertexAttributeDescriptions = attributes.data();

  VkPipelineInputAssemblyStateCreateInfo assembly{VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
  assembly.topology = vk_topology(desc.topology);

  VkPipelineViewportStateCreateInfo viewport{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
  // Counts are given without arrays: the actual viewport and scissor are set while recording, as
  // they are dynamic state.
  viewport.viewportCount = 1;
  viewport.scissorCount = 1;

  // The render pass flips the viewport so clip-space y points up; windings are as seen then.
  VkPipelineRasterizationStateCreateInfo raster{VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
  // Line mode relies on fillModeNonSolid, which device creation requires and enables.
  raster.polygonMode = desc.polygon_mode == PolygonMode::Line ? VK_POLYGON_MODE_LINE : VK_POLYGON_MODE_FILL;
  // Any cull mode other than Back or Front disables culling.
  raster.cullMode = desc.cull_mode == CullMode::Back    ? VK_CULL_MODE_BACK_BIT
                    : desc.cull_mode == CullMode::Front ? VK_CULL_MODE_FRONT_BIT
                                                        : VK_CULL_MODE_NONE;
  raster.frontFace = desc.front_face == FrontFace::Cw ? VK_FRONT_FACE_CLOCKWISE : VK_FRONT_FACE_COUNTER_CLOCKWISE;
  raster.lineWidth = 1.0f;

  VkPipelineMultisampleStateCreateInfo multisample{VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
  multisample.rasterizationSamples = static_cast<VkSampleCountFlagBits>(desc.sample_count);

  // Without desc.depth, the zero-initialised state leaves depth testing and writing off.
  VkPipelineDepthStencilStateCreateInfo depth{VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
  if (desc.depth) {
    depth.depthTestEnable = VK_TRUE;
    depth.depthWriteEnable = desc.depth->write ? VK_TRUE : VK_FALSE;
    depth.depthCompareOp = vk_compare(desc.depth->compare);
  }

  VkPipelineColorBlendAttachmentState blend{};
  blend.colorWriteMask = VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT | VK_COLOR_COMPONENT_B_BIT |
                         VK_COLOR_COMPONENT_A_BIT;
  // Straight alpha blending: colour = src * a + dst * (1 - a), and alpha = src_a + dst_a * (1 -
  // src_a). Example: source colour 1.0 at alpha 0.5 over destination 0.2 gives 0.6.
  if (desc.blend == BlendMode::Alpha) {
    blend.blendEnable = VK_TRUE;
    blend.srcColorBlendFactor = VK_BLEND_FACTOR_SRC_ALPHA;
    blend.dstColorBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    blend.colorBlendOp = VK_BLEND_OP_ADD;
    blend.srcAlphaBlendFactor = VK_BLEND_FACTOR_ONE;
    blend.dstAlphaBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    blend.alphaBlendOp = VK_BLEND_OP_ADD;
  }
  VkPipelineColorBlendStateCreateInfo color_blend{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
  color_blend.attachmentCount = 1;
  color_blend.pAttachments = &blend;

  const VkDynamicState dynamic_states[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
  VkPipelineDynamicStateCreateInfo dynamic{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
  dynamic.dynamicStateCount = 2;
  dynamic.pDynamicStates = dynamic_states;

  // Dynamic rendering replaces a render pass, so the attachment formats are declared here and must
  // match the attachments bound when drawing.
  VkPipelineRenderingCreateInfo rendering{VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO};
  rendering.colorAttachmentCount = 1;
  rendering.pColorAttachmentFormats = &color_format;
  if (desc.depth) {
    rendering.depthAttachmentFormat = texture_format_vk(desc.depth->format);
    // A combined depth-stencil format is declared for both aspects.
    if (texture_format_has_stencil(desc.depth->format)) rendering.stencilAttachmentFormat = rendering.depthAttachmentFormat;
  }

  VkGraphicsPipelineCreateInfo info{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
  info.pNext = &rendering;
  info.stageCount = 2;
  info.pStages = stages;
  info.pVertexInputState = &vertex_input;
  info.pInputAssemblyState = &assembly;
  info.pViewportState = &viewport;
  info.pRasterizationState = &raster;
  info.pMultisampleState = &multisample;
  info.pDepthStencilState = &depth;
  info.pColorBlendState = &color_blend;
  info.pDynamicState = &dynamic;
  info.layout = p.layout_;
  r = vkCreateGraphicsPipelines(p.device_, VK_NULL_HANDLE, 1, &info, nullptr, &p.pipeline_);
  if (r != VK_SUCCESS) {
    // Reset so a handle that was never made is not destroyed later.
    p.pipeline_ = VK_NULL_HANDLE;
    return vk_fail(r, "creating a render pipeline");
  }
  return p;
}

// Self-assignment does nothing. Otherwise this object's pipeline and layout are destroyed first,
// then the handles are taken and left null in other, so other's later release does nothing.
RenderPipeline& RenderPipeline::operator=(RenderPipeline&& other) noexcept {
  if (this != &other) {
    release();
    device_ = std::exchange(other.device_, VK_NULL_HANDLE);
    layout_ = std::exchange(other.layout_, VK_NULL_HANDLE);
    pipeline_ = std::exchange(other.pipeline_, VK_NULL_HANDLE);
    color_format_ = other.color_format_;
    sample_count_ = other.sample_count_;
  }
  return *this;
}

void RenderPipeline::release() noexcept {
  // A null device means nothing is owned, as after a move; all handles are then nulled, so a
  // second call is harmless.
  if (!device_) return;
  if (pipeline_) vkDestroyPipeline(device_, pipeline_, nullptr);
  if (layout_) vkDestroyPipelineLayout(device_, layout_, nullptr);
  pipeline_ = VK_NULL_HANDLE;
  layout_ = VK_NULL_HANDLE;
  device_ = VK_NULL_HANDLE;
}

}  // namespace vantor::gpu
