#pragma once
// What the views take from one call of the period, in two forms: CallItem, as read, and
// PackedCall, in half its bytes, for the calls the fold shared by node (ShardedViewFold) hands
// from the thread that read them to those that fold them: every such byte is written on one core
// and read on another, and the chunks read ahead hold them all. A call packs when its node and
// its four figures are whole numbers within 32 bits (as the host writes seconds, bytes and packet
// sizes). Both forms have the same members, so the fold takes either, and a packed call's
// figures are those of the call it was packed from, bit for bit.

#include <bit>
#include <chrono>
#include <cstdint>

namespace tresk::report_command {

using Date = std::chrono::year_month_day;

// The call as read (as analysis::FoldedCall, and more).
struct CallItem {
  Date date{};
  int64_t node = 0;
  double connectSeconds = 0.0;
  double sending = 0.0;  // bytes, when transferred
  double received = 0.0;
  double maxPacket = 0.0;
  int8_t hour = -1;  // of the call-start line's "HH:MM"; -1 when it has none (or nodesOnly)
  bool hasConnectTime = false;
  bool answered = false;
  bool transferred = false;  // both "Send OK" and "Receive OK"
  bool sendOk = false;
  bool receiveOk = false;
  bool hasMaxPacket = false;
};

struct PackedCall {
  Date date{};
  uint32_t node = 0;
  uint32_t connectSeconds = 0;
  uint32_t sending = 0;
  uint32_t received = 0;
  uint32_t maxPacket = 0;
  int8_t hour = -1;
  bool hasConnectTime : 1 = false;
  bool answered : 1 = false;
  bool transferred : 1 = false;
  bool sendOk : 1 = false;
  bool receiveOk : 1 = false;
  bool hasMaxPacket : 1 = false;
};

namespace call_item_detail {

// Whether value is a whole number within 32 bits, as `into`; not -0 or a value that is not a
// number, which would not come back as they were.
inline bool Whole32(double value, uint32_t& into) {
  if (!(value >= 0.0 && value <= 4294967295.0)) return false;
  into = static_cast<uint32_t>(value);
  return std::bit_cast<uint64_t>(static_cast<double>(into)) == std::bit_cast<uint64_t>(value);
}

}  // namespace call_item_detail

// The call packed, as `into`; false (into unspecified) when it does not pack.
inline bool Pack(const CallItem& call, PackedCall& into) {
  using call_item_detail::Whole32;
  if (call.node < 0 || call.node > int64_t{UINT32_MAX}) return false;
  if (!Whole32(call.connectSeconds, into.connectSeconds) || !Whole32(call.sending, into.sending) ||
      !Whole32(call.received, into.received) || !Whole32(call.maxPacket, into.maxPacket)) {
    return false;
  }
  // Made whole at once: the flags are set together, not one bit after another in place.
  into = PackedCall{.date = call.date,
                    .node = static_cast<uint32_t>(call.node),
                    .connectSeconds = into.connectSeconds,
                    .sending = into.sending,
                    .received = into.received,
                    .maxPacket = into.maxPacket,
                    .hour = call.hour,
                    .hasConnectTime = call.hasConnectTime,
                    .answered = call.answered,
                    .transferred = call.transferred,
                    .sendOk = call.sendOk,
                    .receiveOk = call.receiveOk,
                    .hasMaxPacket = call.hasMaxPacket};
  return true;
}

// The call a packed one was packed from.
inline CallItem Unpack(const PackedCall& call) {
  return CallItem{.date = call.date,
                  .node = call.node,
                  .connectSeconds = static_cast<double>(call.connectSeconds),
                  .sending = static_cast<double>(call.sending),
                  .received = static_cast<double>(call.received),
                  .maxPacket = static_cast<double>(call.maxPacket),
                  .hour = call.hour,
                  .hasConnectTime = call.hasConnectTime,
                  .answered = call.answered,
                  .transferred = call.transferred,
                  .sendOk = call.sendOk,
                  .receiveOk = call.receiveOk,
                  .hasMaxPacket = call.hasMaxPacket};
}

}  // namespace tresk::report_command
