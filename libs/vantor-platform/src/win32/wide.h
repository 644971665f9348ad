#pragma once
// Glue between our UTF-16 buffers and the Win32 wide-character functions.

#include <vector>

#include <windows.h>

namespace vantor::platform::detail {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Win32 wide characters are UTF-16 units");

// The buffer of `to_wide_string` as the LPCWSTR the wide functions take.
inline const wchar_t* wide(const std::vector<char16_t>& units) { return reinterpret_cast<const wchar_t*>(units.data()); }

}  // namespace vantor::platform::detail
