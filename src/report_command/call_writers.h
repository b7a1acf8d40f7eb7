#pragma once
// The calls view's writers: each takes the header known before the files are read, then the
// rows one at a time as the scan gives them, then the results (with the header's counts).
// Text, CSV and TSV write each row as it comes and hold none; JSON holds the rows, one per call
// of the period, and writes them at the end.

#include <memory>
#include <string_view>

#include "report_command/byte_output.h"
#include "report_command/call_rows.h"
#include "report_command/text_style.h"
#include "report_command/view_results.h"

namespace tresk::report_command {

class CallWriter {
 public:
  virtual ~CallWriter() = default;
  virtual void Begin(const ReportHeader& header) = 0;
  virtual void Row(const CallRow& row) = 0;
  virtual void End(const ReportResults& results) = 0;
  // A writer whose rows can be made beside it, in part or whole (CSV, TSV, the database's
  // lines of a failed call), gives what makes them, and then takes each row with its bytes in
  // order through RowBytes in place of Row.
  virtual const CallRowBytes* rowBytes() const { return nullptr; }
  virtual void RowBytes(const CallRow&, std::string_view) {}
};

// For text, csv, tsv and json; logLines puts a failed call's lines below its row in text.
std::unique_ptr<CallWriter> MakeCallWriter(std::string_view format, ByteOutput& out,
                                           const TextStyle& style, bool logLines);

}  // namespace tresk::report_command
