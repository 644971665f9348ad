#pragma once
// The in-memory node tree of one binary FBX 7.4 file (version 7400, 32-bit record offsets) and
// its writer.
//
// File: the 27-byte header, the top-level node records in order, 13 zero bytes, the fixed
// 166-byte footer. A node record is end offset u32 (absolute, children included), property
// count u32, property list byte length u32, name length u8, name, properties, child records; a
// node with children ends with a 13-byte null record. Arrays are written uncompressed
// (encoding 0). All numbers little-endian.
//
// Values are stored packed in the type code's own width, so sizes computed from the codes
// always match the bytes written. A property whose values do not fit its code (a Long pushed
// into an "I", two values in a scalar, data on a number) is remembered and makes `save` and
// `FbxNode::write` fail with InvalidArgument before anything is written.
//
// Limits: node names of at most 255 bytes; every record must end below 4 GiB (end offsets are
// 32-bit). `save` checks both before it creates the file and refuses with InvalidArgument
// (name) or TooLarge (offset), so a file that cannot be stored correctly is never written.
// References returned by create_child/create_property stay valid while the tree lives.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vantor/core/buffered_writer.h"
#include "vantor/core/error.h"

namespace vantor::fbx {

inline constexpr std::uint32_t FBX_VERSION = 7400;

// "Kaydara FBX Binary  ", 00 1A 00, then the version 7400 as u32.
inline constexpr std::array<std::uint8_t, 27> FBX_HEADER = {
    0x4B, 0x61, 0x79, 0x64, 0x61, 0x72, 0x61, 0x20, 0x46, 0x42, 0x58, 0x20, 0x42, 0x69,
    0x6E, 0x61, 0x72, 0x79, 0x20, 0x20, 0x00, 0x1A, 0x00, 0xE8, 0x1C, 0x00, 0x00};

// The fixed footer after the 13 zero bytes that close the top-level list: 16 magic bytes, 10
// zeros, the version, 120 zeros, 16 magic bytes. It does not depend on the file length.
inline constexpr std::array<std::uint8_t, 166> FBX_FOOTER = [] {
  std::array<std::uint8_t, 166> f{};
  constexpr std::uint8_t head[16] = {0xFA, 0xBC, 0xAB, 0x09, 0xD0, 0xC8, 0xD4, 0x66,
                                     0xB1, 0x76, 0xFB, 0x83, 0x1C, 0xF7, 0x26, 0x7E};
  constexpr std::uint8_t tail[16] = {0xF8, 0x5A, 0x8C, 0x6A, 0xDE, 0xF5, 0xD9, 0x7E,
                                     0xEC, 0xE9, 0x0C, 0xE3, 0x75, 0x8F, 0x29, 0x0B};
  for (int i = 0; i < 16; ++i) f[i] = head[i];
  f[26] = 0xE8;
  f[27] = 0x1C;
  for (int i = 0; i < 16; ++i) f[150 + i] = tail[i];
  return f;
}();

// Size of a null record, and of the zero run that ends the top-level list.
inline constexpr std::size_t FBX_NULL_RECORD_SIZE = 13;
// The largest end offset a record may have (end offsets are u32).
inline constexpr std::uint64_t FBX_MAX_OFFSET = 0xFFFFFFFFull;
inline constexpr std::size_t FBX_MAX_NAME_LENGTH = 255;

// The kind of one scalar value; the tag numbers are fixed.
enum class FbxValueKind : std::uint8_t { Byte = 0, Bool = 1, Short = 2, Integer = 3, Long = 4, Float = 5, Double = 6 };

// One tagged scalar.
class FbxPropertyValue {
 public:
  static constexpr FbxPropertyValue byte(std::uint8_t v) { return {FbxValueKind::Byte, v, 0.0}; }
  static constexpr FbxPropertyValue boolean(bool v) { return {FbxValueKind::Bool, v ? 1 : 0, 0.0}; }
  static constexpr FbxPropertyValue short_int(std::int16_t v) { return {FbxValueKind::Short, v, 0.0}; }
  static constexpr FbxPropertyValue integer(std::int32_t v) { return {FbxValueKind::Integer, v, 0.0}; }
  static constexpr FbxPropertyValue long_int(std::int64_t v) { return {FbxValueKind::Long, v, 0.0}; }
  static constexpr FbxPropertyValue float32(float v) { return {FbxValueKind::Float, 0, v}; }
  static constexpr FbxPropertyValue float64(double v) { return {FbxValueKind::Double, 0, v}; }

  constexpr FbxValueKind kind() const { return kind_; }
  // The value of an integer kind (Byte, Bool, Short, Integer, Long); 0 for the float kinds.
  constexpr std::int64_t integer_value() const { return integer_; }
  // The value of a float kind (Float widened, Double); 0 for the integer kinds.
  constexpr double float_value() const { return real_; }

  friend constexpr bool operator==(const FbxPropertyValue&, const FbxPropertyValue&) = default;

 private:
  constexpr FbxPropertyValue(FbxValueKind kind, std::int64_t i, double d) : kind_(kind), integer_(i), real_(d) {}
  FbxValueKind kind_;
  std::int64_t integer_;
  double real_;
};

// The byte width of one value of `kind`.
std::size_t fbx_kind_width(FbxValueKind kind) noexcept;

// Fills `count` values, starting at value `first`, into `out` as little-endian values of the
// array code's width (count x width bytes).
using FbxArrayFill = std::function<void(std::size_t first, std::size_t count, std::byte* out)>;

// A byte buffer that grows without zero-filling (the bytes are written right after).
template <class T>
struct FbxUninitializedAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = FbxUninitializedAllocator<U>;
  };
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
using FbxByteBuffer = std::vector<std::byte, FbxUninitializedAllocator<std::byte>>;

// One property: a type code (C B Y I F L D scalars, S string, R raw, b c y i f l d arrays), its
// values packed in the code's width, and for S and R its data.
class FbxProperty {
 public:
  explicit FbxProperty(char type_code);

  char type_code() const { return code_; }
  bool is_array() const;
  // The kind of the code's values (Bool for C and b, Byte for B and c); none for S, R and
  // unknown codes.
  std::optional<FbxValueKind> value_kind() const;

  // Appends one value. Its kind must be the code's (a 1-byte code takes Byte or Bool); a
  // mismatch is remembered and reported by `check`.
  FbxProperty& push(FbxPropertyValue value);
  FbxProperty& push_bool(bool v) { return push(FbxPropertyValue::boolean(v)); }
  FbxProperty& push_i32(std::int32_t v) { return push(FbxPropertyValue::integer(v)); }
  FbxProperty& push_i64(std::int64_t v) { return push(FbxPropertyValue::long_int(v)); }
  FbxProperty& push_f64(double v) { return push(FbxPropertyValue::float64(v)); }

  // Appends `count` uninitialised values of the code's width and returns their bytes, which the
  // caller must fill with little-endian values (memcpy); valid until the next change of this
  // property.
  std::byte* extend(std::size_t count);
  // Appends whole arrays of the code's element type (checked like `push`).
  FbxProperty& append_f64(std::span<const double> values);
  FbxProperty& append_i32(std::span<const std::int32_t> values);
  // Reserves room for `count` values.
  void reserve(std::size_t count);
  // Lets an array property produce its `count` values while it is written (and when `value`
  // asks) instead of holding them: big per-vertex arrays go from the model straight to the file.
  // Sizes are known up front as for held values. What `fill` reads must outlive the writing.
  // Only for array codes and a property without held values (else `check` fails).
  FbxProperty& set_array_source(std::size_t count, FbxArrayFill fill);

  // Sets the data of an "S" or "R" property (an empty text is present data of length 0).
  FbxProperty& set_data(std::string_view bytes);
  const std::optional<std::string>& data() const { return data_; }

  std::size_t value_count() const;
  // The i-th value (i < value_count()), tagged with the code's kind.
  FbxPropertyValue value(std::size_t i) const;

  // The encoded size: code byte, payload, array header or data length.
  std::uint64_t encoded_size() const;
  // Success when the property keeps the invariants the writer relies on: a known code, values
  // of the code's kind only, exactly one value for a scalar, data (and no values) for S and R,
  // no data otherwise. The error is InvalidArgument carrying the code or the offending kind.
  Result<void> check() const;
  // Writes the encoded property; `check` must have succeeded.
  void write(BufferedFileWriter& out) const;

 private:
  std::size_t width() const;

  char code_;
  FbxByteBuffer values_;
  std::size_t source_count_ = 0;
  FbxArrayFill source_;
  std::optional<std::string> data_;
  std::optional<FbxValueKind> bad_kind_;  // the first value pushed with a wrong kind
  bool bad_data_ = false;                 // data set on a code that has none
  bool bad_source_ = false;               // a source on a scalar, S or R, or beside held values
};

using FbxIdCounter = std::atomic<std::uint64_t>;

class FbxDocument;

// One node: a name, properties and children, sharing the document's object-id counter.
class FbxNode {
 public:
  FbxNode(std::string name, std::shared_ptr<FbxIdCounter> counter);

  const std::string& name() const { return name_; }
  const std::deque<FbxProperty>& properties() const { return properties_; }
  std::deque<FbxProperty>& properties() { return properties_; }
  const std::list<FbxNode>& children() const { return children_; }
  std::list<FbxNode>& children() { return children_; }
  // A node with no name, no properties and no children: written as 13 zero bytes.
  bool is_null_record() const { return name_.empty() && properties_.empty() && children_.empty(); }

  // Appends a child named `name` with nothing in it and returns it for filling.
  FbxNode& create_child(std::string_view name);
  // Appends a property with the given type code, no values and no data.
  FbxProperty& create_property(char type_code);
  // Draws the next id from the document's counter, appends it as an "L" property and returns it.
  std::int64_t add_object_id();
  // Appends a connection child "C": S "OO", L child, L parent (this node is Connections).
  void add_connection(FbxPropertyValue child, FbxPropertyValue parent);
  // Closes every child list with a null record, and gives a named node without properties or
  // children one too. Apply once per tree (FbxDocument::save does it for the whole document).
  void add_null_records();

  // The byte size of this node's record, children included (64-bit: no wrap-around).
  std::uint64_t size() const;
  // Writes this node's record at the writer's position, which must be its file offset (true
  // for a writer created fresh). Fails with InvalidArgument for a name over 255 bytes or a
  // broken property, with TooLarge when the record would end past FBX_MAX_OFFSET, in both cases
  // before writing anything; otherwise with the writer's first I/O failure.
  Result<void> write(BufferedFileWriter& out) const;

 private:
  friend class FbxDocument;
  friend Result<void> save_fbx_document(FbxDocument& document, const std::filesystem::path& path,
                                        std::uint64_t max_offset);
  // Checks names and properties of the whole subtree and returns its size.
  Result<std::uint64_t> checked_size() const;
  void write_unchecked(BufferedFileWriter& out) const;

  std::string name_;
  std::deque<FbxProperty> properties_;
  std::list<FbxNode> children_;
  std::shared_ptr<FbxIdCounter> counter_;
};

// One FBX file: the fixed document nodes, the object-id counter and the writer.
class FbxDocument {
 public:
  // A document with the fixed nodes (header extension, time stamps, file id, creator, global
  // settings, the Documents node with RootNode, References, Definitions, empty Objects and
  // Connections, Takes). RootNode takes id 0, so the next id drawn is 1.
  FbxDocument();
  FbxDocument(FbxDocument&&) noexcept = default;
  FbxDocument& operator=(FbxDocument&&) noexcept = default;
  // A copy would share the id counter; build a new document instead.
  FbxDocument(const FbxDocument&) = delete;
  FbxDocument& operator=(const FbxDocument&) = delete;

  FbxNode& objects() { return nodes_[OBJECTS]; }
  FbxNode& connections() { return nodes_[CONNECTIONS]; }
  const std::vector<FbxNode>& nodes() const { return nodes_; }

  // The id RootNode holds (first value of the first property of the first child of the second
  // child of Documents, when it is a Long), else 0.
  std::int64_t root_node_id() const;

  // Writes the file at `path` (extension included), replacing an existing one. Adds the null
  // records first (once; saving again writes the same bytes). Refuses a tree that breaks the
  // limits in the header comment before creating the file; otherwise returns the first I/O
  // failure (a partly written file stays on disk).
  Result<void> save(const std::filesystem::path& path);

 private:
  friend Result<void> save_fbx_document(FbxDocument& document, const std::filesystem::path& path,
                                        std::uint64_t max_offset);
  void prepare();

  static constexpr std::size_t DOCUMENTS = 6, OBJECTS = 9, CONNECTIONS = 10, TAKES = 11;
  std::vector<FbxNode> nodes_;
  std::shared_ptr<FbxIdCounter> counter_;
  bool prepared_ = false;
};

}  // namespace vantor::fbx
