#pragma once
// One named, typed value array of a Cast node.
//
// String properties hold a list of strings; every other type holds its values packed
// little-endian exactly as they are written. Appending does not check that a value matches the
// property's type. Large per-vertex arrays can instead be generated while the file is written
// (`set_generated`), so they are gathered straight from the model into the output buffer rather
// than copied into the tree first. Limits (checked when the file is saved): a name of at most 65535 bytes and at
// most 2^32 - 1 values.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "vantor/core/error.h"

namespace vantor::cast {

// The type identifier: the ASCII letters of the type, first letter in the low byte.
enum class CastPropertyId : std::uint16_t {
  Byte = 0x0062,       // "b" u8
  Short = 0x0068,      // "h" u16
  Integer32 = 0x0069,  // "i" 32-bit
  Integer64 = 0x006C,  // "l" u64
  Float = 0x0066,      // "f" f32
  Double = 0x0064,     // "d" f64
  String = 0x0073,     // "s" zero-terminated UTF-8
  Vector2 = 0x7632,    // "2v" 2 x f32
  Vector3 = 0x7633,    // "3v" 3 x f32
  Vector4 = 0x7634,    // "4v" 4 x f32
};

// Bytes per value of a non-string type (0 for String).
constexpr std::size_t property_element_width(CastPropertyId type) {
  switch (type) {
    case CastPropertyId::Byte: return 1;
    case CastPropertyId::Short: return 2;
    case CastPropertyId::Integer32: return 4;
    case CastPropertyId::Integer64: return 8;
    case CastPropertyId::Float: return 4;
    case CastPropertyId::Double: return 8;
    case CastPropertyId::String: return 0;
    case CastPropertyId::Vector2: return 8;
    case CastPropertyId::Vector3: return 12;
    case CastPropertyId::Vector4: return 16;
  }
  return 0;
}

class CastProperty {
 public:
  // A property with no values; `name` is stored lower-cased (full Unicode lower-case mapping).
  CastProperty(CastPropertyId type, std::string_view name);

  CastPropertyId type() const { return type_; }
  const std::string& name() const { return name_; }

  // Makes room for `count` more values; a capacity overflow or failed allocation is an error.
  Result<void> reserve(std::size_t count);

  void push_u8(std::uint8_t v) { push_raw(&v, 1); }
  void push_u16(std::uint16_t v) { push_raw(&v, 2); }
  void push_u32(std::uint32_t v) { push_raw(&v, 4); }
  void push_i32(std::int32_t v) { push_raw(&v, 4); }
  void push_u64(std::uint64_t v) { push_raw(&v, 8); }
  void push_f32(float v) { push_raw(&v, 4); }
  void push_f64(double v) { push_raw(&v, 8); }
  void push_vec2(float x, float y) {
    const float v[2] = {x, y};
    push_raw(v, sizeof v);
  }
  void push_vec3(float x, float y, float z) {
    const float v[3] = {x, y, z};
    push_raw(v, sizeof v);
  }
  void push_vec4(float x, float y, float z, float w) {
    const float v[4] = {x, y, z, w};
    push_raw(v, sizeof v);
  }
  void push_string(std::string_view s) { strings_.emplace_back(s); }
  // Appends packed bytes of whole values.
  void push_bytes(const void* data, std::size_t size) { push_raw(data, size); }
  // Grows the packed values by `size` zero bytes and returns them for filling in place (bulk
  // fills of reserved properties).
  std::uint8_t* extend(std::size_t size) {
    std::size_t at = bytes_.size();
    bytes_.resize(at + size);
    return bytes_.data() + at;
  }

  // Fills values [first, first + count) packed into `out` (count * element width bytes).
  using Generator = std::function<void(std::uint64_t first, std::uint64_t count, std::uint8_t* out)>;

  // Makes the property hold `count` values that `generate` produces at write time, replacing any
  // stored values. Whatever `generate` reads must outlive the write.
  void set_generated(std::uint64_t count, Generator generate);
  bool is_generated() const { return static_cast<bool>(generator_); }
  // Calls the generator for values [first, first + count) into `out`.
  void generate(std::uint64_t first, std::uint64_t count, std::uint8_t* out) const { generator_(first, count, out); }

  // Number of values: strings for "s", bytes / element width otherwise.
  std::uint64_t value_count() const;
  // Bytes the values take in the file (each string counts its length + 1).
  std::uint64_t value_byte_size() const;

  const std::vector<std::string>& strings() const { return strings_; }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  void push_raw(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + size);
  }

  CastPropertyId type_;
  std::string name_;
  std::vector<std::string> strings_;
  std::vector<std::uint8_t> bytes_;
  std::uint64_t generated_count_ = 0;
  Generator generator_;
};

}  // namespace vantor::cast
