/*
 * Decodes "modeldata.mdl" into a Model with a skeleton, one mesh per stored mesh, and parts that
 * tie face ranges to material names; an optional "materialmap.bin" adds material names with
 * image-asset ids. parse_geometry reads a 128-byte header of counts and absolute offsets, then
 * bones, names, parts, streams, palettes and vertex elements through one repositioned ByteCursor.
 * A DecodeBudget sized to the member is charged for names, faces and vertices. Meshes share the
 * vertex streams, each starting where the earlier meshes' vertices end. assemble_model later
 * attaches built materials and merges meshes by material through the parts.
 */
#include "model_asset.h"

#include <array>
#include <cstring>
#include <new>

#include <vantor/core/hash.h>

#include "byte_cursor.h"
#include "euler_rotation.h"
#include "half_float.h"

namespace duskreaver {

namespace model = vantor::model;

namespace {

// This size covers the last header field, the u32 at offset 124.
constexpr std::uint64_t HEADER_SIZE = 128;
constexpr std::uint64_t MATERIAL_MAP_MIN_SIZE = 28;
constexpr std::size_t VERTEX_INDEX_LIMIT = 65536;  // faces hold 16-bit vertex indices
// Marks a vertex slot that no face has named.
constexpr std::uint64_t NO_PALETTE = ~std::uint64_t{0};

template <class T>
T load(const std::uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <std::size_t K>
std::uint32_t u32_of(const Record<K>& r, std::size_t at = 0) {
  return load<std::uint32_t>(r.data() + at);
}

struct Header {
  std::uint32_t bone_count, bone_transforms_offset, bone_names_offset;
  std::uint32_t material_name_count, material_names_offset;
  std::uint32_t part_count, parts_offset;
  std::uint32_t element_count, elements_offset, element_names_offset;
  std::uint32_t stream_count, stream_strides_offset;
  std::uint32_t mesh_count, mesh_vertex_counts_offset, stream_offsets_offset;
  std::uint32_t index_data_offset;
  std::uint32_t palette_count, palette_sizes_offset, palette_data_offset;
};

Header read_header(const std::uint8_t* h) {
  const auto at = [h](std::size_t o) { return load<std::uint32_t>(h + o); };
  // The values must stay in the order of Header's fields, because aggregate initialisation fills
  // them one by one.
  return {at(16), at(24), at(28), at(52), at(56), at(68), at(72), at(76), at(80), at(84), at(88),
          at(92), at(96), at(100), at(104), at(112), at(116), at(120), at(124)};
}

// In the 10-byte element record, stream sits at 0, type at 4 and index at 6; the other bytes are
// not read.
struct Element {
  std::uint16_t stream = 0;
  std::uint16_t type = 0;
  std::uint16_t index = 0;
};

// Bytes an element takes from its stream per vertex; 0 for a type the format does not allow.
std::uint32_t element_size(const Element& e) {
  switch (e.type) {
    // A position with index 0 takes 16 bytes, of which decode_element reads three floats, and
    // index 7 takes 4 bytes that are skipped.
    case 0: return e.index == 0 ? 16 : e.index == 7 ? 4 : 0;
    // Of these 8 bytes, decode_element reads the three halves of the normal.
    case 1: return 8;
    case 2: case 3: case 4: case 5: case 6: return 4;
    default: return 0;
  }
}

// Reads `count` u32 offsets at `table`, then a NUL-terminated name at each.
ReaderResult<std::vector<std::string>> read_names(ByteCursor& cursor, DecodeBudget& budget,
                                                  std::uint32_t table, std::uint32_t count,
                                                  const char* what) {
  cursor.position = table;
  auto offsets = read_array_4(cursor, count);
  if (!offsets) return fail(std::move(offsets.error()));
  std::vector<std::string> names;
  names.reserve(count);  // backed by the 4 bytes each read above
  for (const Record<4>& at : *offsets) {
    // Name offsets are absolute within the member.
    cursor.position = u32_of(at);
    auto name = read_cstring(cursor);
    if (!name) return fail(std::move(name.error()));
    if (!budget.take(name->size() + 32)) return fail(over_budget(name->size(), what));
    names.push_back(std::move(*name));
  }
  return names;
}

ReaderResult<std::vector<ModelMaterialReference>> parse_material_map(vantor::BulkBytes bytes) {
  if (bytes.size() < MATERIAL_MAP_MIN_SIZE) {
    return fail(ReaderError::unexpected_eof(MATERIAL_MAP_MIN_SIZE, "materialmap.bin"));
  }
  DecodeBudget budget(bytes.size());
  // The count at 20 is read before the bytes move into the cursor, and the entry offsets start at
  // 28.
  const std::uint32_t count = load<std::uint32_t>(bytes.data() + 20);
  ByteCursor cursor{std::move(bytes), 28};
  auto offsets = read_array_4(cursor, count);
  if (!offsets) return fail(std::move(offsets.error()));
  std::vector<ModelMaterialReference> out;
  out.reserve(count);
  for (const Record<4>& at : *offsets) {
    // Each entry's name is a length-prefixed string 44 bytes after its offset, followed directly
    // by a 16-byte key, which is hashed with XXH3-64 as in the material members.
    cursor.position = std::uint64_t{u32_of(at)} + 44;
    auto name = read_prefixed_string(cursor);
    if (!name) return fail(std::move(name.error()));
    auto key = read_array_16(cursor, 1);
    if (!key) return fail(std::move(key.error()));
    if (!budget.take(name->size() + 48)) return fail(over_budget(name->size(), "material names"));
    out.push_back({std::move(*name), vantor::xxh3_64(key->front().data(), 16)});
  }
  return out;
}

// Decodes one element of a vertex from `p` (element_size(e) bytes).
ReaderResult<void> decode_element(const Element& e, const std::uint8_t* p, model::VertexMut vertex,
                                  std::span<const std::uint16_t> palette, std::uint64_t bone_count) {
  switch (e.type) {
    case 0:
      // Only the first 12 of the 16 position bytes are read, and a position with index 7 leaves
      // the vertex untouched.
      if (e.index == 0) vertex.set_position({load<float>(p), load<float>(p + 4), load<float>(p + 8)});
      return {};
    case 1: {
      float n[3];
      widen_halves(p, n, 3);
      vertex.set_normal({n[0], n[1], n[2]});
      return {};
    }
    case 3: {
      float uv[2];
      widen_halves(p, uv, 2);
      vertex.set_uv(e.index, {uv[0], uv[1]});
      return {};
    }
    // Each weight slot is read, changed and written back, so the value set here and the bone set
    // by type 5 can come in either order. Example: byte 51 gives weight 0.2 in slot 4 x index + k.
    case 4:
      for (std::size_t k = 0; k < 4; ++k) {
        const std::size_t slot = 4 * std::size_t{e.index} + k;
        model::VertexWeight w = vertex.view().weight(slot);
        w.value = static_cast<float>(p[k]) / 255.0f;
        vertex.set_weight(slot, w);
      }
      return {};
    case 5:
      for (std::size_t k = 0; k < 4; ++k) {
        // Each byte indexes the vertex's palette, whose entry is the bone; when the skeleton has
        // no bones, the bone is not range-checked.
        if (p[k] >= palette.size()) return fail(ReaderError::invalid_data(p[k], "bone palette entry"));
        const std::uint16_t bone = palette[p[k]];
        if (bone_count > 0 && bone >= bone_count) return fail(ReaderError::invalid_data(bone, "influence bone"));
        const std::size_t slot = 4 * std::size_t{e.index} + k;
        model::VertexWeight w = vertex.view().weight(slot);
        w.bone = bone;
        vertex.set_weight(slot, w);
      }
      return {};
    case 6:
      vertex.set_color(e.index, load<std::uint32_t>(p));
      return {};
    default:
      return {};  // type 2 and position index 7: skipped bytes
  }
}

// Whether an element of a decoded stream is one the format allows and that fits the layout.
ReaderResult<void> check_element(const Element& e, const model::VertexLayout& layout) {
  if (e.type > 6) return fail(ReaderError::invalid_data(e.type, "vertex element type"));
  if (e.type == 0 && e.index != 0 && e.index != 7) {
    return fail(ReaderError::invalid_data(e.index, "position element index"));
  }
  // Only type 4 elements add to maximum_influence, four slots each. Example: two type-4 elements
  // give 8 slots; a type-5 element with index 1 uses slots 4-7 and fits, while one with index 2
  // does not.
  const bool fits = e.type == 3   ? e.index < layout.uv_layers
                    : e.type == 6 ? e.index < layout.colors
                    : (e.type == 4 || e.type == 5) ? 4 * std::uint64_t{e.index} + 3 < layout.maximum_influence
                                                   : true;
  if (!fits) return fail(ReaderError::invalid_data(e.index, "vertex element layer"));
  return {};
}

ReaderResult<ModelGeometry> parse_geometry(vantor::BulkBytes bytes,
                                           std::optional<vantor::BulkBytes> material_map) {
  // The header is decoded, and the budget sized, before the bytes move into the cursor.
  if (bytes.size() < HEADER_SIZE) return fail(ReaderError::unexpected_eof(HEADER_SIZE, "modeldata.mdl"));
  const Header h = read_header(bytes.data());
  DecodeBudget budget(bytes.size());
  ByteCursor cursor{std::move(bytes), 0};
  ModelGeometry out;
  model::Model& m = out.model;

  // Bones.
  auto bone_names = read_names(cursor, budget, h.bone_names_offset, h.bone_count, "bone names");
  if (!bone_names) return fail(std::move(bone_names.error()));
  cursor.position = h.bone_transforms_offset;
  auto records = read_array<76>(cursor, h.bone_count);
  if (!records) return fail(std::move(records.error()));
  m.skeleton.bones.reserve(h.bone_count);
  for (std::uint32_t i = 0; i < h.bone_count; ++i) {
    const std::uint8_t* r = (*records)[i].data();
    const std::uint32_t parent = load<std::uint32_t>(r);
    // A bone's parent must be the bone itself, which makes it a root, or an earlier bone, so every
    // parent comes before its children.
    if (parent != i && parent > i) return fail(ReaderError::invalid_data(parent, "bone parent"));
    model::Bone bone;
    bone.name = std::move((*bone_names)[i]);
    bone.parent = parent == i ? -1 : static_cast<std::int32_t>(parent);
    bone.local_position = {load<float>(r + 4), load<float>(r + 8), load<float>(r + 12)};
    // Bytes 16-24 hold Euler angles and 28-36 the scale; the rest of the 76-byte record is not
    // read.
    bone.local_rotation = euler_to_quaternion(load<float>(r + 16), load<float>(r + 20), load<float>(r + 24));
    bone.local_scale = {load<float>(r + 28), load<float>(r + 32), load<float>(r + 36)};
    // World transforms start as identity, and compute_world_transforms then fills them from the
    // parent chain.
    bone.world_position = {0, 0, 0};
    bone.world_rotation = {0, 0, 0, 1};
    bone.world_scale = {1, 1, 1};
    bone.segment_scale_compensate = true;
    m.skeleton.bones.push_back(std::move(bone));
  }
  records->clear();
  // Any failure value of that computation is reported as a bad bone parent.
  if (auto world = m.skeleton.compute_world_transforms(); !world) {
    return fail(ReaderError::invalid_data(world.error().value, "bone parent"));
  }
  m.up_axis = model::Axis::Y;

  // Material names, then the material map.
  auto material_names = read_names(cursor, budget, h.material_names_offset, h.material_name_count,
                                   "material names");
  if (!material_names) return fail(std::move(material_names.error()));
  out.material_names = std::move(*material_names);
  if (material_map) {
    // A map that is present but malformed fails the whole parse; read_model_geometry skips the map
    // only when the member cannot be read.
    auto refs = parse_material_map(std::move(*material_map));
    if (!refs) return fail(std::move(refs.error()));
    out.material_map = std::move(*refs);
  }

  // Parts, streams, meshes, palettes.
  cursor.position = h.parts_offset;
  auto parts = read_array_28(cursor, h.part_count);
  if (!parts) return fail(std::move(parts.error()));
  cursor.position = h.stream_strides_offset;
  auto strides = read_array_4(cursor, h.stream_count);
  if (!strides) return fail(std::move(strides.error()));
  cursor.position = h.mesh_vertex_counts_offset;
  auto vertex_counts = read_array_4(cursor, h.mesh_count);
  if (!vertex_counts) return fail(std::move(vertex_counts.error()));
  cursor.position = h.stream_offsets_offset;
  auto stream_offsets = read_array_4(cursor, h.stream_count);
  if (!stream_offsets) return fail(std::move(stream_offsets.error()));
  cursor.position = h.palette_sizes_offset;
  auto palette_sizes = read_array_4(cursor, h.palette_count);
  if (!palette_sizes) return fail(std::move(palette_sizes.error()));
  std::vector<std::vector<std::uint16_t>> palettes;
  palettes.reserve(h.palette_count);
  cursor.position = h.palette_data_offset;
  // Palettes lie back to back from palette_data_offset, each as long as its size entry, because
  // the cursor advances after each read.
  for (const Record<4>& size : *palette_sizes) {
    auto entries = read_array_2(cursor, u32_of(size));
    if (!entries) return fail(std::move(entries.error()));
    std::vector<std::uint16_t>& p = palettes.emplace_back(entries->size());
    if (!p.empty()) std::memcpy(p.data(), entries->data(), 2 * entries->size());
  }

  // Elements: their names are read and dropped; the layer counts are the model's.
  auto element_names = read_names(cursor, budget, h.element_names_offset, h.element_count, "element names");
  if (!element_names) return fail(std::move(element_names.error()));
  // Reading the names still checks their bounds and charges the budget, even though they are then
  // dropped.
  element_names->clear();
  cursor.position = h.elements_offset;
  auto element_records = read_array_10(cursor, h.element_count);
  if (!element_records) return fail(std::move(element_records.error()));
  std::vector<Element> elements;
  elements.reserve(h.element_count);
  model::VertexLayout layout;
  for (const Record<10>& r : *element_records) {
    const Element e{load<std::uint16_t>(r.data()), load<std::uint16_t>(r.data() + 4),
                    load<std::uint16_t>(r.data() + 6)};
    // The layout counts every element, including elements naming a stream past stream_count, which
    // are never decoded.
    layout.uv_layers += e.type == 3;
    layout.colors += e.type == 6;
    layout.maximum_influence += e.type == 4 ? 4 : 0;
    elements.push_back(e);
  }
  // Each stream's elements in element order, and the bytes they take per vertex.
  std::vector<std::vector<Element>> stream_elements(h.stream_count);
  for (const Element& e : elements) {
    // Elements that name a stream past the count are left out of decoding.
    if (e.stream < h.stream_count) stream_elements[e.stream].push_back(e);
  }
  const std::uint64_t stride = layout.stride();

  // Parts grouped by mesh, in record order.
  std::vector<std::vector<std::uint32_t>> mesh_parts(h.mesh_count);
  for (std::uint32_t p = 0; p < parts->size(); ++p) {
    const std::uint32_t mesh = u32_of((*parts)[p], 12);
    // A part that names a mesh past the count belongs to no mesh and is never read.
    if (mesh < h.mesh_count) mesh_parts[mesh].push_back(p);
  }

  // Indexed by vertex number within a mesh and filled from the faces, this table gives the bone
  // palette each vertex uses. A vertex named by faces of two parts keeps the later part's palette.
  std::vector<std::uint64_t> vertex_palette(VERTEX_INDEX_LIMIT, NO_PALETTE);
  std::uint32_t base = 0;
  m.meshes.reserve(h.mesh_count);
  for (std::uint32_t mi = 0; mi < h.mesh_count; ++mi) {
    const std::uint32_t n = u32_of((*vertex_counts)[mi]);
    model::Mesh mesh;

    // Faces of every part of this mesh.
    for (std::uint32_t p : mesh_parts[mi]) {
      const Record<28>& r = (*parts)[p];
      const std::uint32_t material = u32_of(r, 4);
      const std::uint32_t palette = u32_of(r, 8);
      const std::uint32_t first_index = u32_of(r, 20);
      const std::uint32_t face_count = u32_of(r, 24);
      if (material >= out.material_names.size()) {
        return fail(ReaderError::invalid_data(material, "part material"));
      }
      // The part records its mesh and the range of faces it adds, which merge_meshes_by_material
      // uses later.
      out.parts.push_back({out.material_names[material], mi, mesh.faces.size(), face_count});
      // Each index takes 2 bytes, counted from index_data_offset, and the position is kept to 32
      // bits.
      cursor.position = static_cast<std::uint32_t>(h.index_data_offset + 2 * first_index);
      auto indices = read_array_2(cursor, 3 * std::uint64_t{face_count});
      if (!indices) return fail(std::move(indices.error()));
      if (!budget.take(12 * std::uint64_t{face_count})) return fail(over_budget(face_count, "faces"));
      mesh.faces.reserve(mesh.faces.size() + face_count);
      for (std::uint32_t f = 0; f < face_count; ++f) {
        model::Face face;
        for (std::size_t k = 0; k < 3; ++k) {
          const std::uint16_t v = load<std::uint16_t>((*indices)[3 * f + k].data());
          // Indices are local to the mesh, so each must be below that mesh's vertex count.
          if (v >= n) return fail(ReaderError::invalid_data(v, "face index"));
          face[k] = v;
          vertex_palette[v] = palette;
        }
        mesh.faces.push_back(face);
      }
    }

    // Vertices: zero, then filled stream by stream.
    if (n > 0 && !budget.take(std::uint64_t{n} * stride)) {
      return fail(over_budget(std::uint64_t{n} * stride, "vertices"));
    }
    if (n > 0 && h.stream_count > 0) {
      // Every vertex needs its palette (in any stream), and every stream its data.
      for (std::uint64_t v = 0; v < n; ++v) {
        // Any vertex past the table's 65536 entries, or named by no face, fails here, before
        // anything is decoded.
        if (v >= VERTEX_INDEX_LIMIT || vertex_palette[v] == NO_PALETTE) {
          return fail(ReaderError::invalid_data(v, "vertex named by no face"));
        }
        if (vertex_palette[v] >= palettes.size()) {
          return fail(ReaderError::invalid_data(vertex_palette[v], "vertex palette"));
        }
      }
      for (std::uint32_t s = 0; s < h.stream_count; ++s) {
        std::uint64_t per_vertex = 0;
        for (const Element& e : stream_elements[s]) {
          // Elements are checked here, before decoding, so decode_element and element_size only
          // ever see allowed types and layers.
          if (auto ok = check_element(e, layout); !ok) return fail(std::move(ok.error()));
          per_vertex += element_size(e);
        }
        // This mesh's data in the stream starts after the base vertices of earlier meshes, at the
        // stream's stride, computed in 32 bits. Example: stride 32, base 100 and offset 4096 start
        // at 7296.
        const std::uint64_t start = static_cast<std::uint32_t>(
            u32_of((*strides)[s]) * base + u32_of((*stream_offsets)[s]));
        const std::uint64_t size = cursor.data.size();
        // Dividing keeps the bounds test free of overflow. Within the mesh, vertices are read back
        // to back at per_vertex bytes, the sum of the element sizes.
        if (per_vertex > 0 && (start > size || (size - start) / per_vertex < n)) {
          return fail(ReaderError::unexpected_eof(n * per_vertex, "vertex stream"));
        }
      }
    }
    mesh.vertices = model::VertexBuffer::with_capacity(n, layout.uv_layers, layout.maximum_influence,
                                                       layout.colors);
    // Resizing zero-fills the buffer, so any attribute that no element sets stays zero.
    mesh.vertices.data.resize(std::size_t{n} * stride);  // zero vertices
    if (n > 0) {
      for (std::uint32_t s = 0; s < h.stream_count; ++s) {
        if (stream_elements[s].empty()) continue;
        // This start is the same as in the check above, so each read stays inside the data checked
        // there.
        std::uint64_t at = static_cast<std::uint32_t>(u32_of((*strides)[s]) * base +
                                                      u32_of((*stream_offsets)[s]));
        const std::uint8_t* data = cursor.data.data();
        for (std::uint32_t v = 0; v < n; ++v) {
          const std::vector<std::uint16_t>& palette = palettes[vertex_palette[v]];
          model::VertexMut vertex = mesh.vertices.vertex_mut(v);
          for (const Element& e : stream_elements[s]) {
            if (auto ok = decode_element(e, data + at, vertex, palette, m.skeleton.bones.size()); !ok) {
              return fail(std::move(ok.error()));
            }
            at += element_size(e);
          }
        }
      }
    }
    mesh.skinning_method = model::SkinningMethod::Linear;
    m.meshes.push_back(std::move(mesh));
    // The next mesh's stream data start after this mesh's vertices.
    base += n;
  }
  return out;
}

}  // namespace

ReaderResult<ModelGeometry> parse_model_geometry(vantor::BulkBytes model_data,
                                                 std::optional<vantor::BulkBytes> material_map) try {
  return parse_geometry(std::move(model_data), std::move(material_map));
} catch (const std::bad_alloc&) {
  // An allocation failure while decoding becomes an out-of-memory error.
  return fail(ReaderError::out_of_memory(0));
}

ReaderResult<ModelGeometry> read_model_geometry(const ResourceEntry& entry) {
  auto data = read_member_by_name(entry, "modeldata.mdl");
  if (!data) return fail(std::move(data.error()));
  auto map = read_member_by_name(entry, "materialmap.bin");
  std::optional<vantor::BulkBytes> material_map;
  if (map) material_map = std::move(*map);  // missing or unreadable: the names serve instead
  return parse_model_geometry(std::move(*data), std::move(material_map));
}

// The materials carry only names: the map's entries when a map was read, otherwise the header's
// material names, in stored order.
std::vector<model::Material> unbuilt_materials(const ModelGeometry& geometry) {
  std::vector<model::Material> out;
  if (geometry.material_map) {
    for (const ModelMaterialReference& r : *geometry.material_map) out.push_back({r.name, {}, {}});
  } else {
    for (const std::string& name : geometry.material_names) out.push_back({name, {}, {}});
  }
  return out;
}

ReaderResult<model::Model> assemble_model(ModelGeometry geometry,
                                          std::vector<model::Material> materials) {
  geometry.model.materials = std::move(materials);
  // Meshes are merged through the parts, and any error keeps its value and context.
  if (auto merged = geometry.model.merge_meshes_by_material(std::move(geometry.parts)); !merged) {
    return fail(ReaderError::invalid_data(merged.error().value, merged.error().context));
  }
  return std::move(geometry.model);
}

}  // namespace duskreaver
