// The text format: a header saying what was read, then the view's table, boxed on a terminal
// and plain elsewhere. Figures are rounded to one decimal here only.

#include <algorithm>
#include <cstdio>

#include "report_command/figure_text.h"
#include "report_command/format_writers.h"
#include "report_command/period.h"

namespace tresk::report_command {

namespace {

// The width at which the header's lists wrap. The table does not look at it.
constexpr std::size_t kLineWidth = 80;
// The longest label given here, "No day file:", has 12 characters, so at least one blank stays
// before the first item.
constexpr std::size_t kLabelWidth = 13;

// Names come from the host's tree: no byte of them may reach a terminal as a control.
std::string Visible(std::string_view text) {
  // Works on a copy, byte by byte. Bytes from 0x80 up pass unchanged, so names in UTF-8 or a code
  // page survive; without the cast to unsigned they could compare as negative and all turn into
  // "?".
  std::string shown(text);
  for (char& c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = '?';
  }
  return shown;
}

// label, then the items separated by ", ", wrapped under the first item.
void AddListLines(std::vector<std::string>& lines, std::string_view label,
                  const std::vector<std::string>& items) {
  std::string line(label);
  // This also cuts: a label longer than kLabelWidth would lose its end.
  line.resize(kLabelWidth, ' ');
  const std::string indent(kLabelWidth, ' ');
  bool first = true;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // The comma is part of the item when its width is tested, so a line that ends in a comma still
    // fits the width.
    const std::string item = items[i] + (i + 1 < items.size() ? "," : "");
    // The 1 is the blank before the item. An item too wide for any line is not split: it is put
    // alone on a line, which then runs over.
    if (!first && line.size() + 1 + item.size() > kLineWidth) {
      lines.push_back(line);
      line = indent;
      first = true;
    }
    if (!first) line += ' ';
    line += item;
    first = false;
  }
  // With no items this still adds a line, the label alone, so callers that want "none" must pass
  // it as an item.
  lines.push_back(line);
}

// Runs of consecutive dates as "first to last".
std::vector<std::string> DateRanges(const std::vector<Date>& dates) {
  std::vector<std::string> items;
  // Expects ascending dates: a repeated or earlier date ends the run. 30 April, 1 May and 4 May
  // give two items, the first a range, because the comparison counts days and so runs on across
  // the end of a month or year.
  for (std::size_t i = 0; i < dates.size();) {
    std::size_t j = i;
    while (j + 1 < dates.size() && std::chrono::sys_days{dates[j + 1]} ==
                                       std::chrono::sys_days{dates[j]} + std::chrono::days{1}) {
      ++j;
    }
    items.push_back(j == i ? IsoDate(dates[i]) : IsoDate(dates[i]) + " to " + IsoDate(dates[j]));
    i = j + 1;
  }
  return items;
}

// The day of the year of a day file's name (netlog<yy>.<ddd>), -1 for another name.
int DayOfDayFile(std::string_view name) {
  // Twelve characters are "netlog", two for the year, the dot and three digits: "netlog24.045"
  // gives 45. The letters before the dot are not tested here; FileItems compares them between
  // neighbours.
  if (name.size() != 12 || name[8] != '.') return -1;
  int day = 0;
  for (char c : name.substr(9)) {
    if (c < '0' || c > '9') return -1;
    day = day * 10 + (c - '0');
  }
  return day;
}

// The files' names without their common directory, runs of consecutive day files as
// "first to last"; the directory comes last.
std::vector<std::string> FileItems(const std::vector<std::string>& files) {
  std::string directory;
  bool common = !files.empty();
  for (const std::string& file : files) {
    // A name without a backslash has the empty directory. That can be common to all files too, but
    // then nothing is cut off and no directory is shown.
    const std::size_t cut = file.rfind('\\');
    const std::string dir = cut == std::string::npos ? "" : file.substr(0, cut);
    // Comparing addresses picks out the first file, whose directory the others are measured
    // against.
    if (&file == &files.front()) directory = dir;
    if (dir != directory) common = false;
  }
  std::vector<std::string> names;
  names.reserve(files.size());
  for (const std::string& file : files) {
    // The 1 takes off the backslash after the directory.
    names.push_back(common && !directory.empty() ? file.substr(directory.size() + 1) : file);
  }
  std::vector<std::string> items;
  for (std::size_t i = 0; i < names.size();) {
    std::size_t j = i;
    // The next name must be the following day and agree in its first nine characters, up to the
    // dot, so a run stays within one year. The test for 0 or more is needed because another name
    // gives -1, and -1 + 1 would match a day 000. Days 031, 032 and 034 of one year become "031 to
    // 032" and 034, each with its full name.
    while (j + 1 < names.size() && DayOfDayFile(names[j]) >= 0 &&
           DayOfDayFile(names[j + 1]) == DayOfDayFile(names[j]) + 1 &&
           names[j + 1].compare(0, 9, names[j], 0, 9) == 0) {
      ++j;
    }
    items.push_back(Visible(j == i ? names[i] : names[i] + " to " + names[j]));
    i = j + 1;
  }
  // For an empty list of files; it also keeps items.back() below valid.
  if (items.empty()) items.push_back("none");
  if (common && !directory.empty()) items.back() += " (in " + Visible(directory) + ")";
  return items;
}

}  // namespace

// The host name goes through Visible here and the file names in FileItems, so the lines can be
// printed as they are.
std::vector<std::string> TextHeaderLines(const ReportHeader& header) {
  std::vector<std::string> lines;
  AddListLines(lines, "Host:", {Visible(header.host)});
  const int64_t days = DaysIn(header.period);
  AddListLines(lines, "Period:",
               {IsoDate(header.period.from) + " to " + IsoDate(header.period.to) + " (" +
                std::to_string(days) + (days == 1 ? " day)" : " days)")});
  AddListLines(lines, "Files read:", FileItems(header.files));
  return lines;
}

// The missing days and the undated count are shown even when there are none, so a reader sees that
// they were looked at; the other two lines appear only when they have something to say.
std::vector<std::string> TextCountLines(const ReportHeader& header) {
  std::vector<std::string> lines;
  std::vector<std::string> missing = DateRanges(header.daysWithoutFile);
  if (missing.empty()) missing.push_back("none");
  AddListLines(lines, "No day file:", missing);
  // Days whose calls are read from the logs only, apart: not lost, not archived yet.
  if (!header.daysOnlyInLogs.empty()) {
    AddListLines(lines, "Logs only:", DateRanges(header.daysOnlyInLogs));
  }
  lines.push_back("Undated records: " + std::to_string(header.undatedRecords));
  if (header.recordsWithoutNode > 0) {
    lines.push_back("Records without a node number: " + std::to_string(header.recordsWithoutNode));
  }
  return lines;
}

namespace {

std::vector<std::string> HeaderLines(const ReportHeader& header) {
  std::vector<std::string> lines = TextHeaderLines(header);
  for (std::string& line : TextCountLines(header)) lines.push_back(std::move(line));
  return lines;
}

// Turns one cell into text by the type it holds; the format matters only for false and for a cell
// that holds none of the types tested.
std::string CellText(const Cell& cell, CellFormat format) {
  if (const auto* i = std::get_if<int64_t>(&cell)) return std::to_string(*i);
  if (const auto* d = std::get_if<double>(&cell)) {
    // Text with one decimal; a figure that gives no text is drawn as "-", like a missing one.
    const std::string text = FigureText(*d, 1);
    return text.empty() ? "-" : text;
  }
  if (const auto* date = std::get_if<Date>(&cell)) return IsoDate(*date);
  if (const auto* flag = std::get_if<bool>(&cell)) {
    // A false Answer is "no"; in a column of another format false reads "none".
    return *flag ? "yes" : (format == CellFormat::Answer ? "no" : "none");
  }
  // An empty flag or calendar date stays blank, while an empty cell of another format shows "-".
  return format == CellFormat::Flag || format == CellFormat::CalendarDate ? "" : "-";
}

// A column as it is drawn: the hours of the grid make one.
struct Shown {
  // cells and widths run in parallel, one entry per drawn row. The widths are kept apart because a
  // shade in UTF-8 takes three bytes but one column, so the size of the string would pad the grid
  // wrongly.
  std::string heading;
  bool right = true;
  std::size_t width = 0;
  std::vector<std::string> cells;   // rows, then the totals row
  std::vector<std::size_t> widths;  // display width of each cell
};

// Columns one hour takes in the grid.
constexpr std::size_t kShadeWidth = 2;

std::string ShadeCell(int64_t count, int64_t busiest, const BoxChars& chars) {
  if (count <= 0 || busiest <= 0) return std::string(kShadeWidth, ' ');
  // Rounds the quarter up, so a count exactly on a boundary takes the lighter shade. With a
  // busiest cell of 10, a count of 5 gives (20 + 9) / 10 - 1 = 1, "up to 1/2", and 6 gives (24 +
  // 9) / 10 - 1 = 2. The minimum keeps a count above busiest within the four shades.
  const int64_t level = std::min<int64_t>(3, (4 * count + busiest - 1) / busiest - 1);
  std::string cell;
  for (std::size_t i = 0; i < kShadeWidth; ++i)
    cell += chars.shades[static_cast<std::size_t>(level)];
  return cell;
}

// Lays out each column's text and width before a line is drawn, since a width depends on all of
// its rows. busiest is handed back for the legend.
std::vector<Shown> ShownColumns(const ViewTable& table, const BoxChars& chars, int64_t& busiest) {
  std::vector<const std::vector<Cell>*> rows;
  for (const auto& row : table.rows) rows.push_back(&row);
  // The totals row goes last, so an index of shownRows or more means totals. These are pointers
  // into the table, which stays unchanged meanwhile.
  if (table.totals) rows.push_back(&*table.totals);
  const std::size_t shownRows = table.rows.size();

  // Only the nodes' rows set this scale. The totals are sums over nodes and get a scale of their
  // own, or they would make the nodes' cells look faint.
  busiest = 0;
  for (std::size_t c = 0; c < table.columns.size(); ++c) {
    if (table.columns[c].format != CellFormat::Shade) continue;
    for (std::size_t r = 0; r < shownRows; ++r) {
      if (const auto* i = std::get_if<int64_t>(&(*rows[r])[c])) busiest = std::max(busiest, *i);
    }
  }
  int64_t busiestTotal = 0;
  if (table.totals) {
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
      if (table.columns[c].format != CellFormat::Shade) continue;
      if (const auto* i = std::get_if<int64_t>(&(*table.totals)[c])) {
        busiestTotal = std::max(busiestTotal, *i);
      }
    }
  }

  std::vector<Shown> shown;
  for (std::size_t c = 0; c < table.columns.size(); ++c) {
    const Column& column = table.columns[c];
    if (column.format == CellFormat::Shade) {
      // Consecutive hours make one column, labelled every second hour.
      if (c == 0 || table.columns[c - 1].format != CellFormat::Shade) {
        // Starts a grid at the first of a run of Shade columns; the hours after it find it as
        // shown.back().
        Shown grid;
        grid.right = false;
        grid.cells.assign(rows.size(), "");
        grid.widths.assign(rows.size(), 0);
        shown.push_back(std::move(grid));
      }
      Shown& grid = shown.back();
      // The width so far is 0, 2, 4, 6 and so on, so every second hour is a multiple of 4 and adds
      // a label, padded or cut to the four columns of two hours.
      if (grid.widths.empty() || grid.widths.front() % (2 * kShadeWidth) == 0) {
        std::string label = column.heading;
        label.resize(2 * kShadeWidth, ' ');
        grid.heading += label;
      }
      for (std::size_t r = 0; r < rows.size(); ++r) {
        const auto* count = std::get_if<int64_t>(&(*rows[r])[c]);
        const bool totals = r >= shownRows;
        // A cell without a count is drawn as blanks, like a count of 0, so the hours stay aligned.
        grid.cells[r] += ShadeCell(count ? *count : 0, totals ? busiestTotal : busiest, chars);
        grid.widths[r] += kShadeWidth;
      }
      grid.width = grid.widths.empty() ? grid.heading.size() : grid.widths.front();
      // With an odd number of hours the heading is the wider: three hours take 6 columns, their
      // two labels 8.
      grid.width = std::max(grid.width, grid.heading.size());
      continue;
    }
    Shown one;
    one.heading = column.heading;
    // Numbers are set to the right so that their digits line up; other formats start at the left.
    one.right = column.format == CellFormat::Integer || column.format == CellFormat::Decimal;
    for (std::size_t r = 0; r < rows.size(); ++r) {
      one.cells.push_back(CellText((*rows[r])[c], column.format));
      // Bytes stand for columns here, which holds for plain ASCII text only.
      one.widths.push_back(one.cells.back().size());
    }
    shown.push_back(std::move(one));
  }
  if (table.totals && !shown.empty()) {
    // The label replaces whatever the totals row holds in the first column. It goes in before the
    // widths are taken below, so a long label widens the column.
    shown.front().cells.back() = table.totalsLabel;
    shown.front().widths.back() = table.totalsLabel.size();
  }
  for (Shown& column : shown) {
    column.width = std::max(column.width, column.heading.size());
    for (std::size_t w : column.widths) column.width = std::max(column.width, w);
  }
  return shown;
}

// textWidth is the width on screen, not the bytes of text. Text wider than the column is returned
// whole, without fill.
std::string Padded(const std::string& text, std::size_t width, std::size_t textWidth, bool right) {
  const std::string fill(width > textWidth ? width - textWidth : 0, ' ');
  return right ? fill + text : text + fill;
}

// A piece is a string, not a char, because a line character in UTF-8 has several bytes.
std::string Repeated(const std::string& piece, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += piece;
  return out;
}

void AddTableLines(std::vector<std::string>& lines, const ViewTable& table,
                   const TextStyle& style) {
  const BoxChars& chars = BoxCharsOf(style.charset);
  int64_t busiest = 0;
  const std::vector<Shown> shown = ShownColumns(table, chars, busiest);
  const std::size_t rowCount = table.rows.size() + (table.totals ? 1 : 0);

  // A horizontal line uses the same widths as the rows, with its middle piece where they have a
  // separator, so the borders meet.
  auto rule = [&](const std::string& left, const std::string& middle, const std::string& right) {
    std::string line = left;
    for (std::size_t c = 0; c < shown.size(); ++c) {
      if (c > 0) line += middle;
      line += Repeated(chars.horizontal, shown[c].width);
    }
    return line + right;
  };
  // text gives the padded text of one column, so the heading and the rows share one way of drawing
  // separators. A plain line loses its trailing blanks; a boxed one must keep them to hold its
  // right border in place.
  auto row = [&](auto text) {
    std::string line = style.boxed ? chars.vertical : "";
    for (std::size_t c = 0; c < shown.size(); ++c) {
      if (c > 0) line += style.boxed ? chars.vertical : "  ";
      line += text(shown[c]);
    }
    if (style.boxed) {
      line += chars.vertical;
    } else {
      while (!line.empty() && line.back() == ' ') line.pop_back();
    }
    return line;
  };

  if (style.boxed) lines.push_back(rule(chars.topLeft, chars.topTee, chars.topRight));
  lines.push_back(
      row([](const Shown& c) { return Padded(c.heading, c.width, c.heading.size(), c.right); }));
  if (style.boxed) lines.push_back(rule(chars.leftTee, chars.cross, chars.rightTee));
  for (std::size_t r = 0; r < rowCount; ++r) {
    // Sets the totals apart. When they are the only row, the rule under the heading already does
    // this.
    if (table.totals && r + 1 == rowCount && style.boxed && r > 0) {
      lines.push_back(rule(chars.leftTee, chars.cross, chars.rightTee));
    }
    lines.push_back(
        row([&](const Shown& c) { return Padded(c.cells[r], c.width, c.widths[r], c.right); }));
  }
  if (style.boxed) lines.push_back(rule(chars.bottomLeft, chars.bottomTee, chars.bottomRight));

  const bool grid = std::any_of(table.columns.begin(), table.columns.end(),
                                [](const Column& c) { return c.format == CellFormat::Shade; });
  if (grid) {
    lines.push_back("");
    lines.push_back("Each cell: a node's calls in that hour, against the busiest cell (" +
                    std::to_string(busiest) + (busiest == 1 ? " call):" : " calls):"));
    // These bounds are those of ShadeCell; change both together.
    lines.push_back("  " + chars.shades[0] + " up to 1/4  " + chars.shades[1] + " up to 1/2  " +
                    chars.shades[2] + " up to 3/4  " + chars.shades[3] +
                    " more (Total: of its busiest cell)");
  }
}

// The columns of the nodes and health views in text unless --wide asks for all of them: those
// that fit 80 columns with room for figures wider than their headings. The rest stay in CSV,
// TSV, JSON, the page and --wide: of the nodes, the first call, connect and outbound seconds
// and max packet; of their health, the failures and calls before (in the rates), and the rules
// that found a node (its reasons follow the table in words).
ViewTable FittedToEightyColumns(ViewTable table) {
  static const std::vector<std::string> kShown = {"node",        "last_call",    "calls",
                                                  "failures",    "failure_rate", "kb_sent",
                                                  "kb_received", "cost_share",   "net_cps"};
  // Beside the period before (--compare): the counts with theirs, the kilobytes' changes.
  static const std::vector<std::string> kShownCompared = {"node",
                                                          "calls",
                                                          "previous_calls",
                                                          "calls_change",
                                                          "failures",
                                                          "previous_failures",
                                                          "failures_change",
                                                          "kb_sent",
                                                          "kb_sent_change",
                                                          "kb_received",
                                                          "kb_received_change"};
  static const std::vector<std::string> kShownHealth = {
      "node",        "attention", "calls",          "failure_rate",        "previous_failure_rate",
      "rate_change", "last_call", "last_completed", "days_since_completed"};
  // A comparison is recognised by its previous_calls column, not by the request. The health view
  // is picked by name first, so it is not affected.
  const bool compared = std::any_of(table.columns.begin(), table.columns.end(),
                                    [](const Column& c) { return c.name == "previous_calls"; });
  const std::vector<std::string>& fitted =
      table.name == "health" ? kShownHealth : (compared ? kShownCompared : kShown);
  std::vector<std::size_t> kept;
  // Goes through the table's columns, so their order is the table's and not that of the list; a
  // listed name the table lacks is passed over.
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    if (std::find(fitted.begin(), fitted.end(), table.columns[i].name) != fitted.end()) {
      kept.push_back(i);
    }
  }
  auto keep = [&](std::vector<Cell>& cells) {
    std::vector<Cell> picked;
    picked.reserve(kept.size());
    // Takes for granted that each row has a cell for each column. Rows, totals and columns are cut
    // by the same indexes, so they still match afterwards.
    for (std::size_t i : kept) picked.push_back(cells[i]);
    cells = std::move(picked);
  };
  std::vector<Column> columns;
  columns.reserve(kept.size());
  for (std::size_t i : kept) columns.push_back(table.columns[i]);
  table.columns = std::move(columns);
  for (std::vector<Cell>& row : table.rows) keep(row);
  if (table.totals) keep(*table.totals);
  return table;
}

}  // namespace

// Collects the whole report as lines, header, table, then what follows the table in some views,
// and joins them at the end.
std::string WriteText(const ReportResults& results, const ViewRequest& request,
                      const TextStyle& style) {
  std::vector<std::string> lines = HeaderLines(results.header);
  lines.push_back("");
  ViewTable table = BuildViewTable(results, request);
  // Narrows this table only; results keeps all its figures for the lines added below.
  if ((table.name == "nodes" || table.name == "health") && !request.wide) {
    table = FittedToEightyColumns(std::move(table));
  }
  AddTableLines(lines, table, style);
  if (table.name == "failures") {
    std::vector<int64_t> nodes;
    // The first cell of a failures row must hold the node number as an integer, or std::get
    // throws. The nodes go on in the order of the table's rows.
    for (const std::vector<Cell>& row : table.rows) nodes.push_back(std::get<int64_t>(row[0]));
    for (std::string& line : LastLineGroupLines(results, nodes)) lines.push_back(std::move(line));
  }
  if (table.name == "health") {
    // The findings are worked out from the results, so columns left out of the table do not matter
    // to them.
    for (std::string& line : HealthFindingLines(AssessHealth(results, request.health))) {
      lines.push_back(std::move(line));
    }
  }
  std::string out;
  for (const std::string& line : lines) {
    out += line;
    out += '\n';
  }
  return out;
}

}  // namespace tresk::report_command
