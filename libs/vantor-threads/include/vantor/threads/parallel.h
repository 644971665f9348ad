#pragma once
// Parallel loops on the worker pool that keep the input's order in their results: a plain loop
// over index runs, an order-keeping collect (each run appends to its own list; the lists are
// joined in index order), map, filter and a stable sort.
//
// Every operation runs isolated inside the pool (thread_pool.h) and returns once all of its work
// is done; results never depend on how the work was scheduled. The index range is split by
// halving down to runs of at most `grain` items.

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_invoke.h>
#include <tbb/partitioner.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <iterator>
#include <mutex>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

#include "vantor/threads/thread_pool.h"

namespace vantor::threads {

inline constexpr std::size_t DEFAULT_GRAIN = 1024;

// Calls `run(begin, end)` for runs covering [0, n), each at most `grain` (at least 1) long,
// possibly at once on several threads.
template <class Run>
void parallel_for(std::size_t n, std::size_t grain, Run&& run) {
  if (n == 0) return;
  grain = std::max<std::size_t>(grain, 1);
  run_in_pool([&] {
    tbb::parallel_for(
        tbb::blocked_range<std::size_t>(0, n, grain),
        [&](const tbb::blocked_range<std::size_t>& r) { run(r.begin(), r.end()); },
        tbb::simple_partitioner{});
  });
}

// Calls `run(begin, end, out)` for consecutive runs of at most `grain` items covering [0, n),
// where `out` is an empty std::vector<T> of that run; returns the runs' lists joined in index
// order. `run` sees each index once.
template <class T, class Run>
std::vector<T> parallel_collect(std::size_t n, std::size_t grain, Run&& run) {
  grain = std::max<std::size_t>(grain, 1);
  const std::size_t runs = n / grain + (n % grain != 0);
  std::vector<std::vector<T>> parts(runs);
  parallel_for(runs, 1, [&](std::size_t first, std::size_t last) {
    for (std::size_t k = first; k < last; ++k) {
      const std::size_t begin = k * grain;
      run(begin, std::min(n, begin + grain), parts[k]);
    }
  });
  if (parts.size() == 1) return std::move(parts.front());
  std::size_t total = 0;
  for (const auto& part : parts) total += part.size();
  std::vector<T> out;
  out.reserve(total);
  for (auto& part : parts) {
    out.insert(out.end(), std::make_move_iterator(part.begin()),
               std::make_move_iterator(part.end()));
    std::vector<T>().swap(part);
  }
  return out;
}

// parallel_collect for work that can fail: `step(i, out)` handles index i, appending what it
// makes to `out`, and returns std::expected<void, E>. The first error recorded is the result
// (when two runs fail at once, whichever records first); once one is recorded, every run stops
// taking indices and what was made is dropped.
template <class T, class E, class Step>
std::expected<std::vector<T>, E> parallel_collect_until_failure(std::size_t n, std::size_t grain,
                                                                Step&& step) {
  std::atomic<bool> stop{false};
  std::mutex first_error_mutex;
  std::optional<E> first_error;
  std::vector<T> out =
      parallel_collect<T>(n, grain, [&](std::size_t begin, std::size_t end, std::vector<T>& list) {
        for (std::size_t i = begin; i < end; ++i) {
          if (stop.load(std::memory_order_acquire)) return;
          std::expected<void, E> done = step(i, list);
          if (!done) {
            std::lock_guard lock(first_error_mutex);
            if (!first_error) first_error = std::move(done.error());
            stop.store(true, std::memory_order_release);
            return;
          }
        }
      });
  if (first_error) return std::unexpected(std::move(*first_error));
  return out;
}

// [f(0), f(1), ..., f(n - 1)], computed in parallel. The result type must be default-constructible.
template <class F>
auto parallel_map(std::size_t n, F&& f, std::size_t grain = DEFAULT_GRAIN) {
  using R = std::invoke_result_t<F&, std::size_t>;
  std::vector<R> out(n);
  parallel_for(n, grain, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) out[i] = f(i);
  });
  return out;
}

// The indices i in [0, n) for which keep(i) holds, ascending.
template <class Keep>
std::vector<std::uint64_t> parallel_filter(std::size_t n, Keep&& keep,
                                           std::size_t grain = DEFAULT_GRAIN) {
  return parallel_collect<std::uint64_t>(
      n, grain, [&](std::size_t begin, std::size_t end, std::vector<std::uint64_t>& out) {
        for (std::size_t i = begin; i < end; ++i) {
          if (keep(i)) out.push_back(i);
        }
      });
}

namespace detail {

inline constexpr std::size_t SORT_RUN = 2048;   // runs sorted by one thread
inline constexpr std::size_t MERGE_RUN = 4096;  // merges done by one thread

// Merges the sorted ranges [a0, a1) and [b0, b1) into `out` (moving), stably: of equivalent
// items, those of the first range come first. Halves the longer range and splits the other
// by binary search, so both halves merge independently.
template <class It, class Out, class Compare>
void parallel_merge(It a0, It a1, It b0, It b1, Out out, Compare& less) {
  const auto na = a1 - a0;
  const auto nb = b1 - b0;
  if (static_cast<std::size_t>(na + nb) <= MERGE_RUN) {
    std::merge(std::make_move_iterator(a0), std::make_move_iterator(a1),
               std::make_move_iterator(b0), std::make_move_iterator(b1), out, less);
    return;
  }
  It am, bm;
  if (na >= nb) {
    am = a0 + na / 2;
    bm = std::lower_bound(b0, b1, *am, less);  // items of b before *am
  } else {
    bm = b0 + nb / 2;
    am = std::upper_bound(a0, a1, *bm, less);  // items of a up to *bm, equivalent ones included
  }
  const Out out_mid = out + (am - a0) + (bm - b0);
  tbb::parallel_invoke([&] { parallel_merge(a0, am, b0, bm, out, less); },
                       [&] { parallel_merge(am, a1, bm, b1, out_mid, less); });
}

// Sorts [first, last) stably; the result lands in the range itself, or in the buffer range of
// the same length starting at `buffer` when `into_buffer` is set.
template <class It, class Compare>
void stable_sort_into(It first, It last, It buffer, bool into_buffer, Compare& less) {
  const auto n = last - first;
  if (static_cast<std::size_t>(n) <= SORT_RUN) {
    std::stable_sort(first, last, less);
    if (into_buffer) std::move(first, last, buffer);
    return;
  }
  const auto mid = n / 2;
  tbb::parallel_invoke(
      [&] { stable_sort_into(first, first + mid, buffer, !into_buffer, less); },
      [&] { stable_sort_into(first + mid, last, buffer + mid, !into_buffer, less); });
  if (into_buffer) {
    parallel_merge(first, first + mid, first + mid, last, buffer, less);
  } else {
    parallel_merge(buffer, buffer + mid, buffer + mid, buffer + n, first, less);
  }
}

}  // namespace detail

// Sorts `items` by `less` (a strict weak order), stably: equivalent items keep their input
// order, so the result is the same whatever the scheduling. A merge sort; it needs room for a
// second copy of the items, whose type must be default-constructible and movable.
template <class T, class Compare>
void parallel_stable_sort(std::span<T> items, Compare less) {
  if (items.size() <= detail::SORT_RUN) {
    std::stable_sort(items.begin(), items.end(), less);
    return;
  }
  std::vector<T> buffer(items.size());
  run_in_pool([&] {
    detail::stable_sort_into(items.begin(), items.end(), std::span<T>(buffer).begin(), false, less);
  });
}

template <class T, class Compare>
void parallel_stable_sort(std::vector<T>& items, Compare less) {
  parallel_stable_sort(std::span<T>(items), std::move(less));
}

}  // namespace vantor::threads
