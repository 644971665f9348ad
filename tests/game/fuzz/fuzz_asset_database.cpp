// Fuzzes the asset database parser with whole files.

#include <cstdint>
#include <vector>

#include "asset_database.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  const auto db = duskreaver::parse_asset_database(bytes);
  if (db) {
    for (const auto& record : db->records()) {
      // Traps unless every record has a type name and find() on its own key returns that very
      // record, which also rules out two records sharing one key.
      if (!record.names.type_name || db->find(record.key) != &record.names) __builtin_trap();
    }
  }
  return 0;
}
