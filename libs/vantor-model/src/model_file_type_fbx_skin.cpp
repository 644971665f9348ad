// The skin of one mesh in the FBX scene: skin deformer, bind pose and one cluster per bone.

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>

#include <fmt/format.h>

#include "model_file_type_fbx_nodes.h"
#include "vantor/model/model_file_type_fbx.h"

namespace vantor::model::fbx_nodes {

namespace {

// The vertices and summed weights of every influencing bone, bone after bone in ascending bone
// order, each bone's entries in ascending vertex order (one flat list, so a mesh's weights take
// one allocation).
struct SkinWeights {
  struct Cluster {
    std::uint16_t bone = 0;
    std::size_t first = 0;  // index of the bone's first entry
    std::size_t count = 0;
  };
  // One entry: a vertex (the low 32 bits of its index) and its summed weight. Vertex and weight
  // side by side keep the fill to one write stream per bone.
  struct Entry {
    std::int32_t vertex;
    float weight;
  };
  std::vector<Cluster> clusters;
  std::unique_ptr<Entry[]> entries;
};

// One bone's summed weight in a vertex (see `fold` below).
struct BoneSum {
  std::uint16_t bone;
  float weight;
};

}  // namespace

Result<void> fbx_skin_nodes(FbxDocument& doc, const Mesh& mesh, std::size_t mesh_index, std::int64_t geometry_id,
                            std::int64_t mesh_model_id, const Skeleton& skeleton,
                            const std::vector<std::int64_t>& bone_model_ids) {
  FbxNode& objects = doc.objects();
  FbxNode& skin = objects.create_child("Deformer");
  const std::int64_t skin_id = skin.add_object_id();
  add_text(skin, object_name(fmt::format("VantorMesh{}", mesh_index), "Deformer"));
  add_text(skin, "Skin");
  add_int_child(skin, "Version", 101);
  skin.create_child("Link_DeformAcuracy").create_property('D').push_f64(50.0);
  connect(doc, skin_id, geometry_id);

  // Gather the weights. Walking the vertices in order keeps each bone's entries sorted by vertex.
  const VertexBuffer& vb = mesh.vertices;
  const std::size_t count = vb.len();
  const std::size_t influences = vb.maximum_influence;
  // Shared with the array sources of the cluster nodes, which read it while the file is written.
  auto shared_weights = std::make_shared<SkinWeights>();
  SkinWeights& skin_weights = *shared_weights;
  std::vector<BoneSum> sums;
  sums.reserve(influences);
  const std::size_t stride = vb.stride();
  const std::uint8_t* first_influence = vb.data.data() + vb.layout().influence_offset(0);
  // Folds the influences of vertex v by bone into `sums`, adding weights in influence order (the
  // same sums as Vertex::weights_by_bone, weight-0 slots included), without allocating.
  auto fold = [&](std::size_t v) {
    // Influence j: bone u16 then weight f32, 6 bytes apart (unaligned, so read by memcpy).
    const std::uint8_t* p = first_influence + v * stride;
    sums.clear();
    for (std::size_t j = 0; j < influences; ++j, p += 6) {
      std::uint16_t bone;
      float weight;
      std::memcpy(&bone, p, 2);
      std::memcpy(&weight, p + 2, 4);
      auto it = std::find_if(sums.begin(), sums.end(), [&](const BoneSum& s) { return s.bone == bone; });
      if (it == sums.end()) {
        sums.push_back({bone, 0.0f + weight});
      } else {
        it->weight += weight;
      }
    }
  };
  // Count each bone's vertices, lay the bones out in ascending order, then fill the entries.
  std::vector<std::size_t> next(65536, 0);  // per bone: its count, then its next free entry
  for (std::size_t v = 0; v < count; ++v) {
    fold(v);
    for (const BoneSum& s : sums) ++next[s.bone];
  }
  std::size_t total = 0;
  for (std::size_t bone = 0; bone < next.size(); ++bone) {
    if (next[bone] == 0) continue;
    skin_weights.clusters.push_back({static_cast<std::uint16_t>(bone), total, next[bone]});
    const std::size_t n = next[bone];
    next[bone] = total;
    total += n;
  }
  skin_weights.entries = std::make_unique_for_overwrite<SkinWeights::Entry[]>(total);
  for (std::size_t v = 0; v < count; ++v) {
    fold(v);
    for (const BoneSum& s : sums) {
      skin_weights.entries[next[s.bone]++] = {static_cast<std::int32_t>(v), s.weight};
    }
  }
  const std::vector<SkinWeights::Cluster>& clusters = skin_weights.clusters;

  // The bind pose holds every influencing bone and all of their ancestors.
  const std::size_t bone_count = skeleton.bones.size();
  std::set<std::uint16_t> pose_bones;
  for (const SkinWeights::Cluster& c : clusters) {
    if (c.bone >= bone_count)
      return fail(ErrorKind::InvalidFormat, c.bone, fmt::format("fbx: influence of mesh {} names no bone", mesh_index));
    pose_bones.insert(c.bone);
    std::int32_t p = skeleton.bones[c.bone].parent;
    for (std::size_t steps = 0; p >= 0; ++steps) {
      if (static_cast<std::size_t>(p) >= bone_count || steps >= bone_count)
        return fail(ErrorKind::InvalidFormat, static_cast<std::uint64_t>(p),
                    fmt::format("fbx: ancestor of bone {} names no bone", c.bone));
      pose_bones.insert(static_cast<std::uint16_t>(p));
      p = skeleton.bones[static_cast<std::size_t>(p)].parent;
    }
  }
  for (std::uint16_t b : pose_bones) {
    if (b >= bone_model_ids.size())
      return fail(ErrorKind::InvalidFormat, b, fmt::format("fbx: bone {} of mesh {} has no model", b, mesh_index));
  }

  FbxNode& pose = objects.create_child("Pose");
  pose.add_object_id();
  add_text(pose, object_name("Pose", fmt::format("skinCluster{}", mesh_index + 1)));
  add_text(pose, "BindPose");
  add_text_child(pose, "Type", "BindPose");
  add_int_child(pose, "Version", 100);
  add_int_child(pose, "NbPoseNodes", static_cast<std::int32_t>(pose_bones.size() + 1));
  for (std::uint16_t b : pose_bones) {
    FbxNode& node = pose.create_child("PoseNode");
    node.create_child("Node").create_property('L').push_i64(bone_model_ids[b]);
    add_matrix_child(node, "Matrix", fbx_bone_matrix(skeleton.bones[b]));
  }
  FbxNode& mesh_node = pose.create_child("PoseNode");
  mesh_node.create_child("Node").create_property('L').push_i64(mesh_model_id);
  add_matrix_child(mesh_node, "Matrix", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});

  for (const SkinWeights::Cluster& c : clusters) {
    FbxNode& cluster = objects.create_child("Deformer");
    const std::int64_t cluster_id = cluster.add_object_id();
    add_text(cluster, object_name(fmt::format("VantorMesh{}_Bone{}", mesh_index, c.bone), "SubDeformer"));
    add_text(cluster, "Cluster");
    add_int_child(cluster, "Version", 100);
    cluster.create_child("Indexes").create_property('i').set_array_source(
        c.count, [shared_weights, at = c.first](std::size_t first, std::size_t n, std::byte* out) {
          const SkinWeights::Entry* e = shared_weights->entries.get() + at + first;
          for (std::size_t k = 0; k < n; ++k, out += sizeof(std::int32_t)) std::memcpy(out, &e[k].vertex, 4);
        });
    cluster.create_child("Weights").create_property('d').set_array_source(
        c.count, [shared_weights, at = c.first](std::size_t first, std::size_t n, std::byte* out) {
          const SkinWeights::Entry* e = shared_weights->entries.get() + at + first;
          for (std::size_t k = 0; k < n; ++k, out += sizeof(double)) {
            const double d = e[k].weight;
            std::memcpy(out, &d, sizeof d);
          }
        });
    const std::array<float, 16> m = fbx_bone_matrix(skeleton.bones[c.bone]);
    add_matrix_child(cluster, "Transform", fbx_matrix_inverse(m));
    add_matrix_child(cluster, "TransformLink", m);
    connect(doc, cluster_id, skin_id);
    connect(doc, bone_model_ids[c.bone], cluster_id);
  }
  return {};
}

}  // namespace vantor::model::fbx_nodes
