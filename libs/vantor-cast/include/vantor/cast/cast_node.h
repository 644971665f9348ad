#pragma once
// The in-memory Cast tree of one file and its writer.
//
// File: "cast", version 1, root count 1, flags 0, then the root record depth first. A node
// record is identifier u32, size u32 (the whole record), hash u64, property count u32, child
// count u32, the property records, the child records. Every node takes its hash from one counter
// per file, starting at "GLINTWAX" (0x584157544E494C47) for the root, in creation order.
// References returned by add_child/create_property stay valid while the tree lives.
// Limits: a record of at most 2^32 - 1 bytes; saving refuses a larger tree with TooLarge
// before the file is created.

#include <atomic>
#include <cstdint>
#include <deque>
#include <list>
#include <filesystem>
#include <memory>
#include <utility>

#include "vantor/cast/cast_property.h"
#include "vantor/core/buffered_writer.h"
#include "vantor/core/error.h"

namespace vantor::cast {

// Node identifiers: four ASCII letters, the first in the low byte.
enum class CastId : std::uint32_t {
  Root = 0x746F6F72,               // "root"
  Meta = 0x6174656D,               // "meta"
  Model = 0x6C646F6D,              // "modl"
  Skeleton = 0x6C656B73,           // "skel"
  Bone = 0x656E6F62,               // "bone"
  IkHandle = 0x64686B69,           // "ikhd"
  Constraint = 0x74736E63,         // "cnst"
  Mesh = 0x6873656D,               // "mesh"
  BlendShape = 0x68736C62,         // "blsh"
  Hair = 0x72696168,               // "hair"
  Material = 0x6C74616D,           // "matl"
  File = 0x656C6966,               // "file"
  Color = 0x726C6F63,              // "colr"
  Animation = 0x6D696E61,          // "anim"
  Curve = 0x76727563,              // "curv"
  NotificationTrack = 0x6669746E,  // "ntif"
  CurveModeOverride = 0x564F4D43,  // "CMOV"
};

// The first hash of every file: the ASCII bytes "GLINTWAX" as a little-endian u64.
inline constexpr std::uint64_t CAST_HASH_START = 0x584157544E494C47ull;

class CastNode {
 public:
  // A new root node with a fresh hash counter; its hash is CAST_HASH_START.
  static CastNode root();

  CastNode(CastNode&&) noexcept = default;
  CastNode& operator=(CastNode&&) noexcept = default;

  // Appends a child with the next hash of the file's counter and returns it for filling.
  CastNode& add_child(CastId id);
  // Appends a property with no values (name lower-cased) and returns it for filling.
  CastProperty& create_property(CastPropertyId type, std::string_view name);
  // Appends two properties at once, for filling side by side.
  std::pair<CastProperty&, CastProperty&> create_property_pair(CastPropertyId type_a, std::string_view name_a,
                                                               CastPropertyId type_b, std::string_view name_b);

  CastId id() const { return id_; }
  std::uint64_t hash() const { return hash_; }
  const std::deque<CastProperty>& properties() const { return properties_; }
  const std::list<CastNode>& children() const { return children_; }

  // The record size in bytes (header, properties and children); TooLarge when a size, a name
  // length or a value count does not fit its field.
  Result<std::uint32_t> size() const;

  // Writes this node's record; the writer's sticky error reports I/O failures. Fails with
  // TooLarge (writing nothing) when the tree does not fit the format's fields.
  Result<void> write(BufferedFileWriter& out) const;

 private:
  CastNode(CastId id, std::uint64_t hash, std::shared_ptr<std::atomic<std::uint64_t>> counter);
  Result<std::uint64_t> compute_size() const;
  void write_unchecked(BufferedFileWriter& out) const;

  CastId id_;
  std::uint64_t hash_;
  std::deque<CastProperty> properties_;
  std::list<CastNode> children_;  // list: stable references, incomplete element type allowed
  std::shared_ptr<std::atomic<std::uint64_t>> counter_;
  mutable std::uint32_t size_ = 0;  // filled by compute_size before writing
};

// Appends a string property holding one value.
void add_string(CastNode& node, std::string_view name, std::string_view value);
// Appends a byte property holding 1 for true, 0 for false.
void add_flag(CastNode& node, std::string_view name, bool value);
// Appends the Meta node every file starts with: author "Marrowgate", software "Exported by
// VantorLib" and the up axis as one letter ("x", "y" or "z").
CastNode& add_meta(CastNode& root, std::string_view up_axis_letter);

// Saves a finished tree: creates (or replaces) `path`, writes the 16-byte header and the root
// record through an 8 KiB buffer, and flushes. Returns the first failure.
Result<void> save_cast_file(const CastNode& root, const std::filesystem::path& path);

}  // namespace vantor::cast
