/*
 * Parses a binary FBX byte image on its own terms and records structure plus a list of problems,
 * for tests to inspect. file() checks the fixed header, reads top-level records until a null
 * record, then compares what is left with the expected footer. record() reads properties and
 * children within each declared end offset, recursing for children. Minor issues are logged and
 * parsing goes on; fatal ones make the reader return 0, which each caller turns into another
 * problem line and passes up. The walked types then decode property bytes and find nodes by name.
 */
#include "vantor/testing/fbx_walker.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace vantor::testing {

namespace {

// file() requires the first 23 bytes to match and only reports the last 4 as a differing version.
constexpr unsigned char HEADER[27] = {0x4B, 0x61, 0x79, 0x64, 0x61, 0x72, 0x61, 0x20, 0x46,
                                      0x42, 0x58, 0x20, 0x42, 0x69, 0x6E, 0x61, 0x72, 0x79,
                                      0x20, 0x20, 0x00, 0x1A, 0x00, 0xE8, 0x1C, 0x00, 0x00};

// 166-byte expected tail: 16 fixed bytes at the start, two set bytes at offsets 26 and 27, 16
// fixed bytes at offset 150, zeros elsewhere.
std::vector<unsigned char> footer_bytes() {
  std::vector<unsigned char> f(166, 0);
  const unsigned char head[16] = {0xFA, 0xBC, 0xAB, 0x09, 0xD0, 0xC8, 0xD4, 0x66,
                                  0xB1, 0x76, 0xFB, 0x83, 0x1C, 0xF7, 0x26, 0x7E};
  const unsigned char tail[16] = {0xF8, 0x5A, 0x8C, 0x6A, 0xDE, 0xF5, 0xD9, 0x7E,
                                  0xEC, 0xE9, 0x0C, 0xE3, 0x75, 0x8F, 0x29, 0x0B};
  std::memcpy(f.data(), head, 16);
  f[26] = 0xE8;
  f[27] = 0x1C;
  std::memcpy(f.data() + 150, tail, 16);
  return f;
}

// 0 for 'S', 'R' and unknown codes; property() deals with 'S' and 'R' before asking.
std::size_t element_width(char code) {
  switch (code) {
    case 'C': case 'B': case 'b': case 'c': return 1;
    case 'Y': case 'y': return 2;
    case 'I': case 'F': case 'i': case 'f': return 4;
    case 'L': case 'D': case 'l': case 'd': return 8;
    default: return 0;
  }
}

// Any lowercase letter counts, but only codes with a width reach this test.
bool is_array(char code) { return code >= 'a' && code <= 'z'; }

class Walker {
 public:
  Walker(std::span<const unsigned char> bytes, FbxWalkedFile& out) : b_(bytes), out_(out) {}

  // Keeps at most 50 messages, each prefixed with the byte offset; later ones are dropped.
  void problem(std::uint64_t at, std::string what) {
    if (out_.problems.size() < 50) out_.problems.push_back("@" + std::to_string(at) + ": " + std::move(what));
  }

  // Compares n with the bytes left instead of forming at + n, e.g. size 10, at 8, n 4 fails
  // because 4 > 2.
  bool have(std::uint64_t at, std::uint64_t n) const { return at <= b_.size() && n <= b_.size() - at; }

  // Unchecked, host byte order; callers test the bounds first.
  std::uint32_t u32(std::uint64_t at) const {
    std::uint32_t v;
    std::memcpy(&v, b_.data() + at, 4);
    return v;
  }

  // Reads one property at `at` ending no later than `limit`; returns the offset after it, or 0.
  std::uint64_t property(std::uint64_t at, std::uint64_t limit, FbxWalkedProperty& p) {
    if (at >= limit) {
      problem(at, "property list runs past its length");
      return 0;
    }
    p.code = static_cast<char>(b_[at]);
    std::uint64_t pos = at + 1;
    if (p.code == 'S' || p.code == 'R') {
      // The length field must fit both in the file and inside the property list.
      if (!have(pos, 4) || pos + 4 > limit) {
        problem(pos, "string length cut off");
        return 0;
      }
      std::uint64_t n = u32(pos);
      pos += 4;
      // Subtracting from limit avoids overflow of pos + n.
      if (n > limit - pos) {
        problem(pos, "string of " + std::to_string(n) + " bytes runs past its record");
        return 0;
      }
      p.bytes.assign(b_.begin() + static_cast<std::ptrdiff_t>(pos), b_.begin() + static_cast<std::ptrdiff_t>(pos + n));
      return pos + n;
    }
    const std::size_t width = element_width(p.code);
    if (width == 0) {
      problem(at, std::string("unknown property type code ") + std::to_string(static_cast<unsigned char>(p.code)));
      return 0;
    }
    if (!is_array(p.code)) {
      if (width > limit - pos) {
        problem(pos, std::string("scalar '") + p.code + "' runs past its record");
        return 0;
      }
      p.count = 1;
      p.bytes.assign(b_.begin() + static_cast<std::ptrdiff_t>(pos), b_.begin() + static_cast<std::ptrdiff_t>(pos + width));
      return pos + width;
    }
    if (12 > limit - pos) {
      problem(pos, "array header cut off");
      return 0;
    }
    p.count = u32(pos);
    const std::uint32_t encoding = u32(pos + 4);
    const std::uint64_t length = u32(pos + 8);
    pos += 12;
    // A wrong encoding or length is logged but not fatal; the declared length, not count x width,
    // decides how many bytes are taken.
    if (encoding != 0) problem(pos - 8, "array encoding " + std::to_string(encoding) + " (expected 0)");
    if (length != std::uint64_t(p.count) * width)
      problem(pos - 4, "array byte length " + std::to_string(length) + " is not count " + std::to_string(p.count) +
                           " x " + std::to_string(width));
    if (length > limit - pos) {
      problem(pos, "array of " + std::to_string(length) + " bytes runs past its record");
      return 0;
    }
    p.bytes.assign(b_.begin() + static_cast<std::ptrdiff_t>(pos), b_.begin() + static_cast<std::ptrdiff_t>(pos + length));
    return pos + length;
  }

  // Reads the record at `at` (inside `limit`). Returns the offset after it, or 0 on a fatal
  // problem; sets `is_null` for a null record.
  std::uint64_t record(std::uint64_t at, std::uint64_t limit, int depth, FbxWalkedNode& node, bool& is_null) {
    ++out_.record_count;
    is_null = false;
    // The 13-byte header holds end offset, property count and list length (32 bits each) and a
    // one-byte name length.
    if (!have(at, 13) || at + 13 > limit) {
      problem(at, "record header cut off");
      return 0;
    }
    const std::uint64_t end = u32(at);
    const std::uint32_t property_count = u32(at + 4);
    const std::uint64_t list_length = u32(at + 8);
    const std::size_t name_length = b_[at + 12];
    // End offset 0 marks a null record; other non-zero fields are logged but it still counts as
    // null.
    if (end == 0) {
      if (property_count != 0 || list_length != 0 || name_length != 0) problem(at, "null record with non-zero fields");
      is_null = true;
      return at + 13;
    }
    node.offset = at;
    node.end_offset = end;
    std::uint64_t pos = at + 13;
    // The end must lie inside the parent's limit and leave room for the name.
    if (end > limit || end < pos + name_length) {
      problem(at, "end offset " + std::to_string(end) + " outside " + std::to_string(pos) + ".." + std::to_string(limit));
      return 0;
    }
    node.name.assign(reinterpret_cast<const char*>(b_.data() + pos), name_length);
    pos += name_length;
    if (list_length > end - pos) {
      problem(at, "property list length " + std::to_string(list_length) + " runs past the record of " + node.name);
      return 0;
    }
    const std::uint64_t list_end = pos + list_length;
    for (std::uint32_t i = 0; i < property_count; ++i) {
      FbxWalkedProperty p;
      std::uint64_t next = property(pos, list_end, p);
      if (next == 0) {
        problem(pos, "in node " + node.name);
        return 0;
      }
      node.properties.push_back(std::move(p));
      pos = next;
    }
    // A length mismatch is only logged; pos then jumps to the declared end of the list.
    if (pos != list_end)
      problem(pos, "property list of " + node.name + " is " + std::to_string(pos - (list_end - list_length)) +
                       " bytes, header says " + std::to_string(list_length));
    pos = list_end;
    if (pos < end) {
      // Nesting beyond 64 levels is fatal, which bounds the recursion.
      if (depth > 64) {
        problem(pos, "nesting too deep");
        return 0;
      }
      // Reads children until the end offset or a null record; a null record before the end leaves
      // pos short, which the check after this loop treats as fatal.
      while (pos < end) {
        FbxWalkedNode child;
        bool child_null = false;
        std::uint64_t next = record(pos, end, depth + 1, child, child_null);
        if (next == 0) {
          problem(pos, "in children of " + node.name);
          return 0;
        }
        pos = next;
        if (child_null) {
          node.null_terminated = true;
          if (pos != end) problem(pos, "null record before the end of " + node.name);
          break;
        }
        node.children.push_back(std::move(child));
      }
      if (!node.null_terminated) problem(end, "children of " + node.name + " do not end with a null record");
    }
    if (pos != end) {
      problem(at, "record " + node.name + " ends at " + std::to_string(pos) + " but its end offset is " +
                      std::to_string(end));
      return 0;
    }
    // Same rule the writer's add_null_records follows.
    if (!node.children.empty() || node.properties.empty()) {
      // A node with children, or without properties, carries a null record.
      if (!node.null_terminated) problem(at, "record " + node.name + " lacks its null record");
    }
    // The declared end, which equals pos at this point.
    return end;
  }

  void file() {
    if (b_.size() < 27 || std::memcmp(b_.data(), HEADER, 23) != 0) {
      problem(0, "bad header");
      return;
    }
    out_.version = u32(23);
    if (std::memcmp(b_.data(), HEADER, 27) != 0) problem(23, "header version " + std::to_string(out_.version));
    std::uint64_t pos = 27;
    const std::vector<unsigned char> footer = footer_bytes();
    // Records must stop before the footer; a file shorter than the footer gets limit 0, so the
    // first record fails.
    const std::uint64_t limit = b_.size() >= footer.size() ? b_.size() - footer.size() : 0;
    for (;;) {
      FbxWalkedNode node;
      bool is_null = false;
      std::uint64_t next = record(pos, limit, 0, node, is_null);
      if (next == 0) {
        problem(pos, "top-level record");
        return;
      }
      pos = next;
      if (is_null) break;
      out_.nodes.push_back(std::move(node));
    }
    // The rest must be exactly the footer, in both length and content.
    if (b_.size() - pos != footer.size() || std::memcmp(b_.data() + pos, footer.data(), footer.size()) != 0)
      problem(pos, "footer differs (" + std::to_string(b_.size() - pos) + " bytes after the records)");
  }

 private:
  std::span<const unsigned char> b_;
  FbxWalkedFile& out_;
};

template <class T>
T load(const unsigned char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

}  // namespace

// Returns 0 for an index past the bytes and for non-integer codes; 1-byte codes read as unsigned.
std::int64_t FbxWalkedProperty::integer(std::size_t i) const {
  const std::size_t w = element_width(code);
  if (w == 0 || (i + 1) * w > bytes.size()) return 0;
  const unsigned char* p = bytes.data() + i * w;
  switch (code) {
    case 'C': case 'B': case 'b': case 'c': return *p;
    case 'Y': case 'y': return load<std::int16_t>(p);
    case 'I': case 'i': return load<std::int32_t>(p);
    case 'L': case 'l': return load<std::int64_t>(p);
    default: return 0;
  }
}

double FbxWalkedProperty::real(std::size_t i) const {
  const std::size_t w = element_width(code);
  if (w == 0 || (i + 1) * w > bytes.size()) return 0;
  const unsigned char* p = bytes.data() + i * w;
  switch (code) {
    case 'F': case 'f': return load<float>(p);
    case 'D': case 'd': return load<double>(p);
    // Integer codes go through integer(), so an 'I' holding 7 gives 7.0.
    default: return static_cast<double>(integer(i));
  }
}

// Reads `count` elements, each through real(), which gives 0 past the stored bytes.
std::vector<double> FbxWalkedProperty::reals() const {
  std::vector<double> v;
  for (std::size_t i = 0; i < count; ++i) v.push_back(real(i));
  return v;
}

std::vector<std::int64_t> FbxWalkedProperty::integers() const {
  std::vector<std::int64_t> v;
  for (std::size_t i = 0; i < count; ++i) v.push_back(integer(i));
  return v;
}

// First child with that name, or null.
const FbxWalkedNode* FbxWalkedNode::child(std::string_view child_name) const {
  for (const FbxWalkedNode& c : children)
    if (c.name == child_name) return &c;
  return nullptr;
}

std::vector<const FbxWalkedNode*> FbxWalkedNode::children_named(std::string_view child_name) const {
  std::vector<const FbxWalkedNode*> found;
  for (const FbxWalkedNode& c : children)
    if (c.name == child_name) found.push_back(&c);
  return found;
}

const FbxWalkedNode* FbxWalkedFile::node(std::string_view name) const {
  for (const FbxWalkedNode& n : nodes)
    if (n.name == name) return &n;
  return nullptr;
}

// Problems, not exceptions, report a malformed image.
FbxWalkedFile walk_fbx(std::span<const unsigned char> bytes) {
  FbxWalkedFile file;
  Walker(bytes, file).file();
  return file;
}

FbxWalkedFile walk_fbx_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // An unreadable file yields one problem and no nodes.
  if (!in) {
    FbxWalkedFile file;
    file.problems.push_back("cannot read " + path.string());
    return file;
  }
  // Reads the whole file into memory before walking it.
  std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return walk_fbx(bytes);
}

// One problem per line, each ending in a newline.
std::string fbx_problems_text(const FbxWalkedFile& file) {
  std::string text;
  for (const std::string& p : file.problems) text += p + "\n";
  return text;
}

}  // namespace vantor::testing
