#pragma once
// The fonts installed on the system, through fontconfig, for characters the embedded fonts lack.
//
// The configuration is loaded on first use and belongs to this object (fontconfig's process-wide
// one is never touched, so nothing of it outlives the object). Each kind of request (generic
// family, weight, language) sorts the installed fonts once; after that, finding the fonts that
// have a character is a look-up in memory. Only outline fonts without colour tables are offered
// (the renderer draws monochrome outlines).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vantor::ui::detail {

// The language a character's glyph form depends on (Han characters look different in Japanese,
// Korean and Chinese text).
enum class FontLanguage : std::uint8_t { Unknown, Japanese, Korean };  // declared in text.h too

struct FallbackKey {
  bool mono = false;  // a fixed-pitch text asks for "monospace", any other for "sans-serif"
  bool bold = false;
  FontLanguage language = FontLanguage::Unknown;
  friend auto operator<=>(const FallbackKey&, const FallbackKey&) = default;
};

// One installed font file (and face index inside it).
struct FontFile {
  std::string path;
  int index = 0;
};

class SystemFonts {
 public:
  SystemFonts() = default;
  ~SystemFonts();
  SystemFonts(const SystemFonts&) = delete;
  SystemFonts& operator=(const SystemFonts&) = delete;

  // The installed fonts that have `c`, best match for `key` first (none when fontconfig has no
  // configuration or no font has it). The files stay valid while this object lives.
  std::vector<const FontFile*> fonts_with(const FallbackKey& key, char32_t c);

 private:
  struct Candidate {
    FontFile file;
    const void* charset = nullptr;  // FcCharSet*, owned by the sorted set
  };
  struct Sorted {
    void* set = nullptr;  // FcFontSet*
    std::vector<Candidate> candidates;
  };
  const Sorted& sorted(const FallbackKey& key);

  void* config_ = nullptr;  // FcConfig*
  bool loaded_ = false;     // the configuration was asked for (it may have failed to load)
  std::map<FallbackKey, Sorted> sorted_;
};

}  // namespace vantor::ui::detail
