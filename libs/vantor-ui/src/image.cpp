/*
 * from_rgba checks the size and byte count, then wraps the pixels in shared Data with a fresh id.
 * surface() converts them once to a premultiplied Cairo ARGB32 surface, caches it in that Data and
 * lets Data's destructor free it.
 */
#include "vantor/ui/image.h"

#include <cairo.h>

#include <atomic>

namespace vantor::ui {

namespace {
std::atomic<std::uint64_t> next_image_id{1};
// Cairo surfaces are limited to 32767 px a side.
constexpr std::uint32_t MAX_SIDE = 32767;
}  // namespace

Result<ImageHandle> ImageHandle::from_rgba(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> rgba) {
  if (width == 0 || height == 0 || width > MAX_SIDE || height > MAX_SIDE)
    return fail(ErrorKind::BadDimensions, width == 0 || width > MAX_SIDE ? width : height, "image size");
  // For example, a 2x3 image must supply 24 bytes.
  std::uint64_t expected = std::uint64_t{width} * height * 4;
  if (rgba.size() != expected) return fail(ErrorKind::BadDimensions, rgba.size(), "image byte count");
  auto data = std::make_shared<Data>();
  data->id = next_image_id.fetch_add(1);
  data->width = width;
  data->height = height;
  data->rgba = std::move(rgba);
  ImageHandle h;
  h.data_ = std::move(data);
  return h;
}

// An empty handle returns a shared static empty vector instead of failing.
const std::vector<std::uint8_t>& ImageHandle::pixels() const {
  static const std::vector<std::uint8_t> none;
  return data_ ? data_->rgba : none;
}

void* ImageHandle::surface() const {
  if (!data_) return nullptr;
  if (data_->surface) return data_->surface;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(data_->width),
                                                  static_cast<int>(data_->height));
  // A failed surface is not cached, so a later call tries again.
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  // Cairo requires a flush before writing pixel data directly and mark_dirty afterwards.
  cairo_surface_flush(s);
  unsigned char* dst = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  const std::uint8_t* src = data_->rgba.data();
  for (std::uint32_t y = 0; y < data_->height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(dst + static_cast<std::ptrdiff_t>(y) * stride);
    for (std::uint32_t x = 0; x < data_->width; ++x) {
      const std::uint8_t* p = src + (std::size_t{y} * data_->width + x) * 4;
      std::uint32_t a = p[3];
      // Premultiplies each channel with rounding. For example, red 200 with alpha 128 gives
      // (25600+127)/255 = 100.
      std::uint32_t r = (p[0] * a + 127) / 255, g = (p[1] * a + 127) / 255, b = (p[2] * a + 127) / 255;
      // Packed as a native 32-bit word with alpha in the top byte, as Cairo's ARGB32 expects.
      row[x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
  cairo_surface_mark_dirty(s);
  data_->surface = s;
  return s;
}

ImageHandle::Data::~Data() {
  if (surface) cairo_surface_destroy(static_cast<cairo_surface_t*>(surface));
}

}  // namespace vantor::ui
