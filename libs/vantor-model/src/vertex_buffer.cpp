/*
 * Grows a packed vertex byte array whose stride follows from the layer counts, hands out writable
 * views onto new vertices, and sums a vertex's weight slots by bone.
 */
#include "vantor/model/vertex_buffer.h"

namespace vantor::model {

VertexBuffer VertexBuffer::with_capacity(std::size_t capacity, std::size_t uv_layers, std::size_t maximum_influence,
                                         std::size_t colors) {
  VertexBuffer buffer;
  buffer.uv_layers = uv_layers;
  buffer.maximum_influence = maximum_influence;
  buffer.colors = colors;
  // The counts are set before stride() is called, since the stride is derived from them.
  buffer.data.reserve(capacity * buffer.stride());
  return buffer;
}

VertexMut VertexBuffer::create_vertex() {
  std::size_t s = stride();
  data.resize(data.size() + s);  // zero-filled; vector growth is geometric
  return VertexMut(data.data() + data.size() - s, layout());
}

std::map<std::uint16_t, float> Vertex::weights_by_bone() const {
  std::map<std::uint16_t, float> out;
  for (std::size_t j = 0; j < layout_.maximum_influence; ++j) {
    VertexWeight w = weight(j);
    out[w.bone] += w.value;
  }
  return out;
}

}  // namespace vantor::model
