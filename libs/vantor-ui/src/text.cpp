/*
 * Lays text out into lines of positioned glyphs for drawing with cairo. A TextEngine holds faces
 * built from embedded font data and from loaded fonts. resolve maps a requested family and weight
 * to one of these faces. itemize splits a paragraph into runs by the face that has each character:
 * the chosen face, then the embedded sans-serif face, then an installed font found through
 * SystemFonts. shape_runs shapes each run with HarfBuzz. shape splits the text at newlines, wraps
 * at spaces and cuts lines with an ellipsis, and layout caches its results. Each face joins
 * FreeType, cairo and HarfBuzz objects over one buffer of font data, which reference counts keep
 * alive.
 */
#include "vantor/ui/text.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "embedded_fonts.h"
#include "system_fonts.h"
#include "vantor/core/unicode.h"

namespace vantor::ui {

namespace {

// One FreeType library for the process, never freed: cairo may release faces (through their
// destroy callbacks) after any engine is gone.
std::mutex ft_mutex;
// The library is made on the first call; C++ makes that first initialization thread-safe.
FT_Library ft_library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    FT_Init_FreeType(&l);
    return l;
  }();
  return lib;
}

// Handed to cairo as user data of the cairo face. destroy_face_owner runs when cairo drops the
// face, so the FreeType face and the font bytes it reads go with it.
struct FaceOwner {
  FT_Face ft = nullptr;
  std::shared_ptr<const void> bytes;  // keeps the font data alive; null for embedded data
};

cairo_user_data_key_t face_key;

void destroy_face_owner(void* p) {
  auto* owner = static_cast<FaceOwner*>(p);
  {
    std::lock_guard lock(ft_mutex);
    // The FreeType face is freed before the owner, and with it the reference to the bytes the face
    // reads from. The mutex matters because cairo may run this callback from anywhere.
    FT_Done_Face(owner->ft);
  }
  delete owner;
}

// Only ASCII letters change; every other byte is kept, so UTF-8 family names compare byte for
// byte.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

// One font face as FreeType (metrics), cairo (drawing) and HarfBuzz (shaping, glyph tests) see it.
// ft is not freed here: the cairo face's destroy callback frees it.
struct TextEngine::Face {
  std::string family;  // lower case
  Weight weight = Weight::Normal;
  bool mono = false;   // fixed pitch
  hb_font_t* hb = nullptr;
  cairo_font_face_t* cairo = nullptr;
  FT_Face ft = nullptr;
  float ascender = 0;   // per em
  float descender = 0;  // per em, positive down
  std::uint64_t ascii[2] = {0, 0};  // which of the characters 0-127 have a glyph
  ~Face() {
    if (hb) hb_font_destroy(hb);
    if (cairo) cairo_font_face_destroy(cairo);
  }
  bool has(char32_t c) const {
    // For ASCII, c >> 6 picks the word and c & 63 the bit; 'A' (65) is bit 1 of ascii[1]. Glyph 0
    // is the missing-glyph glyph, so it counts as absent.
    if (c < 128) return (ascii[c >> 6] >> (c & 63)) & 1;
    hb_codepoint_t glyph = 0;
    return hb_font_get_nominal_glyph(hb, c, &glyph) && glyph != 0;
  }
};

// Installed fonts that draw what the embedded ones lack, opened on first use and kept.
struct TextEngine::Library {
  // One shaping buffer, shared by every shape_runs call of this engine and cleared before each
  // run.
  hb_buffer_t* buffer = hb_buffer_create();
  detail::SystemFonts system;
  // Keyed by path and face index; a null entry records a file that failed, so that file is not
  // opened again.
  std::map<std::pair<std::string, int>, std::unique_ptr<Face>> opened;  // null: did not open
  // The face found for a character and a fallback key (null: no installed font has it).
  std::unordered_map<std::uint64_t, const Face*> found;
  ~Library() { hb_buffer_destroy(buffer); }
};

namespace {

// The largest font file taken: from memory (copied) and from the system's font folders (mapped).
constexpr std::size_t MAX_LOADED_FONT = 64u * 1024 * 1024;
constexpr std::size_t MAX_SYSTEM_FONT = 1024u * 1024 * 1024;

// A face over `size` bytes of font data that `owned` keeps alive (null: data that lives forever);
// `index` picks the face of a collection.
Result<std::unique_ptr<TextEngine::Face>> make_face(const unsigned char* data, std::size_t size,
                                                    std::shared_ptr<const void> owned, int index = 0) {
  // Empty data is refused before FreeType sees it.
  if (size == 0) return fail(ErrorKind::InvalidArgument, size, "font size");
  FT_Face ft = nullptr;
  {
    std::lock_guard lock(ft_mutex);
    // Faces are created and freed on the shared FreeType library only under ft_mutex, the same
    // lock the cairo destroy callback takes.
    if (FT_New_Memory_Face(ft_library(), data, static_cast<FT_Long>(size), index, &ft) != 0)
      return fail(ErrorKind::InvalidFormat, size, "font");
  }
  // A zero em size would divide by zero in the metrics below.
  if (!FT_IS_SCALABLE(ft) || ft->units_per_EM == 0) {
    std::lock_guard lock(ft_mutex);
    FT_Done_Face(ft);
    return fail(ErrorKind::UnsupportedFormat, 0, "font without outlines");
  }
  auto face = std::make_unique<TextEngine::Face>();
  face->ft = ft;
  face->family = lower(ft->family_name ? ft->family_name : "");
  face->weight = (ft->style_flags & FT_STYLE_FLAG_BOLD) ? Weight::Bold : Weight::Normal;
  face->mono = FT_IS_FIXED_WIDTH(ft);
  // Metrics in font units over the em size: an ascender of 1854 with 2048 units per em gives about
  // 0.905, and a descender of -434 gives about 0.212, made positive.
  face->ascender = static_cast<float>(ft->ascender) / static_cast<float>(ft->units_per_EM);
  face->descender = -static_cast<float>(ft->descender) / static_cast<float>(ft->units_per_EM);
  // From here on, cairo decides when the FreeType face is freed. If attaching the owner fails,
  // destroy_face_owner frees it at once.
  auto* owner = new FaceOwner{ft, owned};
  face->cairo = cairo_ft_font_face_create_for_ft_face(ft, 0);
  if (cairo_font_face_set_user_data(face->cairo, &face_key, owner, destroy_face_owner) != CAIRO_STATUS_SUCCESS) {
    destroy_face_owner(owner);
    return fail(ErrorKind::OutOfMemory, 0, "font face");
  }
  // A second reference to the same bytes, dropped by the blob's destroy callback. The data stays
  // while either cairo or HarfBuzz still uses the face; for embedded data both references are
  // null.
  auto* keep = new std::shared_ptr<const void>(std::move(owned));
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(data), static_cast<unsigned>(size),
                                   HB_MEMORY_MODE_READONLY, keep,
                                   [](void* p) { delete static_cast<std::shared_ptr<const void>*>(p); });
  hb_face_t* hbface = hb_face_create(blob, static_cast<unsigned>(index));
  // The font holds the face and the face holds the blob, so the local references are dropped right
  // away.
  hb_blob_destroy(blob);
  face->hb = hb_font_create(hbface);
  hb_face_destroy(hbface);
  hb_ot_font_set_funcs(face->hb);
  // The ASCII bitmap is filled once, so that has() can answer for ASCII without a HarfBuzz call.
  for (hb_codepoint_t c = 0; c < 128; ++c) {
    hb_codepoint_t glyph = 0;
    if (hb_font_get_nominal_glyph(face->hb, c, &glyph) && glyph != 0)
      face->ascii[c >> 6] |= std::uint64_t{1} << (c & 63);
  }
  return face;
}

// A face of an installed font file, mapped into memory.
std::unique_ptr<TextEngine::Face> open_font_file(const std::string& path, int index) {
  hb_blob_t* blob = hb_blob_create_from_file_or_fail(path.c_str());
  if (!blob) return nullptr;
  // The shared_ptr owns the blob reference: if the size check or make_face fails, the mapping is
  // released with it; otherwise the face keeps it.
  std::shared_ptr<const void> keep(blob, [](const void* b) {
    hb_blob_destroy(static_cast<hb_blob_t*>(const_cast<void*>(b)));
  });
  unsigned length = 0;
  const char* data = hb_blob_get_data(blob, &length);
  if (!data || length > MAX_SYSTEM_FONT) return nullptr;
  auto face = make_face(reinterpret_cast<const unsigned char*>(data), length, std::move(keep), index);
  return face ? std::move(*face) : nullptr;
}

}  // namespace

TextEngine::TextEngine() : library_(std::make_unique<Library>()) {
  struct Embedded {
    const unsigned char* data;
    std::size_t size;
  };
  // resolve falls back to faces_.front(), which is the first of these fonts that builds; a font
  // that fails to build is skipped.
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
  if (bytes.empty() || bytes.size() > MAX_LOADED_FONT)
    return fail(ErrorKind::InvalidArgument, bytes.size(), "font size");
  // The bytes are copied into a shared buffer that cairo and HarfBuzz keep, so the caller's span
  // may go once this returns.
  auto owned = std::make_shared<const std::vector<unsigned char>>(bytes.begin(), bytes.end());
  auto face = make_face(owned->data(), owned->size(), owned);
  if (!face) return std::unexpected(face.error());
  // The family is returned in the lower case it is stored in, which is what has_family and resolve
  // compare with.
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
  // Empty and generic names map to the fixed family names below. The search order is: exact family
  // and weight, then the first face of that family, then the sans family of that weight, then the
  // first face.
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
  // The widest advance in font units, scaled to size: 1229 units of 2048 at size 16 gives about
  // 9.6.
  return static_cast<float>(f.ft->max_advance_width) / static_cast<float>(f.ft->units_per_EM) * size;
}

void* TextEngine::cairo_face(const void* face) const { return static_cast<const Face*>(face)->cairo; }

bool TextEngine::has_glyph(const Font& font, char32_t code_point) {
  hb_codepoint_t glyph = 0;
  return hb_font_get_nominal_glyph(resolve(font).hb, code_point, &glyph) && glyph != 0;
}

std::shared_ptr<const TextLayout> TextEngine::layout(const TextRequest& request) {
  const Face& face = resolve(request.font);
  // Width matters only for word wrapping or an ellipsis. Otherwise it is set to INFINITE, so
  // requests that differ only in max_width share one cache entry.
  bool uses_width = request.wrapping == Wrapping::Word || request.ellipsis;
  float max_width = uses_width ? request.max_width : INFINITE;
  // The key holds the content, a NUL byte, then fixed-size raw bytes: the resolved face's address,
  // size, line height, max width, wrapping and the ellipsis flag. The face address stays the same
  // because faces_ holds unique_ptrs.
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
  // When the cache is full it is emptied all at once; layouts already handed out stay alive
  // through their shared_ptrs.
  if (cache_.size() >= 8192) cache_.clear();
  cache_.emplace(std::move(key), shaped);
  return shaped;
}

std::shared_ptr<const TextLayout> TextEngine::layout_uncached(const TextRequest& request) {
  TextRequest r = request;
  // Same width rule as layout, without the cache.
  if (r.wrapping != Wrapping::Word && !r.ellipsis) r.max_width = INFINITE;
  return shape(r, resolve(request.font));
}

namespace {

// Characters that belong to the one before them and are drawn with its face: controls, combining
// marks, joiners, variation selectors and other format characters.
bool joins_previous(char32_t c) {
  // C0 controls, DEL and C1 controls. Nothing below U+0300 is a mark, so the category lookup is
  // skipped there.
  if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) return true;
  if (c < 0x300) return false;
  switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), c)) {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_FORMAT: return true;
    default: return false;
  }
}

bool is_kana(char32_t c) {
  return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF) || (c >= 0xFF66 && c <= 0xFF9F) ||
         (c >= 0x1B000 && c <= 0x1B16F);
}

bool is_hangul(char32_t c) {
  return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F) || (c >= 0xA960 && c <= 0xA97F) ||
         (c >= 0xAC00 && c <= 0xD7FF) || (c >= 0xFFA0 && c <= 0xFFDC);
}

// Han characters and the punctuation and symbols that Chinese, Japanese and Korean text share.
bool is_han_or_shared(char32_t c) {
  return (c >= 0x2E80 && c <= 0x303F) || (c >= 0x3190 && c <= 0x319F) || (c >= 0x31C0 && c <= 0x31EF) ||
         (c >= 0x3200 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF65) || (c >= 0xFFE0 && c <= 0xFFEF) ||
         (c >= 0x20000 && c <= 0x3FFFF);
}

// The language that decides the look of `c`: kana is Japanese, Hangul Korean, and Han characters
// follow the kana or Hangul of their paragraph (unknown when it has neither).
detail::FontLanguage language_of(char32_t c, std::string_view paragraph, int& context) {
  using detail::FontLanguage;
  if (is_kana(c)) return FontLanguage::Japanese;
  if (is_hangul(c)) return FontLanguage::Korean;
  if (!is_han_or_shared(c)) return FontLanguage::Unknown;
  // context is -1 until the paragraph is first scanned, so the scan runs at most once per itemize
  // call. Kana wins over Hangul: "漢字かな" is Japanese, while "漢字" alone is unknown.
  if (context < 0) {
    bool kana = false, hangul = false;
    for (std::size_t i = 0; i < paragraph.size();) {
      const Utf8Char d = decode_utf8(paragraph, i);
      i += d.length;
      kana = kana || is_kana(d.code_point);
      hangul = hangul || is_hangul(d.code_point);
    }
    context = static_cast<int>(kana ? FontLanguage::Japanese : hangul ? FontLanguage::Korean : FontLanguage::Unknown);
  }
  return static_cast<FontLanguage>(context);
}

}  // namespace

const TextEngine::Face* TextEngine::system_face(const Face& chosen, char32_t c, detail::FontLanguage language) {
  Library& lib = *library_;
  detail::FallbackKey key{chosen.mono, chosen.weight == Weight::Bold, language};
  // Bits 0 to 31 hold the code point, bit 32 mono, bit 33 bold, and bit 34 and up the language.
  // For example, U+4E00 bold Japanese is 0x4E00 | 1 << 33 | 1 << 34.
  std::uint64_t memo = c | (std::uint64_t{key.mono} << 32) | (std::uint64_t{key.bold} << 33) |
                       (static_cast<std::uint64_t>(language) << 34);
  if (auto it = lib.found.find(memo); it != lib.found.end()) return it->second;
  const Face* found = nullptr;
  // Candidates are tried in fontconfig's order. A file that fails to open, or whose face has no
  // glyph for c, moves the search on to the next.
  for (const detail::FontFile* file : lib.system.fonts_with(key, c)) {
    auto [it, fresh] = lib.opened.try_emplace({file->path, file->index});
    if (fresh) it->second = open_font_file(file->path, file->index);
    if (it->second && it->second->has(c)) {
      found = it->second.get();
      break;
    }
  }
  // A miss is stored too, so a character that no installed font has is looked up only once per
  // key.
  lib.found.emplace(memo, found);
  return found;
}

std::vector<TextEngine::Run> TextEngine::itemize(const Face& chosen, std::string_view text) {
  std::vector<Run> runs;
  const Face* sans = nullptr;  // the embedded sans-serif face of the chosen weight, when needed
  int context = -1;            // the paragraph's language for Han characters, found when needed
  for (std::size_t i = 0; i < text.size();) {
    const auto [c, n] = decode_utf8(text, i);
    const Face* face = &chosen;
    // Marks, joiners and controls stay with the face of the run before them, so they are shaped
    // with their base character. At the start of the text they stay with the chosen face.
    if (!runs.empty() && joins_previous(c)) {
      face = runs.back().face;
    } else if (!chosen.has(c) && !joins_previous(c)) {
      // An empty family resolves to the embedded sans-serif face of that weight. If no face has
      // the character, it stays with the chosen face.
      if (!sans) sans = &resolve(Font{{}, chosen.weight});
      if (sans->has(c)) face = sans;
      else if (const Face* installed = system_face(chosen, c, language_of(c, text, context))) face = installed;
    }
    // Runs are byte ranges of text. A character that uses the same face as the last run extends
    // that run.
    if (!runs.empty() && runs.back().face == face) runs.back().end = static_cast<std::uint32_t>(i + n);
    else runs.push_back({static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i + n), face});
    i += n;
  }
  return runs;
}

bool TextEngine::covers(const Font& font, std::string_view text) {
  const Face& face = resolve(font);
  for (std::size_t i = 0; i < text.size();) {
    const auto [c, n] = decode_utf8(text, i);
    i += n;
    // Applies the same test itemize uses, so this is true exactly when itemize would keep every
    // character on the chosen face.
    if (!face.has(c) && !joins_previous(c)) return false;
  }
  return true;
}

namespace {

struct Shaped {
  std::vector<TextLayout::Glyph> glyphs;  // x offsets only (pen kept apart), clusters in the text
  std::vector<float> pen;                 // pen position before each glyph, plus the end
  std::vector<bool> space;                // the glyph's cluster starts with a space
};

// HarfBuzz takes int lengths; longer paragraphs are cut (far beyond anything a view shows).
constexpr std::size_t MAX_RUN = 1u << 30;

// Shapes `text` run by run, each with its own face (the whole text is the context of each run).
// Glyphs of `chosen` carry no face of their own.
template <class Run, class Face>
Shaped shape_runs(hb_buffer_t* buf, const std::vector<Run>& runs, const Face& chosen, std::string_view text,
                  float size) {
  Shaped s;
  if (text.size() > MAX_RUN) text = text.substr(0, MAX_RUN);
  // HarfBuzz works in 26.6 fixed point: size 16 becomes 1024, and positions are divided by 64
  // again below. The size is clamped to 0–10000 first.
  int scale = static_cast<int>(std::lround(std::clamp(size, 0.0f, 10000.0f) * 64));
  float pen = 0;
  for (const Run& run : runs) {
    if (run.start >= text.size()) break;
    std::uint32_t end = std::min<std::uint32_t>(run.end, static_cast<std::uint32_t>(text.size()));
    hb_buffer_clear_contents(buf);
    // The whole text is passed as context with only the run's range as the item, so shaping at run
    // edges can see the neighbouring characters.
    hb_buffer_add_utf8(buf, text.data(), static_cast<int>(text.size()), run.start, static_cast<int>(end - run.start));
    hb_buffer_set_direction(buf, HB_DIRECTION_LTR);
    hb_buffer_guess_segment_properties(buf);
    hb_font_set_scale(run.face->hb, scale, scale);
    hb_shape(run.face->hb, buf, nullptr, 0);
    unsigned n = 0;
    hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
    hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
    // Glyphs of the chosen face carry null, and layout consumers then use the layout's own face.
    const void* face = run.face == &chosen ? nullptr : run.face;
    for (unsigned i = 0; i < n; ++i) {
      s.pen.push_back(pen);
      std::uint32_t c = info[i].cluster;
      s.glyphs.push_back({info[i].codepoint, pos[i].x_offset / 64.0f, -pos[i].y_offset / 64.0f,
                          pos[i].x_advance / 64.0f, c, face});
      // The space flag comes from the byte at the start of the glyph's cluster, a byte offset into
      // text.
      s.space.push_back(c < text.size() && (text[c] == ' ' || text[c] == '\t'));
      pen += pos[i].x_advance / 64.0f;
    }
  }
  // pen ends up with one more entry than glyphs, so pen[b] - pen[a] is the width of the glyphs a
  // to b-1.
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
  // Centres ascent plus descent in the line: a line of 20 with ascent 12 and descent 4 puts the
  // baseline at (20 - 16) / 2 + 12 = 14.
  out->baseline = (out->line_height - (ascent + descent)) / 2 + ascent;
  const float max_w = r.max_width;
  Shaped ellipsis;
  bool ellipsis_ready = false;

  std::uint32_t para_start = 0;  // byte offset of the paragraph being laid out
  std::uint32_t para_end = 0;
  // Adds one line from the glyphs in [a, b) of a paragraph. When the line is too wide and an
  // ellipsis is asked for, it cuts the line and appends the ellipsis.
  auto emit = [&](const Shaped& s, std::size_t a, std::size_t b) {
    // Trailing spaces do not count towards the width.
    std::size_t e = b;
    while (e > a && s.space[e - 1]) --e;
    TextLayout::Line line;
    float base = s.pen[a];
    float width = s.pen[e] - base;
    std::size_t stop = b;
    // The 0.01 margin keeps float rounding from cutting a line that exactly fits.
    bool cut = r.ellipsis && width > max_w + 0.01f;
    if (cut) {
      // The ellipsis is shaped at most once per layout, through itemize, so it may come from a
      // fallback face.
      if (!ellipsis_ready) {
        constexpr std::string_view ELLIPSIS = "\xE2\x80\xA6";
        ellipsis = shape_runs(library_->buffer, itemize(face, ELLIPSIS), face, ELLIPSIS, r.size);
        ellipsis_ready = true;
      }
      float ew = ellipsis.pen.back();
      stop = a;
      while (stop < e && s.pen[stop + 1] - base + ew <= max_w + 0.01f) ++stop;
      while (stop > a && s.space[stop - 1]) --stop;
      width = s.pen[stop] - base;
    }
    // Turns a glyph index into a byte offset in the content. An index past the last glyph gives
    // the paragraph's end.
    auto cluster_at = [&](std::size_t i) { return i < s.glyphs.size() ? para_start + s.glyphs[i].cluster : para_end; };
    for (std::size_t i = a; i < stop; ++i) {
      const auto& g = s.glyphs[i];
      line.glyphs.push_back({g.index, s.pen[i] - base + g.x, g.y, g.advance, para_start + g.cluster, g.face});
    }
    if (cut) {
      for (std::size_t i = 0; i < ellipsis.glyphs.size(); ++i) {
        const auto& g = ellipsis.glyphs[i];
        // Every ellipsis glyph takes the cluster of the first glyph dropped.
        line.glyphs.push_back({g.index, width + ellipsis.pen[i] + g.x, g.y, g.advance, cluster_at(stop), g.face});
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
    // A CR before the newline is not part of the paragraph.
    if (!para.empty() && para.back() == '\r') para.remove_suffix(1);
    // The paragraph's offset in the content comes from the pointer difference, since para is a
    // view into r.content.
    para_start = static_cast<std::uint32_t>(para.data() - r.content.data());
    para_end = para_start + static_cast<std::uint32_t>(para.size());
    // para_end was taken before the cut, so line ends still reach the full paragraph.
    if (para.size() > MAX_RUN) para = para.substr(0, MAX_RUN);
    Shaped s = shape_runs(library_->buffer, itemize(face, para), face, para, r.size);
    std::size_t n = s.glyphs.size();
    std::size_t start = 0;
    std::size_t last_break = 0;  // glyph after the latest space, 0 for none
    if (r.wrapping == Wrapping::Word && !std::isinf(max_w)) {
      for (std::size_t i = 0; i < n; ++i) {
        // Only a non-space glyph that passes the width breaks the line, and only at a space after
        // the line's start. A single word wider than the line stays whole and is cut only by an
        // ellipsis.
        if (!s.space[i] && s.pen[i + 1] - s.pen[start] > max_w + 0.01f && last_break > start) {
          emit(s, start, last_break);
          // The next line starts after the space. The line just emitted ends with that space,
          // which emit leaves out of its width.
          start = last_break;
        }
        if (s.space[i]) last_break = i + 1;
      }
    }
    // The rest of the paragraph is always emitted, so an empty paragraph still gives one empty
    // line.
    emit(s, start, n);
    if (nl == std::string_view::npos) break;
    rest.remove_prefix(nl + 1);
  }
  float w = 0;
  for (const auto& l : out->lines) w = std::max(w, l.width);
  // The width is that of the widest line, and the height is line height times the number of lines.
  out->size = {w, out->line_height * static_cast<float>(out->lines.size())};
  return out;
}

}  // namespace vantor::ui
