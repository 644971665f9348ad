// The GDeflate page decoder: 32 lanes decoded in lock step, one symbol per lane per turn.

#include "gdeflate/gdeflate.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "decode_table.h"
#include "lanes.h"
#include "vector_passes.h"

using gdeflate::copy_match;
using gdeflate::copy_match_in;
using gdeflate::Lane;
using gdeflate::LANES;
using gdeflate::LITERAL_FLAG;
using gdeflate::load_le32;
using gdeflate::OFFSET_TABLE_START;
using gdeflate::SUBTABLE_FLAG;

struct Decompressor {
  std::uint8_t
      lengths[gdeflate::LITLEN_SYMBOLS + gdeflate::OFFSET_SYMBOLS + 137];  // 137: run overrun
  std::uint8_t precode_lengths[gdeflate::PRECODE_SYMBOLS];
  std::uint32_t precode_table[gdeflate::PRECODE_TABLE_ENTRIES];
  // The literal/length table, then the distance table.
  std::uint32_t tables[gdeflate::TABLE_ENTRIES];
  std::uint16_t sorted[gdeflate::LITLEN_SYMBOLS];
  std::uint32_t static_codes_loaded;
};

namespace {

constexpr std::uint8_t PRECODE_ORDER[gdeflate::PRECODE_SYMBOLS] = {
    16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

inline void consume(Lane& lane, unsigned n) {
  lane.bits >>= n;
  lane.count -= n;
}

inline std::uint32_t take(Lane& lane, unsigned n) {
  const auto v = static_cast<std::uint32_t>(lane.bits & ((std::uint64_t{1} << n) - 1));
  consume(lane, n);
  return v;
}

// The input of one page: refills take its 32-bit words strictly in the order lanes ask.
struct PageInput {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t position;

  // The end of every turn: a lane below 32 bits takes the next word. False past the end.
  inline bool refill(Lane& lane) {
    if (lane.count >= 32) return true;
    if (size - position < 4) return false;
    lane.bits |= std::uint64_t{load_le32(data + position)} << lane.count;
    lane.count += 32;
    position += 4;
    return true;
  }
};

// Decodes one symbol from a lane's bits (held in `bits` and `count`): looks up its entry,
// following a subtable pointer, consumes its codeword and extra bits, and stores its value
// (base plus extra bits) in `value`. Returns the entry.
inline std::uint32_t decode_symbol(const std::uint32_t* table, unsigned table_bits,
                                   std::uint64_t& bits, std::uint32_t& count,
                                   std::uint32_t& value) {
  std::uint32_t entry = table[bits & ((1u << table_bits) - 1)];
  if (entry & SUBTABLE_FLAG) {
    bits >>= gdeflate::entry_consume(entry);
    count -= gdeflate::entry_consume(entry);
    entry =
        table[gdeflate::entry_base(entry) + (bits & ((1u << gdeflate::entry_extra(entry)) - 1))];
  }
  const unsigned codeword = gdeflate::entry_consume(entry);
  const unsigned extra = gdeflate::entry_extra(entry);
  bits >>= codeword;
  value = gdeflate::entry_base(entry) + static_cast<std::uint32_t>(bits & ((1u << extra) - 1));
  bits >>= extra;
  count -= codeword + extra;
  return entry;
}

inline std::uint32_t decode_symbol(Lane& lane, const std::uint32_t* table, unsigned table_bits) {
  std::uint32_t value;
  decode_symbol(table, table_bits, lane.bits, lane.count, value);
  return value;
}

// The deferred half of a match: decodes its distance from the lane and makes the copy.
inline bool finish_match(Lane& lane, const std::uint32_t* offset_table, std::uint8_t* out) {
  const std::uint32_t distance = decode_symbol(lane, offset_table, gdeflate::OFFSET_TABLE_BITS);
  if (distance > lane.match_position) return false;
  copy_match(out + lane.match_position, distance, lane.match_length);
  lane.match_length = 0;
  return true;
}

bool load_static_codes(Decompressor* d) {
  std::uint8_t* len = d->lengths;
  for (unsigned s = 0; s < 144; ++s) len[s] = 8;
  for (unsigned s = 144; s < 256; ++s) len[s] = 9;
  for (unsigned s = 256; s < 280; ++s) len[s] = 7;
  for (unsigned s = 280; s < 288; ++s) len[s] = 8;
  for (unsigned s = 0; s < 32; ++s) len[288 + s] = 5;
  if (!gdeflate::build_decode_table((d->tables + OFFSET_TABLE_START), len + 288, 32,
                                    gdeflate::OFFSET_VALUES.data(), gdeflate::OFFSET_TABLE_BITS,
                                    gdeflate::MAX_CODEWORD_LENGTH, d->sorted) ||
      !gdeflate::build_decode_table(d->tables, len, 288, gdeflate::LITLEN_VALUES.data(),
                                    gdeflate::LITLEN_TABLE_BITS, gdeflate::MAX_CODEWORD_LENGTH,
                                    d->sorted)) {
    return false;
  }
  d->static_codes_loaded = 1;
  return true;
}

// Reads a dynamic block's header, precode and code lengths, and builds its tables.
DecompressResult read_dynamic_codes(Decompressor* d, Lane* lanes, PageInput& in) {
  Lane& lane0 = lanes[0];
  const unsigned hlit = take(lane0, 5) + 257;
  const unsigned hdist = take(lane0, 5) + 1;
  const unsigned hclen = take(lane0, 4) + 4;
  if (!in.refill(lane0)) return GDEFLATE_BAD_DATA;
  d->static_codes_loaded = 0;

  std::memset(d->precode_lengths, 0, sizeof d->precode_lengths);
  for (unsigned i = 0; i < hclen; ++i) {  // hclen <= 19: lanes 0 to hclen - 1
    d->precode_lengths[PRECODE_ORDER[i]] = static_cast<std::uint8_t>(take(lanes[i], 3));
    if (!in.refill(lanes[i])) return GDEFLATE_BAD_DATA;
  }
  if (!gdeflate::build_decode_table(d->precode_table, d->precode_lengths, gdeflate::PRECODE_SYMBOLS,
                                    gdeflate::PRECODE_VALUES.data(), gdeflate::PRECODE_TABLE_BITS,
                                    gdeflate::MAX_PRECODE_LENGTH, d->sorted)) {
    return GDEFLATE_BAD_DATA;
  }

  const unsigned total = hlit + hdist;
  unsigned n = 0;
  unsigned current = 0;
  std::uint8_t* len = d->lengths;
  while (n < total) {
    Lane& lane = lanes[current];
    const std::uint32_t symbol =
        decode_symbol(lane, d->precode_table, gdeflate::PRECODE_TABLE_BITS);
    if (symbol < 16) {
      len[n++] = static_cast<std::uint8_t>(symbol);
    } else {
      std::uint8_t value = 0;
      unsigned repeat;
      if (symbol == 16) {
        if (n == 0) return GDEFLATE_BAD_DATA;
        value = len[n - 1];
        repeat = 3 + take(lane, 2);
      } else if (symbol == 17) {
        repeat = 3 + take(lane, 3);
      } else {
        repeat = 11 + take(lane, 7);
      }
      std::memset(len + n, value, repeat);  // may run up to 137 bytes past `total`
      n += repeat;
    }
    if (!in.refill(lane)) return GDEFLATE_BAD_DATA;
    current = (current + 1) % LANES;
  }
  if (!gdeflate::build_decode_table((d->tables + OFFSET_TABLE_START), len + hlit, hdist,
                                    gdeflate::OFFSET_VALUES.data(), gdeflate::OFFSET_TABLE_BITS,
                                    gdeflate::MAX_CODEWORD_LENGTH, d->sorted) ||
      !gdeflate::build_decode_table(d->tables, len, hlit, gdeflate::LITLEN_VALUES.data(),
                                    gdeflate::LITLEN_TABLE_BITS, gdeflate::MAX_CODEWORD_LENGTH,
                                    d->sorted)) {
    return GDEFLATE_BAD_DATA;
  }
  return GDEFLATE_SUCCESS;
}

// Decodes the symbols of one Huffman block, then its 32 end-of-block turns. From lane 0 on,
// turns go to a vector loop where the processor has one; it stops before a step it cannot
// finish exactly (the end of the block, a bad distance, too little input or room), and this
// loop then makes at least the next turn itself. The loop keeps few values live (input and
// output as pointers, the lane by its index, each lane's bits and count in locals) so that they
// all stay in registers.
DecompressResult decode_symbols(const Decompressor* __restrict d, Lane* __restrict lanes,
                                PageInput& page, std::uint8_t* __restrict out, std::size_t& out_pos,
                                std::size_t space) {
  const std::uint8_t* in_ptr = page.data + page.position;
  const std::uint8_t* const in_end = page.data + page.size;
  std::uint8_t* op = out + out_pos;
  std::uint8_t* const out_end = out + space;
  const gdeflate::VectorLoop vector = gdeflate::vector_loop();
  // The vector loop's positions are 32-bit: in a page with more room it stops at this end and
  // leaves the rest to this loop.
  std::uint8_t* const vector_out_end = out + std::min(space, gdeflate::VECTOR_SPACE_LIMIT);
  unsigned lane_index = 0;
  DecompressResult result = GDEFLATE_SUCCESS;
  for (;;) {
    if (lane_index == 0 && vector != gdeflate::VectorLoop::None && op < vector_out_end) {
      lane_index = gdeflate::decode_passes_vector(vector, d->tables, lanes, in_ptr, in_end, out, op,
                                                  vector_out_end);
    }
    Lane* const lane = lanes + lane_index;
    std::uint64_t bits = lane->bits;
    std::uint32_t count = lane->count;
    if (lane->match_length != 0) {
      // The deferred half of this lane's match: its distance, then the copy.
      std::uint32_t distance;
      decode_symbol(d->tables + OFFSET_TABLE_START, gdeflate::OFFSET_TABLE_BITS, bits, count,
                    distance);
      if (distance > lane->match_position) {
        result = GDEFLATE_BAD_DATA;
        goto done;
      }
      copy_match_in(out + lane->match_position, distance, lane->match_length, out_end);
      lane->match_length = 0;
    } else {
      std::uint32_t value;
      const std::uint32_t entry =
          decode_symbol(d->tables, gdeflate::LITLEN_TABLE_BITS, bits, count, value);
      // Literals and lengths share one path without a data-dependent branch: a literal
      // advances the output by one byte and leaves no match pending; a length advances it by
      // the match's length and leaves the match pending.
      const bool literal = (entry & LITERAL_FLAG) != 0;
      const std::uint32_t advance = literal ? 1 : value;
      if (advance - std::size_t{1} >= static_cast<std::size_t>(out_end - op)) {
        if (advance == 0) {  // end of block, or no room
          lane->bits = bits;
          lane->count = count;
          break;  // end of block; the lane stays current
        }
        result = GDEFLATE_INSUFFICIENT_SPACE;
        goto done;
      }
      // A length's byte lands inside its own match, which the copy overwrites.
      *op = static_cast<std::uint8_t>(value);
      lane->match_length = literal ? 0 : value;
      lane->match_position = static_cast<std::size_t>(op - out);
      op += advance;
    }
    // The turn's refill, without a data-dependent branch while four bytes remain.
    if (in_end - in_ptr >= 4) {
      const std::uint32_t need = (count >> 5) ^ 1;  // count < 64, so this is count < 32
      bits |= (std::uint64_t{load_le32(in_ptr)} << count) & (0 - std::uint64_t{need});
      count += need << 5;
      in_ptr += need << 2;
    } else if (count < 32) {
      result = GDEFLATE_BAD_DATA;  // a refill past the end of the page
      goto done;
    }
    lane->bits = bits;
    lane->count = count;
    lane_index = (lane_index + 1) % LANES;
  }
  {
    PageInput in{page.data, page.size, static_cast<std::size_t>(in_ptr - page.data)};
    const unsigned current = lane_index;
    if (!in.refill(lanes[current])) {
      result = GDEFLATE_BAD_DATA;
      goto done;
    }
    // 32 more turns from the end-of-block lane: the pending matches are finished.
    for (unsigned k = 0; k < LANES; ++k) {
      Lane& l = lanes[(current + k) % LANES];
      if ((l.match_length != 0 && !finish_match(l, d->tables + OFFSET_TABLE_START, out)) ||
          !in.refill(l)) {
        result = GDEFLATE_BAD_DATA;
        in_ptr = page.data + in.position;
        goto done;
      }
    }
    in_ptr = page.data + in.position;
  }
  out_pos = static_cast<std::size_t>(op - out);
done:
  page.position = static_cast<std::size_t>(in_ptr - page.data);
  return result;
}

DecompressResult decode_stored(Lane* lanes, PageInput& in, std::uint8_t* out, std::size_t& out_pos,
                               std::size_t space) {
  std::uint64_t held = 0;
  for (unsigned i = 0; i < LANES; ++i) held += lanes[i].count;
  const std::uint64_t available = (held + 7) / 8 + (in.size - in.position);
  if (available < 2) return GDEFLATE_BAD_DATA;
  const std::uint32_t length = take(lanes[0], 16);  // a bare length: no alignment, no complement
  if (length > space - out_pos) return GDEFLATE_INSUFFICIENT_SPACE;
  if (length > available) return GDEFLATE_BAD_DATA;
  // One byte per turn, lanes in order; each lane refills below 32 bits as in every turn.
  std::uint8_t* __restrict dst = out + out_pos;
  std::size_t in_pos = in.position;
  std::uint32_t i = 0;
  auto byte_turn = [&](Lane& lane) {
    std::uint64_t bits = lane.bits;
    std::uint32_t count = lane.count - 8;
    dst[i++] = static_cast<std::uint8_t>(bits);
    bits >>= 8;
    if (in.size - in_pos >= 4) {
      const std::uint64_t need = count < 32;
      bits |= (std::uint64_t{load_le32(in.data + in_pos)} << count) & (0 - need);
      count += static_cast<std::uint32_t>(need) * 32;
      in_pos += need * 4;
    } else if (count < 32) {
      return false;  // a refill past the end of the page
    }
    lane.bits = bits;
    lane.count = count;
    return true;
  };
  // The first pass one turn at a time: afterwards every lane starts its turns with 32 to 63
  // bits.
  while (i < length && i < LANES) {
    if (!byte_turn(lanes[i])) {
      in.position = in_pos;
      return GDEFLATE_BAD_DATA;
    }
  }
  if (i == LANES && length - i >= 4 * LANES) {
    // Four passes at once. Each lane gives the low 32 bits it holds, one byte per pass, and
    // takes exactly one word, in the pass where it drops below 32 bits; its count is the same
    // after the four passes, so the order in which lanes take their words (by that pass, then
    // by lane) holds for every round.
    unsigned order[LANES];
    unsigned n = 0;
    for (unsigned pass = 0; pass < 4; ++pass) {
      for (unsigned l = 0; l < LANES; ++l) {
        if ((lanes[l].count - 32) / 8 == pass) order[n++] = l;
      }
    }
    if (n == LANES) {
      while (length - i >= 4 * LANES && in.size - in_pos >= 4 * LANES) {
        std::uint32_t words[LANES];
        for (unsigned k = 0; k < LANES; ++k) words[order[k]] = load_le32(in.data + in_pos + 4 * k);
        for (unsigned l = 0; l < LANES; ++l) {
          Lane& lane = lanes[l];
          const auto low = static_cast<std::uint32_t>(lane.bits);
          dst[i + l] = static_cast<std::uint8_t>(low);
          dst[i + LANES + l] = static_cast<std::uint8_t>(low >> 8);
          dst[i + 2 * LANES + l] = static_cast<std::uint8_t>(low >> 16);
          dst[i + 3 * LANES + l] = static_cast<std::uint8_t>(low >> 24);
          lane.bits = (lane.bits >> 32) | std::uint64_t{words[l]} << (lane.count - 32);
        }
        i += 4 * LANES;
        in_pos += 4 * LANES;
      }
    }
  }
  while (i < length) {
    if (!byte_turn(lanes[i % LANES])) {
      in.position = in_pos;
      return GDEFLATE_BAD_DATA;
    }
  }
  in.position = in_pos;
  out_pos += length;
  return GDEFLATE_SUCCESS;
}

}  // namespace

extern "C" {

void* gdeflate_malloc(size_t size) { return std::malloc(size); }

void gdeflate_free(void* pointer) { std::free(pointer); }

Decompressor* gdeflate_alloc_decompressor(void) {
  void* memory = gdeflate_malloc(sizeof(Decompressor));
  if (memory == nullptr) return nullptr;
  std::memset(memory, 0, sizeof(Decompressor));
  return static_cast<Decompressor*>(memory);
}

void gdeflate_free_decompressor(Decompressor* decompressor) { gdeflate_free(decompressor); }

DecompressResult gdeflate_decompress_page(Decompressor* d, const void* input, size_t in_size,
                                          void* output, size_t space, size_t* consumed,
                                          size_t* produced) {
  PageInput in{static_cast<const std::uint8_t*>(input), in_size, 0};
  auto* out = static_cast<std::uint8_t*>(output);
  Lane lanes[LANES];
  for (Lane& lane : lanes) {
    lane = Lane{0, 0, 0, 0};
    if (!in.refill(lane)) return GDEFLATE_BAD_DATA;
  }
  std::size_t out_pos = 0;
  for (;;) {
    Lane& lane0 = lanes[0];
    const std::uint32_t final_block = take(lane0, 1);
    const std::uint32_t type = take(lane0, 2);
    if (!in.refill(lane0)) return GDEFLATE_BAD_DATA;
    DecompressResult r;
    switch (type) {
      case 0:
        r = decode_stored(lanes, in, out, out_pos, space);
        break;
      case 1:
        if (!d->static_codes_loaded && !load_static_codes(d)) return GDEFLATE_BAD_DATA;
        r = decode_symbols(d, lanes, in, out, out_pos, space);
        break;
      case 2:
        r = read_dynamic_codes(d, lanes, in);
        if (r == GDEFLATE_SUCCESS) r = decode_symbols(d, lanes, in, out, out_pos, space);
        break;
      default:
        return GDEFLATE_BAD_DATA;
    }
    if (r != GDEFLATE_SUCCESS) return r;
    if (final_block) break;
  }
  if (consumed != nullptr) *consumed = in.position;
  if (produced != nullptr) {
    *produced = out_pos;
    return GDEFLATE_SUCCESS;
  }
  return out_pos == space ? GDEFLATE_SUCCESS : GDEFLATE_SHORT_OUTPUT;
}

DecompressResult gdeflate_decompress(Decompressor* d, const InputPage* pages, size_t page_count,
                                     void* output, size_t out_size, size_t* total) {
  if (pages == nullptr || page_count == 0) return GDEFLATE_BAD_DATA;
  auto* out = static_cast<std::uint8_t*>(output);
  std::size_t position = 0;
  for (std::size_t i = 0; i < page_count; ++i) {
    std::size_t produced = 0;
    const DecompressResult r = gdeflate_decompress_page(
        d, pages[i].data, pages[i].size, out + position, out_size - position, nullptr, &produced);
    if (r != GDEFLATE_SUCCESS) return r;
    position += produced;
    if (total != nullptr) *total += produced;
  }
  return GDEFLATE_SUCCESS;
}

}  // extern "C"
