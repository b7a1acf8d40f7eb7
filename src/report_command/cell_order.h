#pragma once
// The one order of two cells of a column, for the views' tables and the calls view alike: whole
// numbers as such, any other figure (a decimal, a yes-or-no, a date by its day) as a double,
// text by its bytes; an empty cell (std::monostate) comes last whichever way the column is
// sorted.

#include <chrono>
#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>

#include "report_command/view_results.h"

namespace tresk::report_command {

// -1, 0 or 1 as a comes before, with or after b, ascending; both cells hold a value of the same
// column.
template <typename Cell>
int CompareCells(const Cell& a, const Cell& b) {
  auto sign = [](auto x, auto y) { return x < y ? -1 : (x > y ? 1 : 0); };
  const auto* ia = std::get_if<int64_t>(&a);
  const auto* ib = std::get_if<int64_t>(&b);
  if (ia && ib) return sign(*ia, *ib);
  auto number = [](const Cell& cell) {
    return std::visit(
        [](const auto& value) -> double {
          using Value = std::decay_t<decltype(value)>;
          if constexpr (std::is_same_v<Value, int64_t> || std::is_same_v<Value, double>) {
            return static_cast<double>(value);
          } else if constexpr (std::is_same_v<Value, bool>) {
            return value ? 1.0 : 0.0;
          } else if constexpr (std::is_same_v<Value, Date>) {
            return static_cast<double>(std::chrono::sys_days{value}.time_since_epoch().count());
          } else {
            return 0.0;  // text, ordered below; no value
          }
        },
        cell);
  };
  int order = 0;
  bool text = false;
  std::visit(
      [&](const auto& value) {
        using Value = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<Value, std::string>) {
          text = true;
          order = sign(value.compare(std::get<Value>(b)), 0);
        }
      },
      a);
  if (text) return order;
  return sign(number(a), number(b));
}

// Whether a comes before b in the column's order, ascending or not; an empty cell comes last
// either way.
template <typename Cell>
bool CellBefore(const Cell& a, const Cell& b, bool ascending) {
  const bool emptyA = std::holds_alternative<std::monostate>(a);
  const bool emptyB = std::holds_alternative<std::monostate>(b);
  if (emptyA || emptyB) return !emptyA && emptyB;
  const int order = CompareCells(a, b);
  return ascending ? order < 0 : order > 0;
}

}  // namespace tresk::report_command
