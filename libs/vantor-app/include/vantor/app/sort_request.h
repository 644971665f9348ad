#pragma once
// Why the asset manager is asked to sort its columns: after a load, or a click on one column.

#include <cstdint>
#include <variant>

namespace vantor::app {

struct SortRequest {
  // After every successful load (no column).
  struct AfterLoad {
    friend bool operator==(const AfterLoad&, const AfterLoad&) = default;
  };
  // A click on the header of column `column`.
  struct ColumnClicked {
    std::uint64_t column = 0;
    friend bool operator==(const ColumnClicked&, const ColumnClicked&) = default;
  };
  std::variant<AfterLoad, ColumnClicked> payload;
  friend bool operator==(const SortRequest&, const SortRequest&) = default;
};

}  // namespace vantor::app
