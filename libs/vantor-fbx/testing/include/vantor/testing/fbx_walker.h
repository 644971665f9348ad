#pragma once
// An independent reader of binary FBX 7.x files (32-bit offsets) for tests. It shares no code
// with the writer: it walks every record from the header on and checks that each record's end
// offset is exactly where its content ends and the next record begins, that the property list
// length matches the properties, that every array's byte length is its count times the element
// width (and uncompressed), that every child list ends with a null record, and the fixed
// header and footer. Every finding goes to `problems`; a well-formed file has none.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::testing {

struct FbxWalkedProperty {
  char code = 0;
  std::uint32_t count = 0;            // arrays: element count; scalars: 1; S and R: 0
  std::vector<unsigned char> bytes;   // the values (arrays, scalars) or the data (S, R)

  std::string text() const { return {bytes.begin(), bytes.end()}; }
  // A scalar or array element as a 64-bit integer (C B Y I L b c y i l) or double (F D f d).
  std::int64_t integer(std::size_t i = 0) const;
  double real(std::size_t i = 0) const;
  std::vector<double> reals() const;
  std::vector<std::int64_t> integers() const;
};

struct FbxWalkedNode {
  std::string name;
  std::uint64_t offset = 0;       // where the record begins
  std::uint64_t end_offset = 0;   // the stored end offset
  bool null_terminated = false;   // the child list ends with a null record
  std::vector<FbxWalkedProperty> properties;
  std::vector<FbxWalkedNode> children;  // without the null record

  // The first child named `child_name`, or nullptr.
  const FbxWalkedNode* child(std::string_view child_name) const;
  std::vector<const FbxWalkedNode*> children_named(std::string_view child_name) const;
};

struct FbxWalkedFile {
  std::uint32_t version = 0;
  std::vector<FbxWalkedNode> nodes;   // top-level nodes
  std::size_t record_count = 0;       // records read, null records included
  std::vector<std::string> problems;  // empty when the file is well formed

  const FbxWalkedNode* node(std::string_view name) const;
};

FbxWalkedFile walk_fbx(std::span<const unsigned char> bytes);
FbxWalkedFile walk_fbx_file(const std::filesystem::path& path);

// Every problem of `file` on its own line, for test messages.
std::string fbx_problems_text(const FbxWalkedFile& file);

}  // namespace vantor::testing
