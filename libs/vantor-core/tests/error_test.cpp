/*
 * Tests Error::message formatting for several kinds, and the seeded xxh3_64 wrapper.
 */
#include "vantor/core/error.h"

#include <gtest/gtest.h>

#include "vantor/core/hash.h"

namespace vantor {
namespace {

TEST(Error, MessageCarriesKindValueAndContext) {
  // 2^32 is printed whole, so the value is not cut to 32 bits.
  Error e{ErrorKind::TooLarge, 4294967296ull, 0, "mesh 3"};
  EXPECT_EQ(e.message(), "too large (4294967296) [mesh 3]");
  Error io{ErrorKind::Io, 0, ENOSPC, "/dev/full"};
  // The expected text relies on the C library's strerror wording for ENOSPC.
  EXPECT_EQ(io.message(), "I/O error: No space left on device [/dev/full]");
  auto r = fail(ErrorKind::BadHeader, 7);
  EXPECT_EQ(r.error().kind, ErrorKind::BadHeader);
  EXPECT_EQ(r.error().value, 7u);
  // Unavailable shows no value, only its name and context.
  Error missing{ErrorKind::Unavailable, 0, 0, "HOME"};
  EXPECT_EQ(missing.message(), "not available [HOME]");
}

TEST(Hash, Xxh3KnownValues) {
  // Reference values of XXH3-64 with seed 0.
  EXPECT_EQ(xxh3_64(""), 0x2D06800538D394C2ull);
  EXPECT_EQ(xxh3_64("a"), 0xE6C632B61E964E1Full);
}

}  // namespace
}  // namespace vantor
