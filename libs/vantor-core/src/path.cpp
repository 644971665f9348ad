/*
 * Gives a path a new extension; callers pass it without the leading dot.
 */
#include "vantor/core/path.h"

#include <string>

namespace vantor {

std::filesystem::path with_extension(std::filesystem::path path, std::string_view extension) {
  path.replace_extension(std::string(".").append(extension));
  return path;
}

}  // namespace vantor
