#pragma once
// Decimal float literals to the nearest 32-bit float, shared by the settings file and the
// settings panel's custom-scale input.

#include <optional>
#include <string_view>

namespace vantor::app::detail {

// The float nearest to `literal`: an optional '-', digits with at most one '.', at least one
// digit, then optionally 'e' or 'E', an optional sign and digits (the caller has checked this
// shape). Values beyond the float range give infinity, values below it zero, with the
// literal's sign; none only when the text is not of that shape after all.
std::optional<float> nearest_float(std::string_view literal) noexcept;

}  // namespace vantor::app::detail
