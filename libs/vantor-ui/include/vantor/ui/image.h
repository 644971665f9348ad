#pragma once
// Image handles: RGBA pixels shared between the view that makes them and the renderer.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "vantor/core/error.h"

namespace vantor::ui {

class ImageHandle {
 public:
  ImageHandle() = default;
  // A handle over `rgba` (width x height x 4 bytes, straight alpha, red first), with a new
  // unique id. Fails with BadDimensions when the byte count does not match.
  static Result<ImageHandle> from_rgba(std::uint32_t width, std::uint32_t height,
                                       std::vector<std::uint8_t> rgba);
  std::uint64_t id() const { return data_ ? data_->id : 0; }
  std::uint32_t width() const { return data_ ? data_->width : 0; }
  std::uint32_t height() const { return data_ ? data_->height : 0; }
  bool empty() const { return data_ == nullptr; }
  const std::vector<std::uint8_t>& pixels() const;
  // The renderer's surface for this image (a cairo_surface_t*), made on first use; null when
  // it cannot be allocated. Main thread only.
  void* surface() const;
  // Allocates the renderer's copy now; false when that fails. Main thread only.
  bool load() const { return surface() != nullptr; }

 private:
  struct Data {
    ~Data();
    std::uint64_t id = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
    mutable void* surface = nullptr;
  };
  std::shared_ptr<const Data> data_;
};

}  // namespace vantor::ui
