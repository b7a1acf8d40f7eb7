// A call of the views packed for the hand-over between threads gives the fold what the call
// itself gives, bit for bit, or is not packed at all; and a record read straight into a packed
// call gives what reading it and packing it give.

#include "report_command/call_item.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "analysis/call_facts.h"
#include "analysis/call_record.h"
#include "report_command/view_fold.h"

namespace tresk::report_command {
namespace {

// A call that Pack accepts: its node and four figures are whole numbers from 0 to 2^32 - 1. The
// tests change single members of it, so a refusal can come only from the member changed.
CallItem Usual() {
  CallItem call;
  call.date = Date{std::chrono::year{2026}, std::chrono::December, std::chrono::day{24}};
  call.node = 1234;
  call.connectSeconds = 300;
  call.sending = 150000;
  call.received = 98304;
  call.maxPacket = 1024;
  call.hour = 23;
  call.hasConnectTime = true;
  call.transferred = true;
  call.sendOk = true;
  call.receiveOk = true;
  call.hasMaxPacket = true;
  return call;
}

// Each member as the fold reads it.
void ExpectSameBits(const PackedCall& packed, const CallItem& call) {
  EXPECT_EQ(packed.date, call.date);
  EXPECT_EQ(packed.node, call.node);
  // Compared as bits because == on doubles would hide differences: -0.0 equals 0.0 yet has another
  // sign bit, and a NaN does not even equal itself.
  auto bits = [](double value) { return std::bit_cast<uint64_t>(value); };
  EXPECT_EQ(bits(packed.connectSeconds), bits(call.connectSeconds));
  EXPECT_EQ(bits(packed.sending), bits(call.sending));
  EXPECT_EQ(bits(packed.received), bits(call.received));
  EXPECT_EQ(bits(packed.maxPacket), bits(call.maxPacket));
  EXPECT_EQ(packed.hour, call.hour);
  EXPECT_EQ(packed.hasConnectTime, call.hasConnectTime);
  EXPECT_EQ(packed.answered, call.answered);
  EXPECT_EQ(packed.transferred, call.transferred);
  EXPECT_EQ(packed.sendOk, call.sendOk);
  EXPECT_EQ(packed.receiveOk, call.receiveOk);
  EXPECT_EQ(packed.hasMaxPacket, call.hasMaxPacket);
}

TEST(CallItemTest, WholeFiguresWithin32BitsComeBackAsTheyWere) {
  std::vector<CallItem> calls;
  calls.push_back(Usual());
  CallItem ends = Usual();
  // The largest values that still fit: 4294967295 is 2^32 - 1, which a double holds exactly. With
  // the 0 seconds and the hour of -1 this call covers the ends of the ranges, where a narrower or
  // unsigned field would change the value.
  ends.node = int64_t{UINT32_MAX};
  ends.connectSeconds = 0;
  ends.sending = 4294967295.0;
  ends.hour = -1;
  calls.push_back(ends);
  // Each flag alone, so that none is read back as another.
  for (auto flag : {&CallItem::hasConnectTime, &CallItem::answered, &CallItem::transferred,
                    &CallItem::sendOk, &CallItem::receiveOk, &CallItem::hasMaxPacket}) {
    // All six flags are cleared before the one is set through its member pointer, so two flags
    // swapped or sharing a bit in the packed form show up as a mismatch.
    CallItem one = Usual();
    one.hasConnectTime = one.answered = one.transferred = false;
    one.sendOk = one.receiveOk = one.hasMaxPacket = false;
    one.*flag = true;
    calls.push_back(one);
  }
  for (const CallItem& call : calls) {
    PackedCall packed;
    ASSERT_TRUE(Pack(call, packed));
    ExpectSameBits(packed, call);
  }
}

TEST(CallItemTest, AnyOtherFigureIsNotPacked) {
  // Each value misses the packed form for its own reason: a fraction, a sign, a size or no finite
  // value. -0.0 compares equal to 0 but an unsigned whole number would lose its sign bit, and
  // 4294967296.0 is 2^32, one past the largest that fits.
  const double others[] = {0.5,
                           300.25,
                           -1.0,
                           -0.0,
                           4294967296.0,
                           1e300,
                           std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity()};
  // One bad figure is enough to refuse the call, whichever of the four fields holds it, as the
  // other members keep their packable values.
  for (auto field :
       {&CallItem::connectSeconds, &CallItem::sending, &CallItem::received, &CallItem::maxPacket}) {
    for (const double value : others) {
      CallItem call = Usual();
      call.*field = value;
      PackedCall packed;
      EXPECT_FALSE(Pack(call, packed)) << value;
    }
  }
  CallItem large = Usual();
  // Widened to 64 bits before the addition; in 32 unsigned bits the sum would wrap to 0 and the
  // test would no longer try a node that is too large.
  large.node = int64_t{UINT32_MAX} + 1;
  PackedCall packed;
  EXPECT_FALSE(Pack(large, packed));
}

// Compares the packed call with its unpacked copy. That Pack itself keeps the members is checked
// by the first test, so together they cover the way there and back.
TEST(CallItemTest, UnpackGivesTheCallPackedBitForBit) {
  CallItem call = Usual();
  call.answered = true;
  call.receiveOk = false;
  PackedCall packed;
  ASSERT_TRUE(Pack(call, packed));
  ExpectSameBits(packed, Unpack(packed));
}

// The year is fixed at 2026, the same as in the records below, so a period's ends need only month
// and day.
Date D(int month, int day) {
  return Date{std::chrono::year{2026}, std::chrono::month{static_cast<unsigned>(month)},
              std::chrono::day{static_cast<unsigned>(day)}};
}

// A record as the assembler joins it: the call-start line's text, then each retained line's.
std::string Record(const std::string& date, const std::string& node,
                   const std::vector<std::string>& lines) {
  // No line end follows the last line, so whatever line comes last has its figure or keyword up
  // against the end of the record.
  std::string record = "*" + date + " 10:00:00 Network Transfer: Calling @" + node + ", 2:250/1";
  for (const std::string& line : lines) record += "\n" + line;
  return record;
}

#if TRESK_FIGURES_TOGETHER
// Compiled for AVX2 whatever the rest of the build targets, so it may run only after
// FigurePathAvailable has said yes to kTogether; the test's loop asks that before calling
// ReadPackedOn.
__attribute__((target("avx2"))) ViewFold::PackedRead ReadPackedTogether(
    const ViewFold& fold, const std::string& record, const analysis::RecordKeys& keys,
    std::string_view dropped, LastCallDate& last, PackedCall& into) {
  constexpr std::size_t kAfter = analysis::CallRecordAssembler::kReadableAfterRecord;
  // Digits after the record, as a figure read past its end would take them.
  const std::string held = record + std::string(kAfter, '5');
  // The view stops at the record's own size while the fives stay readable behind it. A read that
  // ignored the end would turn "Connect Time 140" into 1405 or more instead of leaving the record
  // to ReadRecord.
  return fold.ReadPackedTogether<kAfter>(std::string_view(held).substr(0, record.size()), keys,
                                         dropped, last, into);
}
#endif

// ReadPacked as the report mode's readers call it when the figures are read `path`'s way.
ViewFold::PackedRead ReadPackedOn(analysis::FigurePath path, const ViewFold& fold,
                                  const std::string& record, const analysis::RecordKeys& keys,
                                  std::string_view dropped, LastCallDate& last, PackedCall& into) {
#if TRESK_FIGURES_TOGETHER
  // In a build without TRESK_FIGURES_TOGETHER this branch is gone and path has no effect.
  if (path == analysis::FigurePath::kTogether) {
    return ReadPackedTogether(fold, record, keys, dropped, last, into);
  }
#endif
  (void)path;
  return fold.ReadPacked(record, keys, dropped, last, into);
}

// Holds ReadPacked to ReadRecord's answer. Where it says packed, both must give the same bits;
// where it says none, ReadRecord must give no call either; where it says other, only that answer
// is checked, since the record is then ReadRecord's to judge.
TEST(CallItemTest, ARecordReadPackedGivesWhatReadingAndPackingIt) {
  using Read = ViewFold::PackedRead;
  const std::vector<std::string> usual = {"Sending 251585 bytes",
                                          "Send OK, 2476 cps",
                                          "Received 358836 bytes",
                                          "RECEIVE OK, 717 cps",
                                          "Remote options: max packet: 1024 bytes",
                                          "CONNECT TIME 140 seconds"};
  // Takes the lines by value, so usual stays as it is, and appends, so the added line is the
  // record's last.
  auto with = [&](std::vector<std::string> lines, const std::string& line) {
    lines.push_back(line);
    return lines;
  };
  // The search minds letter case, which the cases rely on: "RECEIVE" removes the "RECEIVE OK" line
  // but leaves "Received 358836 bytes", and "Received" does the reverse.
  auto without = [&](const std::string& gone) {
    std::vector<std::string> lines;
    for (const std::string& line : usual) {
      if (line.find(gone) == std::string::npos) lines.push_back(line);
    }
    return lines;
  };
  struct Case {
    std::string record;
    std::string dropped;  // the call-start line's time
    Read nodesView;       // how the nodes view's fold reads it
    Read nodes45;         // how a fold of node 45 alone (with hours) reads it
  };
  // The dates probe both ends of the period: 12-19 and 12-26 are read, 12-18 and 12-27 give none.
  // Node 3253 tells the two folds apart, since the nodes view takes it and the fold with a node
  // list does not.
  const std::vector<Case> cases = {
      {Record("12-19-2026", "45", usual), "07:05", Read::packed, Read::packed},
      // The date read before, then another; one out of the period between them.
      {Record("12-19-2026", "3253", usual), " 123 ", Read::packed, Read::none},
      {Record("12-18-2026", "45", usual), "07:05", Read::none, Read::none},
      {Record("12-20-2026", "45", with(usual, "Answering")), "23:59", Read::packed, Read::packed},
      {Record("12-26-2026", "45", usual), "07:05", Read::packed, Read::packed},
      {Record("12-27-2026", "45", usual), "07:05", Read::none, Read::none},
      // Failed calls: their byte figures are not read, plain or not.
      {Record("12-20-2026", "45", without("RECEIVE")), "", Read::packed, Read::packed},
      {Record("12-20-2026", "45", with(without("RECEIVE"), "Sending 1.5 bytes")), "", Read::packed,
       Read::packed},
      {Record("12-20-2026", "45", without("Send OK")), "", Read::packed, Read::packed},
      {Record("12-20-2026", "45", without("TIME")), "", Read::packed, Read::packed},
      {Record("12-20-2026", "45", without("packet")), "", Read::packed, Read::packed},
      {Record("12-20-2026", "9999999", usual), "", Read::packed, Read::none},
      // Left to ReadRecord: figures that are not plain, a figure at the record's end, a keyword
      // missing, no node, no date, no call start.
      {Record("12-20-2026", "45", with(without("TIME"), "Connect Time 140.5 seconds")), "",
       Read::other, Read::other},
      {Record("12-20-2026", "45", with(without("Sending"), "Sending 12345678 bytes")), "",
       Read::other, Read::other},
      {Record("12-20-2026", "45", with(without("TIME"), "Connect Time 140")), "", Read::other,
       Read::other},
      {Record("12-20-2026", "45", without("Received")), "", Read::other, Read::other},
      {Record("12-20-2026", "45", with(without("packet"), "Max Packet: 1e3 bytes")), "",
       Read::other, Read::other},
      {Record("12-20-2026", "0", usual), "", Read::other, Read::other},
      {Record("12-20-2026", "none", usual), "", Read::other, Read::other},
      {Record("13-45-2026", "45", usual), "", Read::other, Read::other},
      {Record("12-20-2026", "45", usual).substr(1), "", Read::other, Read::other},
      {"*12-20-2026", "", Read::other, Read::other},
  };
  FoldOptions nodesView;
  nodesView.period = {D(12, 19), D(12, 26)};
  nodesView.nodesOnly = true;
  FoldOptions nodes45;
  nodes45.period = nodesView.period;
  // No record here calls node 7; it makes the list longer than one entry, so the match on 45 is a
  // real lookup in a list.
  nodes45.nodes = {7, 45};
  for (const analysis::FigurePath path :
       {analysis::FigurePath::kOneByOne, analysis::FigurePath::kTogether}) {
    if (!analysis::FigurePathAvailable(path)) continue;
    SCOPED_TRACE(path == analysis::FigurePath::kOneByOne ? "one by one" : "together");
    for (const FoldOptions& options : {nodesView, nodes45}) {
      const ViewFold fold(options);
      // Shared by all cases of one fold, so their order matters: a date kept from the record
      // before, or the verdict on it, must not leak into the next one. 12-18, outside the period,
      // therefore stands between dates inside it.
      LastCallDate last;
      for (const Case& one : cases) {
        SCOPED_TRACE(one.record);
        // The keyword positions come from a search of the whole record, and both ways of reading
        // get the same ones, so a difference between them lies in the reading alone.
        const analysis::RecordKeys keys = analysis::FindRecordKeys(one.record);
        PackedCall packed;
        const Read read = ReadPackedOn(path, fold, one.record, keys, one.dropped, last, packed);
        EXPECT_EQ(read, options.nodesOnly ? one.nodesView : one.nodes45);
        // Fresh for each record, so the sum checked below speaks of this record only.
        RecordCounts counts;
        const std::optional<CallItem> call = fold.ReadRecord(one.record, keys, one.dropped, counts);
        if (read == Read::packed) {
          // Stops the test before the next line dereferences an empty optional.
          ASSERT_TRUE(call);
          ExpectSameBits(packed, *call);
        } else if (read == Read::none) {
          EXPECT_FALSE(call);
          // A record answered with none must also leave these counts at zero: the packed read
          // takes no counts, so an undated record or one without a node has to come back as other
          // to be counted.
          EXPECT_EQ(counts.undated + counts.withoutNode, 0);
        }
      }
    }
  }
}

}  // namespace
}  // namespace tresk::report_command
