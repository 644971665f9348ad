/*
 * Draws into a CPU image surface with cairo: rounded quads with borders, shadows and gradients,
 * glyph runs from a text layout, scaled images and paths. begin_frame creates the surface and its
 * context, and creates them again only when the size changes. It also unwinds the clips and
 * translations still pushed, so each frame starts at the identity transform with no clip. Each
 * push does one cairo_save and each pop one cairo_restore, kept in step with the clips_ and
 * translations_ stacks. Those stacks record clip rectangles in window coordinates and the exact
 * sum of the translations. The pixel readers flush the surface and unpremultiply its ARGB32 data.
 */
#include "vantor/ui/renderer.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vantor::ui {

namespace {

cairo_t* ctx(void* p) { return static_cast<cairo_t*>(p); }

// Adds a closed subpath, clockwise on screen from the top edge's left end. Each corner radius is
// clamped to between 0 and half the shorter side, so neighbouring corners never overlap, and a
// zero radius leaves a sharp corner. For example, a 40×20 rectangle asking for radius 15 gets 10.
void rounded_rectangle(cairo_t* cr, Rectangle r, Radius rad) {
  float limit = std::max(0.0f, std::min(r.width, r.height) / 2);
  auto c = [&](float v) { return std::clamp(v, 0.0f, limit); };
  double tl = c(rad.top_left), tr = c(rad.top_right), br = c(rad.bottom_right), bl = c(rad.bottom_left);
  double x = r.x, y = r.y, w = r.width, h = r.height;
  constexpr double PI = std::numbers::pi;
  // A new subpath keeps the first point from being joined by a line to a path already current.
  cairo_new_sub_path(cr);
  cairo_move_to(cr, x + tl, y);
  cairo_line_to(cr, x + w - tr, y);
  if (tr > 0) cairo_arc(cr, x + w - tr, y + tr, tr, -PI / 2, 0);
  cairo_line_to(cr, x + w, y + h - br);
  if (br > 0) cairo_arc(cr, x + w - br, y + h - br, br, 0, PI / 2);
  cairo_line_to(cr, x + bl, y + h);
  if (bl > 0) cairo_arc(cr, x + bl, y + h - bl, bl, PI / 2, PI);
  cairo_line_to(cr, x, y + tl);
  if (tl > 0) cairo_arc(cr, x + tl, y + tl, tl, PI, 3 * PI / 2);
  cairo_close_path(cr);
}

void set_color(cairo_t* cr, Color c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

}  // namespace

// Paints a transparent frame at once, so the surface and context exist before any draw call.
Renderer::Renderer(TextEngine& text, int width, int height) : text_(text) {
  begin_frame(width, height, Color::transparent());
}

Renderer::~Renderer() {
  if (cr_) cairo_destroy(ctx(cr_));
  if (surface_) cairo_surface_destroy(static_cast<cairo_surface_t*>(surface_));
}

void Renderer::begin_frame(int width, int height, Color background) {
  // Each side is clamped to 1..16384, so the surface is never empty.
  width = std::clamp(width, 1, 16384);
  height = std::clamp(height, 1, 16384);
  // The surface is kept across frames of the same size. The font options belong to the context, so
  // they are set only on a new one: metrics are not hinted, glyph outlines are not hinted, and
  // antialiasing is grayscale.
  if (!surface_ || width != width_ || height != height_) {
    if (cr_) cairo_destroy(ctx(cr_));
    if (surface_) cairo_surface_destroy(static_cast<cairo_surface_t*>(surface_));
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cr_ = cairo_create(static_cast<cairo_surface_t*>(surface_));
    width_ = width;
    height_ = height;
    cairo_font_options_t* fo = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(fo, CAIRO_ANTIALIAS_GRAY);
    cairo_set_font_options(ctx(cr_), fo);
    cairo_font_options_destroy(fo);
  }
  cairo_t* cr = ctx(cr_);
  // One cairo_restore per entry, whichever stack it sits on, because each push did exactly one
  // save.
  while (!clips_.empty() || !translations_.empty()) {
    cairo_restore(cr);
    if (!clips_.empty()) clips_.pop_back();
    else translations_.pop_back();
  }
  translation_ = {};
  // Clears whatever clip and transform remain at the outermost save level.
  cairo_reset_clip(cr);
  cairo_identity_matrix(cr);
  // SOURCE replaces each pixel with the background, alpha included, instead of blending it onto
  // the last frame. OVER is then set back for drawing.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  set_color(cr, background);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
}

// A color is used as it is. A gradient runs along (sin angle, -cos angle), so angle 0 points up,
// across the box's projection on that direction and centred on the box. For example, angle 0 on a
// 100×40 box gives extent 20 and runs from the bottom edge's centre to the top edge's.
void Renderer::set_source(const Background& background, Rectangle b) {
  cairo_t* cr = ctx(cr_);
  if (auto* c = std::get_if<Color>(&background)) {
    set_color(cr, *c);
    return;
  }
  const auto& g = std::get<LinearGradient>(background);
  float dx = std::sin(g.angle), dy = -std::cos(g.angle);
  float extent = std::abs(dx) * b.width / 2 + std::abs(dy) * b.height / 2;
  Point c = b.center();
  cairo_pattern_t* p = cairo_pattern_create_linear(c.x - dx * extent, c.y - dy * extent, c.x + dx * extent,
                                                   c.y + dy * extent);
  for (const auto& stop : g.stops)
    cairo_pattern_add_color_stop_rgba(p, std::clamp(stop.offset, 0.0f, 1.0f), stop.color.r, stop.color.g,
                                      stop.color.b, stop.color.a);
  // The context keeps its own reference to the pattern, so this one can be released.
  cairo_set_source(cr, p);
  cairo_pattern_destroy(p);
}

// Draws the shadow, the fill and the border in that order, each on a fresh path. Nothing is drawn
// when the box, snapped if asked, lacks a positive width or height; NaN sizes also fail that test.
void Renderer::fill_quad(const Quad& quad, const Background& background) {
  cairo_t* cr = ctx(cr_);
  Rectangle b = quad.snap ? quad.bounds.snapped() : quad.bounds;
  if (!(b.width > 0) || !(b.height > 0)) return;
  const Border& border = quad.border;
  if (quad.shadow.color.a > 0) {
    cairo_new_path(cr);
    // The shadow is the shape moved by its offset and grown by half the blur radius, then filled
    // at half its alpha with no actual blur.
    rounded_rectangle(cr, b.translated(quad.shadow.offset).expanded(quad.shadow.blur_radius / 2), border.radius);
    set_color(cr, quad.shadow.color.with_alpha(quad.shadow.color.a * 0.5f));
    cairo_fill(cr);
  }
  // Only a fully transparent plain color skips the fill; any gradient is drawn.
  bool has_fill = !(std::holds_alternative<Color>(background) && std::get<Color>(background).a <= 0);
  if (has_fill) {
    cairo_new_path(cr);
    rounded_rectangle(cr, b, border.radius);
    set_source(background, b);
    cairo_fill(cr);
  }
  if (border.width > 0 && border.color.a > 0) {
    // The border width is capped at half the shorter side. At the cap the inner rectangle is
    // empty, so the whole shape is filled with the border color.
    float w = std::min(border.width, std::min(b.width, b.height) / 2);
    cairo_new_path(cr);
    rounded_rectangle(cr, b, border.radius);
    // The outer and inner shapes share one path, and the even-odd rule leaves only the ring
    // between them. The inner radii shrink by the border width, which keeps the ring evenly thick
    // at the corners. The rule goes back to winding afterwards for later fills.
    Rectangle inner{b.x + w, b.y + w, b.width - 2 * w, b.height - 2 * w};
    if (inner.width > 0 && inner.height > 0) {
      Radius r{std::max(0.0f, border.radius.top_left - w), std::max(0.0f, border.radius.top_right - w),
               std::max(0.0f, border.radius.bottom_right - w), std::max(0.0f, border.radius.bottom_left - w)};
      rounded_rectangle(cr, inner, r);
    }
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    set_color(cr, border.color);
    cairo_fill(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  }
}

// Places the whole layout block vertically in bounds, and each line horizontally by its own width.
// Line k's baseline is top + k·line_height + baseline. For example, with bounds height 100, layout
// height 40 and Center, top = bounds.y + 30.
void Renderer::fill_text(const TextLayout& layout, Rectangle bounds, Color color, Alignment horizontal,
                         Alignment vertical) {
  if (layout.lines.empty() || !layout.face || color.a <= 0) return;
  cairo_t* cr = ctx(cr_);
  set_color(cr, color);
  float top = bounds.y;
  if (vertical == Alignment::Center) top += (bounds.height - layout.size.height) / 2;
  if (vertical == Alignment::End) top += bounds.height - layout.size.height;
  // Glyphs are drawn in stretches of one face each (characters the chosen face lacks come from
  // other faces).
  const void* current = nullptr;
  // Sets the face and the font size only when the face differs from the one last set.
  auto use_face = [&](const void* face) {
    if (face == current) return;
    current = face;
    cairo_set_font_face(cr, static_cast<cairo_font_face_t*>(text_.cairo_face(face)));
    cairo_set_font_size(cr, layout.font_size);
  };
  std::vector<cairo_glyph_t> glyphs;
  // cairo_show_glyphs draws with a single face, so the gathered glyphs must be drawn before each
  // face change and at the end of each line.
  auto flush = [&] {
    if (!glyphs.empty()) cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
    glyphs.clear();
  };
  for (std::size_t k = 0; k < layout.lines.size(); ++k) {
    const auto& line = layout.lines[k];
    float left = bounds.x;
    if (horizontal == Alignment::Center) left += (bounds.width - line.width) / 2;
    if (horizontal == Alignment::End) left += bounds.width - line.width;
    float baseline = top + static_cast<float>(k) * layout.line_height + layout.baseline;
    for (const auto& g : line.glyphs) {
      // Glyphs without a face of their own use the layout's face.
      const void* face = g.face ? g.face : layout.face;
      if (face != current) {
        flush();
        use_face(face);
      }
      glyphs.push_back({g.index, left + g.x, baseline + g.y});
    }
    flush();
  }
}

// Maps the image's pixels onto bounds by translating and scaling, and clips at the image's edges.
// PAD repeats the edge pixels, so filtering at the border does not fade into transparency. The
// save and restore pair undoes the transform, the clip and the source.
void Renderer::draw_image(const ImageHandle& image, Rectangle bounds, FilterMethod filter, float opacity) {
  auto* s = static_cast<cairo_surface_t*>(image.surface());
  if (!s || !(bounds.width > 0) || !(bounds.height > 0)) return;
  cairo_t* cr = ctx(cr_);
  cairo_save(cr);
  cairo_translate(cr, bounds.x, bounds.y);
  cairo_scale(cr, bounds.width / static_cast<double>(image.width()), bounds.height / static_cast<double>(image.height()));
  cairo_rectangle(cr, 0, 0, image.width(), image.height());
  cairo_clip(cr);
  cairo_set_source_surface(cr, s, 0, 0);
  cairo_pattern_t* p = cairo_get_source(cr);
  cairo_pattern_set_filter(p, filter == FilterMethod::Nearest ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
  cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
  cairo_paint_with_alpha(cr, std::clamp(opacity, 0.0f, 1.0f));
  cairo_restore(cr);
}

// Replays the path on a fresh cairo path. An arc turns through positive angles when a1 >= a0 and
// through negative ones otherwise, the same way Path::flatten reads it.
void Renderer::apply_path(const Path& path) {
  cairo_t* cr = ctx(cr_);
  cairo_new_path(cr);
  for (const auto& op : path.ops()) {
    const float* v = op.v;
    switch (op.kind) {
      case Path::Op::Kind::Move: cairo_move_to(cr, v[0], v[1]); break;
      case Path::Op::Kind::Line: cairo_line_to(cr, v[0], v[1]); break;
      case Path::Op::Kind::Bezier: cairo_curve_to(cr, v[0], v[1], v[2], v[3], v[4], v[5]); break;
      case Path::Op::Kind::Arc:
        if (v[4] >= v[3]) cairo_arc(cr, v[0], v[1], v[2], v[3], v[4]);
        else cairo_arc_negative(cr, v[0], v[1], v[2], v[3], v[4]);
        break;
      case Path::Op::Kind::Close: cairo_close_path(cr); break;
    }
  }
}

void Renderer::fill_path(const Path& path, const Background& background) {
  cairo_t* cr = ctx(cr_);
  apply_path(path);
  double x0, y0, x1, y1;
  // The gradient box is the fill's extents in user space, so a gradient spans the path's bounding
  // box.
  cairo_fill_extents(cr, &x0, &y0, &x1, &y1);
  set_source(background, {static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1 - x0),
                          static_cast<float>(y1 - y0)});
  cairo_fill(cr);
}

void Renderer::stroke_path(const Path& path, Color color, float width) {
  cairo_t* cr = ctx(cr_);
  apply_path(path);
  set_color(cr, color);
  cairo_set_line_width(cr, width);
  cairo_stroke(cr);
}

// Intersects the surface rectangle with every pushed clip, all of them in window coordinates.
Rectangle Renderer::clip_bounds() const {
  Rectangle r{0, 0, static_cast<float>(width_), static_cast<float>(height_)};
  for (const auto& c : clips_) r = r.intersection(c);
  return r;
}

// The rectangle is in the current translated coordinates, and cairo intersects it with the clip
// already set. clips_ records it moved into window coordinates for clip_bounds. Each push needs a
// matching pop_clip, or begin_frame unwinds it.
void Renderer::push_clip(Rectangle bounds) {
  cairo_t* cr = ctx(cr_);
  cairo_save(cr);
  cairo_new_path(cr);
  cairo_rectangle(cr, bounds.x, bounds.y, bounds.width, bounds.height);
  cairo_clip(cr);
  // In window coordinates, placed in double precision before rounding.
  clips_.push_back({static_cast<float>(bounds.x + translation_.x), static_cast<float>(bounds.y + translation_.y),
                    bounds.width, bounds.height});
}

void Renderer::pop_clip() {
  // A pop with nothing pushed does nothing, so cairo's save stack is never unwound past the
  // pushes.
  if (clips_.empty()) return;
  cairo_restore(ctx(cr_));
  clips_.pop_back();
}

void Renderer::push_translation(Vector offset) { push_exact_translation(PreciseVector{offset.x, offset.y}); }

// translations_ keeps the sum as it was before this push, and translation_ holds the running sum
// of all pushed offsets in double precision.
void Renderer::push_exact_translation(PreciseVector offset) {
  cairo_t* cr = ctx(cr_);
  cairo_save(cr);
  cairo_translate(cr, offset.x, offset.y);
  translations_.push_back(translation_);
  translation_ = translation_ + offset;
}

void Renderer::pop_translation() {
  if (translations_.empty()) return;
  cairo_restore(ctx(cr_));
  // The sum before the push comes back exactly (subtracting could leave a rounding residue).
  translation_ = translations_.back();
  translations_.pop_back();
}

// Reads one native-endian 32-bit ARGB word with premultiplied alpha and unpremultiplies it with
// rounding. Coordinates off the surface and fully transparent pixels give all zeros. For example,
// a = 128 and r = 64 give (64·255 + 64) / 128 = 128.
Rgba8 Renderer::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
  auto* s = static_cast<cairo_surface_t*>(surface_);
  // The flush makes cairo's pending drawing visible in the data before it is read.
  cairo_surface_flush(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  std::uint32_t v = *reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride + x * 4);
  std::uint32_t a = v >> 24, r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
  if (a == 0) return {0, 0, 0, 0};
  auto un = [a](std::uint32_t c) { return static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (c * 255 + a / 2) / a)); };
  return {un(r), un(g), un(b), static_cast<std::uint8_t>(a)};
}

// Rows are packed at 4 bytes per pixel, unlike the surface, whose stride may be larger than
// width·4.
std::vector<std::uint8_t> Renderer::to_rgba() const {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(width_) * height_ * 4);
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) {
      Rgba8 p = pixel(x, y);
      std::size_t i = (static_cast<std::size_t>(y) * width_ + x) * 4;
      out[i] = p.r, out[i + 1] = p.g, out[i + 2] = p.b, out[i + 3] = p.a;
    }
  return out;
}

// Returns the surface's own premultiplied data, with rows stride() bytes apart. It is destroyed by
// begin_frame at a new size and by the destructor.
const unsigned char* Renderer::raw_pixels() const {
  auto* s = static_cast<cairo_surface_t*>(surface_);
  cairo_surface_flush(s);
  return cairo_image_surface_get_data(s);
}

int Renderer::stride() const { return cairo_image_surface_get_stride(static_cast<cairo_surface_t*>(surface_)); }

Result<void> Renderer::save_png(const std::filesystem::path& path) const {
  auto* s = static_cast<cairo_surface_t*>(surface_);
  cairo_surface_flush(s);
  cairo_status_t st = cairo_surface_write_to_png(s, path.c_str());
  // The cairo status code is carried in the error, together with the path.
  if (st != CAIRO_STATUS_SUCCESS) return fail(ErrorKind::Io, static_cast<std::uint64_t>(st), path.string());
  return {};
}

}  // namespace vantor::ui
