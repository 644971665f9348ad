#pragma once
// Test data for the decoding benchmarks.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vantor::bench {

// `size` bytes of mixed content (text, vertex-like records, random bytes, zeros and ramps), the
// same for every call: a stand-in for a game's packed members.
std::vector<std::uint8_t> make_mixed_corpus(std::size_t size);

}  // namespace vantor::bench
