#pragma once
// Typical inputs of the scan: the lines of one call as a busy host logs them, and the call record
// the scan builds from them (first five characters dropped, chatter emptied, joined by CR LF).

#include <string>
#include <string_view>
#include <vector>

namespace tresk::bench {

inline const std::vector<std::string>& CallLines() {
  static const std::vector<std::string> lines = {
      "14:03*12-20-2026 14:03:11 Network Transfer with @1234 (2:250/1234@fidonet)",
      "14:03 ATDT 555-0172",
      " 118  CONNECT 14400/ARQ/V42bis",
      "14:03 EMSI handshake complete",
      "14:03 Remote system: BBS 1234, sysop 17",
      " 119  Remote options: Max Packet: 1024 bytes",
      "14:04 Pending for remote: 3 packets, 48211 bytes",
      " 120  Sending 48211 bytes",
      " 121  Bad CRC on block 36, retrying",
      "14:05 Send OK, 1730 cps",
      "14:05 received 129550 bytes",
      "14:06 RECEIVE OK, 1611 cps",
      " 122  Connect Time 312 seconds",
      "14:06 NO CARRIER",
  };
  return lines;
}

// The lines of the call after the scan's filter: the text from the sixth character on, or
// nothing for the chatter.
inline const std::string& TypicalRecord() {
  static const std::string record =
      "*12-20-2026 14:03:11 Network Transfer with @1234 (2:250/1234@fidonet)\r\n"
      "\r\n"
      " CONNECT 14400/ARQ/V42bis\r\n"
      "\r\n"
      " Remote system: BBS 1234, sysop 17\r\n"
      " Remote options: Max Packet: 1024 bytes\r\n"
      " Pending for remote: 3 packets, 48211 bytes\r\n"
      " Sending 48211 bytes\r\n"
      "\r\n"
      " Send OK, 1730 cps\r\n"
      " received 129550 bytes\r\n"
      " RECEIVE OK, 1611 cps\r\n"
      " Connect Time 312 seconds\r\n";
  return record;
}

// The record of the same call for another node, for benchmarks that spread calls over a table.
inline std::string RecordOfNode(int node) {
  std::string record = TypicalRecord();
  const std::string from = "@1234";
  std::string to = "@";
  to += std::to_string(node);
  record.replace(record.find(from), from.size(), to);
  return record;
}

// A day file's worth of text: the call's lines repeated, each ending in CR LF.
inline std::string DayText(std::size_t bytes) {
  std::string call;
  for (const std::string& line : CallLines()) call += line + "\r\n";
  std::string text;
  text.reserve(bytes + call.size());
  while (text.size() < bytes) text += call;
  return text;
}

}  // namespace tresk::bench
