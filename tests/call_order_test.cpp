// The calls view's order over a stream: --top with --sort keeps a heap of N rows, yet gives the
// first N rows of the whole sort, ties in the order read; --reverse --top N the last N.

#include "report_command/call_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "report_command/call_rows.h"
#include "report_command/cell_order.h"
#include "report_command/period.h"
#include "report_command/view_table.h"

namespace tresk::report_command {
namespace {

// Runs the rows through a CallOrder and gives the line numbers in the order they came out; a line
// number is unique to its row, so it also shows how ties were ordered.
std::vector<uint64_t> Ordered(const std::vector<CallRow>& rows, const CallOrderRequest& request) {
  std::vector<uint64_t> lines;
  CallOrder order(request, [&](const CallRow& row) { lines.push_back(row.line); });
  // Copies each row, so that moving it into Add leaves the caller's rows intact for the next
  // request.
  for (CallRow row : rows) order.Add(std::move(row));
  // Must come before lines is returned, since an order that depends on later rows is settled only
  // once the input has ended.
  order.Finish();
  return lines;
}

TEST(CallOrderTest, EveryOrderAndCutMatchesTheWholeSortCut) {
  // A fixed seed gives the same rows on each run, so a failure can be repeated.
  std::mt19937 random(1993);
  std::vector<CallRow> rows;
  for (uint64_t line = 1; line <= 300; ++line) {
    CallRow row;
    row.line = line;
    // 300 rows share 7 node numbers, about 43 rows to each, so nearly any cut falls among equal
    // keys.
    row.node = static_cast<int64_t>(random() % 7);                           // many ties
    if (random() % 4 != 0) row.kbSent = static_cast<double>(random() % 50);  // some empty
    rows.push_back(row);
  }
  const std::vector<std::string> names = CallColumnNames();
  const auto column = [&](const char* name) {
    return static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
  };
  for (const char* sort : {"", "node", "kb_sent"}) {
    for (bool reverse : {false, true}) {
      for (std::optional<int64_t> top : {std::optional<int64_t>{}, std::optional<int64_t>{1},
                                         std::optional<int64_t>{25}, std::optional<int64_t>{400}}) {
        CallOrderRequest request;
        if (*sort) request.sortColumn = column(sort);
        request.reverse = reverse;
        request.top = top;
        std::vector<CallRow> expected = rows;
        if (request.sortColumn) {
          // The direction goes into the comparison instead of reversing the sorted result, which
          // would also turn ties around; this way equal rows stay in the order read both ways.
          std::stable_sort(expected.begin(), expected.end(),
                           [&](const CallRow& a, const CallRow& b) {
                             return CallBefore(a, b, *request.sortColumn, reverse);
                           });
        } else if (reverse) {
          std::reverse(expected.begin(), expected.end());
        }
        if (top && static_cast<std::size_t>(*top) < expected.size()) {
          // Skipped for 400, which is more than the 300 rows and must cut nothing.
          expected.resize(static_cast<std::size_t>(*top));
        }
        std::vector<uint64_t> lines;
        for (const CallRow& row : expected) lines.push_back(row.line);
        EXPECT_EQ(Ordered(rows, request), lines)
            << "sort " << sort << " reverse " << reverse << " top " << top.value_or(0);
      }
    }
  }
}

// 9007199254740993 is 2^53 + 1, which a double cannot hold; compared as doubles, that pair would
// come out equal instead of -1.
TEST(CellOrderTest, OneOrderForTheViewsCellsAndTheCalls) {
  const Date first = *ParseIsoDate("2026-12-20");
  const Date second = *ParseIsoDate("2026-12-21");
  // Each pair in ascending order; whole numbers beyond 2^53 compared as whole numbers.
  const std::vector<std::pair<Cell, Cell>> ordered = {
      {int64_t{3}, int64_t{10}},
      {int64_t{9007199254740992}, int64_t{9007199254740993}},
      {int64_t{2}, 2.5},
      {-0.5, int64_t{0}},
      {false, true},
      {first, second},
  };
  for (const auto& [a, b] : ordered) {
    EXPECT_EQ(CompareCells(a, b), -1) << a.index() << " " << b.index();
    EXPECT_EQ(CompareCells(b, a), 1);
    EXPECT_EQ(CompareCells(a, a), 0);
    EXPECT_TRUE(CellBefore(a, b, true));
    EXPECT_TRUE(CellBefore(b, a, false));
    // An empty cell last, whichever way.
    EXPECT_TRUE(CellBefore(a, Cell{}, true));
    EXPECT_TRUE(CellBefore(a, Cell{}, false));
    EXPECT_FALSE(CellBefore(Cell{}, a, true));
    // Neither of two empty cells comes before the other, as a sort's comparison must have it for
    // equal items.
    EXPECT_FALSE(CellBefore(Cell{}, Cell{}, true));
  }
  // The calls' text by its bytes.
  EXPECT_EQ(CompareCells(CallCell{std::string("B")}, CallCell{std::string("a")}), -1);
  // As text "10" precedes "9" because '1' is the smaller byte; as numbers, in the next line, 9
  // precedes 10.
  EXPECT_EQ(CompareCells(CallCell{std::string("10")}, CallCell{std::string("9")}), -1);
  EXPECT_EQ(CompareCells(CallCell{int64_t{9}}, CallCell{int64_t{10}}), -1);
  EXPECT_TRUE(CellBefore(CallCell{std::string("x")}, CallCell{}, false));
}

}  // namespace
}  // namespace tresk::report_command
