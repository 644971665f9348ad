/*
 * Turns hair strands into a plain triangle mesh for drawing. It collects the complete segments
 * from the particle list, then gives each segment two thin triangles raised 0.01 along z, with six
 * unshared vertices and two faces per segment. The mesh keeps the hair's name and material and
 * gets no UVs.
 */
#include "vantor/viewport/hair_ribbon.h"

#include <cmath>
#include <vector>

namespace vantor::viewport {
namespace {

using model::Vector3;

Vector3 sub(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vector3 add(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vector3 cross(Vector3 a, Vector3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vector3 normalize_or_keep(Vector3 v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // A vector whose length is at or below the small threshold comes back unchanged, so a
  // zero-length segment keeps a zero direction instead of being divided by zero.
  return length > 1.1920929e-7f ? Vector3{v.x / length, v.y / length, v.z / length} : v;
}

}  // namespace

model::Mesh to_ribbon_mesh(const model::Hair& hair) {
  const Vector3 offset{0.0f, 0.0f, 0.01f};
  // Complete segments only: both particles of a segment must exist.
  struct Segment {
    Vector3 p0, p1;
  };
  std::vector<Segment> segments;
  // Strands lie back to back: a strand of n segments uses n + 1 particles, so the extra increment
  // after its segments skips its last particle. For segments {2, 1} and 5 particles this gives
  // 0-1, 1-2, then 3-4.
  std::uint64_t particle = 0;
  const std::uint64_t particle_count = hair.particles.size();
  for (const std::uint32_t count : hair.segments) {
    for (std::uint32_t s = 0; s < count; ++s, ++particle) {
      if (particle + 1 < particle_count) segments.push_back({hair.particles[particle], hair.particles[particle + 1]});
    }
    ++particle;
  }

  model::Mesh mesh;
  mesh.name = hair.name;
  mesh.material = hair.material;
  mesh.vertices = model::VertexBuffer::with_capacity(segments.size() * 6, 0, 0, 0);
  mesh.faces.reserve(segments.size() * 2);
  std::uint32_t base = 0;
  for (const Segment& segment : segments) {
    const Vector3 d = normalize_or_keep(sub(segment.p1, segment.p0));
    // The first edge here is the offset itself, so the normal is perpendicular to both the offset
    // and the segment; it comes out zero for a segment along z.
    const Vector3 first_normal = normalize_or_keep(cross(sub(add(segment.p0, offset), segment.p0), d));
    const Vector3 second_normal = normalize_or_keep(cross(sub(add(segment.p1, offset), segment.p0), d));
    const Vector3 corners[6] = {segment.p0, segment.p1, add(segment.p0, offset),
                                segment.p0, segment.p1, add(segment.p1, offset)};
    for (int k = 0; k < 6; ++k) {
      model::VertexMut v = mesh.vertices.create_vertex();
      v.set_position(corners[k]);
      v.set_normal(k < 3 ? first_normal : second_normal);
    }
    mesh.faces.push_back({base, base + 1, base + 2});
    mesh.faces.push_back({base + 3, base + 4, base + 5});
    base += 6;
  }
  return mesh;
}

}  // namespace vantor::viewport
