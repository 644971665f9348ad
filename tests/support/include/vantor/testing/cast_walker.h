#pragma once
// An independent reader of Cast files for tests: walks every record, checks each size field
// against the bytes its record really spans, the property and child counts, the value counts
// against the value bytes, and that the node hashes are exactly start .. start + n - 1.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vantor::testing {

struct WalkedProperty {
  std::uint16_t type = 0;
  std::string name;
  std::uint32_t count = 0;
  std::vector<unsigned char> bytes;  // values as stored (strings with their zero bytes)

  std::vector<std::string> strings() const;
  template <class T>
  T at(std::size_t i) const {
    T v{};
    __builtin_memcpy(&v, bytes.data() + i * sizeof(T), sizeof(T));
    return v;
  }
};

struct WalkedNode {
  std::uint32_t id = 0;
  std::uint64_t hash = 0;
  std::vector<WalkedProperty> properties;
  std::vector<WalkedNode> children;

  const WalkedProperty* property(const std::string& name) const;
  std::vector<const WalkedNode*> children_with(std::uint32_t id) const;
  // Every property name in order.
  std::vector<std::string> property_names() const;
};

struct WalkedFile {
  WalkedNode root;
  std::size_t node_count = 0;
  std::vector<std::string> problems;  // empty when the file is well formed
};

// The four ASCII letters of a node identifier as a u32 ("root" -> 0x746F6F72).
constexpr std::uint32_t cast_id(const char (&s)[5]) {
  return std::uint32_t(std::uint8_t(s[0])) | std::uint32_t(std::uint8_t(s[1])) << 8 |
         std::uint32_t(std::uint8_t(s[2])) << 16 | std::uint32_t(std::uint8_t(s[3])) << 24;
}

inline constexpr std::uint64_t CAST_HASH_START = 0x584157544E494C47ull;

WalkedFile walk_cast(const std::vector<unsigned char>& bytes);
WalkedFile walk_cast_file(const std::filesystem::path& path);

}  // namespace vantor::testing
