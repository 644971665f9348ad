// The GDeflate page decoder: edge cases of the format, table building, and round trips of the
// test encoder over every block kind.

#include "gdeflate/gdeflate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "decode_table.h"
#include "gdeflate_encoder.h"

namespace {

using gdeflate_test::Block;
using gdeflate_test::BlockKind;
using gdeflate_test::Token;
using Bytes = std::vector<std::uint8_t>;

// Names a parameterised case after its `name` field.
struct CaseName {
  template <class P>
  std::string operator()(const ::testing::TestParamInfo<P>& p) const {
    // gtest takes this string as the case's test name, so each `name` must be unique within its
    // suite and use only letters, digits and underscores, as every name below does.
    return p.param.name;
  }
};

// Lets the unique_ptr release the decompressor through the library's own free call, so a test that
// stops at a failed ASSERT still frees it.
struct DecompressorDeleter {
  void operator()(Decompressor* d) const { gdeflate_free_decompressor(d); }
};
using DecompressorPtr = std::unique_ptr<Decompressor, DecompressorDeleter>;

DecompressorPtr make_decompressor() { return DecompressorPtr(gdeflate_alloc_decompressor()); }

// One page's decode: the library's result, the output buffer, and how many input bytes it reports
// as consumed.
struct PageOutcome {
  DecompressResult result;
  Bytes output;
  std::size_t consumed = 0;
};

// Decodes one page into `space` bytes of room, using the caller's decompressor when one is given
// (so state carries over from earlier pages) or a fresh one owned for this call.
PageOutcome decode_page(const Bytes& page, std::size_t space, Decompressor* d = nullptr) {
  DecompressorPtr own;
  if (d == nullptr) {
    own = make_decompressor();
    d = own.get();
  }
  PageOutcome o;
  // The 0xCD filler is what any byte the decoder never writes will show.
  o.output.assign(space, 0xCD);
  std::size_t produced = 0;
  o.result = gdeflate_decompress_page(d, page.data(), page.size(), o.output.data(), space,
                                      &o.consumed, &produced);
  // Trimming only on success lets `output == want` catch surplus bytes; after a failure the whole
  // filled buffer is kept and only `result` is meant to be checked.
  if (o.result == GDEFLATE_SUCCESS) o.output.resize(produced);
  return o;
}

// What the tokens mean, applied plainly.
Bytes apply_tokens(const std::vector<Token>& tokens, Bytes out = {}) {
  // A literal appends its byte; a match copies one byte at a time from `distance` back, so an
  // overlapping match repeats its period: 'a','b' then match(5,2) gives "abababa".
  for (const Token& t : tokens) {
    if (t.length == 0) {
      out.push_back(t.literal);
    } else {
      for (std::uint32_t i = 0; i < t.length; ++i) out.push_back(out[out.size() - t.distance]);
    }
  }
  return out;
}

// The same seed always gives the same bytes, so a failing case can be reproduced.
Bytes random_bytes(std::size_t n, std::uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& x : b) x = static_cast<std::uint8_t>(rng());
  return b;
}

// One literal token per byte, so the block reproduces `b` with no matches.
std::vector<Token> literals(const Bytes& b) {
  std::vector<Token> t;
  for (auto x : b) t.push_back(Token::lit(x));
  return t;
}

Block block(BlockKind kind, std::vector<Token> tokens) {
  Block b;
  b.kind = kind;
  b.tokens = std::move(tokens);
  return b;
}

TEST(GDeflatePage, EmptyFinalStaticBlockGivesNoBytes) {
  const Bytes page = gdeflate_test::encode_page({block(BlockKind::Static, {})});
  EXPECT_EQ(page.size(), 33u * 4);  // 32 start words and lane 0's refill after the header
  const auto o = decode_page(page, 16);
  EXPECT_EQ(o.result, GDEFLATE_SUCCESS);
  EXPECT_TRUE(o.output.empty());
  EXPECT_EQ(o.consumed, page.size());
}

// Edge cases given as tokens: each case decodes to what its tokens mean.
struct TokenCase {
  // Only the case name is printed, through PrintTo below.
  const char* name;
  BlockKind kind;
  std::vector<Token> tokens;
  // Copied into the block's long_length_symbol; 285 unless a case sets it.
  std::uint16_t long_symbol = 285;
  // Copied into the block's all_lengths_long.
  bool all_long = false;
};

// Test names and failure messages show a case by its name, not its bytes.
void PrintTo(const TokenCase& c, std::ostream* os) { *os << c.name; }

class GDeflateTokenCases : public ::testing::TestWithParam<TokenCase> {};

TEST_P(GDeflateTokenCases, DecodesToTheTokensMeaning) {
  const TokenCase& c = GetParam();
  Block b = block(c.kind, c.tokens);
  b.long_length_symbol = c.long_symbol;
  b.all_lengths_long = c.all_long;
  const Bytes page = gdeflate_test::encode_page({b});
  // The expected bytes come from the tokens alone, not from the encoder.
  const Bytes want = apply_tokens(c.tokens);
  // Room is exactly the expected size, so one extra byte written by the decoder would exceed it.
  const auto o = decode_page(page, want.size());
  ASSERT_EQ(o.result, GDEFLATE_SUCCESS);
  // The decoder must also account for the page's every byte.
  EXPECT_EQ(o.consumed, page.size());
  EXPECT_TRUE(o.output == want);
}

// Every copy shape the decoder distinguishes (distance against length, short periods, 8- and
// 16-byte steps, a 16-byte window) ends exactly at its match's end: the bytes after it, which
// other lanes write before the copy is made, stay intact, with room after the output or none.
TEST(GDeflatePage, EveryMatchShapeCopiesExactly) {
  // One decompressor serves all 40 × 68 × 3 × 2 = 16320 decodes, so any state it keeps between
  // pages is exercised too.
  const auto d = make_decompressor();
  // 40 random bytes come first so that every distance from 1 to 40 has bytes to copy from.
  const Bytes prefix = random_bytes(40, 3);
  for (std::uint32_t distance = 1; distance <= 40; ++distance) {
    for (std::uint32_t length = 3; length <= 70; ++length) {
      for (std::size_t tail : {0, 3, 40}) {
        auto tokens = literals(prefix);
        tokens.push_back(Token::match(length, distance));
        for (std::size_t k = 0; k < tail; ++k) tokens.push_back(Token::lit('z'));
        const Bytes want = apply_tokens(tokens);
        for (std::size_t room : {0, 64}) {
          // `room` is extra space after the expected output: 0 makes the buffer end exactly where
          // the data ends.
          const auto o = decode_page(gdeflate_test::encode_page({block(BlockKind::Static, tokens)}),
                                     want.size() + room, d.get());
          ASSERT_EQ(o.result, GDEFLATE_SUCCESS);
          ASSERT_TRUE(o.output == want) << "distance " << distance << " length " << length
                                        << " tail " << tail << " room " << room;
        }
      }
    }
  }
}

// Two literals then a match at distance 2: the output is "ab" repeated, 2 + length bytes long,
// e.g. 65540 bytes for length 65538.
std::vector<Token> long_match(std::uint32_t length) {
  return {Token::lit('a'), Token::lit('b'), Token::match(length, 2)};
}

// A random prefix `prefix` bytes long (seeded by its own size) before the matches, so a distance
// up to `prefix` reaches back no further than the first byte.
std::vector<Token> far_matches(std::size_t prefix, std::vector<Token> matches) {
  auto t = literals(random_bytes(prefix, static_cast<std::uint32_t>(prefix)));
  t.insert(t.end(), matches.begin(), matches.end());
  return t;
}

// Lengths up to 65538 through symbols 285 to 287 in both Huffman block kinds; distances 32769,
// 49152, 49153 and 65536 at the edges the names give, each after a prefix at least that long; a
// match whose distance equals the bytes placed so far; and 70 matches in a row.
INSTANTIATE_TEST_SUITE_P(
    Edges, GDeflateTokenCases,
    ::testing::Values(
        TokenCase{"sym285_max_static", BlockKind::Static, long_match(65538), 285},
        TokenCase{"sym286_max_static", BlockKind::Static, long_match(65538), 286},
        TokenCase{"sym287_max_static", BlockKind::Static, long_match(65538), 287},
        TokenCase{"sym285_max_dynamic", BlockKind::Dynamic, long_match(65538), 285},
        TokenCase{"sym286_dynamic", BlockKind::Dynamic, long_match(300), 286},
        TokenCase{"sym287_dynamic", BlockKind::Dynamic, long_match(65536), 287},
        TokenCase{"sym285_length_258", BlockKind::Static, long_match(258), 285},
        TokenCase{"every_length_as_285",
                  BlockKind::Dynamic,
                  {Token::lit(1), Token::lit(2), Token::match(3, 2), Token::match(4, 1)},
                  285,
                  true},
        TokenCase{"sym284_top", BlockKind::Static, long_match(257)},
        TokenCase{"dist30_low", BlockKind::Dynamic, far_matches(40000, {Token::match(9, 32769)})},
        TokenCase{"dist30_high", BlockKind::Dynamic, far_matches(50000, {Token::match(9, 49152)})},
        TokenCase{"dist31_low", BlockKind::Static, far_matches(50000, {Token::match(9, 49153)})},
        TokenCase{"dist31_max", BlockKind::Dynamic, far_matches(65536, {Token::match(20, 65536)})},
        TokenCase{"distance_equals_bytes_placed",
                  BlockKind::Static,
                  {Token::lit(7), Token::lit(8), Token::lit(9), Token::match(5, 3)}},
        TokenCase{
            "overlapping_distances_2_to_9",
            BlockKind::Dynamic,
            {Token::lit(1), Token::lit(2), Token::lit(3), Token::lit(4), Token::lit(5),
             Token::lit(6), Token::lit(7), Token::lit(8), Token::lit(9), Token::match(40, 2),
             Token::match(33, 3), Token::match(17, 7), Token::match(64, 8), Token::match(9, 9),
             Token::match(100, 1), Token::match(8, 16), Token::match(15, 31)}},
        TokenCase{"match_finished_in_end_of_block_turns",
                  BlockKind::Static,
                  {Token::lit('x'), Token::match(10, 1)}},
        TokenCase{"more_than_32_lanes_of_matches", BlockKind::Dynamic,
                  far_matches(100, std::vector<Token>(70, Token::match(12, 50)))}),
    CaseName{});

// Only 3 bytes exist when the match at distance 4 starts, so the page is rejected; 8 bytes of room
// would be enough for the 3 + 5 bytes.
TEST(GDeflatePage, DistanceOneBeyondBytesPlacedIsBadData) {
  const Bytes page = gdeflate_test::encode_page({block(
      BlockKind::Static, {Token::lit(7), Token::lit(8), Token::lit(9), Token::match(5, 4)})});
  EXPECT_EQ(decode_page(page, 8).result, GDEFLATE_BAD_DATA);
}

// Three pages: `first` writes 1, 2, 3; `second_ok` repeats its own literal at distance 1;
// `reaching` asks for distance 2 after only one byte of its own page.
TEST(GDeflatePages, AMatchNeverReachesIntoAnEarlierPage) {
  const Bytes first = gdeflate_test::encode_page({block(BlockKind::Static, literals({1, 2, 3}))});
  const Bytes reaching =
      gdeflate_test::encode_page({block(BlockKind::Static, {Token::lit(4), Token::match(3, 2)})});
  const Bytes second_ok =
      gdeflate_test::encode_page({block(BlockKind::Static, {Token::lit(4), Token::match(3, 1)})});
  auto d = make_decompressor();
  Bytes out(16, 0);
  std::size_t total = 5;  // the total is added to
  const InputPage good[] = {{first.data(), first.size()}, {second_ok.data(), second_ok.size()}};
  ASSERT_EQ(gdeflate_decompress(d.get(), good, 2, out.data(), out.size(), &total),
            GDEFLATE_SUCCESS);
  // 3 bytes from the first page plus 1 literal and a 3-byte match from the second, added to the
  // starting 5.
  EXPECT_EQ(total, 5u + 7u);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 7), (Bytes{1, 2, 3, 4, 4, 4, 4}));
  // Same decompressor, same first page: distance 2 would land on that page's last byte if pages
  // shared history, so BAD_DATA shows each page's matches stay within that page.
  const InputPage bad[] = {{first.data(), first.size()}, {reaching.data(), reaching.size()}};
  // A null total pointer is accepted.
  EXPECT_EQ(gdeflate_decompress(d.get(), bad, 2, out.data(), out.size(), nullptr),
            GDEFLATE_BAD_DATA);
}

// A dynamic block whose offset code has no codewords still decodes this distance-1 match: 'q' and
// five copies give six 'q'.
TEST(GDeflatePage, EmptyOffsetCodeDecodesDistanceOne) {
  Block b = block(BlockKind::Dynamic, {Token::lit('q'), Token::match(5, 1)});
  b.offset_lengths = std::vector<std::uint8_t>{0};
  const auto o = decode_page(gdeflate_test::encode_page({b}), 6);
  ASSERT_EQ(o.result, GDEFLATE_SUCCESS);
  EXPECT_EQ(o.output, Bytes(6, 'q'));
}

// A lone length-1 offset codeword is accepted (a lone length-2 litlen codeword is not; see the
// Malformed cases); four literals and an 8-byte match at distance 4 give the four bytes three
// times.
TEST(GDeflatePage, OffsetCodeWithOneCodewordOfLengthOne) {
  Block b = block(BlockKind::Dynamic,
                  {Token::lit(1), Token::lit(2), Token::lit(3), Token::lit(4), Token::match(8, 4)});
  b.offset_lengths = std::vector<std::uint8_t>{0, 0, 0, 1};  // symbol 3: distance 4
  const auto o = decode_page(gdeflate_test::encode_page({b}), 12);
  ASSERT_EQ(o.result, GDEFLATE_SUCCESS);
  EXPECT_EQ(o.output, (Bytes{1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4}));
}

TEST(GDeflatePage, OutputSpaceExactOneShortAndOneOver) {
  // 5000 bytes of the "abcabd" cycle, the byte values raised by one every 700 bytes, so the
  // encoders find both repeats and changes.
  const Bytes data = [] {
    Bytes d;
    for (int i = 0; i < 5000; ++i)
      d.push_back(static_cast<std::uint8_t>("abcabd"[i % 6] + i / 700));
    return d;
  }();
  for (BlockKind kind : {BlockKind::Stored, BlockKind::Static, BlockKind::Dynamic}) {
    SCOPED_TRACE(static_cast<int>(kind));
    gdeflate_test::StreamOptions options;
    options.kind = kind;
    const Bytes page = gdeflate_test::encode_page(gdeflate_test::make_blocks(data, options));
    auto d = make_decompressor();
    // One byte more than the data, so the one-over call below has real room.
    Bytes out(data.size() + 1);
    std::size_t produced = 0;
    // Exact room with null consumed and produced pointers succeeds.
    EXPECT_EQ(gdeflate_decompress_page(d.get(), page.data(), page.size(), out.data(), data.size(),
                                       nullptr, nullptr),
              GDEFLATE_SUCCESS);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin()));
    // One byte short fails whatever the block kind.
    EXPECT_EQ(gdeflate_decompress_page(d.get(), page.data(), page.size(), out.data(),
                                       data.size() - 1, nullptr, &produced),
              GDEFLATE_INSUFFICIENT_SPACE);
    // With room to spare and no `produced` pointer the call reports SHORT_OUTPUT: without that
    // pointer the output must fill the space exactly.
    EXPECT_EQ(gdeflate_decompress_page(d.get(), page.data(), page.size(), out.data(),
                                       data.size() + 1, nullptr, nullptr),
              GDEFLATE_SHORT_OUTPUT);
    // The same call with a `produced` pointer succeeds and reports the 5000 bytes actually
    // written.
    EXPECT_EQ(gdeflate_decompress_page(d.get(), page.data(), page.size(), out.data(),
                                       data.size() + 1, nullptr, &produced),
              GDEFLATE_SUCCESS);
    EXPECT_EQ(produced, data.size());
  }
}

TEST(GDeflatePage, InsufficientSpaceForLiteralMatchAndStored) {
  // Three literals into 2 bytes of room.
  EXPECT_EQ(
      decode_page(gdeflate_test::encode_page({block(BlockKind::Static, literals({1, 2, 3}))}), 2)
          .result,
      GDEFLATE_INSUFFICIENT_SPACE);
  // long_match(100) gives 102 bytes into 101, so the room runs out inside the match.
  EXPECT_EQ(
      decode_page(gdeflate_test::encode_page({block(BlockKind::Static, long_match(100))}), 101)
          .result,
      GDEFLATE_INSUFFICIENT_SPACE);
  Block stored;
  stored.kind = BlockKind::Stored;
  stored.stored = Bytes(10, 5);
  // Ten stored bytes into 9 bytes of room.
  EXPECT_EQ(decode_page(gdeflate_test::encode_page({stored}), 9).result,
            GDEFLATE_INSUFFICIENT_SPACE);
}

TEST(GDeflatePage, StoredLengthZeroThenStaticBlocksInARow) {
  Block empty_stored;
  empty_stored.kind = BlockKind::Stored;
  Block stored;
  stored.kind = BlockKind::Stored;
  stored.stored = {9, 8, 7};
  // Six blocks in one page: an empty stored block, then blocks of each kind, the last one a match
  // at distance 3 that copies 4, 5, 6 from the dynamic block before it, so matches reach across
  // block boundaries within a page.
  const std::vector<Block> blocks = {empty_stored,
                                     block(BlockKind::Static, literals({1, 2})),
                                     block(BlockKind::Static, {Token::lit(3), Token::match(4, 1)}),
                                     stored,
                                     block(BlockKind::Dynamic, literals({4, 5, 6, 4, 5, 6})),
                                     block(BlockKind::Static, {Token::match(3, 3)})};
  const auto o = decode_page(gdeflate_test::encode_page(blocks), 100);
  ASSERT_EQ(o.result, GDEFLATE_SUCCESS);
  // 1,2 then 3 and four copies at distance 1, the stored 9,8,7, the dynamic 4,5,6,4,5,6, and the
  // final match's 4,5,6: 19 bytes.
  EXPECT_EQ(o.output, (Bytes{1, 2, 3, 3, 3, 3, 3, 9, 8, 7, 4, 5, 6, 4, 5, 6, 4, 5, 6}));
}

TEST(GDeflatePage, StoredBlocksOfEveryLengthClassAfterHuffmanBlocks) {
  // A Huffman block first leaves the lanes holding different bit counts, so the stored bytes
  // and the words the lanes take interleave irregularly.
  const Bytes noise = random_bytes(70000, 3);
  // Stored lengths from 0 to 65535, each taken from the front of one shared random buffer.
  for (std::size_t length : {0u, 1u, 31u, 32u, 33u, 159u, 160u, 161u, 288u, 1000u, 65535u}) {
    SCOPED_TRACE(length);
    Block stored;
    stored.kind = BlockKind::Stored;
    stored.stored.assign(noise.begin(), noise.begin() + static_cast<std::ptrdiff_t>(length));
    // Literals and two overlapping matches (distance 2, then 300 bytes at distance 5) before the
    // stored block.
    const std::vector<Token> head = {Token::lit(9),  Token::lit(200),      Token::match(40, 2),
                                     Token::lit(77), Token::match(300, 5), Token::lit(1)};
    const std::vector<Block> blocks = {block(BlockKind::Dynamic, head), stored,
                                       block(BlockKind::Static, literals({5, 6}))};
    Bytes want = apply_tokens(head);
    want.insert(want.end(), stored.stored.begin(), stored.stored.end());
    want.push_back(5);
    want.push_back(6);
    const Bytes page = gdeflate_test::encode_page(blocks);
    const auto o = decode_page(page, want.size());
    ASSERT_EQ(o.result, GDEFLATE_SUCCESS);
    EXPECT_TRUE(o.output == want);
    EXPECT_EQ(o.consumed, page.size());
    // Cut short anywhere, the page fails.
    for (std::size_t n = page.size() > 600 ? page.size() - 600 : 0; n < page.size(); ++n) {
      EXPECT_EQ(decode_page(Bytes(page.begin(), page.begin() + static_cast<std::ptrdiff_t>(n)),
                            want.size())
                    .result,
                GDEFLATE_BAD_DATA);
    }
  }
}

TEST(GDeflatePage, StaticTablesSurviveAcrossPagesUntilADynamicBlock) {
  // One decompressor for all four pages, so whatever it keeps from a page is seen by the next.
  auto d = make_decompressor();
  const Bytes s = gdeflate_test::encode_page({block(BlockKind::Static, literals({1, 2, 3}))});
  const Bytes dyn = gdeflate_test::encode_page({block(BlockKind::Dynamic, literals({7, 7, 7, 8}))});
  // Static, static, dynamic, static: the fourth page checks that a static page after a dynamic one
  // still decodes correctly.
  for (const Bytes* page : {&s, &s, &dyn, &s}) {
    const auto o = decode_page(*page, 10, d.get());
    ASSERT_EQ(o.result, GDEFLATE_SUCCESS);
    // Pages are told apart by address, which is why the loop runs over pointers.
    EXPECT_EQ(o.output, page == &dyn ? (Bytes{7, 7, 7, 8}) : (Bytes{1, 2, 3}));
  }
}

// Malformed pages: each gives BadData.
struct BadCase {
  const char* name;
  std::vector<Block> blocks;
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class GDeflateBadData : public ::testing::TestWithParam<BadCase> {};

TEST_P(GDeflateBadData, FailsWithBadData) {
  const Bytes page = gdeflate_test::encode_page(GetParam().blocks);
  // 1000 bytes of room is ample, so only malformed data can make these fail.
  EXPECT_EQ(decode_page(page, 1000).result, GDEFLATE_BAD_DATA);
}

// A dynamic block whose code lengths are given directly instead of derived from tokens.
Block with_lengths(std::vector<std::uint8_t> litlen, std::vector<std::uint8_t> offsets) {
  Block b;
  b.kind = BlockKind::Dynamic;
  b.litlen_lengths = std::move(litlen);
  b.offset_lengths = std::move(offsets);
  return b;
}

// 257 litlen lengths, all zero except the (symbol, length) pairs given; a symbol above 256 would
// index past the vector.
std::vector<std::uint8_t> litlen_lengths_with(
    std::initializer_list<std::pair<unsigned, std::uint8_t>> set) {
  std::vector<std::uint8_t> l(257, 0);
  for (auto [s, v] : set) l[s] = v;
  return l;
}

// A dynamic block given its raw code-length items, so the item sequence itself can be malformed.
Block with_items(std::vector<gdeflate_test::CodeLengthItem> items) {
  Block b;
  b.kind = BlockKind::Dynamic;
  b.length_items = std::move(items);
  return b;
}

// Reserved block type 3; a repeat item (16) with no earlier length to repeat; and codes whose sums
// of 2^-length miss 1: three length-1 codes give 1.5, lengths 2, 2, 2 give 0.75, a lone length-2
// codeword gives 0.25.
INSTANTIATE_TEST_SUITE_P(
    Malformed, GDeflateBadData,
    ::testing::Values(
        BadCase{"block_type_3", {Block{BlockKind::Reserved, {}, {}}}},
        BadCase{"repeat_before_any_length", {with_items({{16, 0}, {0, 0}, {18, 127}, {18, 127}})}},
        BadCase{"oversubscribed_litlen",
                {with_lengths(litlen_lengths_with({{0, 1}, {1, 1}, {256, 1}}), {1, 1})}},
        BadCase{"incomplete_litlen",
                {with_lengths(litlen_lengths_with({{0, 2}, {256, 2}, {1, 2}}), {1, 1})}},
        BadCase{"single_litlen_codeword_of_length_2",
                {with_lengths(litlen_lengths_with({{256, 2}}), {1, 1})}},
        BadCase{"incomplete_offset",
                {with_lengths(litlen_lengths_with({{0, 1}, {256, 1}}), {2, 2, 2})}},
        BadCase{"oversubscribed_offset",
                {with_lengths(litlen_lengths_with({{0, 1}, {256, 1}}), {1, 1, 1})}}),
    CaseName{});

TEST(GDeflatePage, NoPagesOrTooShortAPageIsBadData) {
  auto d = make_decompressor();
  Bytes out(4);
  // A null page array is rejected even when the count says one page.
  EXPECT_EQ(gdeflate_decompress(d.get(), nullptr, 1, out.data(), out.size(), nullptr),
            GDEFLATE_BAD_DATA);
  InputPage page{out.data(), 4};
  // A count of zero pages is rejected.
  EXPECT_EQ(gdeflate_decompress(d.get(), &page, 0, out.data(), out.size(), nullptr),
            GDEFLATE_BAD_DATA);
  // 127 bytes are one short of the 32 four-byte start words that begin even the empty page above.
  const Bytes zeros(127, 0);
  EXPECT_EQ(decode_page(zeros, 10).result, GDEFLATE_BAD_DATA);
}

TEST(GDeflatePage, ZeroPageFailsInsteadOfLoopingOnEmptyStoredBlocks) {
  // Zero bits read as endless empty non-final stored blocks; the page's end must stop them.
  const auto o = decode_page(Bytes(128, 0), 65536);
  EXPECT_EQ(o.result, GDEFLATE_BAD_DATA);
}

// Every proper prefix, from zero bytes up to one byte short of the page, must fail with BAD_DATA,
// for each block kind.
TEST(GDeflatePage, EveryTruncatedPageFails) {
  const Bytes data = [] {
    Bytes d = random_bytes(3000, 5);
    for (int i = 0; i < 3000; ++i) d.push_back(static_cast<std::uint8_t>(i % 17));
    return d;
  }();
  for (BlockKind kind : {BlockKind::Stored, BlockKind::Static, BlockKind::Dynamic}) {
    gdeflate_test::StreamOptions options;
    options.kind = kind;
    // 6000 bytes in blocks of 2500, so cuts also fall between blocks.
    options.block_bytes = 2500;
    const Bytes page = gdeflate_test::encode_page(gdeflate_test::make_blocks(data, options));
    auto d = make_decompressor();
    Bytes out(data.size());
    for (std::size_t n = 0; n < page.size(); ++n) {
      std::size_t produced = 0;
      const auto r = gdeflate_decompress_page(d.get(), page.data(), n, out.data(), out.size(),
                                              nullptr, &produced);
      ASSERT_EQ(r, GDEFLATE_BAD_DATA) << "prefix " << n << " kind " << static_cast<int>(kind);
    }
  }
}

// Round trips of the test encoder: every block kind, sizes from 0 bytes to several tiles.
struct RoundTrip {
  BlockKind kind;
  std::size_t size;
  // Chooses the generator in content() below.
  int content;  // 0 random, 1 text-like, 2 zeros, 3 ramps
};

// Indexes the names by the kind's integer value, so it suits only Stored, Static and Dynamic, the
// kinds round_trips() produces.
std::string round_trip_label(const RoundTrip& c) {
  static const char* kinds[] = {"stored", "static", "dynamic"};
  static const char* contents[] = {"random", "text", "zeros", "ramps"};
  return std::string(kinds[static_cast<int>(c.kind)]) + "_" + std::to_string(c.size) + "_" +
         contents[c.content];
}

void PrintTo(const RoundTrip& c, std::ostream* os) { *os << round_trip_label(c); }

class GDeflateRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

Bytes content(int kind, std::size_t n) {
  switch (kind) {
    case 0:
      return random_bytes(n, static_cast<std::uint32_t>(n));
    case 1: {
      static const char* words[] = {"lantern ", "hollow ", "vessel ", "reaver ",
                                    "dusk ",    "gate ",   "of ",     "the "};
      std::mt19937 rng(7);
      Bytes b;
      while (b.size() < n) {
        const char* w = words[rng() % 8];
        b.insert(b.end(), w, w + std::strlen(w));
      }
      b.resize(n);
      return b;
    }
    case 2:
      return Bytes(n, 0);
    default: {
      Bytes b(n);
      // Bytes cycle with period 251 and step up by one every 9000 bytes, e.g. i = 9000 gives 215 +
      // 1 = 216.
      for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i % 251 + i / 9000);
      return b;
    }
  }
}

TEST_P(GDeflateRoundTrip, DecodesToTheInput) {
  const RoundTrip& c = GetParam();
  const Bytes data = content(c.content, c.size);
  gdeflate_test::StreamOptions options;
  options.kind = c.kind;
  options.block_bytes = 20000;
  std::vector<Bytes> pages;
  // Data is cut into 65536-byte pages, one page each; `at == 0` makes empty data still give one
  // page. 200000 bytes give pages at 0, 65536, 131072 and 196608, the last holding 3392 bytes.
  for (std::size_t at = 0; at == 0 || at < data.size(); at += 65536) {
    const auto part = std::span<const std::uint8_t>(data).subspan(
        at, std::min<std::size_t>(65536, data.size() - at));
    pages.push_back(gdeflate_test::encode_page(gdeflate_test::make_blocks(part, options)));
  }
  std::vector<InputPage> input;
  for (const auto& p : pages) input.push_back({p.data(), p.size()});
  auto d = make_decompressor();
  Bytes out(data.size());
  // Starts at zero because the decoder adds to the total rather than setting it.
  std::size_t total = 0;
  ASSERT_EQ(
      gdeflate_decompress(d.get(), input.data(), input.size(), out.data(), out.size(), &total),
      GDEFLATE_SUCCESS);
  EXPECT_EQ(total, data.size());
  EXPECT_TRUE(out == data);
}

// 3 kinds × 10 sizes × 4 contents = 120 cases; the sizes straddle 32 bytes and the 65536-byte page
// size.
std::vector<RoundTrip> round_trips() {
  std::vector<RoundTrip> v;
  for (BlockKind kind : {BlockKind::Stored, BlockKind::Static, BlockKind::Dynamic}) {
    for (std::size_t size : {0, 1, 31, 32, 33, 1000, 65535, 65536, 65537, 200000}) {
      for (int c = 0; c < 4; ++c) v.push_back({kind, size, c});
    }
  }
  return v;
}

std::string round_trip_name(const ::testing::TestParamInfo<RoundTrip>& p) {
  return round_trip_label(p.param);
}

INSTANTIATE_TEST_SUITE_P(AllKinds, GDeflateRoundTrip, ::testing::ValuesIn(round_trips()),
                         round_trip_name);

// The table builder's acceptance rule and the codes it builds.
struct TableCase {
  const char* name;
  std::vector<std::uint8_t> lengths;
  bool acceptable;
};

void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name; }

class DecodeTable : public ::testing::TestWithParam<TableCase> {};

TEST_P(DecodeTable, AcceptsExactlyCompleteEmptyOrSingleLengthOneCodes) {
  const TableCase& c = GetParam();
  // Only codes of up to 32 symbols are built here, so 32 entries of sorting scratch suffice.
  std::vector<std::uint32_t> table(gdeflate::OFFSET_TABLE_ENTRIES, 0);
  std::uint16_t sorted[32];
  // The 8 matches the root index width the walk below relies on, where table[reversed & 0xFF] is
  // the first lookup.
  const bool ok = gdeflate::build_decode_table(table.data(), c.lengths.data(),
                                               static_cast<unsigned>(c.lengths.size()),
                                               gdeflate::OFFSET_VALUES.data(), 8, 15, sorted);
  EXPECT_EQ(ok, c.acceptable);
}

// In sums of 2^-length: empty and a single length-1 codeword are accepted; {1,1}, {1,2,2} and 1 to
// 15 plus a second 15 sum to exactly 1; {1,1,1} gives 1.5, {1,2} gives 0.75, and 1 to 15 alone
// falls short by 2^-15.
INSTANTIATE_TEST_SUITE_P(
    Codes, DecodeTable,
    ::testing::Values(
        TableCase{"empty", {0, 0, 0}, true}, TableCase{"one_of_length_1", {0, 1}, true},
        TableCase{"one_of_length_2", {0, 2}, false}, TableCase{"two_of_length_1", {1, 1}, true},
        TableCase{"three_of_length_1", {1, 1, 1}, false},
        TableCase{"incomplete_1_2", {1, 2}, false}, TableCase{"complete_1_2_2", {1, 2, 2}, true},
        TableCase{"complete_with_subtables",
                  {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 15},
                  true},
        TableCase{"incomplete_deep", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, false}),
    CaseName{});

// Every codeword of a code with subtables decodes to its symbol through the table walk.
TEST(DecodeTable, EveryCodewordOfADeepCodeDecodes) {
  // Lengths 1 to 5, then 14 codewords of 9 bits and 4 of 10 sharing subtables, then unused
  // symbols; and separately the deepest chain 1 to 15.
  std::vector<std::uint8_t> lengths = {1, 2, 3, 4, 5};
  // 1/2 + 1/4 + 1/8 + 1/16 + 1/32 leaves 1/32 = 16/512, filled by 14 nine-bit codewords (14/512)
  // and 4 ten-bit ones (2/512), so the code is complete.
  lengths.insert(lengths.end(), 14, 9);
  lengths.insert(lengths.end(), 4, 10);
  lengths.resize(32, 0);
  // Moves the length-3 codeword to symbol 30 and leaves symbol 2 unused, so lengths are not in
  // symbol order.
  std::swap(lengths[2], lengths[30]);
  for (const auto& deep : {lengths, std::vector<std::uint8_t>{15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5,
                                                              4, 3, 2, 1, 15}}) {
    lengths = deep;
    lengths.resize(32, 0);
    std::vector<std::uint32_t> table(gdeflate::OFFSET_TABLE_ENTRIES, 0);
    std::uint16_t sorted[32];
    ASSERT_TRUE(gdeflate::build_decode_table(table.data(), lengths.data(), 32,
                                             gdeflate::OFFSET_VALUES.data(), 8, 15, sorted));
    // Canonical codes, MSB first.
    std::uint32_t code = 0;
    unsigned prev_len = 0;
    std::vector<std::pair<unsigned, unsigned>> by_len;
    for (unsigned s = 0; s < 32; ++s)
      if (lengths[s]) by_len.push_back({lengths[s], s});
    // Canonical order: by length, then by symbol.
    std::sort(by_len.begin(), by_len.end());
    for (auto [len, sym] : by_len) {
      // Each codeword is the previous one plus one, shifted by the growth in length: 0, 10, 110,
      // 1110, 11110, then (11110 + 1) << 4 = 111110000 for the first 9-bit one.
      if (prev_len) code = (code + 1) << (len - prev_len);
      prev_len = len;
      std::uint32_t reversed = 0;
      // The table is indexed with the first bit lowest, so the codeword is bit-reversed: 10
      // becomes 01.
      for (unsigned i = 0; i < len; ++i) reversed |= ((code >> i) & 1) << (len - 1 - i);
      std::uint32_t e = table[reversed & 0xFF];
      unsigned used = 0;
      // A subtable link must itself consume the 8 root bits; its base plus the next entry_extra
      // bits of the codeword select the subtable entry.
      if (e & gdeflate::SUBTABLE_FLAG) {
        used = gdeflate::entry_consume(e);
        EXPECT_EQ(used, 8u);
        e = table[gdeflate::entry_base(e) +
                  ((reversed >> used) & ((1u << gdeflate::entry_extra(e)) - 1))];
      }
      // The total consumed must equal the codeword's length, whether it was found in one lookup or
      // two.
      used += gdeflate::entry_consume(e);
      EXPECT_EQ(used, len) << sym;
      // Above its low four bits, the entry must hold the value given for this symbol in
      // OFFSET_VALUES.
      EXPECT_EQ(e & ~0xFu, gdeflate::OFFSET_VALUES[sym]) << sym;
    }
  }
}

}  // namespace
