#pragma once
// Small path helpers shared by the writers.

#include <filesystem>
#include <string_view>

namespace vantor {

// `path` with the extension of its file name replaced by `extension` (no dot), or added when
// it has none; "a.b" + "mel" gives "a.mel", "x" + "cast" gives "x.cast".
std::filesystem::path with_extension(std::filesystem::path path, std::string_view extension);

}  // namespace vantor
