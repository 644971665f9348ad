/*
 * Copies fixed-size record arrays and length-prefixed or NUL-terminated UTF-8 texts out of a
 * ByteCursor's buffer, moving the position past what each read consumes, and turns allocation
 * failures into ReaderError values. Each read checks the bytes left before it allocates or copies.
 * On a short buffer it moves the position to the end, so later reads fail too.
 */
#include "byte_cursor.h"

#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <string_view>

#include <vantor/core/unicode.h>

namespace duskreaver {

template <std::size_t K>
ReaderResult<std::vector<Record<K>>> read_array(ByteCursor& cursor, std::uint64_t count) {
  // An empty array leaves the position where it was.
  if (count == 0) return std::vector<Record<K>>{};
  // Check the bytes first: a count from a file never sizes an allocation unchecked.
  if (count > cursor.remaining() / K) {
    cursor.position = cursor.data.size();
    return fail(ReaderError::unexpected_eof(count * K));
  }
  const std::uint64_t start = cursor.position;
  std::vector<Record<K>> out;
  try {
    out.resize(count);
  } catch (const std::bad_alloc&) {
    return fail(ReaderError::out_of_memory(count * K));
  }
  // The resize zero-filled the records, and the copy overwrites them all; the check above
  // guarantees the source bytes exist.
  std::memcpy(out.data(), cursor.data.data() + start, count * K);
  cursor.position = start + count * K;
  return out;
}

// The header declares these sizes extern, so these are the instantiations other files link
// against.
template ReaderResult<std::vector<Record<2>>> read_array<2>(ByteCursor&, std::uint64_t);
template ReaderResult<std::vector<Record<4>>> read_array<4>(ByteCursor&, std::uint64_t);
template ReaderResult<std::vector<Record<8>>> read_array<8>(ByteCursor&, std::uint64_t);  // section tables
template ReaderResult<std::vector<Record<10>>> read_array<10>(ByteCursor&, std::uint64_t);
template ReaderResult<std::vector<Record<16>>> read_array<16>(ByteCursor&, std::uint64_t);
template ReaderResult<std::vector<Record<28>>> read_array<28>(ByteCursor&, std::uint64_t);
template ReaderResult<std::vector<Record<76>>> read_array<76>(ByteCursor&, std::uint64_t);  // bone records

ReaderResult<std::string> read_prefixed_string(ByteCursor& cursor) {
  if (cursor.remaining() < 4) {
    cursor.position = cursor.data.size();
    return fail(ReaderError::unexpected_eof(4));
  }
  std::uint32_t n;
  std::memcpy(&n, cursor.data.data() + cursor.position, 4);
  cursor.position += 4;
  // A zero count yields an empty string with only the four count bytes consumed.
  if (n == 0) return std::string{};
  if (cursor.remaining() < n) {
    cursor.position = cursor.data.size();
    return fail(ReaderError::unexpected_eof(n));
  }
  const std::uint64_t start = cursor.position;
  // The position moves past all n bytes before the UTF-8 check, so invalid text is still consumed;
  // for n = 6 holding "hello" and a terminator, the text is the first five bytes.
  cursor.position += n;
  std::string_view text(reinterpret_cast<const char*>(cursor.data.data() + start), n - 1);
  if (!vantor::is_utf8(text)) return fail(ReaderError::invalid_text(start));
  return std::string(text);
}

ReaderResult<std::string> read_cstring(ByteCursor& cursor) {
  const std::uint64_t start = cursor.position;
  const std::uint64_t left = cursor.remaining();
  // With no bytes left, memchr is not called and the pointer is only formed, never read.
  const auto* begin = reinterpret_cast<const char*>(cursor.data.data() + (left ? start : 0));
  const void* nul = left ? std::memchr(begin, 0, left) : nullptr;
  if (nul == nullptr) {
    cursor.position = cursor.data.size();
    return fail(ReaderError::unexpected_eof(left + 1));
  }
  const std::string_view text(begin, static_cast<const char*>(nul) - begin);
  // The position moves one past the NUL: from "ab", NUL, "c" the result is "ab" and the position
  // advances by 3.
  cursor.position = start + text.size() + 1;
  if (!vantor::is_utf8(text)) return fail(ReaderError::invalid_text(start));
  return std::string(text);
}

ReaderError over_budget(std::uint64_t bytes, std::string what) {
  return ReaderError::invalid_data(bytes, "decodes beyond 64 times the member: " + what);
}

ReaderResult<vantor::BulkBytes> zeroed_bytes(std::uint64_t n) {
  // Where size_t is narrower than 64 bits, a larger n fails here instead of being truncated by the
  // cast.
  if (n > std::numeric_limits<std::size_t>::max()) return fail(ReaderError::out_of_memory(n));
  try {
    return vantor::zeroed_bulk(static_cast<std::size_t>(n));
  } catch (const std::bad_alloc&) {
    return fail(ReaderError::out_of_memory(n));
  } catch (const std::length_error&) {
    return fail(ReaderError::out_of_memory(n));
  }
}

}  // namespace duskreaver
