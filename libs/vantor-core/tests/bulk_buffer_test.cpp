#include "vantor/core/bulk_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

namespace vantor {
namespace {

// Sizes around the mapping threshold and the 2 MiB page size.
constexpr std::size_t SIZES[] = {0, 1, 4095, BULK_MAPPING_THRESHOLD - 1, BULK_MAPPING_THRESHOLD,
                                 BULK_MAPPING_THRESHOLD + 1, 3 * BULK_MAPPING_THRESHOLD + 12345};

TEST(BulkBuffer, ZeroedBuffersReadAsZeroAtEverySize) {
  for (std::size_t n : SIZES) {
    // Dirty the heap first so that a reused small block would show stale bytes.
    {
      BulkBytes dirty = uninitialized_bulk(n);
      if (n) std::memset(dirty.data(), 0xAB, n);
    }
    const BulkBytes z = zeroed_bulk(n);
    ASSERT_EQ(z.size(), n);
    std::size_t nonzero = 0;
    for (std::uint8_t b : z) nonzero += b != 0;
    EXPECT_EQ(nonzero, 0u) << n;
  }
}

TEST(BulkBuffer, LargeBuffersAreAlignedForHugePagesAndHoldWhatIsWritten) {
  for (std::size_t n : SIZES) {
    BulkBytes b = uninitialized_bulk(n);
    ASSERT_EQ(b.size(), n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + i / 4096);
    if (n >= BULK_MAPPING_THRESHOLD) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b.data()) % BULK_MAPPING_THRESHOLD, 0u) << n;
    }
    // Growing past the threshold moves the bytes into a mapping and keeps them.
    b.resize(n + BULK_MAPPING_THRESHOLD);
    bool same = true;
    for (std::size_t i = 0; i < n; ++i) same &= b[i] == static_cast<std::uint8_t>(i * 7 + i / 4096);
    EXPECT_TRUE(same) << n;
  }
}

TEST(BulkBuffer, ComparesWithOrdinaryByteVectors) {
  const std::vector<std::uint8_t> plain{1, 2, 3};
  BulkBytes bulk(plain.begin(), plain.end());
  EXPECT_TRUE(bulk == plain);
  EXPECT_TRUE(plain == bulk);
  bulk.push_back(4);
  EXPECT_FALSE(bulk == plain);
}

TEST(BulkBuffer, AnImpossibleSizeThrowsBadAlloc) {
  BulkBytes b;
  EXPECT_THROW(b.reserve(std::size_t{1} << 62), std::bad_alloc);
  EXPECT_TRUE(b.empty());
}

}  // namespace
}  // namespace vantor
