// One JSON object: its format version, the period, the files read, the undated records, the
// view's rows under the view's name and their totals. Numbers unrounded, integers as integers,
// dates as YYYY-MM-DD, a figure without a value (a rate over zero) as null.

#include "report_command/format_writers.h"
#include "report_command/json_parts.h"
#include "report_command/period.h"
#include "report_command/shown_text.h"

namespace tresk::report_command {

namespace {

// Raised whenever a key changes meaning or shape, so a reader can tell which it has: 2 since
// the hours became one array (by_hour) and days_without_file the days with no file and no call.
constexpr int kFormatVersion = 2;

Json CellJson(const Cell& cell) {
  if (const auto* i = std::get_if<int64_t>(&cell)) return *i;
  if (const auto* d = std::get_if<double>(&cell)) return *d;
  if (const auto* date = std::get_if<Date>(&cell)) return IsoDate(*date);
  if (const auto* flag = std::get_if<bool>(&cell)) return *flag;
  return nullptr;
}

Json RowJson(const ViewTable& table, const std::vector<Cell>& row, bool totals) {
  Json object = Json::object();
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    const std::string& name = table.columns[i].name;
    // A totals row has no node, date or day file of its own.
    if (totals && (name == "node" || name == "date" || name == "day_file")) continue;
    // The hours of the day (h00 to h23 in CSV) are one array of 24, hour 0 first.
    if (table.columns[i].format == CellFormat::Shade) {
      object["by_hour"].push_back(CellJson(row[i]));
      continue;
    }
    object[name] = CellJson(row[i]);
  }
  return object;
}

// How the failed calls of the row's node ended: the groups of their last lines.
Json LastLinesJson(const ReportResults& results, const std::vector<Cell>& row) {
  Json groups = Json::array();
  const int64_t node = std::get<int64_t>(row[0]);
  for (const FailureRow& failures : results.failures) {
    if (failures.node != node) continue;
    for (const LastLineGroup& group : failures.lastLines) {
      groups.push_back({{"line", ShownText(group.pattern)},
                        {"calls", group.calls},
                        {"latest", ShownText(group.latest)},
                        {"latest_date", IsoDate(group.latestDate)}});
    }
  }
  return groups;
}

}  // namespace

Json JsonHeaderObject(const ReportHeader& header, std::string_view view) {
  Json out = Json::object();
  out["format_version"] = kFormatVersion;
  out["host"] = header.host;
  out["view"] = view;
  out["period"] = {{"from", IsoDate(header.period.from)}, {"to", IsoDate(header.period.to)}};
  out["files"] = header.files;
  Json missing = Json::array();
  for (Date date : header.daysWithoutFile) missing.push_back(IsoDate(date));
  out["days_without_file"] = std::move(missing);
  Json logsOnly = Json::array();
  for (Date date : header.daysOnlyInLogs) logsOnly.push_back(IsoDate(date));
  out["days_only_in_logs"] = std::move(logsOnly);
  out["undated_records"] = header.undatedRecords;
  out["records_without_node"] = header.recordsWithoutNode;
  return out;
}

std::string JsonText(const Json& json) {
  // Names from a hostile tree may hold bytes that are not UTF-8: they are replaced, not fatal.
  return json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::string WriteJson(const ReportResults& results, const ViewRequest& request, const TextStyle&) {
  const ViewTable table = BuildViewTable(results, request);
  Json out = JsonHeaderObject(results.header, table.name);
  Json rows = Json::array();
  for (const std::vector<Cell>& row : table.rows) {
    rows.push_back(RowJson(table, row, false));
    if (table.name == "failures") rows.back()["last_lines"] = LastLinesJson(results, row);
  }
  if (table.name == "health") {
    const HealthFindings findings = AssessHealth(results, request.health);
    for (Json& row : rows) {
      const int64_t node = row["node"].get<int64_t>();
      for (const HealthRow& health : findings.nodes) {
        if (health.node == node) row["reasons"] = health.reasons;
      }
    }
    out["needs_attention"] = findings.AnyNodeNeedsAttention();
  }
  if (results.previous && (table.name == "health" || request.comparePrevious)) {
    const Period& before = results.previous->period;
    out["previous_period"] = {{"from", IsoDate(before.from)}, {"to", IsoDate(before.to)}};
  }
  out[table.name] = std::move(rows);
  if (table.totals) out["totals"] = RowJson(table, *table.totals, true);
  return JsonText(out);
}

}  // namespace tresk::report_command
