#pragma once
// Line output shared by the text model writers: pieces are gathered in a string and handed to
// the file's buffered writer in blocks of about 8 KiB, and a few lookups every text writer makes
// (the stem text of a path, a material's colour texture, the folded influences of a vertex).

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <type_traits>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "vantor/core/unicode.h"
#include "vantor/core/buffered_writer.h"
#include "vantor/core/error.h"
#include "vantor/model/model.h"
#include "vantor/model/model_export_helpers.h"

namespace vantor::model::detail {

// Gathers output in a block of about 8 KiB that goes to the file's buffered writer when full.
// Pieces are written straight into the block; numbers are formatted in place without locale
// machinery, in the forms of model_export_helpers.h (the tests hold both to the same output).
class TextOut {
 public:
  static constexpr std::size_t FLUSH_AT = 8192;
  // Room past FLUSH_AT: the longest piece written without a check (a float in fixed form).
  static constexpr std::size_t SLACK = 512;

  explicit TextOut(BufferedFileWriter& file) : file_(file), block_(new char[FLUSH_AT + SLACK]) {}
  TextOut(const TextOut&) = delete;
  TextOut& operator=(const TextOut&) = delete;

  // A string literal: its size is known, so the copy is inlined.
  template <std::size_t N>
  TextOut& operator<<(const char (&text)[N]) {
    static_assert(N - 1 <= SLACK);
    std::memcpy(block_.get() + used_, text, N - 1);
    used_ += N - 1;
    spill();
    return *this;
  }
  TextOut& operator<<(std::string_view text) {
    if (text.size() <= SLACK) {
      std::memcpy(block_.get() + used_, text.data(), text.size());
      used_ += text.size();
      spill();
    } else {
      hand_over();
      file_.write(text);
    }
    return *this;
  }
  TextOut& operator<<(const std::string& text) { return *this << std::string_view(text); }
  TextOut& operator<<(char c) {
    block_[used_++] = c;
    spill();
    return *this;
  }
  // An unsigned or signed integer in plain decimal.
  template <class T>
    requires std::is_integral_v<T>
  TextOut& num(T value) {
    used_ = static_cast<std::size_t>(std::to_chars(block_.get() + used_, block_.get() + used_ + 24, value).ptr -
                                     block_.get());
    spill();
    return *this;
  }
  // A float with six decimals ("0.500000", "-0.000000").
  TextOut& f6(float value) {
    char* p = block_.get() + used_;
    used_ = static_cast<std::size_t>(write_fixed6(p, value) - block_.get());
    spill();
    return *this;
  }
  // A float in its shortest positional form ("0.5", "1", "-0", "0.0000001").
  TextOut& shortest(float value) {
    char* p = block_.get() + used_;
    used_ = static_cast<std::size_t>(write_shortest(p, value) - block_.get());
    spill();
    return *this;
  }
  // Ends a line.
  TextOut& endl() { return *this << '\n'; }

  // False once a block handed to the file failed; the writer then stops and calls `finish`.
  bool ok() const { return file_.ok(); }

  // Hands the rest to the file, flushes and closes it; the first failure of any write.
  Result<void> finish() {
    hand_over();
    return file_.finish();
  }

  // The fixed form with six decimals into `p` (at least 64 bytes of room); returns the end.
  // Rounds to nearest, ties to even, from the float's exact value: below 1e9 the value times
  // 1e6 is exact in a double, so rounding that double to an integer gives the digits.
  static char* write_fixed6(char* p, float value) {
    const float magnitude = std::fabs(value);
    if (!(magnitude < 1e9f)) {
      if (std::isnan(value)) return copy(p, "NaN");
      if (std::isinf(value)) return value < 0 ? copy(p, "-inf") : copy(p, "inf");
      return std::to_chars(p, p + 64, value, std::chars_format::fixed, 6).ptr;
    }
    if (std::signbit(value)) *p++ = '-';
    const auto scaled = static_cast<std::uint64_t>(std::nearbyint(static_cast<double>(magnitude) * 1e6));
    p = std::to_chars(p, p + 24, scaled / 1000000).ptr;
    *p++ = '.';
    std::uint64_t fraction = scaled % 1000000;
    for (int i = 5; i >= 0; --i) {
      p[i] = static_cast<char>('0' + fraction % 10);
      fraction /= 10;
    }
    return p + 6;
  }

  // The shortest positional form into `p` (at least 64 bytes of room); returns the end. Below
  // 2^24, where every whole number is a float of its own, the fixed conversion without a
  // precision gives the same digits as the shared helper; larger values (whose shortest digits
  // end in zeros the fixed conversion would fill in exactly) go through the helper.
  static char* write_shortest(char* p, float value) {
    if (std::fabs(value) < 16777216.0f) return std::to_chars(p, p + 64, value, std::chars_format::fixed).ptr;
    std::string text;
    append_float_shortest(text, value);
    std::memcpy(p, text.data(), text.size());
    return p + text.size();
  }

 private:
  template <std::size_t N>
  static char* copy(char* p, const char (&text)[N]) {
    std::memcpy(p, text, N - 1);
    return p + N - 1;
  }

  void spill() {
    if (used_ >= FLUSH_AT) hand_over();
  }
  void hand_over() {
    file_.write(block_.get(), used_);
    used_ = 0;
  }

  BufferedFileWriter& file_;
  std::unique_ptr<char[]> block_;
  std::size_t used_ = 0;
};

// The stem of the last component of `path` (up to its last '.', unless that is its first
// character) as UTF-8 text, each byte that does not start a well-formed sequence replaced by
// U+FFFD.
inline std::string path_stem_text(const std::filesystem::path& path) {
  const std::string raw = path.stem().string();
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size();) {
    const Utf8Char c = decode_utf8(raw, i);
    if (c.code_point == INVALID_CHARACTER && c.length == 1) {
      out += "\xEF\xBF\xBD";
    } else {
      out.append(raw, i, c.length);
    }
    i += c.length;
  }
  return out;
}

// The material a mesh names, or null when it has none or its index names no material.
inline const Material* mesh_material(const Model& model, const Mesh& mesh) {
  if (!mesh.material || *mesh.material >= model.materials.size()) return nullptr;
  return &model.materials[*mesh.material];
}

// The first Albedo reference of `material`, else its first Diffuse one, else null.
inline const MaterialTextureRef* colour_texture(const Material& material) {
  const MaterialTextureRef* diffuse = nullptr;
  for (const MaterialTextureRef& texture : material.textures) {
    if (texture.usage == TextureUsage::Albedo) return &texture;
    if (texture.usage == TextureUsage::Diffuse && !diffuse) diffuse = &texture;
  }
  return diffuse;
}

// A vertex's influences folded by bone, as `Vertex::weights_by_bone` gives them (ascending
// bone, weights summed in slot order from 0), without allocating for up to 16 influences.
class FoldedWeights {
 public:
  static constexpr std::size_t INLINE = 16;

  // Folds `vertex`; `influences` is its buffer's maximum influence.
  void fold(const Vertex& vertex, std::size_t influences) {
    count_ = 0;
    if (influences > INLINE) {
      map_ = vertex.weights_by_bone();
      wide_ = true;
      return;
    }
    wide_ = false;
    for (std::size_t j = 0; j < influences; ++j) {
      const VertexWeight w = vertex.weight(j);
      std::size_t k = 0;
      while (k < count_ && entries_[k].bone != w.bone) ++k;
      if (k == count_) {
        entries_[count_++] = {w.bone, 0.0f};
      }
      entries_[k].value += w.value;
    }
    std::sort(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(count_),
              [](const VertexWeight& a, const VertexWeight& b) { return a.bone < b.bone; });
  }

  std::size_t size() const { return wide_ ? map_.size() : count_; }

  template <class F>
  void for_each(F&& f) const {
    if (wide_) {
      for (const auto& [bone, value] : map_) f(bone, value);
    } else {
      for (std::size_t k = 0; k < count_; ++k) f(entries_[k].bone, entries_[k].value);
    }
  }

 private:
  std::array<VertexWeight, INLINE> entries_{};
  std::size_t count_ = 0;
  bool wide_ = false;
  std::map<std::uint16_t, float> map_;
};

}  // namespace vantor::model::detail
