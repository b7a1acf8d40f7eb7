#include "hostcfg/network_list.h"

#include <string_view>

#include "common/numeric.h"
#include "common/screen_layout.h"
#include "common/text.h"
#include "common/traced_open.h"
#include "hostcfg/system_paths.h"
#include "platform/dos_files.h"

namespace tresk {

int16_t NetworkCount = 0;
std::vector<std::string> NetNames;
std::vector<int16_t> NetTypes;
std::vector<NetworkEntry> NetworkList;

namespace {

std::string Fixed(std::string_view text, std::size_t length) {
  std::string fixed(text.substr(0, length));
  fixed.resize(length, ' ');
  return fixed;
}

std::string Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return "";
  const std::size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

std::string DataDirFile(std::string_view name) {
  return TrimPath(SystemPaths.dataDir) + "\\" + std::string(name);
}

// Slots are the length of net.0 over 16, an exact half going to the even neighbour.
int16_t SlotsOfOpenNet0() {
  const double records = static_cast<double>(platform::FileLength(1)) / kNetRecordLength;
  return RoundToInt16(records, "net.0 slot count");
}

// The next line of the open file, or nothing when no text is left.
std::string NextLineOrEmpty(int16_t number) {
  if (platform::AtEndOfFile(number)) return "";
  return std::string(platform::ReadLine(number));
}

}  // namespace

DecodedNet DecodeNetRecord(const std::string& record) {
  const std::string bytes = Fixed(record, kNetRecordLength);
  const auto byte = [&](std::size_t i) { return static_cast<uint8_t>(bytes[i]); };
  DecodedNet net;
  net.type = static_cast<int16_t>((byte(0) | (byte(1) << 8)) ^ TypeMask);
  for (std::size_t i = 4; i < kNetRecordLength; ++i) {
    net.name += static_cast<char>(static_cast<uint8_t>(byte(i) - NameOffset) ^ NameMask);
  }
  return net;
}

std::string EncodeNetRecord(int16_t type, const std::string& name) {
  const uint16_t stored = static_cast<uint16_t>(type) ^ TypeMask;
  std::string record;
  record += static_cast<char>(stored & 0xFF);
  record += static_cast<char>(stored >> 8);
  record += std::string(2, '\0');
  const std::string plain = Fixed(name, kNetNameLength);
  for (char c : plain) {
    record +=
        static_cast<char>(static_cast<uint8_t>((static_cast<uint8_t>(c) ^ NameMask) + NameOffset));
  }
  return record;
}

void ReadNetDefinitions() {
  // These opens are the host's own business and are not traced.
  platform::OpenWay randomNet0{platform::OpenMode::Random, platform::Access::ReadWrite, false,
                               static_cast<int32_t>(kNetRecordLength)};
  platform::OpenFile("net.0", randomNet0, 1);
  const int64_t records = platform::FileLength(1) / static_cast<int64_t>(kNetRecordLength);
  for (int64_t i = 1; i <= records && i <= NetworkCount; ++i) {
    const DecodedNet net = DecodeNetRecord(platform::GetRecord(1, static_cast<int32_t>(i)));
    NetTypes[i] = net.type;
    NetNames[i] = Trimmed(net.name);
  }
  platform::CloseFile(1);

  // Creates DEFINE.NET, empty, when it is missing.
  platform::OpenFile("define.net", {platform::OpenMode::Binary, platform::Access::ReadWrite}, 1);
  platform::CloseFile(1);

  platform::OpenFile("DEFINE.NET", {platform::OpenMode::Input}, 1);
  if (platform::FileLength(1) > 0) {
    const std::string line = NextLineOrEmpty(1);
    // A host with fewer than 15 slots has no place for the line; it is dropped.
    if (NetworkCount >= kDefinedSlot) {
      NetNames[kDefinedSlot] = line;
      NetTypes[kDefinedSlot] = 1;
    }
  }
  platform::CloseFile(1);
}

void DecodeNetworkList() {
  ShowStatus("Decoding Network Configuration");
  ChangeDir(SystemPaths.dataDir);

  TracedOpen("net.0", "BINARY", "READ", 1, 0);
  NetworkCount = SlotsOfOpenNet0();
  platform::CloseFile(1);

  NetNames.assign(static_cast<std::size_t>(NetworkCount) + 1, "");
  NetTypes.assign(static_cast<std::size_t>(NetworkCount) + 1, 0);
  ReadNetDefinitions();

  TracedOpen("zemla.net", "OUTPUT", "WRITE", 1, 0);
  for (int16_t i = 1; i <= NetworkCount; ++i) {
    platform::WriteLine(1, IntText(NetTypes[i]) + "=" + NetNames[i]);
  }
  platform::CloseFile(1);

  ChangeDir(SystemPaths.mainDir);
  ResetView();
}

void LoadNetworkList() {
  DecodeNetworkList();
  ShowStatus("Loading Network Configuration");

  TracedOpen(DataDirFile("net.0"), "BINARY", "READ", 1, 0);
  NetworkCount = SlotsOfOpenNet0();
  platform::CloseFile(1);

  NetworkList.assign(static_cast<std::size_t>(NetworkCount) + 1, NetworkEntry{});
  const std::string scratch = DataDirFile("zemla.net");
  TracedOpen(scratch, "INPUT", "READ", 2, 0);
  for (int16_t k = 1; k <= NetworkCount; ++k) {
    // A decoded name may hold a line-end or end-of-text byte, which splits or ends the scratch
    // list early; slots without a line of their own stay empty instead of stopping the run.
    const std::string line = NextLineOrEmpty(2);
    NetworkEntry& entry = NetworkList[k];
    entry.name = Fixed(TextAfter(line, "="), kNetNameLength);
    const auto type = RoundedWithin(NumberValue(TextBefore(line, "=")), INT16_MIN, INT16_MAX);
    entry.netType = static_cast<int16_t>(type.value_or(0));

    const std::string definition = DataDirFile("net." + IntText(k));
    std::string value;
    if (FileExists(definition) == "Y") {
      TracedOpen(definition, "INPUT", "", 1, 0);
      value = std::string(TextAfter(NextLineOrEmpty(1), "="));
      platform::CloseFile(1);
    }
    entry.firstValue = Fixed(value, kFirstValueLength);
  }
  platform::CloseFile(2);
  platform::DeleteFile(scratch);
  ResetView();
}

}  // namespace tresk
