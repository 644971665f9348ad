/*
 * Builds a tree of FBX-style records in memory and writes it to a binary file. An FbxProperty
 * holds either packed numeric elements (from push, the append calls or a fill callback run at
 * write time) or, for 'S' and 'R' codes, a byte string. Misuse does not fail on the spot: it sets
 * sticky flags that check() reports later. FbxNode groups a name, properties and child nodes, and
 * all nodes of one document share an id counter. FbxDocument builds a fixed skeleton of records;
 * saving adds null records once, sizes and checks every record before the file is created, then
 * writes the header, the records, a zero record and the footer.
 */
#include "vantor/fbx/fbx_document.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "fbx_document_save.h"

namespace vantor::fbx {

namespace {

constexpr std::uint64_t ARRAY_HEADER_SIZE = 12;  // count, encoding, byte length

// The code's value kind and whether it is an array; kind empty for S, R and unknown codes.
struct CodeInfo {
  std::optional<FbxValueKind> kind;
  bool array = false;
  // False only for codes outside the switch below, which check() rejects before any other test.
  bool known = true;
};

// Lowercase codes are the array forms of the uppercase scalars, e.g. 'I' and 'i' both give
// Integer; 'C' and 'b' give Bool, while 'B' and 'c' give Byte.
CodeInfo code_info(char code) {
  switch (code) {
    case 'C': return {FbxValueKind::Bool, false};
    case 'B': return {FbxValueKind::Byte, false};
    case 'Y': return {FbxValueKind::Short, false};
    case 'I': return {FbxValueKind::Integer, false};
    case 'F': return {FbxValueKind::Float, false};
    case 'L': return {FbxValueKind::Long, false};
    case 'D': return {FbxValueKind::Double, false};
    case 'S':
    case 'R': return {std::nullopt, false};
    case 'b': return {FbxValueKind::Bool, true};
    case 'c': return {FbxValueKind::Byte, true};
    case 'y': return {FbxValueKind::Short, true};
    case 'i': return {FbxValueKind::Integer, true};
    case 'f': return {FbxValueKind::Float, true};
    case 'l': return {FbxValueKind::Long, true};
    case 'd': return {FbxValueKind::Double, true};
    default: return {std::nullopt, false, false};
  }
}

// Lets a Bool value go into a Byte code and the reverse, since both are 1 byte wide; an Integer
// value pushed to an 'L' code fails because 4 is not 8.
bool kind_fits(FbxValueKind code_kind, FbxValueKind value_kind) {
  if (code_kind == value_kind) return true;
  // A 1-byte code takes either 1-byte kind.
  return fbx_kind_width(code_kind) == 1 && fbx_kind_width(value_kind) == 1;
}

// Copies through memcpy so any byte position in a buffer can be written in host byte order, with
// no alignment needed.
template <class T>
void store(std::byte* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

template <class T>
T load(const std::byte* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Written for each null record and again after the last top-level record; its size is the same
// FBX_NULL_RECORD_SIZE that FbxNode::size counts for an empty record.
constexpr std::uint8_t ZEROS[FBX_NULL_RECORD_SIZE] = {};

}  // namespace

// Element size in bytes; the final return 0 is reached only by a value outside the enum.
std::size_t fbx_kind_width(FbxValueKind kind) noexcept {
  switch (kind) {
    case FbxValueKind::Byte:
    case FbxValueKind::Bool: return 1;
    case FbxValueKind::Short: return 2;
    case FbxValueKind::Integer:
    case FbxValueKind::Float: return 4;
    case FbxValueKind::Long:
    case FbxValueKind::Double: return 8;
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------
// FbxProperty

FbxProperty::FbxProperty(char type_code) : code_(type_code) {}

bool FbxProperty::is_array() const { return code_info(code_).array; }

std::optional<FbxValueKind> FbxProperty::value_kind() const { return code_info(code_).kind; }

// Appends one value, converted to the code's kind, to values_. A kind that does not fit, or any
// push to an 'S', 'R' or unknown code, stores nothing and returns *this, so call chains go on and
// check() fails later.
FbxProperty& FbxProperty::push(FbxPropertyValue value) {
  auto kind = value_kind();
  if (!kind || !kind_fits(*kind, value.kind())) {
    // Only the first mismatching kind is kept for the error message.
    if (!bad_kind_) bad_kind_ = value.kind();
    return *this;
  }
  const std::size_t width = fbx_kind_width(*kind);
  const std::size_t at = values_.size();
  values_.resize(at + width);
  std::byte* p = values_.data() + at;
  switch (*kind) {
    case FbxValueKind::Byte:
    case FbxValueKind::Bool:
      // Bool codes turn any non-zero integer into 1; Byte keeps the low 8 bits, e.g. 300 is stored
      // as 44.
      store<std::uint8_t>(p, *kind == FbxValueKind::Bool ? (value.integer_value() != 0 ? 1 : 0)
                                                           : static_cast<std::uint8_t>(value.integer_value()));
      break;
    // Short and Integer truncate to 16 and 32 bits through static_cast.
    case FbxValueKind::Short: store(p, static_cast<std::int16_t>(value.integer_value())); break;
    case FbxValueKind::Integer: store(p, static_cast<std::int32_t>(value.integer_value())); break;
    case FbxValueKind::Long: store(p, value.integer_value()); break;
    case FbxValueKind::Float: store(p, static_cast<float>(value.float_value())); break;
    case FbxValueKind::Double: store(p, value.float_value()); break;
  }
  return *this;
}

// Grows values_ by `count` elements of the code's width and returns where the new room starts, for
// the caller to fill.
std::byte* FbxProperty::extend(std::size_t count) {
  auto kind = value_kind();
  // Nothing fits an S, R or unknown code: the room handed out is never written, and `check`
  // reports the mistake.
  if (!kind && !bad_kind_) bad_kind_ = FbxValueKind::Byte;
  const std::size_t at = values_.size();
  // Codes without a kind are given 8 bytes per element, e.g. count 3 adds 24 bytes.
  values_.resize(at + count * (kind ? fbx_kind_width(*kind) : 8));
  return values_.data() + at;
}

// Bulk-copies doubles; only 'D' and 'd' codes accept them. An empty span to any other code is not
// flagged and changes nothing.
FbxProperty& FbxProperty::append_f64(std::span<const double> values) {
  auto kind = value_kind();
  if (kind != FbxValueKind::Double) {
    if (!bad_kind_ && !values.empty()) bad_kind_ = FbxValueKind::Double;
    return *this;
  }
  std::memcpy(extend(values.size()), values.data(), values.size_bytes());
  return *this;
}

// Same as append_f64 for 32-bit integers, accepted only by 'I' and 'i' codes.
FbxProperty& FbxProperty::append_i32(std::span<const std::int32_t> values) {
  auto kind = value_kind();
  if (kind != FbxValueKind::Integer) {
    if (!bad_kind_ && !values.empty()) bad_kind_ = FbxValueKind::Integer;
    return *this;
  }
  std::memcpy(extend(values.size()), values.data(), values.size_bytes());
  return *this;
}

// 0 for 'S', 'R' and unknown codes; value_count relies on this to report no values.
std::size_t FbxProperty::width() const {
  auto kind = value_kind();
  return kind ? fbx_kind_width(*kind) : 0;
}

// Registers a callback that produces `count` elements at write time instead of holding them. A
// scalar code, a null callback or a second call each set bad_source_ and leave the first source in
// place.
FbxProperty& FbxProperty::set_array_source(std::size_t count, FbxArrayFill fill) {
  if (!is_array() || !fill || source_) {
    bad_source_ = true;
    return *this;
  }
  source_count_ = count;
  source_ = std::move(fill);
  return *this;
}

// Capacity only; nothing is reserved for codes without a kind.
void FbxProperty::reserve(std::size_t count) {
  if (auto kind = value_kind()) values_.reserve(count * fbx_kind_width(*kind));
}

// Only 'S' and 'R' take raw data; a later call replaces the earlier data.
FbxProperty& FbxProperty::set_data(std::string_view bytes) {
  if (code_ != 'S' && code_ != 'R') {
    bad_data_ = true;
    return *this;
  }
  data_.emplace(bytes);
  return *this;
}

// Stored elements plus source elements, e.g. 12 bytes in an 'i' property with a source of 5 gives
// 12/4 + 5 = 8.
std::size_t FbxProperty::value_count() const {
  const std::size_t w = width();
  return w == 0 ? 0 : values_.size() / w + source_count_;
}

// Needs a code with a kind, since value_kind() is dereferenced, and i below value_count(). With a
// source, one element is produced into an 8-byte scratch, the widest element size.
FbxPropertyValue FbxProperty::value(std::size_t i) const {
  const FbxValueKind kind = *value_kind();
  std::byte produced[8];
  const std::byte* p = values_.data() + i * fbx_kind_width(kind);
  if (source_) {
    source_(i, 1, produced);
    p = produced;
  }
  switch (kind) {
    case FbxValueKind::Byte: return FbxPropertyValue::byte(load<std::uint8_t>(p));
    case FbxValueKind::Bool: return FbxPropertyValue::boolean(load<std::uint8_t>(p) != 0);
    case FbxValueKind::Short: return FbxPropertyValue::short_int(load<std::int16_t>(p));
    case FbxValueKind::Integer: return FbxPropertyValue::integer(load<std::int32_t>(p));
    case FbxValueKind::Long: return FbxPropertyValue::long_int(load<std::int64_t>(p));
    case FbxValueKind::Float: return FbxPropertyValue::float32(load<float>(p));
    case FbxValueKind::Double: return FbxPropertyValue::float64(load<double>(p));
  }
  return FbxPropertyValue::byte(0);
}

// File size of the property: 1 code byte, then for 'S'/'R' a 4-byte length and the data, otherwise
// an array header if any and the elements. An 'i' array of 3 gives 1 + 12 + 12 = 25; an 'S'
// holding "OO" gives 1 + 4 + 2 = 7.
std::uint64_t FbxProperty::encoded_size() const {
  const CodeInfo info = code_info(code_);
  if (!info.kind) return 1 + 4 + (data_ ? data_->size() : 0);
  return 1 + (info.array ? ARRAY_HEADER_SIZE : 0) + values_.size() + std::uint64_t(source_count_) * width();
}

// Reports the first problem in a fixed order: unknown code, wrong kind, data on a numeric code,
// source misuse, then the limits of each kind.
Result<void> FbxProperty::check() const {
  const CodeInfo info = code_info(code_);
  const std::string context = std::string("fbx property '") + code_ + "'";
  if (!info.known) return fail(ErrorKind::InvalidArgument, static_cast<std::uint8_t>(code_), context + " type code");
  if (bad_kind_) return fail(ErrorKind::InvalidArgument, static_cast<std::uint64_t>(*bad_kind_), context + " value kind");
  if (bad_data_) return fail(ErrorKind::InvalidArgument, static_cast<std::uint8_t>(code_), context + " holds data");
  // A source cannot be mixed with stored elements.
  if (bad_source_ || (source_ && !values_.empty()))
    return fail(ErrorKind::InvalidArgument, static_cast<std::uint8_t>(code_), context + " value source");
  if (!info.kind) {
    if (!data_) return fail(ErrorKind::InvalidArgument, 0, context + " without data");
    if (data_->size() > FBX_MAX_OFFSET) return fail(ErrorKind::TooLarge, data_->size(), context + " data");
    return {};
  }
  const std::size_t count = value_count();
  // A scalar needs exactly one value, so an 'I' with no push or two pushes fails here.
  if (!info.array && count != 1) return fail(ErrorKind::InvalidArgument, count, context + " value count");
  // Only the array test below uses this; for the 'i' example of 25 bytes it is 25 - 1 - 12 = 12
  // element bytes.
  const std::uint64_t bytes = encoded_size() - 1 - ARRAY_HEADER_SIZE;
  if (info.array && bytes > FBX_MAX_OFFSET) return fail(ErrorKind::TooLarge, bytes, context + " array");
  return {};
}

// Emits exactly encoded_size() bytes, the count that FbxNode sizing relies on; it writes whatever
// is held, so check() must pass first.
void FbxProperty::write(BufferedFileWriter& out) const {
  out.write(&code_, 1);
  const CodeInfo info = code_info(code_);
  if (!info.kind) {
    const std::string_view d = data_ ? std::string_view(*data_) : std::string_view();
    out.write_u32(static_cast<std::uint32_t>(d.size()));
    out.write(d);
    return;
  }
  if (info.array) {
    out.write_u32(static_cast<std::uint32_t>(value_count()));
    out.write_u32(0);  // encoding: uncompressed
    out.write_u32(static_cast<std::uint32_t>(value_count() * width()));
  }
  // Stored elements go out as one block.
  if (!source_) {
    out.write(values_.data(), values_.size());
    return;
  }
  // Produce the values in pieces; pieces of a buffer's size or more go straight to the file.
  constexpr std::size_t PIECE_BYTES = 64 * 1024;
  const std::size_t w = width();
  // E.g. width 8 gives 8192 elements per piece; the buffer below is capped at source_count_
  // elements so a small source gets only the room it needs.
  const std::size_t per_piece = PIECE_BYTES / w;
  FbxByteBuffer piece(std::min(per_piece, source_count_) * w);
  // Stops once the writer reports an error; the last piece may be shorter than per_piece.
  for (std::size_t first = 0; first < source_count_ && out.ok(); first += per_piece) {
    const std::size_t n = std::min(per_piece, source_count_ - first);
    // The source is called with the index of the first element, the element count and the
    // destination.
    source_(first, n, piece.data());
    out.write(piece.data(), n * w);
  }
}

// ---------------------------------------------------------------------------------------------
// FbxNode

FbxNode::FbxNode(std::string name, std::shared_ptr<FbxIdCounter> counter)
    : name_(std::move(name)), counter_(std::move(counter)) {}

// Children share this node's counter, so every node made from one document draws ids from the same
// sequence.
FbxNode& FbxNode::create_child(std::string_view name) { return children_.emplace_back(std::string(name), counter_); }

FbxProperty& FbxNode::create_property(char type_code) { return properties_.emplace_back(type_code); }

// Takes the next counter value, starting at 0 in a new document, and stores it as an 'L' property;
// relaxed order is used because only the distinctness of each fetch_add result is relied on.
std::int64_t FbxNode::add_object_id() {
  const auto id = static_cast<std::int64_t>(counter_->fetch_add(1, std::memory_order_relaxed));
  create_property('L').push_i64(id);
  return id;
}

// Adds a 'C' child with properties "OO", child, parent; both ids go into 'L' codes, so push
// records a mismatch unless they are of Long kind.
void FbxNode::add_connection(FbxPropertyValue child, FbxPropertyValue parent) {
  FbxNode& c = create_child("C");
  c.create_property('S').set_data("OO");
  c.create_property('L').push(child);
  c.create_property('L').push(parent);
}

// Children are handled first, so the appended empty-named record is never visited itself. A named
// node with neither properties nor children also gets one, e.g. an empty "References"; a leaf with
// properties gets none.
void FbxNode::add_null_records() {
  if (!children_.empty()) {
    for (FbxNode& child : children_) child.add_null_records();
    children_.emplace_back(std::string(), counter_);
  } else if (properties_.empty() && !name_.empty()) {
    children_.emplace_back(std::string(), counter_);
  }
}

// Header, name, all properties and all children; an empty record comes to FBX_NULL_RECORD_SIZE,
// matching the zero block write_unchecked emits for it.
std::uint64_t FbxNode::size() const {
  std::uint64_t size = FBX_NULL_RECORD_SIZE + name_.size();
  for (const FbxProperty& p : properties_) size += p.encoded_size();
  for (const FbxNode& child : children_) size += child.size();
  return size;
}

// Same sum as size(), but checks the name length and each property first and stops at the first
// error, adding " in node <name>" to its context.
Result<std::uint64_t> FbxNode::checked_size() const {
  if (name_.size() > FBX_MAX_NAME_LENGTH)
    return fail(ErrorKind::InvalidArgument, name_.size(), "fbx node name " + name_.substr(0, 32));
  std::uint64_t size = FBX_NULL_RECORD_SIZE + name_.size();
  for (const FbxProperty& p : properties_) {
    if (auto r = p.check(); !r) {
      Error e = r.error();
      e.context += " in node " + name_;
      return std::unexpected(std::move(e));
    }
    size += p.encoded_size();
  }
  for (const FbxNode& child : children_) {
    auto child_size = child.checked_size();
    if (!child_size) return child_size;
    size += *child_size;
  }
  return size;
}

// The end offset is absolute (current position plus size), so the writer's position must equal the
// file offset when this is called.
void FbxNode::write_unchecked(BufferedFileWriter& out) const {
  if (is_null_record()) {
    out.write(ZEROS, sizeof ZEROS);
    return;
  }
  std::uint64_t property_bytes = 0;
  for (const FbxProperty& p : properties_) property_bytes += p.encoded_size();
  const std::uint64_t end = out.position() + size();
  out.write_u32(static_cast<std::uint32_t>(end));
  out.write_u32(static_cast<std::uint32_t>(properties_.size()));
  out.write_u32(static_cast<std::uint32_t>(property_bytes));
  out.write_u8(static_cast<std::uint8_t>(name_.size()));
  out.write(name_);
  for (const FbxProperty& p : properties_) p.write(out);
  for (const FbxNode& child : children_) {
    // Stops between children after an I/O error; finish() later reports it.
    if (!out.ok()) return;
    child.write_unchecked(out);
  }
}

// Checks one record and its end offset against FBX_MAX_OFFSET before writing anything.
Result<void> FbxNode::write(BufferedFileWriter& out) const {
  auto size = checked_size();
  if (!size) return std::unexpected(size.error());
  const std::uint64_t end = out.position() + *size;
  if (end > FBX_MAX_OFFSET) return fail(ErrorKind::TooLarge, end, "fbx record end offset of " + name_);
  write_unchecked(out);
  if (!out.ok()) return out.finish();  // reports the sticky I/O error
  return {};
}

// ---------------------------------------------------------------------------------------------
// FbxDocument

namespace {

void add_i32(FbxNode& parent, std::string_view name, std::int32_t v) { parent.create_child(name).create_property('I').push_i32(v); }

void add_string(FbxNode& node, std::string_view text) { node.create_property('S').set_data(text); }

// A "P" record with four texts and an integer value.
void add_int_p(FbxNode& properties70, std::string_view a, std::string_view b, std::string_view c, std::int32_t v) {
  FbxNode& p = properties70.create_child("P");
  add_string(p, a);
  add_string(p, b);
  add_string(p, c);
  // The fourth text is always empty.
  add_string(p, "");
  p.create_property('I').push_i32(v);
}

}  // namespace

// Builds the fixed skeleton of top-level records in a set order; root_node_id reads
// nodes_[DOCUMENTS] and expects the Documents layout made here.
FbxDocument::FbxDocument() : counter_(std::make_shared<FbxIdCounter>(0)) {
  // One slot per top-level record added below (12), so references such as header and global stay
  // valid while later records are appended.
  nodes_.reserve(12);
  auto top = [&](std::string_view name) -> FbxNode& { return nodes_.emplace_back(std::string(name), counter_); };

  FbxNode& header = top("FBXHeaderExtension");
  add_i32(header, "FBXHeaderVersion", 1003);
  add_i32(header, "FBXVersion", 7400);
  add_i32(header, "EncryptionType", 0);

  FbxNode& stamp = top("CreationTimeStamp");
  add_i32(stamp, "Version", 1000);
  add_i32(stamp, "Year", 2019);
  add_i32(stamp, "Month", 4);
  add_i32(stamp, "Day", 26);
  add_i32(stamp, "Hour", 10);
  add_i32(stamp, "Minute", 39);
  add_i32(stamp, "Second", 36);
  add_i32(stamp, "Millisecond", 240);

  constexpr unsigned char FILE_ID[16] = {0x28, 0xB3, 0x2A, 0xEB, 0xB6, 0x24, 0xCC, 0xC2,
                                         0xBF, 0xC8, 0xB0, 0x2A, 0xA9, 0x2B, 0xFC, 0xF1};
  // The fixed 16-byte id is stored as raw 'R' data.
  top("FileId").create_property('R').set_data(std::string_view(reinterpret_cast<const char*>(FILE_ID), 16));
  add_string(top("CreationTime"), "1970-01-01 10:00:00:000");
  add_string(top("Creator"), "Exported by VantorLib");

  FbxNode& global = top("GlobalSettings");
  add_i32(global, "Version", 1000);
  FbxNode& global_props = global.create_child("Properties70");
  add_int_p(global_props, "UpAxis", "int", "Integer", 1);
  add_int_p(global_props, "FrontAxis", "int", "Integer", 2);

  FbxNode& documents = top("Documents");
  add_i32(documents, "Count", 1);
  FbxNode& document = documents.create_child("Document");
  document.create_property('L').push_i64(318825901);
  add_string(document, "Scene");
  add_string(document, "Scene");
  // In a new document this takes the first counter value, 0.
  document.create_child("RootNode").add_object_id();

  top("References");

  FbxNode& definitions = top("Definitions");
  add_i32(definitions, "Version", 100);
  // Matches the eight entries of TYPES.
  add_i32(definitions, "Count", 8);
  constexpr std::pair<std::string_view, std::string_view> TYPES[] = {
      {"GlobalSettings", ""}, {"NodeAttribute", ""}, {"Geometry", "FbxMesh"},
      {"Model", "FbxNode"},   {"Pose", ""},          {"Deformer", ""},
      {"Material", "FbxSurfacePhong"}, {"Texture", "FbxFileTexture"}};
  for (const auto& [type, template_name] : TYPES) {
    FbxNode& object_type = definitions.create_child("ObjectType");
    add_string(object_type, type);
    add_i32(object_type, "Count", 1);
    // Only types with a template name get a PropertyTemplate child.
    if (!template_name.empty()) add_string(object_type.create_child("PropertyTemplate"), template_name);
  }

  top("Objects");
  top("Connections");
  add_string(top("Takes").create_child("Current"), "");
}

// Follows Documents, its second child (the first is Count), that child's first child RootNode,
// then its first property; any missing step or a non-'L' property gives 0.
std::int64_t FbxDocument::root_node_id() const {
  const FbxNode& documents = nodes_[DOCUMENTS];
  if (documents.children().size() < 2) return 0;
  const FbxNode& document = *std::next(documents.children().begin());
  if (document.children().empty()) return 0;
  const FbxNode& root = document.children().front();
  if (root.properties().empty()) return 0;
  const FbxProperty& p = root.properties().front();
  if (p.type_code() != 'L' || p.value_count() == 0) return 0;
  return p.value(0).integer_value();
}

// prepared_ guards a repeat call, which would otherwise add a second null record to the nodes.
void FbxDocument::prepare() {
  if (prepared_) return;
  for (FbxNode& node : nodes_) node.add_null_records();
  prepared_ = true;
}

Result<void> save_fbx_document(FbxDocument& document, const std::filesystem::path& path, std::uint64_t max_offset) {
  document.prepare();
  // Every check happens before the file exists, so a tree that cannot be stored leaves no file.
  std::uint64_t end = FBX_HEADER.size();
  for (const FbxNode& node : document.nodes_) {
    auto size = node.checked_size();
    if (!size) return std::unexpected(size.error());
    end += *size;
    if (end > max_offset) return fail(ErrorKind::TooLarge, end, "fbx record end offset of " + node.name());
  }

  auto out = BufferedFileWriter::create(path);
  if (!out) return std::unexpected(out.error());
  out->write(FBX_HEADER.data(), FBX_HEADER.size());
  for (const FbxNode& node : document.nodes_) {
    node.write_unchecked(*out);
    // Stops writing after an I/O error; finish() below returns it.
    if (!out->ok()) break;
  }
  // The zero block closes the top-level list, then the footer follows.
  out->write(ZEROS, sizeof ZEROS);
  out->write(FBX_FOOTER.data(), FBX_FOOTER.size());
  return out->finish();
}

// The real limit; tests call save_fbx_document with a smaller one.
Result<void> FbxDocument::save(const std::filesystem::path& path) { return save_fbx_document(*this, path, FBX_MAX_OFFSET); }

}  // namespace vantor::fbx
