#pragma once
// Text for native calls: the Win32 wide-character functions take NUL-terminated UTF-16.

#include <string_view>
#include <vector>

namespace vantor::platform {

// The UTF-16 encoding of UTF-8 `text` (code points above U+FFFF as surrogate pairs) followed by
// one 0 unit; an empty text gives {0}. A byte that does not belong to a valid UTF-8 sequence
// becomes U+FFFD.
std::vector<char16_t> to_wide_string(std::string_view text);

}  // namespace vantor::platform
