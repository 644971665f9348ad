/*
 * Builds GDeflate pages and tile streams for tests, from raw bytes or from hand-made blocks.
 * tokenize turns bytes into literal and match tokens through hash chains. make_blocks groups those
 * tokens into blocks, or into stored chunks. encode_page writes each block through a PageWriter,
 * which spreads successive turns over 32 lane bit streams. It then orders the lanes' 32-bit words
 * the way the decoder's refills ask for them. A Block may supply its own code lengths and
 * code-length items, and dynamic blocks otherwise derive them from symbol frequencies.
 */
#include "gdeflate_encoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <queue>
#include <stdexcept>

namespace gdeflate_test {

namespace {

// Every page interleaves this many bit streams; symbols and header fields take turns lane by lane,
// each sequence starting at lane 0.
constexpr unsigned LANES = 32;
// The order in which the 19 precode lengths are sent, as in Deflate; hclen trims from the end of
// this order.
constexpr std::uint8_t PRECODE_ORDER[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                            11, 4,  12, 3, 13, 2, 14, 1, 15};
// LENGTH_BASE[i] is the smallest length coded by symbol 257 + i, with LENGTH_EXTRA[i] extra bits.
// For example, length 20 maps to i = 12 (base 19), so symbol 269 with extra value 1 in 2 bits.
constexpr std::uint16_t LENGTH_BASE[28] = {3,  4,  5,  6,   7,   8,   9,   10, 11, 13,
                                           15, 17, 19, 23,  27,  31,  35,  43, 51, 59,
                                           67, 83, 99, 115, 131, 163, 195, 227};
constexpr std::uint8_t LENGTH_EXTRA[28] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2,
                                           2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};
// Thirty-two distance symbols; the last, base 49153 with 14 extra bits, reaches 65536, the
// farthest distance tokenize emits.
constexpr std::uint32_t DIST_BASE[32] = {1,    2,    3,    4,     5,     7,     9,     13,
                                         17,   25,   33,   49,    65,    97,    129,   193,
                                         257,  385,  513,  769,   1025,  1537,  2049,  3073,
                                         4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};
// Symbols 0–3 have no extra bits; for example, symbol 13 has 5 and symbol 31 has 14.
constexpr unsigned dist_extra(unsigned s) { return s < 4 ? 0 : (s - 2) / 2; }

// Packs values LSB first into a 64-bit accumulator and moves out each complete 32-bit word.
struct LaneWriter {
  std::vector<std::uint32_t> words;
  std::uint64_t acc = 0;
  unsigned count = 0;

  void put(std::uint32_t value, unsigned bits) {
    if (bits == 0) return;
    // Masks the value to `bits` so stray high bits cannot spill into the next field. count stays
    // below 32 between calls, so up to 32 new bits always fit.
    acc |= std::uint64_t{value & static_cast<std::uint32_t>((std::uint64_t{1} << bits) - 1)}
           << count;
    count += bits;
    while (count >= 32) {
      words.push_back(static_cast<std::uint32_t>(acc));
      acc >>= 32;
      count -= 32;
    }
  }
  // Emits a partial last word with its unused high bits zero.
  void finish() {
    if (count > 0) words.push_back(static_cast<std::uint32_t>(acc));
    acc = 0;
    count = 0;
  }
};

// One decoder step of a lane: how many bits it consumes, and whether the lane may be refilled
// afterwards.
struct Turn {
  std::uint8_t lane;
  std::uint8_t bits;
  bool refill;
};

// A canonical code: LSB-first codewords and their lengths.
struct Code {
  std::vector<std::uint8_t> lengths;
  std::vector<std::uint32_t> codewords;
};

// Reverses the low n bits; for example, v = 0b110 with n = 3 gives 0b011.
std::uint32_t reverse_bits(std::uint32_t v, unsigned n) {
  std::uint32_t r = 0;
  for (unsigned i = 0; i < n; ++i) {
    r = r << 1 | (v & 1);
    v >>= 1;
  }
  return r;
}

// Canonical Huffman codes as in Deflate: counts per length, the first code of each length, then
// increasing codes in symbol order. Each codeword is reversed because the stream is read LSB
// first. For example, lengths {2,1,3,3} give codes 10, 0, 110, 111, stored reversed as 01, 0, 011,
// 111.
Code make_code(std::vector<std::uint8_t> lengths) {
  unsigned count[32] = {};
  for (auto l : lengths) count[l]++;
  // Unused symbols (length 0) must not shift the first codes of real lengths.
  count[0] = 0;
  std::uint32_t next[32] = {};
  std::uint32_t code = 0;
  for (unsigned len = 1; len < 32; ++len) {
    code = (code + count[len - 1]) << 1;
    next[len] = code;
  }
  Code c;
  c.codewords.resize(lengths.size());
  for (std::size_t s = 0; s < lengths.size(); ++s) {
    if (lengths[s] != 0) c.codewords[s] = reverse_bits(next[lengths[s]]++, lengths[s]);
  }
  c.lengths = std::move(lengths);
  return c;
}

// Huffman code lengths of at most `limit` bits (frequencies flattened until they fit).
std::vector<std::uint8_t> huffman_lengths(std::vector<std::uint64_t> freq, unsigned limit) {
  // Repeats a plain Huffman build until the deepest leaf fits within `limit`.
  const std::size_t n = freq.size();
  std::vector<std::uint8_t> lengths(n, 0);
  std::vector<std::size_t> used;
  for (std::size_t s = 0; s < n; ++s) {
    if (freq[s] != 0) used.push_back(s);
  }
  if (used.empty()) return lengths;
  // A lone symbol still needs a codeword, so it gets a single bit.
  if (used.size() == 1) {
    lengths[used[0]] = 1;
    return lengths;
  }
  for (;;) {
    using Item = std::pair<std::uint64_t, std::size_t>;
    // A min-heap on (frequency, node); ties go to the smaller node index, so the lengths are
    // deterministic.
    std::priority_queue<Item, std::vector<Item>, std::greater<>> queue;
    // Internal nodes are numbered from n, and there are fewer than n of them, so 2n slots hold
    // every parent link.
    std::vector<std::size_t> parent(2 * n, 0);
    for (std::size_t s : used) queue.push({freq[s], s});
    std::size_t next = n;
    while (queue.size() > 1) {
      const Item a = queue.top();
      queue.pop();
      const Item b = queue.top();
      queue.pop();
      parent[a.second] = next;
      parent[b.second] = next;
      queue.push({a.first + b.first, next});
      ++next;
    }
    const std::size_t root = next - 1;
    unsigned longest = 0;
    for (std::size_t s : used) {
      unsigned depth = 0;
      // A symbol's code length is the number of parent steps from its leaf to the root.
      for (std::size_t x = s; x != root; x = parent[x]) ++depth;
      lengths[s] = static_cast<std::uint8_t>(depth);
      longest = std::max(longest, depth);
    }
    if (longest <= limit) return lengths;
    // Halves every used frequency, keeping at least 1, which flattens the tree; the loop rebuilds
    // until the longest code fits.
    for (std::size_t s : used) freq[s] = (freq[s] >> 1) | 1;
  }
}

// Shared by lengths and distances: the symbol, its extra-bit value and the number of extra bits.
struct LengthSymbol {
  unsigned symbol;
  std::uint32_t extra;
  unsigned extra_bits;
};

LengthSymbol length_symbol(std::uint32_t length, const Block& block) {
  // Lengths of 258 or more, or every length in a block marked all_lengths_long, use
  // block.long_length_symbol with length − 3 in 16 extra bits; for example, 300 gives extra 297.
  if (block.all_lengths_long || length >= 258) return {block.long_length_symbol, length - 3, 16};
  // Scans down from symbol 284 to the first base not above the length; lengths must be at least 3,
  // as tokenize produces.
  for (unsigned i = 27;; --i) {
    if (length >= LENGTH_BASE[i]) return {257 + i, length - LENGTH_BASE[i], LENGTH_EXTRA[i]};
  }
}

LengthSymbol distance_symbol(std::uint32_t distance) {
  // Distances must be at least 1; for example, 100 gives symbol 13 (base 97) with extra 3 in 5
  // bits.
  for (unsigned s = 31;; --s) {
    if (distance >= DIST_BASE[s]) return {s, distance - DIST_BASE[s], dist_extra(s)};
  }
}

// Run-length codes a list of code lengths with Deflate's code-length symbols: 16 repeats the
// previous length 3–6 times, 17 writes 3–10 zeros and 18 writes 11–138 zeros. For example, seven
// 5s become 5 then {16, 3}, and 150 zeros become {18, 127} then {18, 1}.
std::vector<CodeLengthItem> run_length_items(const std::vector<std::uint8_t>& lens) {
  std::vector<CodeLengthItem> items;
  std::size_t i = 0;
  while (i < lens.size()) {
    const std::uint8_t v = lens[i];
    std::size_t run = 1;
    while (i + run < lens.size() && lens[i + run] == v) ++run;
    i += run;
    if (v == 0) {
      // Zeros take 18 while at least 11 remain, then 17 for a run of 3–10, then single zeros.
      while (run >= 11) {
        const std::size_t r = std::min<std::size_t>(run, 138);
        items.push_back({18, static_cast<std::uint8_t>(r - 11)});
        run -= r;
      }
      if (run >= 3) {
        items.push_back({17, static_cast<std::uint8_t>(run - 3)});
        run = 0;
      }
      for (; run > 0; --run) items.push_back({0, 0});
    } else {
      // A non-zero length goes out once literally first, because 16 only repeats the length before
      // it.
      items.push_back({v, 0});
      --run;
      while (run >= 3) {
        const std::size_t r = std::min<std::size_t>(run, 6);
        items.push_back({16, static_cast<std::uint8_t>(r - 3)});
        run -= r;
      }
      for (; run > 0; --run) items.push_back({v, 0});
    }
  }
  return items;
}

// Collects each lane's bits separately along with the sequence of turns, so finish() can
// interleave the lanes' words.
class PageWriter {
 public:
  // Records a turn without writing bits; 0-bit turns close out lanes that have nothing left to
  // send.
  void turn(unsigned lane, unsigned bits, bool refill = true) {
    turns_.push_back({static_cast<std::uint8_t>(lane), static_cast<std::uint8_t>(bits), refill});
  }
  LaneWriter& lane(unsigned i) { return lanes_[i]; }

  // One turn of lane `l` writing the given pieces.
  void write_turn(unsigned l, std::initializer_list<std::pair<std::uint32_t, unsigned>> pieces,
                  bool refill = true) {
    unsigned bits = 0;
    for (auto [v, n] : pieces) {
      lanes_[l].put(v, n);
      bits += n;
    }
    // A lane gives at most 32 bits to one turn, since it holds only one word beyond what it has
    // consumed.
    if (bits > 32) throw std::logic_error("a turn takes more than 32 bits");
    turn(l, bits, refill);
  }

  // Replays the decoder's refills to put the lanes' words in the order they are asked for.
  std::vector<std::uint8_t> finish() {
    // Each lane starts with one preloaded word, lanes 0–31 in order. Each turn then subtracts its
    // bits, and a refillable turn that leaves fewer than 32 bits requests that lane's next word.
    // For example, a 9-bit turn on a full lane 3 leaves 23 bits, so lane 3's next word comes next
    // and the lane holds 55.
    for (auto& l : lanes_) l.finish();
    std::vector<unsigned> order;
    std::array<int, LANES> held{};
    for (unsigned l = 0; l < LANES; ++l) {
      order.push_back(l);
      held[l] = 32;
    }
    for (const Turn& t : turns_) {
      held[t.lane] -= t.bits;
      // The turn used more bits than the lane held, so the refill schedule cannot deliver them.
      if (held[t.lane] < 0) throw std::logic_error("a lane ran dry");
      if (t.refill && held[t.lane] < 32) {
        order.push_back(t.lane);
        held[t.lane] += 32;
      }
    }
    std::array<std::size_t, LANES> next{};
    std::vector<std::uint8_t> out;
    out.reserve(order.size() * 4);
    for (unsigned l : order) {
      // A request past the lane's last word gets a zero word; the replay may ask for more words
      // than were written.
      const std::uint32_t w = next[l] < lanes_[l].words.size() ? lanes_[l].words[next[l]] : 0;
      ++next[l];
      for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(w >> (8 * k)));
    }
    for (unsigned l = 0; l < LANES; ++l) {
      // Every written word must be requested, or those bits never reach a turn.
      if (next[l] < lanes_[l].words.size()) throw std::logic_error("lane bits left over");
    }
    return out;
  }

 private:
  std::array<LaneWriter, LANES> lanes_;
  std::vector<Turn> turns_;
};

// Writes one token per turn, round-robin over the lanes. A match's distance goes into the same
// lane's next turn, 32 turns later, so pending holds it meanwhile.
void write_symbols(PageWriter& w, const Block& block, const Code& litlen, const Code& offsets) {
  std::array<std::uint32_t, LANES> pending{};  // distance of the lane's pending match, 0: none
  const bool empty_offsets = std::all_of(offsets.lengths.begin(), offsets.lengths.end(),
                                         [](std::uint8_t l) { return l == 0; });
  auto write_distance = [&](unsigned l) {
    if (empty_offsets) {
      w.write_turn(l, {{0, 1}});  // an empty code decodes as symbol 0 (distance 1) with 1 bit
    } else {
      const LengthSymbol d = distance_symbol(pending[l]);
      w.write_turn(
          l, {{offsets.codewords[d.symbol], offsets.lengths[d.symbol]}, {d.extra, d.extra_bits}});
    }
    // The distance is sent, so the lane may take a new token on its next turn.
    pending[l] = 0;
  };
  unsigned current = 0;
  std::size_t next = 0;
  for (;;) {
    // This lane's last turn wrote a length, so its distance comes before any new token.
    if (pending[current] != 0) {
      write_distance(current);
    } else if (next < block.tokens.size()) {
      const Token& t = block.tokens[next++];
      if (t.length == 0) {
        w.write_turn(current, {{litlen.codewords[t.literal], litlen.lengths[t.literal]}});
      } else {
        const LengthSymbol s = length_symbol(t.length, block);
        w.write_turn(current, {{litlen.codewords[s.symbol], litlen.lengths[s.symbol]},
                               {s.extra, s.extra_bits}});
        pending[current] = t.distance;
      }
    } else {
      // End-of-block goes to whichever lane's turn follows the last token.
      w.write_turn(current, {{litlen.codewords[256], litlen.lengths[256]}});
      break;
    }
    current = (current + 1) % LANES;
  }
  // A closing round of every lane, starting after the end-of-block lane. Pending distances still
  // go out, and the other lanes take an empty turn that lets finish() refill them.
  for (unsigned k = 0; k < LANES; ++k) {
    const unsigned l = (current + k) % LANES;
    if (pending[l] != 0) {
      write_distance(l);
    } else {
      w.turn(l, 0);
    }
  }
}

// Code lengths come from the block when given, otherwise from its token frequencies. The
// code-length items likewise come from the block or from run-length coding both lists.
void write_dynamic(PageWriter& w, const Block& block) {
  std::vector<std::uint8_t> litlen_lengths;
  std::vector<std::uint8_t> offset_lengths;
  if (block.litlen_lengths) {
    litlen_lengths = *block.litlen_lengths;
  } else {
    std::vector<std::uint64_t> freq(288, 0);
    // End-of-block always needs a codeword even when no token uses it.
    freq[256] = 1;
    for (const Token& t : block.tokens)
      freq[t.length == 0 ? t.literal : length_symbol(t.length, block).symbol]++;
    litlen_lengths = huffman_lengths(freq, 15);
    std::size_t hlit = 288;
    while (hlit > 257 && litlen_lengths[hlit - 1] == 0) --hlit;
    litlen_lengths.resize(hlit);
  }
  if (block.offset_lengths) {
    offset_lengths = *block.offset_lengths;
  } else {
    std::vector<std::uint64_t> freq(32, 0);
    for (const Token& t : block.tokens) {
      if (t.length != 0) freq[distance_symbol(t.distance).symbol]++;
    }
    offset_lengths = huffman_lengths(freq, 15);
    std::size_t hdist = 32;
    while (hdist > 1 && offset_lengths[hdist - 1] == 0) --hdist;
    offset_lengths.resize(hdist);
  }
  unsigned hlit = static_cast<unsigned>(litlen_lengths.size());
  unsigned hdist = static_cast<unsigned>(offset_lengths.size());
  std::vector<CodeLengthItem> items;
  // Supplied items go out with their own hlit and hdist, independent of the lengths that code the
  // symbols.
  if (block.length_items) {
    items = *block.length_items;
    hlit = block.item_hlit;
    hdist = block.item_hdist;
  } else {
    std::vector<std::uint8_t> all = litlen_lengths;
    all.insert(all.end(), offset_lengths.begin(), offset_lengths.end());
    items = run_length_items(all);
  }
  std::vector<std::uint64_t> pre_freq(19, 0);
  for (const auto& it : items) pre_freq[it.symbol]++;
  // Precode lengths are sent in 3 bits, so its codes are limited to 7.
  const Code precode = make_code(huffman_lengths(pre_freq, 7));
  unsigned hclen = 19;
  while (hclen > 4 && precode.lengths[PRECODE_ORDER[hclen - 1]] == 0) --hclen;

  // The three counts share lane 0's first turn: 5 + 5 + 4 = 14 bits.
  w.write_turn(0, {{hlit - 257, 5}, {hdist - 1, 5}, {hclen - 4, 4}});
  // Lane i carries the i-th precode length in PRECODE_ORDER.
  for (unsigned i = 0; i < hclen; ++i) w.write_turn(i, {{precode.lengths[PRECODE_ORDER[i]], 3}});
  unsigned current = 0;
  for (const auto& it : items) {
    // Deflate's extra bits: 16 takes 2, 17 takes 3 and 18 takes 7.
    const unsigned extra_bits = it.symbol == 16 ? 2 : it.symbol == 17 ? 3 : it.symbol == 18 ? 7 : 0;
    w.write_turn(current, {{precode.codewords[it.symbol], precode.lengths[it.symbol]},
                           {it.extra, extra_bits}});
    current = (current + 1) % LANES;
  }
  // Pads to the full alphabets so make_code can index any symbol; padded symbols get no codeword.
  litlen_lengths.resize(288, 0);
  offset_lengths.resize(32, 0);
  write_symbols(w, block, make_code(litlen_lengths), make_code(offset_lengths));
}

// The bits a dynamic block's symbols take with Huffman codes for its own frequencies.
std::uint64_t estimated_bits(const Block& block) {
  std::vector<std::uint64_t> litlen(288, 0), offsets(32, 0);
  litlen[256] = 1;
  std::uint64_t extra = 0;
  for (const Token& t : block.tokens) {
    if (t.length == 0) {
      litlen[t.literal]++;
    } else {
      const LengthSymbol s = length_symbol(t.length, block);
      const LengthSymbol d = distance_symbol(t.distance);
      litlen[s.symbol]++;
      offsets[d.symbol]++;
      extra += s.extra_bits + d.extra_bits;
    }
  }
  const auto ll = huffman_lengths(litlen, 15);
  const auto dl = huffman_lengths(offsets, 15);
  // A fixed allowance for the block header, the same for every block, plus the extra bits counted
  // above.
  std::uint64_t bits = extra + 17 + 19 * 3 + 320 * 4;  // headers, roughly
  for (std::size_t s = 0; s < 288; ++s) bits += litlen[s] * ll[s];
  for (std::size_t s = 0; s < 32; ++s) bits += offsets[s] * dl[s];
  return bits;
}

}  // namespace

std::vector<std::uint8_t> encode_page(const std::vector<Block>& blocks) {
  PageWriter w;
  // Deflate's fixed code lengths: 8 bits for 0–143, 9 for 144–255, 7 for 256–279 and 8 for
  // 280–287.
  static const Code fixed_litlen = [] {
    std::vector<std::uint8_t> l(288);
    for (unsigned s = 0; s < 288; ++s) l[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    return make_code(l);
  }();
  static const Code fixed_offsets = make_code(std::vector<std::uint8_t>(32, 5));
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    const Block& block = blocks[b];
    const bool final_block = b + 1 == blocks.size();
    // Each block header is lane 0's turn: the final-block bit, then the kind's value in 2 bits.
    w.write_turn(0, {{final_block ? 1u : 0u, 1}, {static_cast<std::uint32_t>(block.kind), 2}});
    switch (block.kind) {
      case BlockKind::Stored: {
        if (block.stored.size() > 65535) throw std::logic_error("stored block too long");
        // The stored length is a 16-bit turn that does not refill lane 0; the bytes then go one
        // per lane from lane 0.
        w.write_turn(0, {{static_cast<std::uint32_t>(block.stored.size()), 16}}, false);
        unsigned current = 0;
        for (std::uint8_t byte : block.stored) {
          w.write_turn(current, {{byte, 8}});
          current = (current + 1) % LANES;
        }
        break;
      }
      case BlockKind::Static:
        write_symbols(w, block, fixed_litlen, fixed_offsets);
        break;
      case BlockKind::Dynamic:
        write_dynamic(w, block);
        break;
      // A Reserved block gets only its header bits.
      case BlockKind::Reserved:
        break;
    }
  }
  return w.finish();
}

// Greedy LZ77: at each position, takes the longest match found in the hash chain, or a literal
// when no match reaches 3 bytes.
std::vector<Token> tokenize(std::span<const std::uint8_t> data, bool matches,
                            std::uint32_t max_match) {
  std::vector<Token> tokens;
  const std::size_t n = data.size();
  if (!matches || n < 3) {
    for (std::uint8_t b : data) tokens.push_back(Token::lit(b));
    return tokens;
  }
  constexpr unsigned HASH_BITS = 15;
  std::vector<std::int64_t> head(std::size_t{1} << HASH_BITS, -1);
  std::vector<std::int64_t> prev(n, -1);
  auto hash = [&](std::size_t i) {
    const std::uint32_t v =
        data[i] | std::uint32_t{data[i + 1]} << 8 | std::uint32_t{data[i + 2]} << 16;
    // A multiplicative hash of the next 3 bytes into 15 bits.
    return (v * 2654435761u) >> (32 - HASH_BITS);
  };
  auto insert = [&](std::size_t i) {
    // Positions with fewer than 3 bytes left cannot be hashed and stay out of the chains.
    if (i + 3 > n) return;
    const auto h = hash(i);
    prev[i] = head[h];
    head[h] = static_cast<std::int64_t>(i);
  };
  std::size_t i = 0;
  while (i < n) {
    std::size_t best = 0;
    std::size_t best_dist = 0;
    if (i + 3 <= n) {
      const std::size_t limit = std::min<std::size_t>(max_match, n - i);
      int depth = 0;
      // Looks at no more than 24 candidates per position.
      for (std::int64_t c = head[hash(i)]; c >= 0 && depth < 24;
           c = prev[static_cast<std::size_t>(c)], ++depth) {
        const std::size_t cand = static_cast<std::size_t>(c);
        // Chains run newest first, so once a candidate is over 65536 bytes back, every later one
        // is too.
        if (i - cand > 65536) break;
        std::size_t len = 0;
        while (len < limit && data[cand + len] == data[i + len]) ++len;
        if (len > best) {
          best = len;
          best_dist = i - cand;
          // No candidate can beat a match of the full limit.
          if (len == limit) break;
        }
      }
    }
    if (best >= 3) {
      tokens.push_back(
          Token::match(static_cast<std::uint32_t>(best), static_cast<std::uint32_t>(best_dist)));
      // Every position a match covers enters the chains, so later matches can start inside it.
      for (std::size_t k = 0; k < best; ++k) insert(i + k);
      i += best;
    } else {
      tokens.push_back(Token::lit(data[i]));
      insert(i);
      ++i;
    }
  }
  return tokens;
}

// Stored data is cut into chunks of at most 65535 bytes. Other kinds close a block once its tokens
// cover block_bytes, so a long match can carry a block past that size.
std::vector<Block> make_blocks(std::span<const std::uint8_t> data, const StreamOptions& options) {
  std::vector<Block> blocks;
  const std::size_t per_block = std::max<std::size_t>(1, options.block_bytes);
  if (options.kind == BlockKind::Stored) {
    const std::size_t chunk = std::min<std::size_t>(per_block, 65535);
    for (std::size_t at = 0; at < data.size(); at += chunk) {
      Block b;
      b.kind = BlockKind::Stored;
      const auto part = data.subspan(at, std::min(chunk, data.size() - at));
      b.stored.assign(part.begin(), part.end());
      blocks.push_back(std::move(b));
    }
  } else {
    const std::vector<Token> tokens = tokenize(data, options.matches);
    Block b;
    b.kind = options.kind;
    std::size_t bytes = 0;
    std::size_t start = 0;
    auto close_block = [&] {
      // Like a real encoder, store a block that Huffman coding would not make smaller.
      if (options.store_incompressible && bytes <= 65535 && b.kind == BlockKind::Dynamic &&
          estimated_bits(b) >= 8 * bytes + 16) {
        Block stored;
        stored.kind = BlockKind::Stored;
        stored.stored.assign(data.begin() + static_cast<std::ptrdiff_t>(start),
                             data.begin() + static_cast<std::ptrdiff_t>(start + bytes));
        blocks.push_back(std::move(stored));
      } else {
        blocks.push_back(std::move(b));
      }
      start += bytes;
      b = Block{};
      b.kind = options.kind;
      bytes = 0;
    };
    for (const Token& t : tokens) {
      b.tokens.push_back(t);
      bytes += t.length == 0 ? 1 : t.length;
      if (bytes >= per_block) close_block();
    }
    if (!b.tokens.empty()) close_block();
  }
  // Empty input still gets one empty static block, so every page has an end-of-block.
  if (blocks.empty()) blocks.push_back(Block{BlockKind::Static, {}, {}});
  return blocks;
}

// Header bytes 4 and 0xFB, a 16-bit tile count, then a word with bit 0 set and the last tile's
// size shifted left by 2 (0 when it is 65536 or more). A table follows: entry 0 is the last page's
// size and entry i > 0 is page i's offset. For example, pages of 10, 20 and 5 bytes give 5, 10,
// 30.
std::vector<std::uint8_t> make_tile_stream(const std::vector<std::vector<std::uint8_t>>& pages,
                                           std::uint32_t last_tile_bytes) {
  std::vector<std::uint8_t> out;
  auto put32 = [&](std::uint32_t v) {
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
  };
  const auto count = static_cast<std::uint16_t>(pages.size());
  out.push_back(4);
  out.push_back(0xFB);
  out.push_back(static_cast<std::uint8_t>(count));
  out.push_back(static_cast<std::uint8_t>(count >> 8));
  put32(1u | (last_tile_bytes >= 65536 ? 0u : last_tile_bytes) << 2);
  std::uint32_t start = 0;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    put32(i == 0 ? static_cast<std::uint32_t>(pages.back().size()) : start);
    start += static_cast<std::uint32_t>(pages[i].size());
  }
  for (const auto& p : pages) out.insert(out.end(), p.begin(), p.end());
  return out;
}

std::vector<std::uint8_t> encode_tile_stream(std::span<const std::uint8_t> data,
                                             const StreamOptions& options) {
  std::vector<std::vector<std::uint8_t>> pages;
  const std::size_t tile = std::max<std::size_t>(1, options.tile_bytes);
  std::size_t last = 0;
  std::size_t at = 0;
  // A do-while, so empty data still becomes one page.
  do {
    const auto part = data.subspan(at, std::min(tile, data.size() - at));
    pages.push_back(encode_page(make_blocks(part, options)));
    last = part.size();
    at += part.size();
  } while (at < data.size());
  return make_tile_stream(pages, static_cast<std::uint32_t>(last));
}

// Reverses the table: page 0's size is entry 1, middle pages take the difference of neighbouring
// offsets, and the last takes entry 0. For example, 5, 10, 30 gives 10, 20 and 5.
std::vector<InputPage> split_tile_stream(const std::vector<std::uint8_t>& stream) {
  std::vector<InputPage> pages;
  // A stream with a bad header, or too short for its table, yields no pages.
  if (stream.size() < 8 || stream[0] != 4 || stream[1] != 0xFB) return pages;
  const unsigned tiles = stream[2] | stream[3] << 8;
  std::size_t at = 8 + 4 * std::size_t{tiles};
  if (stream.size() < at) return pages;
  auto entry = [&](unsigned k) {
    std::uint32_t v;
    std::memcpy(&v, stream.data() + 8 + 4 * k, 4);
    return v;
  };
  for (unsigned i = 0; i < tiles; ++i) {
    const std::uint32_t size = i == 0          ? entry(tiles > 1 ? 1 : 0)
                               : i + 1 < tiles ? entry(i + 1) - entry(i)
                                               : entry(0);
    // A page running past the stream's end discards every page.
    if (stream.size() - at < size) return {};
    pages.push_back(InputPage{stream.data() + at, size});
    at += size;
  }
  return pages;
}

}  // namespace gdeflate_test
