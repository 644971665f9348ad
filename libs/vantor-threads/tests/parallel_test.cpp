/*
 * Checks the parallel helpers against plain sequential results: parallel_collect must join the
 * lists its runs fill in index order, parallel_map and parallel_filter must return results by
 * index, and parallel_stable_sort must match std::stable_sort exactly, including the order of
 * equal keys. Each failing case prints its size.
 */
#include "vantor/threads/parallel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace vantor::threads {
namespace {

TEST(Parallel, CollectJoinsRunsInIndexOrder) {
  struct Case {
    std::size_t n;
    std::size_t grain;
  };
  // Sizes 15, 16 and 17 sit just below, at and just above one grain of 16; 0 is an empty range,
  // and a grain of 0 is tried too.
  for (const Case c : {Case{0, 16}, Case{1, 16}, Case{15, 16}, Case{16, 16}, Case{17, 16},
                       Case{10007, 64}, Case{100, 0}, Case{300000, 4096}}) {
    // Each index yields 0, 1 or 2 items, so runs produce lists of different lengths.
    const auto out = parallel_collect<std::uint64_t>(
        c.n, c.grain, [](std::size_t begin, std::size_t end, std::vector<std::uint64_t>& list) {
          for (std::size_t i = begin; i < end; ++i) {
            // Index 5 pushes 50 and 51, index 4 pushes 40, and index 3 pushes nothing.
            for (std::size_t k = 0; k < i % 3; ++k) list.push_back(i * 10 + k);
          }
        });
    std::vector<std::uint64_t> expected;
    for (std::size_t i = 0; i < c.n; ++i) {
      for (std::size_t k = 0; k < i % 3; ++k) expected.push_back(i * 10 + k);
    }
    EXPECT_EQ(out, expected) << "n " << c.n << ", grain " << c.grain;
  }
}

TEST(Parallel, MapAndFilterKeepOrder) {
  const auto squares = parallel_map(
      50001, [](std::size_t i) { return std::to_string(i * i); }, 7);
  ASSERT_EQ(squares.size(), 50001u);
  for (std::size_t i = 0; i < squares.size(); ++i) ASSERT_EQ(squares[i], std::to_string(i * i));
  const auto kept = parallel_filter(
      100000, [](std::size_t i) { return i % 1000 == 999; }, 33);
  // Of 0 to 99999, only 999, 1999, … 99999 pass, so there are 100, the k-th being 1000k + 999.
  ASSERT_EQ(kept.size(), 100u);
  for (std::size_t k = 0; k < kept.size(); ++k) EXPECT_EQ(kept[k], 1000 * k + 999);
  EXPECT_TRUE(parallel_filter(0, [](std::size_t) { return true; }).empty());
}

struct Item {
  std::uint32_t key = 0;
  std::uint32_t position = 0;  // input position: shows whether equal keys kept their order
  friend bool operator==(const Item&, const Item&) = default;
};

TEST(Parallel, StableSortMatchesASequentialStableSort) {
  struct Case {
    std::size_t n;
    std::uint32_t distinct_keys;
  };
  std::mt19937 random(1234);
  // With one distinct key every key is 0, so only stability decides the order; with 1 << 30 keys,
  // ties are rare.
  for (const Case c :
       {Case{0, 1}, Case{1, 1}, Case{2, 2}, Case{2047, 10}, Case{2048, 3}, Case{2049, 1000},
        Case{4097, 2}, Case{100000, 1}, Case{100000, 50}, Case{250001, 1u << 30}}) {
    std::vector<Item> items(c.n);
    for (std::size_t i = 0; i < c.n; ++i) {
      items[i] = {static_cast<std::uint32_t>(random() % c.distinct_keys),
                  static_cast<std::uint32_t>(i)};
    }
    auto expected = items;
    const auto by_key = [](const Item& a, const Item& b) { return a.key < b.key; };
    std::stable_sort(expected.begin(), expected.end(), by_key);
    parallel_stable_sort(items, by_key);
    EXPECT_TRUE(items == expected) << "n " << c.n << ", keys " << c.distinct_keys;
  }
}

TEST(Parallel, StableSortOfSortedAndReversedInput) {
  std::vector<Item> ascending(30000), descending(30000);
  for (std::uint32_t i = 0; i < 30000; ++i) {
    // Keys i / 4 come in runs of four equal keys, already sorted, so a stable sort must change
    // nothing.
    ascending[i] = {i / 4, i};
    descending[i] = {(29999 - i) / 4, i};
  }
  const auto by_key = [](const Item& a, const Item& b) { return a.key < b.key; };
  auto a = ascending;
  parallel_stable_sort(a, by_key);
  EXPECT_TRUE(a == ascending);
  auto d = descending;
  parallel_stable_sort(d, by_key);
  // The expected order comes from the untouched input, sorted sequentially after the parallel sort
  // of its copy.
  std::stable_sort(descending.begin(), descending.end(), by_key);
  EXPECT_TRUE(d == descending);
}

}  // namespace
}  // namespace vantor::threads
