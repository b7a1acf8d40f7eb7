// net.0 from arbitrary bytes. Every 16-byte record decodes and encodes back to itself (the two
// unused bytes aside), every type and name encodes and decodes back. The whole start-up load of
// the network list runs on a throw-away host: it never changes net.0 or DEFINE.NET, removes its
// scratch list, and fills every slot with fields of their fixed lengths.

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <string>

#include "base/run_error.h"
#include "classic/load_network_list.h"
#include "fuzz_support.h"
#include "hostcfg/network_list.h"
#include "hostcfg/system_paths.h"
#include "platform/dos_files.h"
#include "session/host_session.h"
#include "session/identity.h"

using namespace tresk;
using tresk::fuzz::Shown;

namespace {

// Also cuts a longer text to the length, since resize works both ways.
std::string Padded(std::string text, std::size_t length) {
  text.resize(length, ' ');
  return text;
}

// Strips blanks only, not tabs or line ends. For " AB " first is 1 and the last non-blank is at 2,
// so two characters are kept; an all-blank text gives an empty one.
std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

void CheckRoundTrips(const std::string& net0) {
  for (std::size_t at = 0; at < net0.size(); at += hostcfg::kNetRecordLength) {
    // The last record may be short. With 20 bytes, the second one is 4 bytes filled up with 12
    // blanks.
    const std::string record =
        Padded(net0.substr(at, hostcfg::kNetRecordLength), hostcfg::kNetRecordLength);
    const hostcfg::DecodedNet net = hostcfg::DecodeNetRecord(record);
    FUZZ_CHECK(net.name.size() == hostcfg::kNetNameLength, Shown(record));
    // The encoder has to write zeros into the two unused bytes whatever the record held, so they
    // are zeroed here before comparing.
    std::string expected = record;
    expected[2] = expected[3] = '\0';
    FUZZ_CHECK(hostcfg::EncodeNetRecord(net.type, net.name) == expected, Shown(record));
    const hostcfg::DecodedNet again =
        hostcfg::DecodeNetRecord(hostcfg::EncodeNetRecord(net.type, net.name));
    FUZZ_CHECK(again.type == net.type && again.name == net.name, Shown(record));
  }
}

void CheckLoad(const std::string& net0, const std::string& defineNet, const std::string& net1) {
  static tresk::fuzz::ScratchDir scratch;
  static bool ready = false;
  if (!ready) {
    ready = true;
  }
  const fuzz::fs::path data = scratch / "ODAX" / "DATA";
  // The scratch directory is static and shared by all inputs, so the tree is rebuilt each time;
  // otherwise files from an earlier load could affect this one.
  fuzz::fs::remove_all(scratch / "ODAX");
  fuzz::fs::create_directories(data);
  tresk::fuzz::WriteBytes(data / "net.0", net0);
  tresk::fuzz::WriteBytes(data / "DEFINE.NET", defineNet);
  tresk::fuzz::WriteBytes(data / "net.1", net1);

  platform::DosFileSystem files;
  session::HostSession host(files);
  files.MapDrive('C', scratch.path());
  FUZZ_CHECK(files.ChangeDrive('C') && files.ChangeDirectory("\\ODAX"), "host tree");
  // The record is three 40-character fields padded with blanks: the program directory, an empty
  // one, and the data directory at offset 80.
  const hostcfg::SystemPathRecord paths = hostcfg::SystemPathsOf(
      Padded("C:\\ODAX", 40) + Padded("", 40) + Padded("C:\\ODAX\\DATA", 40));
  host.trace().file =
      files.Open("C:\\ODAX\\TRESK000.LOG", platform::OpenWay{platform::OpenMode::Output}, 9);

  // In the default rounding mode halves go to the even number: 8 bytes (0.5) give no slot, 24
  // bytes (1.5) give two, and 40 bytes (2.5) also give two.
  const double records = static_cast<double>(net0.size()) / hostcfg::kNetRecordLength;
  const int64_t slots = static_cast<int64_t>(std::nearbyint(records));
  hostcfg::NetworkConfiguration networks;
  try {
    networks = classic::LoadNetworkList(host, paths);
  } catch (const base::RunError& error) {
    // No input may make the load fail, so a run error counts as a finding, reported with its text.
    tresk::fuzz::Fail("the network list loads", error.what());
  }
  host.trace().file.Close();

  FUZZ_CHECK(tresk::fuzz::ReadBytes(data / "net.0") == net0, "net.0 is left as it was");
  FUZZ_CHECK(tresk::fuzz::ReadBytes(data / "DEFINE.NET") == defineNet, "DEFINE.NET unchanged");
  FUZZ_CHECK(tresk::fuzz::ReadBytes(data / "net.1") == net1, "net.1 unchanged");
  FUZZ_CHECK(!fuzz::fs::exists(data / "zemla.net"), "the scratch list is removed");
  const int16_t count = networks.definitions.count;
  FUZZ_CHECK(count == slots, std::to_string(count) + " slots");
  // Slots are numbered from 1, so the list has one entry more than there are slots; entry 0 is not
  // checked here.
  FUZZ_CHECK(networks.list.size() == static_cast<std::size_t>(slots) + 1, "one entry per slot");

  // Names free of line-end and end-of-text bytes reach their slots whole.
  bool clean = true;
  for (int64_t k = 1; k <= slots; ++k) {
    const hostcfg::NetworkEntry& entry = networks.list[static_cast<std::size_t>(k)];
    FUZZ_CHECK(entry.name.size() == hostcfg::kNetNameLength, "name length");
    FUZZ_CHECK(entry.firstValue.size() == hostcfg::kFirstValueLength, "first value length");
    // Rounding up can add a slot whose record is incomplete. With 24 bytes, slot 2 would need 32,
    // so only its field lengths are checked.
    if (static_cast<std::size_t>(k) * hostcfg::kNetRecordLength > net0.size()) break;
    const hostcfg::DecodedNet net = hostcfg::DecodeNetRecord(
        net0.substr(static_cast<std::size_t>(k - 1) * hostcfg::kNetRecordLength));
    // A non-empty DEFINE.NET may set this slot itself, so net.0 no longer predicts the contents
    // from here on.
    if (k == hostcfg::kDefinedSlot && !defineNet.empty()) break;
    if (net.name.find_first_of("\r\n\x1a") != std::string::npos) clean = false;
    // The first name with such a byte ends the comparison for its own slot and for those after it.
    if (!clean) break;
    // Leading blanks are dropped as well, so the name moves to the left edge and is filled up
    // again on the right.
    FUZZ_CHECK(entry.name == Padded(Trimmed(net.name), hostcfg::kNetNameLength),
               "slot " + std::to_string(k) + ": " + Shown(entry.name));
    FUZZ_CHECK(entry.netType == net.type, "slot " + std::to_string(k));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const bool load = in.ConsumeBool();
  const std::string defineNet = in.ConsumeRandomLengthString(40);
  const std::string net1 = in.ConsumeRandomLengthString(40);
  // This takes whatever is left, so it must come after the flag and the two short texts.
  const std::string net0 = in.ConsumeRemainingBytesAsString();
  CheckRoundTrips(net0);
  if (load) CheckLoad(net0, defineNet, net1);
  return 0;
}
