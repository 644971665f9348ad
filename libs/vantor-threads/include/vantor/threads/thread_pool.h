#pragma once
// The process-wide worker pool: one oneTBB arena with a fixed number of named worker threads,
// on which every background job and every parallel loop of the program runs.
//
// - Jobs: `spawn` runs a detached job; `scope` runs a body whose end waits for every job it
//   spawned; `join` runs two functions, possibly in parallel, and returns both results.
// - Every call runs inside the pool. A call from a thread outside it (the main thread) joins the
//   pool for the call's duration (one slot is kept free for such a thread) and blocks until the
//   work is done.
// - Every parallel operation runs isolated: a thread waiting for its own loop only ever picks up
//   that loop's tasks (and their nested ones), never another job's work. So the main thread
//   searching while an export keeps the pool busy runs only the search.
//
// Limits: the pool is built once per process (by `init_thread_pool`, or by the first operation
// that needs it) and never resized or shut down. A job that throws ends the program.

#include <tbb/parallel_invoke.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace vantor::threads {

// The pool's size for a machine with `processors` logical processors: 4 below 10 processors
// (0, an unknown count, too), else half of them rounded down. Export permits use the same rule.
constexpr std::size_t thread_count_for(std::size_t processors) noexcept {
  return processors < 10 ? 4 : processors / 2;
}

// The number of logical processors of this machine (0 when unknown).
std::size_t processor_count() noexcept;

// thread_count_for(processor_count()).
std::size_t pool_thread_count() noexcept;

// The name of worker `index`: "vantor-thread[index]". The operating system gets this name cut
// to its limit of 15 bytes ("vantor-thread[1" for index 12); the full name is this one.
std::string worker_thread_name(std::uint64_t index);

// The same name cut to the operating system's 15 bytes, as the worker threads carry it.
std::string os_thread_name(std::uint64_t index);

// Builds the process-wide pool with pool_thread_count() named workers and waits until every
// worker has started and is ready for work (or 10 seconds have passed). Later calls, and calls
// after another operation has built the pool, do nothing. Reports nothing.
void init_thread_pool();

// The index of the calling worker thread, or none on a thread outside the pool.
std::optional<std::size_t> current_worker_index() noexcept;

namespace detail {

// The pool's arena, built on first use.
tbb::task_arena& pool_arena();

}  // namespace detail

// Runs `f` inside the pool, isolated (see above), and returns its result. From inside the pool
// it runs on the calling thread; from outside, the caller joins the pool for the call.
template <class F>
auto run_in_pool(F&& f) {
  return detail::pool_arena().execute([&] { return tbb::this_task_arena::isolate(f); });
}

// Starts `job` on the pool and returns at once.
void spawn(std::function<void()> job);

// The jobs of one `scope` call.
class Scope {
 public:
  // Starts `job` on the pool; the scope's end waits for it. Callable from any of the scope's
  // own jobs too.
  template <class F>
  void spawn(F&& job) {
    group_.run(std::forward<F>(job));
  }

 private:
  template <class Body>
  friend void scope(Body&& body);
  Scope() = default;
  tbb::task_group group_;
};

// Runs `body(scope)` on the pool and returns when the body and every job spawned through the
// scope have finished. While waiting, the thread helps with those jobs only.
template <class Body>
void scope(Body&& body) {
  run_in_pool([&] {
    Scope s;
    try {
      body(s);
    } catch (...) {
      s.group_.wait();
      throw;
    }
    s.group_.wait();
  });
}

// Runs `a()` and `b()`, possibly at once on two threads, and returns both results as a pair.
template <class A, class B>
auto join(A&& a, B&& b) {
  using RA = std::invoke_result_t<A&>;
  using RB = std::invoke_result_t<B&>;
  static_assert(!std::is_void_v<RA> && !std::is_void_v<RB>, "join returns both results");
  std::optional<RA> ra;
  std::optional<RB> rb;
  run_in_pool([&] { tbb::parallel_invoke([&] { ra.emplace(a()); }, [&] { rb.emplace(b()); }); });
  return std::pair<RA, RB>(std::move(*ra), std::move(*rb));
}

}  // namespace vantor::threads
