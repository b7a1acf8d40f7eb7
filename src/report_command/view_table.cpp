/*
 * Turns the folded results of a period into one table of typed cells for the requested view.
 * BuildViewTable picks the view's column list, fills the rows and, except for health, a totals
 * row, and then hands the table to OrderRows, which sorts and cuts the rows. Cells are tied to
 * columns by position alone, so a column list and the code that fills its rows have to change
 * together. Column names serve as keys: sorting, picking the busiest rows and placing the
 * comparison columns look columns up by name, never by heading.
 */
#include "report_command/view_table.h"

#include <algorithm>
#include <cstdio>

#include "base/numeric.h"
#include "report_command/call_rows.h"
#include "report_command/cell_order.h"

namespace tresk::report_command {

namespace {

// An absent value becomes an empty cell, which keeps "no rate" apart from a real rate of 0.
Cell Optional(const std::optional<double>& value) {
  if (!value) return std::monostate{};
  return *value;
}

Cell OptionalInteger(const std::optional<int64_t>& value) {
  if (!value) return std::monostate{};
  return *value;
}

// NodeCells fills these thirteen columns in exactly this order. The comparison code also matches
// on the names "calls", "failures", "kb_sent" and "kb_received".
std::vector<Column> NodeColumns() {
  return {
      {"node", "Node", CellFormat::Integer},
      {"first_call", "First call", CellFormat::CalendarDate},
      {"last_call", "Last call", CellFormat::CalendarDate},
      {"calls", "Calls", CellFormat::Integer},
      {"failures", "Failed", CellFormat::Integer},
      {"failure_rate", "Fail %", CellFormat::Decimal},
      {"kb_sent", "kB sent", CellFormat::Decimal},
      {"kb_received", "kB recd", CellFormat::Decimal},
      {"connect_seconds", "Connect s", CellFormat::Integer},
      {"outbound_seconds", "Outbound s", CellFormat::Integer},
      {"cost_share", "Cost %", CellFormat::Decimal},
      {"net_cps", "Net CPS", CellFormat::Decimal},
      {"max_packet", "Max packet", CellFormat::Integer},
  };
}

// The totals row belongs to no node, so its node cell stays empty. Without calls the two dates
// hold only their default value, which is no real date, so they are left empty too.
std::vector<Cell> NodeCells(const NodeRow& row, bool total) {
  Cell node = total ? Cell{} : Cell{row.node};
  Cell first = row.calls > 0 ? Cell{row.firstCall} : Cell{};
  Cell last = row.calls > 0 ? Cell{row.lastCall} : Cell{};
  return {node,
          first,
          last,
          row.calls,
          row.failures,
          Optional(FailureRate(row)),
          row.kbSent,
          row.kbReceived,
          row.connectSeconds,
          row.outboundSeconds,
          Optional(ShareOfCost(row)),
          Optional(NetCps(row)),
          OptionalInteger(row.maxPacket)};
}

// Beside each node's figures, those of the period before and the change.
std::vector<Column> ComparedColumns() {
  // The columns come in pairs, the earlier figure and then its change, and the change is named
  // after its base column plus "_change". AddComparedCells relies on both. The headings repeat, so
  // only the names tell the pairs apart.
  return {
      {"previous_calls", "Before", CellFormat::Integer},
      {"calls_change", "+/-", CellFormat::Integer},
      {"previous_failures", "Before", CellFormat::Integer},
      {"failures_change", "+/-", CellFormat::Integer},
      {"previous_kb_sent", "Before", CellFormat::Decimal},
      {"kb_sent_change", "+/-", CellFormat::Decimal},
      {"previous_kb_received", "Before", CellFormat::Decimal},
      {"kb_received_change", "+/-", CellFormat::Decimal},
  };
}

// Appends eight cells in the order of ComparedColumns. With 12 calls now and 15 before, the first
// two are 15 and -3. Count differences stop at the integer limits instead of overflowing.
void AddCompared(std::vector<Cell>& cells, const NodeRow& now, const NodeRow& before) {
  cells.insert(cells.end(),
               {before.calls, base::SaturatedAdd(now.calls, -before.calls), before.failures,
                base::SaturatedAdd(now.failures, -before.failures), before.kbSent,
                now.kbSent - before.kbSent, before.kbReceived, now.kbReceived - before.kbReceived});
}

// The nodes of either period: a node that called only before gets a row of no calls.
void AddComparedCells(ViewTable& table, const ReportResults& results) {
  // Both results.previous and table.totals must be set before this runs, since they are
  // dereferenced unchecked. The rows already in the table are discarded and built anew from the
  // two node lists.
  const PreviousResults& previous = *results.previous;
  for (Column& column : ComparedColumns()) table.columns.push_back(std::move(column));
  std::vector<std::vector<Cell>> rows;
  std::size_t i = 0;
  std::size_t j = 0;
  // Merges two lists that must both be in ascending node order. With nodes 2 and 5 now and 2 and 3
  // before, the passes give 2 with both figures, 3 with no current calls, then 5 with zeros for
  // the period before.
  while (i < results.nodes.size() || j < previous.nodes.size()) {
    const NodeRow* now = i < results.nodes.size() ? &results.nodes[i] : nullptr;
    const NodeRow* before = j < previous.nodes.size() ? &previous.nodes[j] : nullptr;
    // Stands in for the side that lacks the node. It is declared inside the loop so that each pass
    // starts from zeros, and it outlives the pointer that may be set to it below.
    NodeRow none;
    if (now && before && now->node == before->node) {
      ++i, ++j;
    } else if (now && (!before || now->node < before->node)) {
      ++i;
      none.node = now->node;
      before = &none;
    } else {
      ++j;
      // The earlier row cannot be null here: the loop condition guarantees one of the two, and a
      // current row standing alone took the branch above.
      none.node = before->node;
      std::vector<Cell> cells = NodeCells(none, false);
      AddCompared(cells, none, *before);
      rows.push_back(std::move(cells));
      continue;
    }
    std::vector<Cell> cells = NodeCells(*now, false);
    AddCompared(cells, *now, *before);
    rows.push_back(std::move(cells));
  }
  table.rows = std::move(rows);
  // The totals get the same eight extra cells as the rows, so that the reordering below can use
  // one index list for all of them.
  AddCompared(*table.totals, results.totals, previous.totals);

  // Each figure's period before and change stand right after it.
  const std::vector<Column> compared = ComparedColumns();
  // Holds, for each new position, the old column index. The thirteen plain columns come first and
  // the compared ones start at 13, so the list begins 0, 1, 2, 3, 13, 14, 4, 15, 16: calls
  // followed by its pair, then failures followed by its pair.
  std::vector<std::size_t> order;
  for (std::size_t c = 0; c < table.columns.size() - compared.size(); ++c) {
    order.push_back(c);
    for (std::size_t k = 0; k < compared.size(); k += 2) {
      const std::string& name = compared[k + 1].name;
      // The whole remaining name must match, so "failures_change" attaches to "failures" and not
      // to "failure_rate". A pair whose base name matches no column would drop out of the table,
      // because only indices in the list are copied.
      if (name.substr(0, name.size() - 7) == table.columns[c].name) {  // "_change"
        order.push_back(table.columns.size() - compared.size() + k);
        order.push_back(table.columns.size() - compared.size() + k + 1);
      }
    }
  }
  // Generic because it handles both the column list and rows of cells. Headings, rows and totals
  // must all pass through it, or figures would end up under the wrong headings.
  auto reorder = [&](auto& items) {
    std::remove_reference_t<decltype(items)> ordered;
    for (std::size_t c : order) ordered.push_back(items[c]);
    items = std::move(ordered);
  };
  reorder(table.columns);
  for (std::vector<Cell>& row : table.rows) reorder(row);
  reorder(*table.totals);
}

// HealthCells fills these in the same order.
std::vector<Column> HealthColumns() {
  return {
      {"node", "Node", CellFormat::Integer},
      {"attention", "Attention", CellFormat::Answer},
      {"calls", "Calls", CellFormat::Integer},
      {"failures", "Failed", CellFormat::Integer},
      {"failure_rate", "Fail %", CellFormat::Decimal},
      {"previous_calls", "Before", CellFormat::Integer},
      {"previous_failure_rate", "Before %", CellFormat::Decimal},
      {"rate_change", "+/-", CellFormat::Decimal},
      {"last_call", "Last call", CellFormat::CalendarDate},
      {"last_completed", "Completed", CellFormat::CalendarDate},
      {"days_since_completed", "Days", CellFormat::Integer},
      // The rules that found it (its reasons, in words, below the text table and in JSON).
      {"no_completed_call", "Silent", CellFormat::Answer},
      {"high_failure_rate", "Failing", CellFormat::Answer},
      {"failure_rate_up", "Worse", CellFormat::Answer},
  };
}

std::vector<Cell> HealthCells(const HealthRow& row) {
  return {row.node,
          row.NeedsAttention(),
          row.calls,
          row.failures,
          Optional(row.failureRate),
          row.previousCalls,
          Optional(row.previousFailureRate),
          Optional(row.rateChange),
          row.lastCall ? Cell{*row.lastCall} : Cell{},
          row.lastCompleted ? Cell{*row.lastCompleted} : Cell{},
          OptionalInteger(row.daysSinceCompleted),
          row.silent,
          row.failing,
          row.worse};
}

std::vector<Column> FailureColumns() {
  return {
      {"node", "Node", CellFormat::Integer},
      {"calls", "Calls", CellFormat::Integer},
      {"failures", "Failed", CellFormat::Integer},
      {"no_send_ok", "No Send OK", CellFormat::Integer},
      {"no_receive_ok", "No Recv OK", CellFormat::Integer},
      {"neither", "Neither", CellFormat::Integer},
      {"no_connect_time", "No Connect", CellFormat::Integer},
      {"last_failure", "Last failure", CellFormat::CalendarDate},
  };
}

// The node column, when present, sits between the date and the day file flag; the rows and the
// totals of the days view insert their node cell at the same place.
std::vector<Column> DayColumns(bool perNode) {
  std::vector<Column> columns = {{"date", "Date", CellFormat::CalendarDate}};
  if (perNode) columns.push_back({"node", "Node", CellFormat::Integer});
  const std::vector<Column> rest = {
      {"day_file", "Day file", CellFormat::Flag},
      {"calls", "Calls", CellFormat::Integer},
      {"failures", "Failed", CellFormat::Integer},
      {"kb_sent", "kB sent", CellFormat::Decimal},
      {"kb_received", "kB recd", CellFormat::Decimal},
      {"connect_seconds", "Connect s", CellFormat::Integer},
  };
  columns.insert(columns.end(), rest.begin(), rest.end());
  return columns;
}

std::vector<Column> HourColumns() {
  std::vector<Column> columns = {{"node", "Node", CellFormat::Integer}};
  for (int hour = 0; hour < 24; ++hour) {
    char name[8];
    // Zero padding gives the keys two digits, "h07" for the column headed "7".
    std::snprintf(name, sizeof name, "h%02d", hour);
    columns.push_back({name, std::to_string(hour), CellFormat::Shade});
  }
  columns.push_back({"no_time", "No time", CellFormat::Integer});
  columns.push_back({"calls", "Calls", CellFormat::Integer});
  return columns;
}

// Supplies the last five columns of DayColumns, so it has to be called after the date, node and
// day file cells are in place.
void AddFigures(std::vector<Cell>& cells, const DayFigures& figures) {
  cells.insert(cells.end(), {figures.calls, figures.failures, figures.kbSent, figures.kbReceived,
                             figures.connectSeconds});
}

// Ascending for what names a row (node, date), largest first for every figure; an empty cell
// comes last either way.
bool NamesRow(const std::string& column) {
  // Other dates, such as "last_call", count as figures here and therefore sort latest first.
  return column == "node" || column == "date";
}

// The figure of a row in the named column, 0 where the view has no such column or it is empty.
double FigureIn(const ViewTable& table, const std::vector<Cell>& row, std::string_view name) {
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    if (table.columns[i].name != name) continue;
    // Counts are widened to double so that they compare with decimal figures. A date or flag cell
    // matches neither type and yields 0.
    if (const auto* count = std::get_if<int64_t>(&row[i])) return static_cast<double>(*count);
    if (const auto* figure = std::get_if<double>(&row[i])) return *figure;
  }
  return 0.0;
}

// --top without --sort: the `count` busiest rows (most calls, then most kB), left in the view's
// own order, so the nodes stay in node order and the days in date order.
void KeepBusiest(ViewTable& table, std::size_t count) {
  if (count >= table.rows.size()) return;
  struct Load {
    double calls, kb;
  };
  // The loads are looked up once per row here, so the sort need not search the columns by name at
  // each comparison.
  std::vector<Load> loads;
  for (const std::vector<Cell>& row : table.rows) {
    loads.push_back({FigureIn(table, row, "calls"),
                     FigureIn(table, row, "kb_sent") + FigureIn(table, row, "kb_received")});
  }
  std::vector<std::size_t> order(table.rows.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Sorts indices, not rows, so the original positions stay known. Ties keep the earlier row
  // first; in views without kB columns both kB sums are 0, and equal calls are settled by position
  // alone.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (loads[a].calls != loads[b].calls) return loads[a].calls > loads[b].calls;
    return loads[a].kb > loads[b].kb;
  });
  order.resize(count);
  // Puts the chosen indices back in view order. For rows with 7, 2 and 9 calls and a count of 2,
  // the sort gives 2, 0, 1, the cut leaves 2, 0, and this restores 0, 2.
  std::sort(order.begin(), order.end());
  std::vector<std::vector<Cell>> kept;
  kept.reserve(order.size());
  for (std::size_t i : order) kept.push_back(std::move(table.rows[i]));
  table.rows = std::move(kept);
}

// With a sort column, the top count takes the first rows of the sorted table and reverse flips the
// sort direction. Without one, the top count picks the busiest rows and reverse flips what is
// left.
void OrderRows(ViewTable& table, const ViewRequest& request) {
  if (request.sort) {
    const auto found = std::find_if(table.columns.begin(), table.columns.end(),
                                    [&](const Column& c) { return c.name == *request.sort; });
    // A name the view does not have leaves the rows in their existing order, and the top count
    // then cuts from the front.
    if (found != table.columns.end()) {
      const auto index = static_cast<std::size_t>(found - table.columns.begin());
      // Reverse inverts the column's natural direction: "node" ascends and "calls" descends, and
      // with reverse "node" descends and "calls" ascends.
      const bool ascending = NamesRow(*request.sort) != request.reverse;
      // The direction goes into the comparison because reversing the finished order would bring
      // the empty cells to the front. The stable sort keeps equal rows in view order.
      std::stable_sort(table.rows.begin(), table.rows.end(),
                       [&](const std::vector<Cell>& a, const std::vector<Cell>& b) {
                         return CellBefore(a[index], b[index], ascending);
                       });
    }
    if (request.top && static_cast<std::size_t>(*request.top) < table.rows.size()) {
      table.rows.resize(static_cast<std::size_t>(*request.top));
    }
    return;
  }
  if (request.top) KeepBusiest(table, static_cast<std::size_t>(*request.top));
  // Comes after the pick, so reversing changes the order shown but not which rows are kept.
  if (request.reverse) std::reverse(table.rows.begin(), table.rows.end());
}

}  // namespace

const std::vector<std::string>& ViewNames() {
  static const std::vector<std::string> names = {"nodes", "failures", "days",
                                                 "hours", "calls",    "health"};
  return names;
}

// Lists the sortable names without needing any results. The comparison names stand at the end
// here, while the built table places them beside their figures. An unknown view gives an empty
// list.
std::vector<std::string> ColumnNamesOf(std::string_view view, bool perNode, bool compare) {
  std::vector<Column> columns;
  if (view == "nodes") columns = NodeColumns();
  if (view == "nodes" && compare) {
    for (Column& column : ComparedColumns()) columns.push_back(std::move(column));
  }
  if (view == "health") columns = HealthColumns();
  if (view == "failures") columns = FailureColumns();
  if (view == "days") columns = DayColumns(perNode);
  if (view == "hours") columns = HourColumns();
  if (view == "calls") return CallColumnNames();
  std::vector<std::string> names;
  names.reserve(columns.size());
  for (const Column& column : columns) names.push_back(column.name);
  return names;
}

// Totals are computed from the full results before OrderRows runs, so they also cover rows that
// the top count removes.
ViewTable BuildViewTable(const ReportResults& results, const ViewRequest& request) {
  ViewTable table;
  table.name = request.view;
  if (request.view == "failures") {
    table.columns = FailureColumns();
    FailureRow total;
    for (const FailureRow& row : results.failures) {
      table.rows.push_back({row.node, row.calls, row.failures, row.noSendOk, row.noReceiveOk,
                            row.neither, row.noConnectTime,
                            row.lastFailure ? Cell{*row.lastFailure} : Cell{}});
      total.calls = base::SaturatedAdd(total.calls, row.calls);
      total.failures = base::SaturatedAdd(total.failures, row.failures);
      total.noSendOk = base::SaturatedAdd(total.noSendOk, row.noSendOk);
      total.noReceiveOk = base::SaturatedAdd(total.noReceiveOk, row.noReceiveOk);
      total.neither = base::SaturatedAdd(total.neither, row.neither);
      total.noConnectTime = base::SaturatedAdd(total.noConnectTime, row.noConnectTime);
      // The first failure date found seeds the total, and later ones replace it only when more
      // recent.
      if (row.lastFailure && (!total.lastFailure || *row.lastFailure > *total.lastFailure)) {
        total.lastFailure = row.lastFailure;
      }
    }
    table.totals = std::vector<Cell>{Cell{},
                                     total.calls,
                                     total.failures,
                                     total.noSendOk,
                                     total.noReceiveOk,
                                     total.neither,
                                     total.noConnectTime,
                                     total.lastFailure ? Cell{*total.lastFailure} : Cell{}};
  } else if (request.view == "days") {
    // Asking for nodes splits each day into one row per requested node, so 3 days and 2 nodes give
    // 6 rows.
    const bool perNode = !request.nodes.empty();
    table.columns = DayColumns(perNode);
    DayFigures total;
    for (const DayRow& day : results.days) {
      // Each day's own figures are added once, whether or not the day is split into node rows
      // below.
      analysis::AddTotals(total, day.figures);
      if (!perNode) {
        std::vector<Cell> cells = {day.date, day.hasDayFile};
        AddFigures(cells, day.figures);
        table.rows.push_back(std::move(cells));
        continue;
      }
      for (int64_t node : request.nodes) {
        const auto found = std::find_if(day.byNode.begin(), day.byNode.end(),
                                        [&](const DayNodeFigures& f) { return f.node == node; });
        std::vector<Cell> cells = {day.date, node, day.hasDayFile};
        // A requested node that did not call that day still gets a row, with zero figures.
        AddFigures(cells, found == day.byNode.end() ? DayFigures{} : found->figures);
        table.rows.push_back(std::move(cells));
      }
    }
    // The leading empty cells stand for the date, the node when that column exists, and the day
    // file flag, so the sums land under their own headings.
    std::vector<Cell> cells = {Cell{}};
    if (perNode) cells.push_back(Cell{});
    cells.push_back(Cell{});
    AddFigures(cells, total);
    table.totals = std::move(cells);
  } else if (request.view == "hours") {
    table.columns = HourColumns();
    HourRow total;
    for (const HourRow& row : results.hours) {
      std::vector<Cell> cells = {row.node};
      // Calls without a start time fall in no hour but still count: 2 of those plus 3 at hour 7
      // and 4 at hour 22 make 9.
      int64_t calls = row.noTime;
      for (std::size_t hour = 0; hour < 24; ++hour) {
        cells.push_back(row.calls[hour]);
        calls = base::SaturatedAdd(calls, row.calls[hour]);
        total.calls[hour] = base::SaturatedAdd(total.calls[hour], row.calls[hour]);
      }
      total.noTime = base::SaturatedAdd(total.noTime, row.noTime);
      cells.push_back(row.noTime);
      cells.push_back(calls);
      table.rows.push_back(std::move(cells));
    }
    std::vector<Cell> cells = {Cell{}};
    // Built up from the column totals in the same way as a row, starting with the calls that have
    // no time.
    int64_t calls = total.noTime;
    for (int64_t count : total.calls) {
      cells.push_back(count);
      calls = base::SaturatedAdd(calls, count);
    }
    cells.push_back(total.noTime);
    cells.push_back(calls);
    table.totals = std::move(cells);
  } else if (request.view == "health") {
    // This view sets no totals row.
    table.columns = HealthColumns();
    for (const HealthRow& row : AssessHealth(results, request.health).nodes) {
      table.rows.push_back(HealthCells(row));
    }
  } else {
    // Any view name without a branch above, "calls" included, produces the nodes table, and the
    // name is set to match.
    table.name = "nodes";
    table.columns = NodeColumns();
    for (const NodeRow& row : results.nodes) table.rows.push_back(NodeCells(row, false));
    table.totals = NodeCells(results.totals, true);
    // Must follow the totals assignment, since the comparison extends that row. Without a previous
    // period the plain columns remain.
    if (request.comparePrevious && results.previous) AddComparedCells(table, results);
  }
  OrderRows(table, request);
  return table;
}

}  // namespace tresk::report_command
