/*
 * Holds the values of one named, typed property in one of three stores: a list of strings, raw
 * bytes of fixed-width values, or a count with a generator that replaces the stored bytes. The
 * count and byte-size queries pick their store in that order of checks, and reserve checks the
 * room left before it grows a store.
 */
#include "vantor/cast/cast_property.h"

#include <limits>
#include <new>
#include <stdexcept>

#include "vantor/core/unicode.h"

namespace vantor::cast {

CastProperty::CastProperty(CastPropertyId type, std::string_view name) : type_(type), name_(to_lower_case(name)) {}

Result<void> CastProperty::reserve(std::size_t count) {
  try {
    if (type_ == CastPropertyId::String) {
      // Comparing against the room left, rather than adding the two sizes, keeps the sum from
      // overflowing.
      if (count > strings_.max_size() - strings_.size()) return fail(ErrorKind::TooLarge, count, name_);
      strings_.reserve(strings_.size() + count);
    } else {
      std::size_t width = property_element_width(type_);
      // Dividing the room left by the width keeps count * width below max_size, so the product on
      // the next line cannot overflow.
      if (count > (bytes_.max_size() - bytes_.size()) / width) return fail(ErrorKind::TooLarge, count, name_);
      bytes_.reserve(bytes_.size() + count * width);
    }
  } catch (const std::bad_alloc&) {
    return fail(ErrorKind::OutOfMemory, count, name_);
  } catch (const std::length_error&) {
    return fail(ErrorKind::TooLarge, count, name_);
  }
  return {};
}

void CastProperty::set_generated(std::uint64_t count, Generator generate) {
  bytes_.clear();
  // Releasing the stored bytes means a generated property holds no value memory; its count then
  // comes from generated_count_.
  bytes_.shrink_to_fit();
  generated_count_ = count;
  generator_ = std::move(generate);
}

std::uint64_t CastProperty::value_count() const {
  if (type_ == CastPropertyId::String) return strings_.size();
  if (generator_) return generated_count_;
  return bytes_.size() / property_element_width(type_);
}

std::uint64_t CastProperty::value_byte_size() const {
  if (generator_) return generated_count_ * property_element_width(type_);
  if (type_ != CastPropertyId::String) return bytes_.size();
  std::uint64_t n = 0;
  // Each string also counts its terminating zero byte, so one empty string gives 1.
  for (const auto& s : strings_) n += s.size() + 1;
  return n;
}

}  // namespace vantor::cast
