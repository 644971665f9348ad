#pragma once
// The CPU renderer (Cairo): draws a window's frame into an image surface.
//
// Primitives: quads with per-corner radii, borders and solid or linear-gradient fills; shaped
// text; images; filled and stroked paths; clip layers and translations. Pixels are premultiplied
// BGRA in memory (Cairo's ARGB32); `pixel` reads one back as straight RGBA.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "vantor/core/error.h"
#include "vantor/ui/geometry.h"
#include "vantor/ui/image.h"
#include "vantor/ui/layout.h"
#include "vantor/ui/path.h"
#include "vantor/ui/text.h"
#include "vantor/ui/theme.h"

namespace vantor::ui {

struct Quad {
  Rectangle bounds;
  Border border;  // drawn inside the bounds
  Shadow shadow;  // drawn as a translucent offset copy grown by half the blur (no true blur)
  bool snap = false;  // round the bounds to whole pixels first
};

struct Rgba8 {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
  friend bool operator==(const Rgba8&, const Rgba8&) = default;
};

enum class FilterMethod : std::uint8_t { Linear, Nearest };

class Renderer {
 public:
  // A frame of width x height pixels, cleared to transparent black.
  Renderer(TextEngine& text, int width, int height);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  TextEngine& text() { return text_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // Starts a new frame of this size (reallocating when it changed) cleared to `background`.
  void begin_frame(int width, int height, Color background);

  void fill_quad(const Quad& quad, const Background& background);
  // Draws `layout` inside `bounds`, each line aligned by `horizontal`, the block by `vertical`.
  void fill_text(const TextLayout& layout, Rectangle bounds, Color color,
                 Alignment horizontal = Alignment::Start, Alignment vertical = Alignment::Start);
  // Scales the image into `bounds`.
  void draw_image(const ImageHandle& image, Rectangle bounds, FilterMethod filter = FilterMethod::Linear,
                  float opacity = 1.0f);
  void fill_path(const Path& path, const Background& background);
  void stroke_path(const Path& path, Color color, float width);

  // Everything drawn until the matching pop is clipped to `bounds` (intersected with outer clips).
  void push_clip(Rectangle bounds);
  void pop_clip();
  void push_translation(Vector offset);
  // A translation kept in double precision (a scrollable deep inside a very tall content).
  void push_exact_translation(PreciseVector offset);
  void pop_translation();
  // The current clip in window coordinates.
  Rectangle clip_bounds() const;
  // The sum of the pushed translations: what is drawn at p lands at p + translation(). The sum is
  // kept in double precision; `translation` rounds it to f32.
  PreciseVector exact_translation() const { return translation_; }
  Vector translation() const { return translation_.rounded(); }

  // One pixel as straight RGBA (zeros outside the frame).
  Rgba8 pixel(int x, int y) const;
  // The frame as straight RGBA bytes, rows top to bottom.
  std::vector<std::uint8_t> to_rgba() const;
  // Writes the frame as a PNG file.
  Result<void> save_png(const std::filesystem::path& path) const;
  // Cairo surface of the frame (a cairo_surface_t*), for presenting.
  void* surface() const { return surface_; }
  // The frame's pixels as 32-bit premultiplied ARGB words, `stride` bytes a row.
  const unsigned char* raw_pixels() const;
  int stride() const;

 private:
  void apply_path(const Path& path);
  void set_source(const Background& background, Rectangle bounds);

  TextEngine& text_;
  int width_ = 0;
  int height_ = 0;
  void* surface_ = nullptr;  // cairo_surface_t*
  void* cr_ = nullptr;       // cairo_t*
  std::vector<Rectangle> clips_;
  std::vector<PreciseVector> translations_;  // the sum before each pushed translation
  PreciseVector translation_;
};

}  // namespace vantor::ui
