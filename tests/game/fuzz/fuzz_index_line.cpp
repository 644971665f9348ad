// Fuzzes index text: line cutting, index lines, resource keys and the database lookup.

#include <cstdint>
#include <memory>
#include <string>

#include "asset_database.h"
#include "resource_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (std::string_view line : duskreaver::split_index_lines(text)) {
    const auto parsed = duskreaver::parse_index_line(line);
    // Checked only when the line both parsed and yielded an entry, that is when both levels of the
    // result are set.
    if (parsed && *parsed) {
      const auto& l = **parsed;
      for (std::size_t i = 0; i < l.members.size(); ++i) {
        // Members must be numbered 0, 1, 2… in order.
        if (l.members[i].index != i) __builtin_trap();
      }
      // The path must be a view into this line's own characters, not into another buffer.
      if (l.path.data() < line.data() || l.path.data() + l.path.size() > line.data() + line.size())
        __builtin_trap();
    }
    (void)duskreaver::parse_resource_key(line);
  }
  // Built once and shared by every run; the whole text is then read against an empty database and
  // container.
  static const duskreaver::AssetDatabase empty;
  static const auto container = std::make_shared<const duskreaver::ResourceContainer>();
  (void)duskreaver::read_index_entries(text, container, empty);
  return 0;
}
