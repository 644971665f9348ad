#pragma once
// Why the asset manager is asked for the columns' sort states: after a load (no column), or a
// click on one column's header.

#include <cstdint>

namespace vantor::app {

struct SortRequest {
  enum class Kind : std::uint8_t { AfterLoad, ColumnClicked };
  Kind kind = Kind::AfterLoad;
  std::uint64_t column = 0;  // the clicked column (ColumnClicked only)

  static SortRequest after_load() { return {}; }
  static SortRequest column_clicked(std::uint64_t column) { return {Kind::ColumnClicked, column}; }
  friend bool operator==(const SortRequest&, const SortRequest&) = default;
};

}  // namespace vantor::app
