#pragma once
// What a call record says, read apart from any table: where its keywords first stand and the
// facts the accumulation takes from it, so that records can be read on other threads and by the
// report mode, and folded in file order.

#include <cstdint>
#include <string_view>

#include "analysis/call_keywords.h"

namespace tresk::analysis {

// Where the accumulation's keywords first occur in the record, in one pass.
RecordKeys FindRecordKeys(std::string_view record);

// What the accumulation takes from one call record, read apart from the table, so that records
// can be read on other threads and folded into the table in file order.
struct CallFacts {
  double nodeKey = 0.0;        // as NodeStats::nodeKey
  char callDate[10] = {};      // characters 2 to 11 of the record
  uint8_t callDateLength = 0;  // fewer than 10 in a short record
  bool hasConnectTime = false;
  bool answered = false;     // "Answering" stood in a record with a connect time
  bool transferred = false;  // both "Send OK" and "Receive OK"
  bool hasMaxPacket = false;
  double connectSeconds = 0.0;
  double sending = 0.0;  // bytes, when transferred
  double received = 0.0;
  double maxPacket = 0.0;
};

// The facts of one record, its keyword positions known.
CallFacts ReadCallFacts(std::string_view record, const RecordKeys& keys);

// The number at the start of text, as NumberValue reads it (plain digits without its detour).
double LeadingNumber(std::string_view text);

}  // namespace tresk::analysis
