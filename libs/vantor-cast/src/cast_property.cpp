#include "vantor/cast/cast_property.h"

#include <limits>
#include <new>
#include <stdexcept>

#include <unicode/locid.h>

#include <unicode/unistr.h>

namespace vantor::cast {

namespace {

std::string lower_case(std::string_view name) {
  bool ascii = true;
  for (unsigned char c : name) ascii &= c < 0x80;
  if (ascii) {
    std::string out(name);
    for (char& c : out)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
  }
  std::string out;
  icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<std::int32_t>(name.size())))
      .toLower(icu::Locale::getRoot())
      .toUTF8String(out);
  return out;
}

}  // namespace

CastProperty::CastProperty(CastPropertyId type, std::string_view name) : type_(type), name_(lower_case(name)) {}

Result<void> CastProperty::reserve(std::size_t count) {
  try {
    if (type_ == CastPropertyId::String) {
      if (count > strings_.max_size() - strings_.size()) return fail(ErrorKind::TooLarge, count, name_);
      strings_.reserve(strings_.size() + count);
    } else {
      std::size_t width = property_element_width(type_);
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
  for (const auto& s : strings_) n += s.size() + 1;
  return n;
}

}  // namespace vantor::cast
