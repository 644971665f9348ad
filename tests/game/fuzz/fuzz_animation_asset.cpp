// Fuzzes the animation reader over the bytes of "animdata.mot".

#include <cstdint>

#include "animation_asset.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto r = duskreaver::parse_animation(vantor::BulkBytes(data, data + size));
  // Keys are numbered from 0 in every curve.
  if (r) {
    for (const auto& curve : r->curves) {
      std::visit(
          [](const auto& p) {
            for (std::size_t i = 0; i < p.keys.size(); ++i)
              if (p.keys[i].frame != i) __builtin_trap();
          },
          curve.property);
    }
  }
  return 0;
}
