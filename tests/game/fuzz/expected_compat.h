/*
 * Declares a small std::unexpected and std::expected, in a value form and a void form, only when
 * the included <expected> leaves __cpp_lib_expected undefined. An expected keeps a has_ flag and a
 * union of value and error. Each constructor placement-news exactly one member and sets the flag
 * to match. destroy() runs the destructor of the member the flag names. Copying and moving rebuild
 * that same member from the source. Assignment takes its argument by value, destroys the current
 * member, then move-constructs from the argument. The accessors read the union without testing
 * has_, so callers check has_value() first.
 */
#pragma once
// Force-included into the fuzz build only.
//
// The fuzz targets are built with clang 14 (for libFuzzer) against GCC 12's standard library,
// whose <expected> needs C++20 concept features that clang 14 lacks, so it declares nothing
// there. This stand-in supplies the part of std::expected / std::unexpected the game layer uses,
// with the same meaning; with a library that has the real one it does nothing.

#include <expected>

#if !defined(__cpp_lib_expected)

#include <new>
#include <type_traits>
#include <utility>

namespace std {

template <class E>
class unexpected {
 public:
  // Takes the error by value and moves it in, so both lvalues and temporaries build it with one
  // copy or move.
  constexpr explicit unexpected(E e) : error_(std::move(e)) {}
  constexpr E& error() & noexcept { return error_; }
  constexpr const E& error() const& noexcept { return error_; }
  constexpr E&& error() && noexcept { return std::move(error_); }

 private:
  E error_;
};

// Deduction guide: `unexpected(e)` deduces E from the argument without naming the type.
template <class E>
unexpected(E) -> unexpected<E>;

template <class T, class E>
class expected {
 public:
  using value_type = T;
  using error_type = E;

  // Value-initialises T, so `expected<int, E>()` holds 0 and reports success.
  constexpr expected() : has_(true) { ::new (&value_) T(); }
  // The constraint keeps this converting constructor from taking an expected or an unexpected.
  // Those must reach the copy, move or error constructors instead, or an error would be stored as
  // a value.
  template <class U = T, class = enable_if_t<is_constructible_v<T, U&&> &&
                                             !is_same_v<remove_cvref_t<U>, expected> &&
                                             !is_same_v<remove_cvref_t<U>, unexpected<E>>>>
  constexpr expected(U&& v) : has_(true) {
    ::new (&value_) T(std::forward<U>(v));
  }
  // G need only construct E, so for example unexpected<const char*> can fill expected<T,
  // std::string>.
  template <class G>
  constexpr expected(const unexpected<G>& u) : has_(false) {
    ::new (&error_) E(u.error());
  }
  template <class G>
  constexpr expected(unexpected<G>&& u) : has_(false) {
    ::new (&error_) E(std::move(u).error());
  }
  // Copies whichever member the source's flag marks as live; the other member is never touched.
  expected(const expected& o) : has_(o.has_) {
    if (has_) {
      ::new (&value_) T(o.value_);
    } else {
      ::new (&error_) E(o.error_);
    }
  }
  expected(expected&& o) noexcept : has_(o.has_) {
    if (has_) {
      ::new (&value_) T(std::move(o.value_));
    } else {
      ::new (&error_) E(std::move(o.error_));
    }
  }
  // The by-value parameter serves as both copy and move assignment. The old member is destroyed
  // before the new one is built, and has_ is set in between, so the flag always names the live
  // member.
  expected& operator=(expected o) noexcept {
    destroy();
    has_ = o.has_;
    if (has_) {
      ::new (&value_) T(std::move(o.value_));
    } else {
      ::new (&error_) E(std::move(o.error_));
    }
    return *this;
  }
  ~expected() { destroy(); }

  constexpr bool has_value() const noexcept { return has_; }
  constexpr explicit operator bool() const noexcept { return has_; }
  constexpr T& operator*() & noexcept { return value_; }
  constexpr const T& operator*() const& noexcept { return value_; }
  constexpr T* operator->() noexcept { return &value_; }
  constexpr const T* operator->() const noexcept { return &value_; }
  constexpr T& value() & { return value_; }
  constexpr const T& value() const& { return value_; }
  constexpr E& error() & noexcept { return error_; }
  constexpr const E& error() const& noexcept { return error_; }

 private:
  // The union has no destructor of its own, so this is the only place the live member is
  // destroyed; has_ is the sole record of which one that is.
  void destroy() {
    if (has_) {
      value_.~T();
    } else {
      error_.~E();
    }
  }
  bool has_;
  // Anonymous union: neither member is constructed until a constructor placement-news one.
  union {
    T value_;
    E error_;
  };
};

// The value-less form, for results that only report failure.
template <class E>
class expected<void, E> {
 public:
  using value_type = void;
  using error_type = E;

  // Success carries nothing, so the union is left unconstructed and only has_ is set.
  constexpr expected() : has_(true) {}
  template <class G>
  constexpr expected(const unexpected<G>& u) : has_(false) {
    ::new (&error_) E(u.error());
  }
  template <class G>
  constexpr expected(unexpected<G>&& u) : has_(false) {
    ::new (&error_) E(std::move(u).error());
  }
  // Only a failure has a member to copy; a success copies just the flag.
  expected(const expected& o) : has_(o.has_) {
    if (!has_) ::new (&error_) E(o.error_);
  }
  expected(expected&& o) noexcept : has_(o.has_) {
    if (!has_) ::new (&error_) E(std::move(o.error_));
  }
  expected& operator=(expected o) noexcept {
    destroy();
    has_ = o.has_;
    if (!has_) ::new (&error_) E(std::move(o.error_));
    return *this;
  }
  ~expected() { destroy(); }

  constexpr bool has_value() const noexcept { return has_; }
  constexpr explicit operator bool() const noexcept { return has_; }
  // Do nothing; they let generic code call `*r` or `r.value()` on a void result.
  constexpr void operator*() const noexcept {}
  constexpr void value() const {}
  constexpr E& error() & noexcept { return error_; }
  constexpr const E& error() const& noexcept { return error_; }

 private:
  void destroy() {
    if (!has_) error_.~E();
  }
  bool has_;
  union {
    E error_;
  };
};

}  // namespace std

#endif
