#pragma once
// Image: draws an image handle, by default at its own size; with other lengths the image is
// scaled to fit (keeping its aspect ratio, centred) unless the fit is Fill.

#include "vantor/ui/image.h"
#include "vantor/ui/widget.h"

namespace vantor::ui {

enum class ContentFit : std::uint8_t { Contain, Fill, None };

// The rectangle an image of `image` size takes inside `bounds` with `fit`.
Rectangle fit_image(Size image, Rectangle bounds, ContentFit fit);

template <class M>
class Image final : public Widget<M> {
 public:
  explicit Image(ImageHandle handle) : handle_(std::move(handle)) {}
  Image&& width(Length w) && { width_ = w; return std::move(*this); }
  Image&& height(Length h) && { height_ = h; return std::move(*this); }
  Image&& content_fit(ContentFit f) && { fit_ = f; return std::move(*this); }
  Image&& filter(FilterMethod f) && { filter_ = f; return std::move(*this); }
  Image&& opacity(float o) && { opacity_ = o; return std::move(*this); }

  Sizing size() const override { return {width_, height_}; }
  Node layout(Tree&, TextEngine&, const Limits& limits) override {
    Size intrinsic{static_cast<float>(handle_.width()), static_cast<float>(handle_.height())};
    return Node::with_size(limits.width(width_).height(height_).resolve(width_, height_, intrinsic));
  }
  void draw(const Tree&, Renderer& renderer, const Theme&, const DrawStyle&, Layout layout, std::optional<Point>,
            const Rectangle& viewport) const override {
    Rectangle b = layout.bounds();
    if (handle_.empty() || !b.intersects(viewport)) return;
    Size s{static_cast<float>(handle_.width()), static_cast<float>(handle_.height())};
    renderer.push_clip(b);
    renderer.draw_image(handle_, fit_image(s, b, fit_), filter_, opacity_);
    renderer.pop_clip();
  }

 private:
  ImageHandle handle_;
  Length width_ = Length::shrink();
  Length height_ = Length::shrink();
  ContentFit fit_ = ContentFit::Contain;
  FilterMethod filter_ = FilterMethod::Linear;
  float opacity_ = 1.0f;
};

template <class M>
Image<M> image(ImageHandle handle) {
  return Image<M>(std::move(handle));
}

}  // namespace vantor::ui
