/*
 * Parses a binary cast buffer into a tree of nodes carrying typed, named properties, and records
 * each structural fault as a text problem. walk_cast reads a four-field header, then Walker::node
 * recurses through each node, bounding every read by the end of the enclosing node. After the tree
 * is read, walk_cast checks that the collected node hashes form one gapless run. The Walker
 * appends to the returned file's problem list through a reference, so faults found deep in the
 * tree end up in that list.
 */
#include "vantor/testing/cast_walker.h"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "vantor/testing/test_output.h"

namespace vantor::testing {

// A cut is made at each zero byte and any bytes after the last zero are dropped; for example,
// "a\0bc\0d" yields "a" and "bc".
std::vector<std::string> WalkedProperty::strings() const {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == 0) {
      out.emplace_back(reinterpret_cast<const char*>(bytes.data()) + start, i - start);
      start = i + 1;
    }
  }
  return out;
}

// This is a linear scan that returns the first match, or nullptr if there is none; the pointer is
// valid only while properties is unchanged.
const WalkedProperty* WalkedNode::property(const std::string& name) const {
  for (const auto& p : properties)
    if (p.name == name) return &p;
  return nullptr;
}

std::vector<const WalkedNode*> WalkedNode::children_with(std::uint32_t wanted) const {
  std::vector<const WalkedNode*> out;
  for (const auto& c : children)
    if (c.id == wanted) out.push_back(&c);
  return out;
}

std::vector<std::string> WalkedNode::property_names() const {
  std::vector<std::string> out;
  for (const auto& p : properties) out.push_back(p.name);
  return out;
}

namespace {

// hashes receives each node's hash as soon as its header is read, before the size check, so nodes
// that later fail are still counted.
struct Walker {
  const std::vector<unsigned char>& data;
  std::vector<std::string>& problems;
  std::vector<std::uint64_t> hashes;

  // Copies raw bytes in host byte order and advances pos. On a shortfall it records a problem and
  // leaves pos where it was.
  template <class T>
  bool read(std::size_t& pos, std::size_t end, T& out) {
    if (end - pos < sizeof(T) || pos > end) {
      problems.push_back(fmt::format("truncated field at {}", pos));
      return false;
    }
    std::memcpy(&out, data.data() + pos, sizeof(T));
    pos += sizeof(T);
    return true;
  }

  // Gives the byte width of one value of a fixed-width type; 0 means the type is unknown and the
  // caller rejects it.
  static std::size_t width(std::uint16_t type) {
    switch (type) {
      case 0x62: return 1;
      case 0x68: return 2;
      case 0x69: case 0x66: return 4;
      case 0x6C: case 0x64: return 8;
      case 0x7632: return 8;
      case 0x7633: return 12;
      case 0x7634: return 16;
      default: return 0;
    }
  }

  bool node(std::size_t& pos, std::size_t end, WalkedNode& out) {
    std::size_t start = pos;
    std::uint32_t size = 0, nprops = 0, nchildren = 0;
    if (!read(pos, end, out.id) || !read(pos, end, size) || !read(pos, end, out.hash) ||
        !read(pos, end, nprops) || !read(pos, end, nchildren))
      return false;
    hashes.push_back(out.hash);
    // size is measured from the node's first byte, so it must fit within the bytes its parent has
    // left.
    if (size < 24 || size > end - start) {
      problems.push_back(fmt::format("node at {} has size {} beyond its parent", start, size));
      return false;
    }
    std::size_t node_end = start + size;
    for (std::uint32_t i = 0; i < nprops; ++i) {
      WalkedProperty p;
      std::uint16_t name_len = 0;
      if (!read(pos, node_end, p.type) || !read(pos, node_end, name_len) || !read(pos, node_end, p.count))
        return false;
      if (node_end - pos < name_len) {
        problems.push_back(fmt::format("property name at {} runs past its node", pos));
        return false;
      }
      p.name.assign(reinterpret_cast<const char*>(data.data()) + pos, name_len);
      pos += name_len;
      std::size_t nbytes = 0;
      // This type holds count zero-terminated strings, so its byte length is found by scanning;
      // for count 2, "ab\0c\0" spans 5 bytes.
      if (p.type == 0x73) {
        std::size_t q = pos;
        for (std::uint32_t s = 0; s < p.count; ++s) {
          while (q < node_end && data[q] != 0) ++q;
          if (q >= node_end) {
            problems.push_back(fmt::format("string {} of '{}' is unterminated", s, p.name));
            return false;
          }
          ++q;
        }
        nbytes = q - pos;
      } else {
        std::size_t w = width(p.type);
        if (w == 0) {
          problems.push_back(fmt::format("property '{}' has unknown type {:#x}", p.name, p.type));
          return false;
        }
        // For example, count 3 at width 4 takes 12 bytes.
        nbytes = std::size_t(p.count) * w;
        if (node_end - pos < nbytes) {
          problems.push_back(fmt::format("values of '{}' run past their node", p.name));
          return false;
        }
      }
      p.bytes.assign(data.begin() + std::ptrdiff_t(pos), data.begin() + std::ptrdiff_t(pos + nbytes));
      pos += nbytes;
      out.properties.push_back(std::move(p));
    }
    // Children are bounded by node_end rather than by the parent's bound, so a child cannot spill
    // past its own parent.
    for (std::uint32_t i = 0; i < nchildren; ++i) {
      WalkedNode child;
      if (!node(pos, node_end, child)) return false;
      out.children.push_back(std::move(child));
    }
    // The declared size must equal exactly the bytes consumed, which catches unclaimed padding.
    if (pos != node_end) {
      problems.push_back(fmt::format("node at {} declares size {} but spans {}", start, size, pos - start));
      return false;
    }
    return true;
  }
};

}  // namespace

WalkedFile walk_cast(const std::vector<unsigned char>& bytes) {
  WalkedFile file;
  Walker w{bytes, file.problems, {}};
  std::size_t pos = 0;
  std::uint32_t magic = 0, version = 0, roots = 0, flags = 0;
  if (!w.read(pos, bytes.size(), magic) || !w.read(pos, bytes.size(), version) ||
      !w.read(pos, bytes.size(), roots) || !w.read(pos, bytes.size(), flags))
    return file;
  if (magic != cast_id("cast")) file.problems.push_back("bad magic");
  // The header must say version 1, a single root and no flags; a mismatch is recorded, but the
  // walk continues.
  if (version != 1 || roots != 1 || flags != 0)
    file.problems.push_back(fmt::format("header {} {} {}", version, roots, flags));
  if (!w.node(pos, bytes.size(), file.root)) return file;
  if (pos != bytes.size()) file.problems.push_back(fmt::format("{} bytes after the root", bytes.size() - pos));
  file.node_count = w.hashes.size();
  auto sorted = w.hashes;
  std::sort(sorted.begin(), sorted.end());
  // For example, with start S, hashes {S+2, S, S+1} sort into S, S+1, S+2 and pass, while a
  // duplicated or skipped value fails.
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    if (sorted[i] != CAST_HASH_START + i) {
      file.problems.push_back(fmt::format("node hashes are not start..start+{} exactly once", sorted.size() - 1));
      break;
    }
  }
  if (file.root.hash != CAST_HASH_START) file.problems.push_back("root hash is not the counter start");
  return file;
}

WalkedFile walk_cast_file(const std::filesystem::path& path) { return walk_cast(read_file(path)); }

}  // namespace vantor::testing
