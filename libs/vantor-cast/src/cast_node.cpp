/*
 * Builds a Cast tree in memory and writes it to a file. All nodes of one tree share one hash
 * counter through a shared pointer, so each new node takes the next hash in creation order.
 * Writing takes two passes. First, compute_size walks the tree, checks every field limit and
 * stores each node's record size in size_. Then write_unchecked writes the records using those
 * stored sizes. save_cast_file runs the checks before it creates the file, then writes the header
 * and the root record.
 */
#include "vantor/cast/cast_node.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace vantor::cast {

namespace {

// The largest value the format's u32 size and count fields can hold.
constexpr std::uint64_t U32_MAX = std::numeric_limits<std::uint32_t>::max();

// Generates a property's values chunk by chunk into a scratch buffer that stays in cache, and
// hands each chunk to the writer in one call.
void write_generated(const CastProperty& p, BufferedFileWriter& out) {
  constexpr std::size_t SCRATCH = 64 * 1024;
  const std::size_t width = property_element_width(p.type());
  // Only reached for non-string types, so width is nonzero; for Vector3 (width 12) this is 65536 /
  // 12 = 5461 values, or 65532 bytes per chunk.
  const std::uint64_t per_chunk = SCRATCH / width;
  // Allocated once per thread and reused by every later call on that thread.
  thread_local std::vector<std::uint8_t> scratch(SCRATCH);
  const std::uint64_t total = p.value_count();
  // Stops generating as soon as the writer holds a sticky error.
  for (std::uint64_t first = 0; first < total && out.ok(); first += per_chunk) {
    const std::uint64_t count = std::min(per_chunk, total - first);
    p.generate(first, count, scratch.data());
    out.write(scratch.data(), static_cast<std::size_t>(count * width));
  }
}

}  // namespace

CastNode::CastNode(CastId id, std::uint64_t hash, std::shared_ptr<std::atomic<std::uint64_t>> counter)
    : id_(id), hash_(hash), counter_(std::move(counter)) {}

CastNode CastNode::root() {
  auto counter = std::make_shared<std::atomic<std::uint64_t>>(CAST_HASH_START);
  // fetch_add returns the old value, so the root gets CAST_HASH_START and the counter moves on to
  // the next hash.
  std::uint64_t hash = counter->fetch_add(1, std::memory_order_relaxed);
  return CastNode(CastId::Root, hash, std::move(counter));
}

CastNode& CastNode::add_child(CastId id) {
  std::uint64_t hash = counter_->fetch_add(1, std::memory_order_relaxed);
  // The child shares the counter. If the root has hash H, its first child gets H + 1 and the next
  // node created anywhere in the tree gets H + 2.
  children_.push_back(CastNode(id, hash, counter_));
  return children_.back();
}

CastProperty& CastNode::create_property(CastPropertyId type, std::string_view name) {
  return properties_.emplace_back(type, name);
}

std::pair<CastProperty&, CastProperty&> CastNode::create_property_pair(CastPropertyId type_a, std::string_view name_a,
                                                                       CastPropertyId type_b,
                                                                       std::string_view name_b) {
  CastProperty& a = properties_.emplace_back(type_a, name_a);
  CastProperty& b = properties_.emplace_back(type_b, name_b);
  return {a, b};
}

Result<std::uint64_t> CastNode::compute_size() const {
  // Header bytes: id 4, size 4, hash 8, property count 4, child count 4.
  std::uint64_t size = 24;
  for (const CastProperty& p : properties_) {
    if (p.name().size() > std::numeric_limits<std::uint16_t>::max())
      return fail(ErrorKind::TooLarge, p.name().size(), "cast property name");
    if (p.value_count() > U32_MAX) return fail(ErrorKind::TooLarge, p.value_count(), p.name());
    // 8 bytes of property header (type u16, name length u16, value count u32), then the name with
    // no terminator, then the values.
    size += 8 + p.name().size() + p.value_byte_size();
  }
  for (const CastNode& child : children_) {
    auto child_size = child.compute_size();
    // The first failing descendant's error is passed up unchanged.
    if (!child_size) return child_size;
    size += *child_size;
  }
  if (size > U32_MAX) return fail(ErrorKind::TooLarge, size, "cast node record");
  // Stored for write_unchecked, which writes this cached value as the record size.
  size_ = static_cast<std::uint32_t>(size);
  return size;
}

Result<std::uint32_t> CastNode::size() const {
  auto size = compute_size();
  if (!size) return std::unexpected(size.error());
  return static_cast<std::uint32_t>(*size);
}

// Relies on compute_size having run since the tree last changed: size_ is cached, and the
// narrowing casts below were already checked by it.
void CastNode::write_unchecked(BufferedFileWriter& out) const {
  out.write_u32(static_cast<std::uint32_t>(id_));
  out.write_u32(size_);
  out.write_u64(hash_);
  out.write_u32(static_cast<std::uint32_t>(properties_.size()));
  out.write_u32(static_cast<std::uint32_t>(children_.size()));
  for (const CastProperty& p : properties_) {
    out.write_u16(static_cast<std::uint16_t>(p.type()));
    out.write_u16(static_cast<std::uint16_t>(p.name().size()));
    out.write_u32(static_cast<std::uint32_t>(p.value_count()));
    out.write(p.name());
    if (p.type() == CastPropertyId::String) {
      for (const std::string& s : p.strings()) {
        out.write(s.data(), s.size() + 1);  // with its terminating zero
      }
    } else if (p.is_generated()) {
      write_generated(p, out);
    } else {
      out.write(p.bytes().data(), p.bytes().size());
    }
    // After an I/O error nothing more is written; the writer's sticky error carries the failure.
    if (!out.ok()) return;
  }
  for (const CastNode& child : children_) {
    child.write_unchecked(out);
    if (!out.ok()) return;
  }
}

Result<void> CastNode::write(BufferedFileWriter& out) const {
  auto size = compute_size();
  if (!size) return std::unexpected(size.error());
  write_unchecked(out);
  // Succeeds even if writing failed, because I/O failures are left in the writer's sticky error.
  return {};
}

void add_string(CastNode& node, std::string_view name, std::string_view value) {
  node.create_property(CastPropertyId::String, name).push_string(value);
}

void add_flag(CastNode& node, std::string_view name, bool value) {
  node.create_property(CastPropertyId::Byte, name).push_u8(value ? 1 : 0);
}

CastNode& add_meta(CastNode& root, std::string_view up_axis_letter) {
  CastNode& meta = root.add_child(CastId::Meta);
  add_string(meta, "a", "Marrowgate");
  add_string(meta, "s", "Exported by VantorLib");
  add_string(meta, "up", up_axis_letter);
  return meta;
}

Result<void> save_cast_file(const CastNode& root, const std::filesystem::path& path) {
  // Sizes are checked before the file exists, so a tree that cannot be stored leaves no file.
  auto size = root.size();
  if (!size) return std::unexpected(size.error());
  auto out = BufferedFileWriter::create(path);
  if (!out) return std::unexpected(out.error());
  out->write("cast", 4);
  out->write_u32(1);  // version
  out->write_u32(1);  // root count
  out->write_u32(0);  // flags
  // write repeats the size pass before writing the records.
  if (auto r = root.write(*out); !r) return r;
  // Flushes the buffer and returns the first I/O failure met while writing, if any.
  return out->finish();
}

}  // namespace vantor::cast
