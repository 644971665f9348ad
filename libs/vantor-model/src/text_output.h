#pragma once
// Line output shared by the text model writers: pieces are gathered in a string and handed to
// the file's buffered writer in blocks of about 8 KiB, and a few lookups every text writer makes
// (the stem text of a path, a material's colour texture, the folded influences of a vertex).

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "utf8.h"
#include "vantor/core/buffered_writer.h"
#include "vantor/core/error.h"
#include "vantor/model/model.h"
#include "vantor/model/model_export_helpers.h"

namespace vantor::model::detail {

class TextOut {
 public:
  static constexpr std::size_t FLUSH_AT = 8192;

  explicit TextOut(BufferedFileWriter& file) : file_(file) { buffer_.reserve(FLUSH_AT + 256); }
  TextOut(const TextOut&) = delete;
  TextOut& operator=(const TextOut&) = delete;

  TextOut& operator<<(std::string_view text) {
    buffer_.append(text);
    spill();
    return *this;
  }
  TextOut& operator<<(char c) {
    buffer_.push_back(c);
    return *this;
  }
  // An unsigned or signed integer in plain decimal.
  TextOut& num(std::uint64_t value) {
    std::array<char, 24> digits;
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    buffer_.append(digits.data(), end);
    return *this;
  }
  TextOut& num(std::int64_t value) {
    std::array<char, 24> digits;
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    buffer_.append(digits.data(), end);
    return *this;
  }
  TextOut& num(std::uint32_t value) { return num(std::uint64_t{value}); }
  TextOut& num(std::uint16_t value) { return num(std::uint64_t{value}); }
  TextOut& num(std::int32_t value) { return num(std::int64_t{value}); }
  // A float with six decimals ("0.500000").
  TextOut& f6(float value) {
    append_float_fixed6(buffer_, value);
    return *this;
  }
  // A float in its shortest positional form ("0.5", "1").
  TextOut& shortest(float value) {
    append_float_shortest(buffer_, value);
    return *this;
  }
  // Ends a line.
  TextOut& endl() {
    buffer_.push_back('\n');
    spill();
    return *this;
  }

  // False once a block handed to the file failed; the writer then stops and calls `finish`.
  bool ok() const { return file_.ok(); }

  // Hands the rest to the file, flushes and closes it; the first failure of any write.
  Result<void> finish() {
    file_.write(buffer_);
    buffer_.clear();
    return file_.finish();
  }

 private:
  void spill() {
    if (buffer_.size() >= FLUSH_AT) {
      file_.write(buffer_);
      buffer_.clear();
    }
  }

  BufferedFileWriter& file_;
  std::string buffer_;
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
