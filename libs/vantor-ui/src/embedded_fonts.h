/*
 * Declares five built-in font blobs as unsized byte arrays, each with a separate size constant.
 * Readers must use that size constant, because the array type carries no length.
 */
#pragma once
// The fonts built into the library (see fonts/README.md).

#include <cstddef>

extern const unsigned char vantor_font_sans_regular[];
extern const std::size_t vantor_font_sans_regular_size;
extern const unsigned char vantor_font_sans_bold[];
extern const std::size_t vantor_font_sans_bold_size;
extern const unsigned char vantor_font_mono_regular[];
extern const std::size_t vantor_font_mono_regular_size;
extern const unsigned char vantor_font_mono_bold[];
extern const std::size_t vantor_font_mono_bold_size;
extern const unsigned char vantor_font_glyphs[];
extern const std::size_t vantor_font_glyphs_size;
