#pragma once
// A simple GDeflate encoder for test data: stored, static and dynamic blocks, laid out over the
// 32 lanes by replaying the decoder's turn schedule. Not tuned for ratio or speed; it exists so
// tests and benchmarks can make streams with exactly the features they need.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "gdeflate/gdeflate.h"

namespace gdeflate_test {

enum class BlockKind : std::uint8_t { Stored = 0, Static = 1, Dynamic = 2, Reserved = 3 };

// A literal (length 0) or a match of `length` bytes from `distance` bytes back.
struct Token {
  std::uint32_t length = 0;
  std::uint32_t distance = 0;
  std::uint8_t literal = 0;

  static Token lit(std::uint8_t b) { return Token{0, 0, b}; }
  static Token match(std::uint32_t length, std::uint32_t distance) {
    return Token{length, distance, 0};
  }
};

// A code-length item of a dynamic block header: a presymbol 0 to 18 and its extra bits.
struct CodeLengthItem {
  std::uint8_t symbol = 0;
  std::uint8_t extra = 0;
};

struct Block {
  BlockKind kind = BlockKind::Static;
  std::vector<Token> tokens;         // static and dynamic blocks
  std::vector<std::uint8_t> stored;  // stored blocks
  // Lengths from 258 up are coded with this symbol (285, 286 or 287) as 3 + 16 extra bits.
  std::uint16_t long_length_symbol = 285;
  // Code every length, not only those from 258 up, with `long_length_symbol`.
  bool all_lengths_long = false;
  // Dynamic blocks: code lengths to use instead of Huffman ones (HLIT / HDIST follow their size).
  std::optional<std::vector<std::uint8_t>> litlen_lengths;
  std::optional<std::vector<std::uint8_t>> offset_lengths;
  // Dynamic blocks: the code-length items to write instead of the run-length coding of the
  // lengths above (for malformed headers); HLIT and HDIST then come from `item_hlit/hdist`.
  std::optional<std::vector<CodeLengthItem>> length_items;
  unsigned item_hlit = 257;
  unsigned item_hdist = 1;
};

// One page holding `blocks` in order; the last one is final.
std::vector<std::uint8_t> encode_page(const std::vector<Block>& blocks);

// Tokens for `data`: greedy matches (3 to `max_match` bytes, distances within `data`) when
// `matches`, else literals only.
std::vector<Token> tokenize(std::span<const std::uint8_t> data, bool matches = true,
                            std::uint32_t max_match = 65535);

struct StreamOptions {
  BlockKind kind = BlockKind::Dynamic;
  std::size_t block_bytes = 16384;  // input bytes per block (stored blocks: at most 65535)
  bool matches = true;
  std::size_t tile_bytes = 65536;
  bool store_incompressible = false;  // dynamic blocks that would not shrink become stored
};

// The blocks for one tile of data.
std::vector<Block> make_blocks(std::span<const std::uint8_t> data, const StreamOptions& options);

// A tile stream of `data` cut into tiles of `options.tile_bytes`; at least one tile.
std::vector<std::uint8_t> encode_tile_stream(std::span<const std::uint8_t> data,
                                             const StreamOptions& options = {});

// A tile stream container around ready pages; `last_tile_bytes` goes into the header word.
std::vector<std::uint8_t> make_tile_stream(const std::vector<std::vector<std::uint8_t>>& pages,
                                           std::uint32_t last_tile_bytes);

// The pages of a tile stream, as views into `stream`; empty when the container is malformed.
// Used by tests and benchmarks that feed pages to the decoder directly.
std::vector<InputPage> split_tile_stream(const std::vector<std::uint8_t>& stream);

}  // namespace gdeflate_test
