// The vector symbol loops against the scalar one: every page, whole, damaged or given too little
// room, must decode to the same result and bytes with each vector loop and without.

#include "vector_passes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "gdeflate/gdeflate.h"
#include "gdeflate_encoder.h"
#include "vantor/testing/test_output.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

using gdeflate::VectorLoop;

// Limits the vector loop for the scope of a test step and restores the limit afterwards.
class LoopLimit {
 public:
  explicit LoopLimit(VectorLoop loop) : previous_(gdeflate::limit_vector_loop(loop)) {}
  ~LoopLimit() { gdeflate::limit_vector_loop(previous_); }
  LoopLimit(const LoopLimit&) = delete;
  LoopLimit& operator=(const LoopLimit&) = delete;

 private:
  VectorLoop previous_;
};

struct Outcome {
  DecompressResult result;
  std::size_t consumed = 0;
  std::size_t produced = 0;
  Bytes output;
};

// Decodes each page with `space` bytes of room (0: 65536), all with one decompressor so that
// static tables carry over as in a real stream.
std::vector<Outcome> decode_pages(const std::vector<Bytes>& pages, std::size_t space,
                                  VectorLoop loop) {
  const LoopLimit limit(loop);
  Decompressor* d = gdeflate_alloc_decompressor();
  std::vector<Outcome> outcomes;
  for (const Bytes& page : pages) {
    Outcome o;
    o.output.assign(space == 0 ? 65536 : space, 0xCD);
    o.result = gdeflate_decompress_page(d, page.data(), page.size(), o.output.data(),
                                        o.output.size(), &o.consumed, &o.produced);
    // After a failure only the result is defined: a half-made match may differ.
    if (o.result != GDEFLATE_SUCCESS) o.output.clear(), o.consumed = o.produced = 0;
    outcomes.push_back(std::move(o));
  }
  gdeflate_free_decompressor(d);
  return outcomes;
}

void expect_same_both_ways(const std::vector<Bytes>& pages, std::size_t space, VectorLoop loop,
                           const std::string& label) {
  const auto scalar = decode_pages(pages, space, VectorLoop::None);
  const auto vector = decode_pages(pages, space, loop);
  ASSERT_EQ(scalar.size(), vector.size());
  for (std::size_t i = 0; i < scalar.size(); ++i) {
    ASSERT_EQ(vector[i].result, scalar[i].result) << label << " page " << i;
    ASSERT_EQ(vector[i].consumed, scalar[i].consumed) << label << " page " << i;
    ASSERT_EQ(vector[i].produced, scalar[i].produced) << label << " page " << i;
    ASSERT_TRUE(vector[i].output == scalar[i].output) << label << " page " << i;
  }
}

std::vector<Bytes> pages_of(const Bytes& stream) {
  std::vector<Bytes> pages;
  for (const InputPage& p : gdeflate_test::split_tile_stream(stream)) {
    const auto* b = static_cast<const std::uint8_t*>(p.data);
    pages.emplace_back(b, b + p.size);
  }
  return pages;
}

// Mixed content in pieces of a few hundred bytes, so that literals, short and long matches,
// near and far distances all share the passes.
Bytes mixed_content(std::size_t size, std::uint32_t seed) {
  std::mt19937 rng(seed);
  static const char* words[] = {"ash ", "crown ", "of ", "the ", "wyrm ", "oath ", "mire "};
  Bytes b;
  while (b.size() < size) {
    const std::size_t n = 50 + rng() % 700;
    switch (rng() % 5) {
      case 0:
        for (std::size_t k = 0; k < n; ++k) b.push_back(static_cast<std::uint8_t>(rng()));
        break;
      case 1:
        for (std::size_t k = 0; k < n;) {
          const char* w = words[rng() % 7];
          b.insert(b.end(), w, w + std::strlen(w));
          k += std::strlen(w);
        }
        break;
      case 2:
        b.insert(b.end(), n, static_cast<std::uint8_t>(rng()));
        break;
      case 3:
        for (std::size_t k = 0; k < n; ++k)
          b.push_back(static_cast<std::uint8_t>(k % 7 + rng() % 2));
        break;
      default:
        if (b.size() > 5000) {  // a far repeat
          const std::size_t from = rng() % (b.size() - 4000);
          for (std::size_t k = 0; k < n; ++k) b.push_back(b[from + k]);
        }
        break;
    }
  }
  b.resize(size);
  return b;
}

// Streams of the test encoder: both Huffman block kinds, block sizes that put the end of a
// block at many different lanes.
std::vector<std::pair<std::string, Bytes>> encoder_streams() {
  std::vector<std::pair<std::string, Bytes>> streams;
  std::uint32_t seed = 1;
  for (auto kind : {gdeflate_test::BlockKind::Dynamic, gdeflate_test::BlockKind::Static}) {
    for (std::size_t block_bytes : {97, 1000, 4093, 20000}) {
      gdeflate_test::StreamOptions options;
      options.kind = kind;
      options.block_bytes = block_bytes;
      options.store_incompressible = true;
      const Bytes data = mixed_content(150000, seed++);
      streams.emplace_back((kind == gdeflate_test::BlockKind::Dynamic ? "dynamic_" : "static_") +
                               std::to_string(block_bytes),
                           gdeflate_test::encode_tile_stream(data, options));
    }
  }
  return streams;
}

std::vector<std::pair<std::string, Bytes>> reference_streams() {
  std::vector<std::pair<std::string, Bytes>> streams;
  const auto dir = vantor::testing::test_data_dir() / "gdeflate";
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".gdf") continue;
    streams.emplace_back(entry.path().stem().string(), vantor::testing::read_file(entry.path()));
  }
  return streams;
}

class VectorPasses : public ::testing::TestWithParam<VectorLoop> {
 protected:
  void SetUp() override {
    if (gdeflate::best_vector_loop() < GetParam()) {
      GTEST_SKIP() << "this processor cannot run this loop";
    }
  }
};

TEST_P(VectorPasses, WholePagesDecodeAlikeWithEnoughAndTooLittleRoom) {
  auto streams = reference_streams();
  for (auto& s : encoder_streams()) streams.push_back(std::move(s));
  for (const auto& [name, stream] : streams) {
    const auto pages = pages_of(stream);
    // Full room, then room that runs out at different places within the passes.
    for (std::size_t space : {std::size_t{0}, std::size_t{65535}, std::size_t{40001},
                              std::size_t{777}, std::size_t{33}}) {
      expect_same_both_ways(pages, space, GetParam(), name + " space " + std::to_string(space));
    }
  }
}

TEST_P(VectorPasses, DamagedPagesFailAlike) {
  std::mt19937 rng(99);
  auto streams = reference_streams();
  for (auto& s : encoder_streams()) streams.push_back(std::move(s));
  for (const auto& [name, stream] : streams) {
    const auto pages = pages_of(stream);
    for (std::size_t p = 0; p < pages.size(); ++p) {
      for (int variant = 0; variant < 40; ++variant) {
        Bytes page = pages[p];
        if (page.empty()) break;
        // One to three changed bytes past the first lanes' header words, or a cut.
        if (variant % 8 == 7) {
          page.resize(rng() % page.size());
        } else {
          for (int k = 0; k <= variant % 3; ++k) {
            page[rng() % page.size()] ^= static_cast<std::uint8_t>(1 + rng() % 255);
          }
        }
        expect_same_both_ways(
            {page}, 0, GetParam(),
            name + " page " + std::to_string(p) + " variant " + std::to_string(variant));
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Loops, VectorPasses,
                         ::testing::Values(VectorLoop::Avx2, VectorLoop::Avx512),
                         [](const ::testing::TestParamInfo<VectorLoop>& p) {
                           return p.param == VectorLoop::Avx2 ? std::string("avx2")
                                                              : std::string("avx512");
                         });

}  // namespace
