#pragma once
// The in-memory image: frames (faces or array slices), each holding its mip levels back to
// back, largest first, all in one pixel format.
//
// Limits: width, height and mip count are unsigned 32-bit; a frame made by `create_frame` must
// fit in memory and its size is computed in 64 bits (a frame whose size does not fit 32 bits is
// refused with AllocationFailed instead of wrapping). Readers of frames never trust a frame's
// length: a frame shorter than its format and size need is an error, never an over-read.
// Frames are bulk buffers: from 2 MiB on they are mapped for huge pages (vantor/core/bulk_buffer.h).

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "vantor/core/bulk_buffer.h"
#include "vantor/texture/image_format.h"
#include "vantor/texture/texture_error.h"

namespace vantor::texture {

class ByteWriter;

// One face or array slice: its mip levels back to back, level 0 at the start. A byte vector on
// bulk storage; like `BulkBytes`, `resize` leaves new bytes indeterminate.
class ImageFrame : public vantor::BulkBytes {
 public:
  using vantor::BulkBytes::BulkBytes;
  ImageFrame() = default;
  ImageFrame(vantor::BulkBytes&& bytes) noexcept : vantor::BulkBytes(std::move(bytes)) {}
  // A copy of bytes held in an ordinary vector (frames built by hand).
  ImageFrame(const std::vector<std::uint8_t>& bytes) : vantor::BulkBytes(bytes.begin(), bytes.end()) {}

  friend bool operator==(const ImageFrame& a, const std::vector<std::uint8_t>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }
};

// What the GPU does while it converts (kind 5 reads `scale` and `bias`).
struct ConvertOptions {
  enum Kind : std::uint32_t {
    None = 0,                    // plain copy
    ReconstructZ = 1,            // rebuild normal Z from X and Y, Y kept
    ReconstructZInvertY = 2,     // rebuild normal Z, Y flipped
    ReconstructZBc5 = 3,         // as ReconstructZ for bc5-rg-unorm sources, else as None
    ReconstructZBc5InvertY = 4,  // as ReconstructZInvertY for bc5-rg-unorm sources, else as None
    ScaleBias = 5,               // red, green, blue = value * scale + bias; alpha kept
  };
  Kind kind = None;
  float scale = 1.0f;
  float bias = 0.0f;

  friend bool operator==(const ConvertOptions&, const ConvertOptions&) = default;
};

// The request of `Image::process`.
struct ImageOperation {
  enum Tag : std::uint8_t {
    ReconstructNormalZ = 0,         // rebuild normal Z on the CPU, Y kept
    ReconstructNormalZInvertY = 1,  // rebuild normal Z on the CPU, Y flipped
    ScaleBias = 2,                  // red, green, blue = value * scale + bias, clamped
  };
  Tag tag = ReconstructNormalZ;
  float scale = 1.0f;  // ScaleBias only
  float bias = 0.0f;   // ScaleBias only

  static ImageOperation scale_bias(float scale, float bias) { return {ScaleBias, scale, bias}; }
  friend bool operator==(const ImageOperation&, const ImageOperation&) = default;
};

struct Image {
  std::vector<ImageFrame> frames;
  ImageFormat format = ImageFormat::UNKNOWN;
  std::uint32_t width = 0;    // of mip level 0
  std::uint32_t height = 0;   // of mip level 0
  std::uint32_t mipmaps = 0;  // levels held by each frame

  // An image without frames; refuses UNKNOWN (InvalidFormatChange), a zero side
  // (InvalidDimensions) and a mip count of 0 (InvalidMipmaps), checked in that order.
  static TextureResult<Image> create(ImageFormat format, std::uint32_t width, std::uint32_t height,
                                     std::uint32_t mipmaps);

  // Byte count of one frame over all `mipmaps` levels, exact (64-bit).
  std::uint64_t frame_byte_size() const noexcept;

  // Appends one zero-filled frame sized for all levels and returns it for the caller to fill
  // (a large frame's zeros are the fresh pages' own: no bytes are written);
  // AllocationFailed (frame list unchanged) when it cannot be reserved or exceeds 32 bits.
  TextureResult<ImageFrame*> create_frame();

  // Re-labels the image when the byte size over all levels stays the same; bytes untouched.
  TextureResult<void> set_format(ImageFormat format);

  // Brings every frame to `target` by the cheapest route (nothing, widening, byte swizzle,
  // GPU); the GPU route keeps level 0 only.
  TextureResult<void> convert(ImageFormat target, ConvertOptions options = {});

  // Replaces the image by its widened form (three-channel and 1-bit formats).
  TextureResult<void> unpack();

  // Replaces the image by one of `result` whose pixels are each `pixel_size`-byte source pixel
  // followed by `fill`.
  TextureResult<void> expand_pixels(ImageFormat result, std::size_t pixel_size,
                                    std::span<const std::uint8_t> fill);

  // Applies a normal-map rebuild or a scale and bias in place.
  TextureResult<void> process(ImageOperation operation);

  // Rebuilds normal Z (blue) from red and green of every pixel of an R8G8B8A8_UNORM image.
  TextureResult<void> reconstruct_normal_z(bool invert_y);

  // Writes the image as `file_type` to `writer` (Pvr: UnsupportedFileType, nothing written).
  TextureResult<void> save(ByteWriter& writer, ImageFileType file_type) const;
};

}  // namespace vantor::texture
