#pragma once
// Packed vertices of one mesh in a single byte buffer.
//
// Layout of one vertex (stride = 24 + 8 * uv_layers + 6 * maximum_influence + 4 * colors):
//   0                         position   3 x f32
//   12                        normal     3 x f32
//   24 + 8i                   UV layer i 2 x f32
//   24 + 8U + 6j              influence j: bone u16, then weight f32 (not 4-byte aligned)
//   24 + 8U + 6M + 4k         colour layer k: packed RGBA8, red in the lowest byte
// Numbers are little-endian. Every accessor reads and writes through memcpy, so unaligned fields
// are fine. Layer and influence arguments must be below the buffer's counts (checked by assert).

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "vantor/model/math.h"

namespace vantor::model {

struct VertexWeight {
  std::uint16_t bone = 0;
  float value = 0.0f;
  friend bool operator==(const VertexWeight&, const VertexWeight&) = default;
};

// Byte offsets of the fields of one vertex for given layer counts.
struct VertexLayout {
  std::size_t uv_layers = 0;
  std::size_t maximum_influence = 0;
  std::size_t colors = 0;

  constexpr std::size_t stride() const { return 24 + 8 * uv_layers + 6 * maximum_influence + 4 * colors; }
  static constexpr std::size_t position_offset() { return 0; }
  static constexpr std::size_t normal_offset() { return 12; }
  static constexpr std::size_t uv_offset(std::size_t layer) { return 24 + 8 * layer; }
  constexpr std::size_t influence_offset(std::size_t j) const { return 24 + 8 * uv_layers + 6 * j; }
  constexpr std::size_t color_offset(std::size_t k) const {
    return 24 + 8 * uv_layers + 6 * maximum_influence + 4 * k;
  }
};

namespace detail {
template <class T>
inline T load(const std::uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <class T>
inline void store(std::uint8_t* p, const T& v) {
  std::memcpy(p, &v, sizeof v);
}
}  // namespace detail

// A read-only view of one vertex.
class Vertex {
 public:
  Vertex(const std::uint8_t* bytes, VertexLayout layout) : p_(bytes), layout_(layout) {}

  Vector3 position() const { return detail::load<Vector3>(p_); }
  Vector3 normal() const { return detail::load<Vector3>(p_ + 12); }
  Vector2 uv(std::size_t layer) const {
    assert(layer < layout_.uv_layers);
    return detail::load<Vector2>(p_ + layout_.uv_offset(layer));
  }
  VertexWeight weight(std::size_t influence) const {
    assert(influence < layout_.maximum_influence);
    const std::uint8_t* q = p_ + layout_.influence_offset(influence);
    return {detail::load<std::uint16_t>(q), detail::load<float>(q + 2)};
  }
  // The packed colour of a layer: red in the lowest byte, alpha in the highest.
  std::uint32_t color(std::size_t layer) const {
    assert(layer < layout_.colors);
    return detail::load<std::uint32_t>(p_ + layout_.color_offset(layer));
  }
  // The influences folded by bone: bone -> summed weight, ascending bone order; every influence
  // counts, also one of weight 0.
  std::map<std::uint16_t, float> weights_by_bone() const;

  const std::uint8_t* bytes() const { return p_; }

 private:
  const std::uint8_t* p_;
  VertexLayout layout_;
};

// A writable view of one vertex; valid until the buffer grows again.
class VertexMut {
 public:
  VertexMut(std::uint8_t* bytes, VertexLayout layout) : p_(bytes), layout_(layout) {}

  void set_position(Vector3 v) { detail::store(p_, v); }
  void set_normal(Vector3 v) { detail::store(p_ + 12, v); }
  void set_uv(std::size_t layer, Vector2 uv) {
    assert(layer < layout_.uv_layers);
    detail::store(p_ + layout_.uv_offset(layer), uv);
  }
  void set_weight(std::size_t influence, VertexWeight w) {
    assert(influence < layout_.maximum_influence);
    std::uint8_t* q = p_ + layout_.influence_offset(influence);
    detail::store(q, w.bone);
    detail::store(q + 2, w.value);
  }
  void set_color(std::size_t layer, std::uint32_t packed) {
    assert(layer < layout_.colors);
    detail::store(p_ + layout_.color_offset(layer), packed);
  }
  Vertex view() const { return Vertex(p_, layout_); }

 private:
  std::uint8_t* p_;
  VertexLayout layout_;
};

class VertexBuffer {
 public:
  VertexBuffer() = default;

  // An empty buffer with the given layer counts and room for `capacity` vertices (exactly
  // capacity * stride bytes).
  static VertexBuffer with_capacity(std::size_t capacity, std::size_t uv_layers, std::size_t maximum_influence,
                                    std::size_t colors);

  // Appends one all-zero vertex and returns a writable view of it (index len() - 1).
  VertexMut create_vertex();

  // The vertex count: byte length / stride.
  std::size_t len() const { return data.size() / stride(); }
  bool empty() const { return data.empty(); }
  std::size_t stride() const { return layout().stride(); }
  VertexLayout layout() const { return {uv_layers, maximum_influence, colors}; }

  // A read-only view of vertex `index` (< len()).
  Vertex vertex(std::size_t index) const {
    assert(index < len());
    return Vertex(data.data() + index * stride(), layout());
  }
  // A writable view of vertex `index` (< len()).
  VertexMut vertex_mut(std::size_t index) {
    assert(index < len());
    return VertexMut(data.data() + index * stride(), layout());
  }

  std::vector<std::uint8_t> data;
  std::size_t uv_layers = 0;
  std::size_t maximum_influence = 0;
  std::size_t colors = 0;
};

}  // namespace vantor::model
