#include "vantor/ui/text.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "embedded_fonts.h"

namespace vantor::ui {

namespace {

// One FreeType library for the process, never freed: cairo may release faces (through their
// destroy callbacks) after any engine is gone.
std::mutex ft_mutex;
FT_Library ft_library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    FT_Init_FreeType(&l);
    return l;
  }();
  return lib;
}

struct FaceOwner {
  FT_Face ft = nullptr;
  std::shared_ptr<const std::vector<unsigned char>> bytes;  // null for embedded data
};

cairo_user_data_key_t face_key;

void destroy_face_owner(void* p) {
  auto* owner = static_cast<FaceOwner*>(p);
  {
    std::lock_guard lock(ft_mutex);
    FT_Done_Face(owner->ft);
  }
  delete owner;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

struct TextEngine::Face {
  std::string family;  // lower case
  Weight weight = Weight::Normal;
  hb_font_t* hb = nullptr;
  cairo_font_face_t* cairo = nullptr;
  FT_Face ft = nullptr;
  float ascender = 0;   // per em
  float descender = 0;  // per em, positive down
  ~Face() {
    if (hb) hb_font_destroy(hb);
    if (cairo) cairo_font_face_destroy(cairo);
  }
};

struct TextEngine::Library {
  hb_buffer_t* buffer = hb_buffer_create();
  ~Library() { hb_buffer_destroy(buffer); }
};

namespace {

Result<std::unique_ptr<TextEngine::Face>> make_face(const unsigned char* data, std::size_t size,
                                                    std::shared_ptr<const std::vector<unsigned char>> owned) {
  if (size == 0 || size > 64u * 1024 * 1024) return fail(ErrorKind::InvalidArgument, size, "font size");
  FT_Face ft = nullptr;
  {
    std::lock_guard lock(ft_mutex);
    if (FT_New_Memory_Face(ft_library(), data, static_cast<FT_Long>(size), 0, &ft) != 0)
      return fail(ErrorKind::InvalidFormat, size, "font");
  }
  if (!FT_IS_SCALABLE(ft) || ft->units_per_EM == 0) {
    std::lock_guard lock(ft_mutex);
    FT_Done_Face(ft);
    return fail(ErrorKind::UnsupportedFormat, 0, "font without outlines");
  }
  auto face = std::make_unique<TextEngine::Face>();
  face->ft = ft;
  face->family = lower(ft->family_name ? ft->family_name : "");
  face->weight = (ft->style_flags & FT_STYLE_FLAG_BOLD) ? Weight::Bold : Weight::Normal;
  face->ascender = static_cast<float>(ft->ascender) / static_cast<float>(ft->units_per_EM);
  face->descender = -static_cast<float>(ft->descender) / static_cast<float>(ft->units_per_EM);
  auto* owner = new FaceOwner{ft, owned};
  face->cairo = cairo_ft_font_face_create_for_ft_face(ft, 0);
  if (cairo_font_face_set_user_data(face->cairo, &face_key, owner, destroy_face_owner) != CAIRO_STATUS_SUCCESS) {
    destroy_face_owner(owner);
    return fail(ErrorKind::OutOfMemory, 0, "font face");
  }
  auto* keep = new std::shared_ptr<const std::vector<unsigned char>>(std::move(owned));
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(data), static_cast<unsigned>(size),
                                   HB_MEMORY_MODE_READONLY, keep,
                                   [](void* p) { delete static_cast<std::shared_ptr<const std::vector<unsigned char>>*>(p); });
  hb_face_t* hbface = hb_face_create(blob, 0);
  hb_blob_destroy(blob);
  face->hb = hb_font_create(hbface);
  hb_face_destroy(hbface);
  hb_ot_font_set_funcs(face->hb);
  return face;
}

}  // namespace

TextEngine::TextEngine() : library_(std::make_unique<Library>()) {
  struct Embedded {
    const unsigned char* data;
    std::size_t size;
  };
  const Embedded fonts[] = {
      {vantor_font_sans_regular, vantor_font_sans_regular_size},
      {vantor_font_sans_bold, vantor_font_sans_bold_size},
      {vantor_font_mono_regular, vantor_font_mono_regular_size},
      {vantor_font_mono_bold, vantor_font_mono_bold_size},
      {vantor_font_glyphs, vantor_font_glyphs_size},
  };
  for (const auto& f : fonts) {
    auto face = make_face(f.data, f.size, nullptr);
    if (face) faces_.push_back(std::move(*face));
  }
}

TextEngine::~TextEngine() = default;

Result<std::string> TextEngine::load_font(std::span<const unsigned char> bytes) {
  auto owned = std::make_shared<const std::vector<unsigned char>>(bytes.begin(), bytes.end());
  auto face = make_face(owned->data(), owned->size(), owned);
  if (!face) return std::unexpected(face.error());
  std::string family = (*face)->family;
  faces_.push_back(std::move(*face));
  return family;
}

bool TextEngine::has_family(std::string_view family) const {
  std::string f = lower(family);
  return std::any_of(faces_.begin(), faces_.end(), [&](const auto& face) { return face->family == f; });
}

const TextEngine::Face& TextEngine::resolve(const Font& font) const {
  std::string f = lower(font.family);
  if (f.empty() || f == "sans-serif") f = "liberation sans";
  if (f == "courier new" || f == "monospace") f = "liberation mono";
  const Face* any = nullptr;
  for (const auto& face : faces_) {
    if (face->family != f) continue;
    if (face->weight == font.weight) return *face;
    if (!any) any = face.get();
  }
  if (any) return *any;
  for (const auto& face : faces_)
    if (face->family == "liberation sans" && face->weight == font.weight) return *face;
  return *faces_.front();
}

float TextEngine::max_advance(const Font& font, float size) const {
  const Face& f = resolve(font);
  return static_cast<float>(f.ft->max_advance_width) / static_cast<float>(f.ft->units_per_EM) * size;
}

void* TextEngine::cairo_face(const void* face) const { return static_cast<const Face*>(face)->cairo; }

bool TextEngine::has_glyph(const Font& font, char32_t code_point) {
  hb_codepoint_t glyph = 0;
  return hb_font_get_nominal_glyph(resolve(font).hb, code_point, &glyph) && glyph != 0;
}

std::shared_ptr<const TextLayout> TextEngine::layout(const TextRequest& request) {
  const Face& face = resolve(request.font);
  bool uses_width = request.wrapping == Wrapping::Word || request.ellipsis;
  float max_width = uses_width ? request.max_width : INFINITE;
  std::string key;
  key.reserve(request.content.size() + 24);
  key.append(request.content);
  key.push_back('\0');
  auto put = [&](const void* p, std::size_t n) { key.append(static_cast<const char*>(p), n); };
  const Face* fp = &face;
  put(&fp, sizeof fp);
  put(&request.size, sizeof(float));
  put(&request.line_height, sizeof(float));
  put(&max_width, sizeof(float));
  key.push_back(static_cast<char>(request.wrapping));
  key.push_back(request.ellipsis ? 1 : 0);
  if (auto it = cache_.find(key); it != cache_.end()) return it->second;
  TextRequest r = request;
  r.max_width = max_width;
  auto shaped = shape(r, face);
  if (cache_.size() >= 8192) cache_.clear();
  cache_.emplace(std::move(key), shaped);
  return shaped;
}

std::shared_ptr<const TextLayout> TextEngine::layout_uncached(const TextRequest& request) {
  TextRequest r = request;
  if (r.wrapping != Wrapping::Word && !r.ellipsis) r.max_width = INFINITE;
  return shape(r, resolve(request.font));
}

namespace {

struct Shaped {
  std::vector<TextLayout::Glyph> glyphs;  // x offsets only (pen kept apart), clusters in the run
  std::vector<float> pen;                 // pen position before each glyph, plus the end
  std::vector<bool> space;                // the glyph's cluster starts with a space
};

// HarfBuzz takes int lengths; longer paragraphs are cut (far beyond anything a view shows).
constexpr std::size_t MAX_RUN = 1u << 30;

Shaped shape_run(hb_buffer_t* buf, hb_font_t* font, std::string_view text, float size) {
  Shaped s;
  if (text.size() > MAX_RUN) text = text.substr(0, MAX_RUN);
  hb_buffer_clear_contents(buf);
  hb_buffer_add_utf8(buf, text.data(), static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
  hb_buffer_set_direction(buf, HB_DIRECTION_LTR);
  hb_buffer_guess_segment_properties(buf);
  int scale = static_cast<int>(std::lround(std::clamp(size, 0.0f, 10000.0f) * 64));
  hb_font_set_scale(font, scale, scale);
  hb_shape(font, buf, nullptr, 0);
  unsigned n = 0;
  hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
  hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
  s.glyphs.reserve(n);
  s.pen.reserve(n + 1);
  float pen = 0;
  for (unsigned i = 0; i < n; ++i) {
    s.pen.push_back(pen);
    std::uint32_t c = info[i].cluster;
    s.glyphs.push_back({info[i].codepoint, pos[i].x_offset / 64.0f, -pos[i].y_offset / 64.0f,
                        pos[i].x_advance / 64.0f, c});
    s.space.push_back(c < text.size() && (text[c] == ' ' || text[c] == '\t'));
    pen += pos[i].x_advance / 64.0f;
  }
  s.pen.push_back(pen);
  return s;
}

}  // namespace

std::shared_ptr<TextLayout> TextEngine::shape(const TextRequest& r, const Face& face) {
  auto out = std::make_shared<TextLayout>();
  out->font_size = r.size;
  out->line_height = r.size * r.line_height;
  out->face = &face;
  float ascent = face.ascender * r.size, descent = face.descender * r.size;
  out->baseline = (out->line_height - (ascent + descent)) / 2 + ascent;
  const float max_w = r.max_width;
  Shaped ellipsis;
  bool ellipsis_ready = false;

  std::uint32_t para_start = 0;  // byte offset of the paragraph being laid out
  std::uint32_t para_end = 0;
  auto emit = [&](const Shaped& s, std::size_t a, std::size_t b) {
    // Trailing spaces do not count towards the width.
    std::size_t e = b;
    while (e > a && s.space[e - 1]) --e;
    TextLayout::Line line;
    float base = s.pen[a];
    float width = s.pen[e] - base;
    std::size_t stop = b;
    bool cut = r.ellipsis && width > max_w + 0.01f;
    if (cut) {
      if (!ellipsis_ready) {
        ellipsis = shape_run(library_->buffer, face.hb, "\xE2\x80\xA6", r.size);
        ellipsis_ready = true;
      }
      float ew = ellipsis.pen.back();
      stop = a;
      while (stop < e && s.pen[stop + 1] - base + ew <= max_w + 0.01f) ++stop;
      while (stop > a && s.space[stop - 1]) --stop;
      width = s.pen[stop] - base;
    }
    auto cluster_at = [&](std::size_t i) { return i < s.glyphs.size() ? para_start + s.glyphs[i].cluster : para_end; };
    for (std::size_t i = a; i < stop; ++i) {
      const auto& g = s.glyphs[i];
      line.glyphs.push_back({g.index, s.pen[i] - base + g.x, g.y, g.advance, para_start + g.cluster});
    }
    if (cut) {
      for (std::size_t i = 0; i < ellipsis.glyphs.size(); ++i) {
        const auto& g = ellipsis.glyphs[i];
        line.glyphs.push_back({g.index, width + ellipsis.pen[i] + g.x, g.y, g.advance, cluster_at(stop)});
      }
      width += ellipsis.pen.back();
    }
    line.width = width;
    line.start = cluster_at(a);
    line.end = cluster_at(b);
    out->lines.push_back(std::move(line));
  };

  std::string_view rest = r.content;
  for (;;) {
    std::size_t nl = rest.find('\n');
    std::string_view para = rest.substr(0, nl);
    if (!para.empty() && para.back() == '\r') para.remove_suffix(1);
    para_start = static_cast<std::uint32_t>(para.data() - r.content.data());
    para_end = para_start + static_cast<std::uint32_t>(para.size());
    Shaped s = shape_run(library_->buffer, face.hb, para, r.size);
    std::size_t n = s.glyphs.size();
    std::size_t start = 0;
    std::size_t last_break = 0;  // glyph after the latest space, 0 for none
    if (r.wrapping == Wrapping::Word && !std::isinf(max_w)) {
      for (std::size_t i = 0; i < n; ++i) {
        if (!s.space[i] && s.pen[i + 1] - s.pen[start] > max_w + 0.01f && last_break > start) {
          emit(s, start, last_break);
          start = last_break;
        }
        if (s.space[i]) last_break = i + 1;
      }
    }
    emit(s, start, n);
    if (nl == std::string_view::npos) break;
    rest.remove_prefix(nl + 1);
  }
  float w = 0;
  for (const auto& l : out->lines) w = std::max(w, l.width);
  out->size = {w, out->line_height * static_cast<float>(out->lines.size())};
  return out;
}

}  // namespace vantor::ui
