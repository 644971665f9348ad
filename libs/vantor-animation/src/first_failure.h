#pragma once
// A parallel for-each that stops at the first failure: every element checks a shared stop flag
// before it starts and does nothing once it is set; an element that fails sets it. The first
// failure recorded is the result; elements already running finish.

#include <tbb/parallel_for_each.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <span>

#include "vantor/core/error.h"

namespace vantor::animation::detail {

// Runs `run(item)` (returning Result<void>) for the items on the worker pool.
template <class T, class Run>
Result<void> for_each_until_failure(std::span<const T> items, Run&& run) {
  std::atomic<bool> stop{false};
  std::mutex first_error_mutex;
  std::optional<Error> first_error;
  tbb::parallel_for_each(items.begin(), items.end(), [&](const T& item) {
    if (stop.load(std::memory_order_acquire)) return;
    Result<void> result = run(item);
    if (!result) {
      std::lock_guard lock(first_error_mutex);
      if (!first_error) first_error = std::move(result.error());
      stop.store(true, std::memory_order_release);
    }
  });
  if (first_error) return std::unexpected(std::move(*first_error));
  return {};
}

}  // namespace vantor::animation::detail
