#include "report_command/sqlite_writer.h"

#ifdef TRESK_HAVE_SQLITE

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "base/run_error.h"
#include "report_command/call_rows.h"
#include "report_command/period.h"
#include "report_command/shown_text.h"

namespace tresk::report_command {

namespace {

// Makes an SQL identifier, doubling each quote inside it: a"b becomes "a""b".
std::string Quoted(std::string_view name) {
  std::string quoted = "\"";
  for (char c : name) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

// Dates are stored as ISO text, which sorts in date order; a format without a case of its own is
// declared INTEGER.
std::string SqlType(CellFormat format) {
  switch (format) {
    case CellFormat::Decimal:
      return "REAL";
    case CellFormat::CalendarDate:
      return "TEXT";
    default:
      return "INTEGER";
  }
}

class Statement {
 public:
  Statement(sqlite3* db, const std::string& sql, const std::string& name) : db_(db), name_(name) {
    // A failed prepare leaves statement_ null, so nothing is left to finalize when this throws and
    // the destructor does not run.
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement_, nullptr) != SQLITE_OK) Fail();
  }
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // The Bind overloads are picked by the type of the value, which is how BindCell handles each
  // alternative of a variant. Positions count from 1.
  void Bind(int at, std::monostate) { sqlite3_bind_null(statement_, at); }
  void Bind(int at, int64_t value) { sqlite3_bind_int64(statement_, at, value); }
  void Bind(int at, double value) { sqlite3_bind_double(statement_, at, value); }
  void Bind(int at, bool value) { sqlite3_bind_int(statement_, at, value ? 1 : 0); }
  void Bind(int at, Date value) { Bind(at, IsoDate(value)); }
  void Bind(int at, std::string_view text) {
    // SQLITE_TRANSIENT makes the library copy the text during the call, so a temporary string,
    // such as the one IsoDate returns above, may go right after it.
    sqlite3_bind_text(statement_, at, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  // Text that stays as it is until the statement has run: not copied.
  void BindKept(int at, std::string_view text) {
    sqlite3_bind_text(statement_, at, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
  }
  void Bind(int at, const std::string& text) { Bind(at, std::string_view(text)); }
  template <typename Variant>
  void BindCell(int at, const Variant& cell) {
    std::visit([&](const auto& value) { Bind(at, value); }, cell);
  }
  std::size_t parameters() const {
    return static_cast<std::size_t>(sqlite3_bind_parameter_count(statement_));
  }
  // Every parameter is bound anew before each run.
  void Run() {
    // An insert gives no rows, so anything but SQLITE_DONE is a failure.
    if (sqlite3_step(statement_) != SQLITE_DONE) Fail();
    // The reset readies the statement for another run but leaves its old values bound, so a
    // parameter that was skipped would repeat the value of the row before.
    sqlite3_reset(statement_);
  }

 private:
  [[noreturn]] void Fail() {
    throw base::RunError(sqlite3_errmsg(db_), name_, "while writing the database");
  }
  sqlite3* db_;
  std::string name_;
  sqlite3_stmt* statement_ = nullptr;
};

// A failed call's lines as the database holds them: each shown harmless, ended by "\n"; nothing
// for a call that did not fail.
class LogLinesText : public CallRowBytes {
 public:
  // Nothing is needed here, as RowBytes makes the file's cell from shownFile_.
  std::string FileField(std::string_view) const override { return {}; }
  void Append(const CallRow& row, std::string_view, std::string& into) const override {
    if (!row.failed) return;
    // The last line is ended too: lines a and b become "a\nb\n".
    for (const std::string& line : LogLinesOf(row)) (into += line) += '\n';
  }
};

// One call's cells as the database takes them, kept until the statement that inserts it runs:
// its texts are bound from `text` without a copy.
struct PendingCall {
  // A text is kept as an offset and a size rather than a pointer, since `text` may move in memory
  // as later cells add to it. Texts of 10 and 8 bytes are held as (0, 10) and (10, 8).
  struct Cell {
    enum class Kind : uint8_t { Null, Integer, Real, Text } kind = Kind::Null;
    int64_t integer = 0;
    double real = 0;
    std::size_t at = 0, size = 0;  // of the text in `text`
  };
  // In the order of the table's columns, with log_lines last; there must be one for each column,
  // NULLs included, as InsertPending binds them by position alone.
  std::vector<Cell> cells;
  std::string text;
};

// Expects its rows between Begin and End. If End is not reached, the destructor closes the
// database with the transaction uncommitted.
class SqliteCallWriter : public CallWriter {
 public:
  SqliteCallWriter(ByteOutput& out, const ViewRequest& request)
      : request_(request), name_(out.name()), pending_(kCallsAStatement) {
    // The library's count of the memory it holds takes a lock at each allocation; this
    // process reads none of it. It is set before the library starts, or not at all.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    // SQLITE_OPEN_NOMUTEX leaves out the connection's own locking, so only one thread at a time
    // may use this writer.
    if (sqlite3_open_v2(out.temporary().string().c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
      // A failed open usually still gives a handle, which holds the message and has to be closed.
      // The message is copied first because it belongs to the connection.
      const std::string message = db_ ? sqlite3_errmsg(db_) : "cannot open";
      sqlite3_close(db_);
      throw base::RunError(message, name_, "while making the database");
    }
    // One transaction without a journal: the file is a temporary until it is renamed, and
    // one that is not finished is removed, never read. The largest pages make the fewest
    // pages to fill, split and write for the calls' many rows.
    Execute(
        "PRAGMA page_size = 65536; PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; "
        "PRAGMA locking_mode = EXCLUSIVE; PRAGMA cache_size = -16384; BEGIN");
    std::string columns;
    for (const CallColumn& column : CallColumns()) {
      columns += Quoted(column.name) + " " + CallType(column.name) + ", ";
    }
    Execute("CREATE TABLE calls (" + columns + "log_lines TEXT)");
    // Prepared only now, because SQLite resolves the table's name while preparing.
    insertCalls_ = InsertCalls(kCallsAStatement);
    insertCall_ = InsertCalls(1);
  }
  ~SqliteCallWriter() override {
    // The statements go first: sqlite3_close refuses to close a connection that still has
    // unfinalized ones.
    insertCalls_.reset();
    insertCall_.reset();
    sqlite3_close(db_);
  }

  void Begin(const ReportHeader&) override {}

  void Row(const CallRow& row) override {
    std::string lines;
    logLines_.Append(row, {}, lines);
    RowBytes(row, lines);
  }

  // Lets the caller make the log lines itself and pass them to RowBytes; Row uses the same object,
  // so both ways store the same text.
  const CallRowBytes* rowBytes() const override { return &logLines_; }
  void RowBytes(const CallRow& row, std::string_view lines) override {
    // The name is compared by address, which spares converting it for every row. Each file's name
    // therefore has to stay at an address of its own while rows arrive.
    if (row.file.data() != file_.data()) {
      file_ = row.file;
      shownFile_ = ShownText(row.file);
    }
    // The slot keeps the capacity of the calls it held before, so after the first round of slots
    // few rows allocate. The lines are copied into it, so the caller may reuse its buffer on
    // return.
    PendingCall& call = pending_[pendingCount_];
    call.cells.clear();
    call.text.clear();
    auto text = [&](std::string_view bytes) {
      // The cell is added before the bytes, while the size of call.text is still the offset where
      // they will start.
      call.cells.push_back({PendingCall::Cell::Kind::Text, 0, 0, call.text.size(), bytes.size()});
      call.text += bytes;
    };
    // The cells must come in the order of CallColumns, which made the table's columns.
    VisitCallCells(row, shownFile_, [&](const auto& value) {
      using Value = std::decay_t<decltype(value)>;
      if constexpr (std::is_same_v<Value, std::monostate>) {
        call.cells.push_back({});
      } else if constexpr (std::is_same_v<Value, std::string_view>) {
        text(value);
      } else if constexpr (std::is_same_v<Value, double>) {
        call.cells.push_back({PendingCall::Cell::Kind::Real, 0, value, 0, 0});
      } else {
        call.cells.push_back(
            {PendingCall::Cell::Kind::Integer, static_cast<int64_t>(value), 0, 0, 0});
      }
    });
    // A failed call without lines gets an empty text, while one that did not fail gets NULL, so
    // the two can be told apart.
    if (row.failed) {
      text(lines);
    } else {
      call.cells.push_back({});
    }
    // With 150 calls, two full sets of 64 are inserted from here and the last 22 wait for End.
    if (++pendingCount_ == kCallsAStatement) InsertPending(*insertCalls_);
  }

  void End(const ReportResults& results) override {
    // For the calls view the calls table already is the view, so no second table is made.
    if (request_.view != "calls") WriteView(BuildViewTable(results, request_));
    WritePeriod(results.header);
    InsertPending(*insertCall_);
    // Built after the last insert, so that each index is made once from all the rows instead of
    // being updated for every one.
    Execute("CREATE INDEX calls_date ON calls (date); CREATE INDEX calls_node ON calls (node)");
    // Both statements must be finalized before the close below, which would otherwise fail as
    // busy.
    insertCalls_.reset();
    insertCall_.reset();
    Execute("COMMIT");
    if (sqlite3_close(db_) != SQLITE_OK) {
      throw base::RunError(sqlite3_errmsg(db_), name_, "while closing the database");
    }
    // The destructor closes db_ again, which does nothing for a null handle.
    db_ = nullptr;
  }

 private:
  // Calls inserted by one statement: fewer runs of the statement, each adding many rows.
  static constexpr std::size_t kCallsAStatement = 64;

  // Each row has a place for every call column and one more for log_lines. With 3 call columns and
  // 2 calls the values would be (?, ?, ?, ?), (?, ?, ?, ?).
  std::unique_ptr<Statement> InsertCalls(std::size_t calls) {
    std::string row = "(?";
    for (std::size_t i = 0; i < CallColumns().size(); ++i) row += ", ?";
    row += ")";
    std::string rows;
    for (std::size_t i = 0; i < calls; ++i) rows += (i == 0 ? "" : ", ") + row;
    return std::make_unique<Statement>(db_, "INSERT INTO calls VALUES " + rows, name_);
  }

  // The pending calls, through `insert` as many at a time as it takes.
  void InsertPending(Statement& insert) {
    const std::size_t columns = CallColumns().size() + 1;
    // Worked out from the statement itself: if a row had 13 places, the 832 parameters of the
    // large insert would give 64 calls, and the 13 of the small one a single call.
    const std::size_t each = insert.parameters() / columns;
    // pendingCount_ must be a multiple of `each`, since the loop inside always takes that many
    // slots. The large insert is used only when all the slots are full, and the small one fits any
    // count, including 0.
    for (std::size_t first = 0; first < pendingCount_; first += each) {
      // The position runs on across the rows of one statement: with 5 places a row, the second
      // call starts at 6.
      int at = 0;
      for (std::size_t c = first; c < first + each; ++c) {
        const PendingCall& call = pending_[c];
        for (const PendingCall::Cell& cell : call.cells) {
          switch (cell.kind) {
            case PendingCall::Cell::Kind::Null:
              insert.Bind(++at, std::monostate{});
              break;
            case PendingCall::Cell::Kind::Integer:
              insert.Bind(++at, cell.integer);
              break;
            case PendingCall::Cell::Kind::Real:
              insert.Bind(++at, cell.real);
              break;
            case PendingCall::Cell::Kind::Text:
              // Bound without a copy, which holds because no slot is refilled before the statement
              // has run.
              insert.BindKept(++at, std::string_view(call.text).substr(cell.at, cell.size));
              break;
          }
        }
      }
      insert.Run();
    }
    pendingCount_ = 0;
  }

  // A column not named here is declared INTEGER, so a new one that holds text or fractions has to
  // be added. Otherwise SQLite would turn text that looks like a whole number into an integer.
  static std::string CallType(std::string_view column) {
    if (column == "kb_sent" || column == "kb_received") return "REAL";
    if (column == "date" || column == "time" || column == "direction" || column == "file") {
      return "TEXT";
    }
    return "INTEGER";
  }

  // Runs every statement in the string, stopping at the first that fails. The error text is
  // allocated by the library, so it is copied and then freed before the throw.
  void Execute(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      const std::string message = error ? error : sqlite3_errmsg(db_);
      sqlite3_free(error);
      throw base::RunError(message, name_, "while writing the database");
    }
  }

  void WriteView(const ViewTable& table) {
    std::string columns, places;
    for (const Column& column : table.columns) {
      columns += (columns.empty() ? "" : ", ") + Quoted(column.name) + " " + SqlType(column.format);
      places += places.empty() ? "?" : ", ?";
    }
    Execute("CREATE TABLE " + Quoted(table.name) + " (" + columns + ")");
    Statement insert(db_, "INSERT INTO " + Quoted(table.name) + " VALUES (" + places + ")", name_);
    for (const std::vector<Cell>& row : table.rows) {
      // Every row needs as many cells as the table has columns, since the statement keeps its
      // earlier bindings.
      for (std::size_t c = 0; c < row.size(); ++c) insert.BindCell(static_cast<int>(c + 1), row[c]);
      insert.Run();
    }
    // Only the key columns that the view has are indexed; a table t with a node column gets the
    // index t_node.
    for (const char* key : {"date", "node"}) {
      for (const Column& column : table.columns) {
        if (column.name != key) continue;
        Execute("CREATE INDEX " + Quoted(table.name + "_" + key) + " ON " + Quoted(table.name) +
                " (" + key + ")");
      }
    }
  }

  void WritePeriod(const ReportHeader& header) {
    Execute(
        "CREATE TABLE period (host TEXT, view TEXT, first_day TEXT, last_day TEXT, files TEXT, "
        "days_without_file TEXT, days_only_in_logs TEXT, undated_records INTEGER, "
        "records_without_node INTEGER)");
    // Puts one item on each line with no newline at the end; an empty list gives an empty text,
    // not NULL.
    auto joined = [](const auto& items, auto text) {
      std::string all;
      for (const auto& item : items) all += (all.empty() ? "" : "\n") + text(item);
      return all;
    };
    // Finalized on leaving this method, so it does not hold up the close in End.
    Statement insert(db_, "INSERT INTO period VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)", name_);
    insert.Bind(1, ShownText(header.host));
    insert.Bind(2, request_.view);
    insert.Bind(3, header.period.from);
    insert.Bind(4, header.period.to);
    insert.Bind(5, joined(header.files, [](const std::string& f) { return ShownText(f); }));
    insert.Bind(6, joined(header.daysWithoutFile, IsoDate));
    insert.Bind(7, joined(header.daysOnlyInLogs, IsoDate));
    insert.Bind(8, header.undatedRecords);
    insert.Bind(9, header.recordsWithoutNode);
    insert.Run();
  }

  ViewRequest request_;
  std::string name_;
  std::string_view file_;  // the rows' file, and its name as shown
  std::string shownFile_;
  LogLinesText logLines_;
  sqlite3* db_ = nullptr;
  std::unique_ptr<Statement> insertCalls_;  // kCallsAStatement calls at a time
  std::unique_ptr<Statement> insertCall_;   // the last calls, one at a time
  std::vector<PendingCall> pending_;        // kCallsAStatement, the first pendingCount_ in use
  std::size_t pendingCount_ = 0;
};

}  // namespace

bool SqliteBuilt() {
  return true;
}

std::unique_ptr<CallWriter> MakeSqliteWriter(ByteOutput& out, const ViewRequest& request) {
  return std::make_unique<SqliteCallWriter>(out, request);
}

}  // namespace tresk::report_command

#else

#include "base/run_error.h"

namespace tresk::report_command {

bool SqliteBuilt() {
  return false;
}

// Has the same signature as the real one, so callers build either way; SqliteBuilt lets them find
// out beforehand without catching the error.
std::unique_ptr<CallWriter> MakeSqliteWriter(ByteOutput&, const ViewRequest&) {
  throw base::RunError("this build of tresk has no SQLite", "--format sqlite",
                       "use a build with SQLite (libsqlite3-dev), or --format csv");
}

}  // namespace tresk::report_command

#endif
