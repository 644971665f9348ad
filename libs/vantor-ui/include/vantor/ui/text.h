#pragma once
// Fonts, shaping and measuring text (FreeType + HarfBuzz).
//
// The engine knows the embedded fonts from the start: Liberation Sans regular and bold (the
// default sans-serif family, also under "Liberation Sans"), Liberation Mono regular and bold
// (answering to "Courier New", "Liberation Mono" and "monospace") and the glyph font of family
// "vantor". Further TrueType fonts can be loaded from memory. A family the engine does not know
// falls back to the default family.
//
// Each character is drawn with the chosen face when it has a glyph for it; otherwise with the
// embedded sans-serif face of the same weight, otherwise with an installed font that has it
// (found through fontconfig: a sans-serif one, or a monospace one for fixed-pitch text, of the
// same weight, in the language the character's script asks for). A character no font has draws
// as the chosen face's missing-glyph box. Installed fonts are looked for only when a text needs
// them, and each character's answer is kept for the engine's life.
//
// Limits: left-to-right text only; word wrapping breaks at spaces only.
// Shaped layouts are cached by text, font, size, line height and width limit.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vantor/core/error.h"
#include "vantor/ui/geometry.h"
#include "vantor/ui/layout.h"

namespace vantor::ui {

namespace detail {
enum class FontLanguage : std::uint8_t;
}

enum class Weight : std::uint8_t { Normal, Bold };
enum class Stretch : std::uint8_t { Normal };
enum class FontStyle : std::uint8_t { Normal, Italic };

struct Font {
  std::string family;  // empty: the default sans-serif family
  Weight weight = Weight::Normal;
  Stretch stretch = Stretch::Normal;
  FontStyle style = FontStyle::Normal;

  static Font with_family(std::string name, Weight w = Weight::Normal) { return {std::move(name), w}; }
  static Font bold() { return {{}, Weight::Bold}; }
  friend bool operator==(const Font&, const Font&) = default;
};

// The family of the embedded glyph font.
inline constexpr std::string_view GLYPH_FAMILY = "vantor";
// The relative line height of texts that give none.
inline constexpr float DEFAULT_LINE_HEIGHT = 1.3f;

enum class Wrapping : std::uint8_t { None, Word };

// What a text looks like once shaped: lines of positioned glyphs.
struct TextLayout {
  struct Glyph {
    std::uint32_t index = 0;    // glyph id in the face
    float x = 0;                // pen position from the line's start
    float y = 0;                // offset from the baseline (down is positive)
    float advance = 0;          // how far the pen moves past the glyph
    std::uint32_t cluster = 0;  // byte offset in the content of the text the glyph draws
    const void* face = nullptr;  // the engine's face record that draws it; null: the layout's face
  };
  struct Line {
    std::vector<Glyph> glyphs;
    float width = 0;
    std::uint32_t start = 0;  // byte range of the content the line shows (without its line break)
    std::uint32_t end = 0;
  };
  std::vector<Line> lines;
  Size size;              // widest line x number of lines x line height
  float font_size = 0;
  float line_height = 0;  // px
  float baseline = 0;     // from the top of a line box to its baseline
  const void* face = nullptr;  // the engine's record of the chosen face, for the renderer
};

// Everything a layout request names.
struct TextRequest {
  std::string_view content;
  Font font;
  float size = 16;
  float line_height = DEFAULT_LINE_HEIGHT;  // relative to size
  float max_width = INFINITE;               // the width the text must fit (wrapping, ellipsis)
  Wrapping wrapping = Wrapping::Word;
  bool ellipsis = false;  // end an over-long line with "…" instead of overflowing
};

class TextEngine {
 public:
  // An engine with the embedded fonts, the default font and the default text size.
  TextEngine();
  ~TextEngine();
  TextEngine(const TextEngine&) = delete;
  TextEngine& operator=(const TextEngine&) = delete;

  // Loads a TrueType/OpenType font from memory (copied); its family name comes from the font.
  Result<std::string> load_font(std::span<const unsigned char> bytes);

  // The shaped text; cached, so asking twice is cheap.
  std::shared_ptr<const TextLayout> layout(const TextRequest& request);
  // The size that `layout` gives.
  Size measure(const TextRequest& request) { return layout(request)->size; }
  // The shaped text, not kept in the cache (for texts that are shaped once, line by line).
  std::shared_ptr<const TextLayout> layout_uncached(const TextRequest& request);

  float default_size() const { return default_size_; }
  void set_default_size(float size) { default_size_ = size; }
  const Font& default_font() const { return default_font_; }
  void set_default_font(Font font) { default_font_ = std::move(font); }

  // The widest advance of any glyph of the face `font` resolves to, at `size` px.
  float max_advance(const Font& font, float size) const;
  // Whether `family` names a loaded font (the fallback does not count).
  bool has_family(std::string_view family) const;
  // The cairo font face for a layout's face (a cairo_font_face_t*).
  void* cairo_face(const void* face) const;
  // Whether the face that `font` resolves to has a glyph for `code_point`.
  bool has_glyph(const Font& font, char32_t code_point);
  // Whether the face that `font` resolves to draws all of `text` itself (no other face needed).
  bool covers(const Font& font, std::string_view text);

  struct Face;

 private:
  // A stretch of text drawn with one face, as byte offsets.
  struct Run {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    const Face* face = nullptr;
  };
  const Face& resolve(const Font& font) const;
  std::shared_ptr<TextLayout> shape(const TextRequest& request, const Face& face);
  // The runs of `text`, each with the face that draws it (`chosen` wherever it has the glyphs).
  std::vector<Run> itemize(const Face& chosen, std::string_view text);
  // The installed font that draws `c` for text in `chosen` (null: none has it).
  const Face* system_face(const Face& chosen, char32_t c, detail::FontLanguage language);

  struct Library;
  std::unique_ptr<Library> library_;
  std::vector<std::unique_ptr<Face>> faces_;
  std::unordered_map<std::string, std::shared_ptr<const TextLayout>> cache_;
  float default_size_ = 16;
  Font default_font_;
};

}  // namespace vantor::ui
