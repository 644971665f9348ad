/*
 * Answers which installed fonts have a character by asking fontconfig once per fallback key and
 * keeping the answer. sorted builds a pattern for the key's generic family, weight, roman slant,
 * scalability and optional language. It lets the configuration complete the pattern, sorts the
 * matching fonts and keeps the usable ones together with their character sets. fonts_with then
 * only tests those sets in memory. The configuration is loaded at the first key that is not yet
 * cached. The destructor frees the sorted sets and then the configuration, so the character sets
 * handed out live exactly as long as the object.
 */
#include "system_fonts.h"

#include <fontconfig/fontconfig.h>

namespace vantor::ui::detail {

SystemFonts::~SystemFonts() {
  for (auto& [key, sorted] : sorted_)
    if (sorted.set) FcFontSetDestroy(static_cast<FcFontSet*>(sorted.set));
  if (config_) FcConfigDestroy(static_cast<FcConfig*>(config_));
}

// A key seen before returns its stored entry. std::map nodes never move, so references to an entry
// stay valid while other keys are added.
const SystemFonts::Sorted& SystemFonts::sorted(const FallbackKey& key) {
  if (auto it = sorted_.find(key); it != sorted_.end()) return it->second;
  // The entry is created before any check that can fail, so a key whose lookup fails is stored
  // empty and is not retried.
  Sorted& out = sorted_[key];
  // loaded_ keeps a configuration that failed to load from being asked for again at every new key.
  if (!loaded_) {
    loaded_ = true;
    config_ = FcInitLoadConfigAndFonts();
  }
  auto* config = static_cast<FcConfig*>(config_);
  if (!config) return out;
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return out;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(key.mono ? "monospace" : "sans-serif"));
  FcPatternAddInteger(pattern, FC_WEIGHT, key.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  const char* language = key.language == FontLanguage::Japanese ? "ja"
                         : key.language == FontLanguage::Korean ? "ko"
                                                                 : nullptr;
  if (language) FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(language));
  // Configuration substitution comes first and defaults second, so that aliases such as
  // "sans-serif" turn into real families before sorting.
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  // Untrimmed: a font that adds no coverage to the ones before it may still be the only one of
  // them that opens.
  FcFontSet* set = FcFontSort(config, pattern, FcFalse, nullptr, &result);
  FcPatternDestroy(pattern);
  if (!set) return out;
  // The set owns the patterns whose character sets the candidates point at, so it is kept until
  // the destructor. Paths are copied into each FontFile.
  out.set = set;
  for (int i = 0; i < set->nfont; ++i) {
    FcPattern* font = set->fonts[i];
    FcChar8* file = nullptr;
    int index = 0;
    FcCharSet* charset = nullptr;
    FcBool scalable = FcFalse, outline = FcFalse, color = FcFalse;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file) continue;
    if (FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch || !charset) continue;
    // A font with no face index is taken as the first face of its file.
    if (FcPatternGetInteger(font, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
    FcPatternGetBool(font, FC_SCALABLE, 0, &scalable);
    FcPatternGetBool(font, FC_OUTLINE, 0, &outline);
    FcPatternGetBool(font, FC_COLOR, 0, &color);
    // Named instances of variable fonts (an index above 16 bits) are left out: the font's default
    // instance, listed too, covers the same characters.
    if (!scalable || !outline || color || index < 0 || index > 0xFFFF) continue;
    // Candidates keep fontconfig's sort order, so the best match for the key comes first.
    out.candidates.push_back({{reinterpret_cast<const char*>(file), index}, charset});
  }
  return out;
}

std::vector<const FontFile*> SystemFonts::fonts_with(const FallbackKey& key, char32_t c) {
  std::vector<const FontFile*> out;
  for (const auto& candidate : sorted(key).candidates)
    if (FcCharSetHasChar(static_cast<const FcCharSet*>(candidate.charset), c)) out.push_back(&candidate.file);
  return out;
}

}  // namespace vantor::ui::detail
