// Fuzzes the material members: the first byte says "Instance.dat" (odd) or "Material.dat"
// (even), the rest is the member.

#include <cstdint>

#include "material_member.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const auto r = duskreaver::parse_material_member(vantor::BulkBytes(data + 1, data + size), (data[0] & 1) != 0);
  if (r && !(data[0] & 1) && r->parent) __builtin_trap();  // only instances have parents
  return 0;
}
