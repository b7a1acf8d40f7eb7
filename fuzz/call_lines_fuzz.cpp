// Lines of arbitrary bytes read as the calls view reads them: each call's record must be the
// one the bare assembler gives, its start line the line that opened it, its kept lines the
// file's own lines from there within their bounds, the rest counted; and every kept line, made
// safe to show, is valid UTF-8 without a control character but the tab.

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/call_record.h"
#include "analysis/logged_calls.h"
#include "base/utf8.h"
#include "fuzz_support.h"
#include "report_command/shown_text.h"

using namespace tresk;
using namespace tresk::analysis;
using tresk::fuzz::Shown;

namespace {

struct Record {
  std::string text;
  uint64_t startLine;
  std::string lines;
  uint64_t linesCut;
};

// Lines as a reader gives them, with the readable bytes after each that the assembler may read.
template <typename Add>
void ForEachLine(const std::vector<std::string>& lines, Add add) {
  for (const std::string& line : lines) {
    const std::string padded = line + std::string(64, '\0');
    add(std::string_view(padded).substr(0, line.size()));
  }
}

void CheckShown(std::string_view line) {
  const std::string shown = report_command::ShownText(line);
  std::string_view rest = shown;
  while (!rest.empty()) {
    const std::size_t length = base::Utf8Length(rest);
    FUZZ_CHECK(length > 0, Shown(shown));
    const auto c = static_cast<uint8_t>(rest.front());
    FUZZ_CHECK(length > 1 || c >= 0x20 || c == '\t', Shown(shown));
    FUZZ_CHECK(c != 0x7F, Shown(shown));
    rest.remove_prefix(length);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (from <= bytes.size()) {
    const std::size_t end = std::min(bytes.find('\n', from), bytes.size());
    lines.emplace_back(bytes.substr(from, end - from));
    from = end + 1;
  }

  std::vector<std::string> bare;
  CallRecordAssembler assembler(
      CallRecordAssembler::Receiver([&](std::string_view record) { bare.emplace_back(record); }));
  ForEachLine(lines, [&](std::string_view line) { assembler.AddReaderLine(line); });
  assembler.Finish();

  std::vector<Record> logged;
  LoggedCallReader reader(
      [&](const LoggedCall& call) {
        logged.push_back(
            {std::string(call.record), call.startLine, std::string(call.lines), call.linesCut});
      },
      true);
  ForEachLine(lines, [&](std::string_view line) { reader.AddReaderLine(line); });
  reader.Finish();

  FUZZ_CHECK(logged.size() == bare.size(), Shown(bytes));
  uint64_t previousStart = 0;
  for (std::size_t i = 0; i < logged.size(); ++i) {
    const Record& call = logged[i];
    FUZZ_CHECK(call.text == bare[i], Shown(call.text));
    FUZZ_CHECK(call.startLine >= 1 && call.startLine <= lines.size(), Shown(bytes));
    FUZZ_CHECK(call.startLine > previousStart, Shown(bytes));
    previousStart = call.startLine;
    const std::string& first = lines[call.startLine - 1];
    FUZZ_CHECK(OpensCallRecord(first) || (call.startLine == 1 && call.text.front() != '*'),
               Shown(first));
    FUZZ_CHECK(call.lines.size() <= analysis::kMostKeptBytes, Shown(bytes));
    // The kept lines are the file's own from the start line, the last perhaps cut short.
    std::size_t kept = 0;
    std::string_view rest = call.lines;
    while (!rest.empty()) {
      const std::size_t end = rest.find('\n');
      FUZZ_CHECK(end != std::string_view::npos, Shown(call.lines));
      const std::string& own = lines[call.startLine - 1 + kept];
      FUZZ_CHECK(own.compare(0, end, rest.substr(0, end)) == 0 && end <= own.size(), Shown(own));
      CheckShown(rest.substr(0, end));
      rest.remove_prefix(end + 1);
      ++kept;
    }
    FUZZ_CHECK(kept <= analysis::kMostKeptLines, Shown(bytes));
    // Kept and cut make up the call's lines, up to the line that opens the next record (a
    // line cut short counts in both).
    uint64_t next = call.startLine + 1;
    while (next <= lines.size() && !OpensCallRecord(lines[next - 1])) ++next;
    const uint64_t span = next - call.startLine;
    FUZZ_CHECK(kept + call.linesCut == span || kept + call.linesCut == span + 1, Shown(bytes));
  }
  return 0;
}
