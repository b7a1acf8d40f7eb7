#include "classic/load_network_list.h"

#include <string_view>

#include "base/numeric.h"
#include "base/text.h"
#include "classic/file_numbers.h"
#include "hostcfg/network_list.h"
#include "hostcfg/system_paths.h"
#include "platform/dos_files.h"
#include "session/screen_layout.h"
#include "session/shell_step.h"
#include "session/traced_open.h"

namespace tresk::classic {

namespace {

std::string DataDirFile(const hostcfg::SystemPathRecord& paths, std::string_view name) {
  return base::TrimPath(paths.dataDir) + "\\" + std::string(name);
}

// Slots are the length of net.0 over 16, an exact half going to the even neighbour.
int16_t SlotsOfOpenNet0(const platform::DosFile& net0) {
  const double records = static_cast<double>(net0.Length()) / hostcfg::kNetRecordLength;
  return base::RoundToInt16(records, "net.0 slot count");
}

// The next line of the open file, or nothing when no text is left.
std::string NextLineOrEmpty(platform::DosFile& file) {
  if (file.AtEnd()) return "";
  return std::string(file.ReadLine());
}

}  // namespace

void ReadNetDefinitions(platform::DosFileSystem& files, hostcfg::NetDefinitions& nets) {
  // These opens are the host's own business and are not traced.
  platform::OpenWay randomNet0{platform::OpenMode::Random, platform::Access::ReadWrite, false,
                               static_cast<int32_t>(hostcfg::kNetRecordLength)};
  platform::DosFile net0 = files.Open("net.0", randomNet0, 1);
  const int64_t records = net0.Length() / static_cast<int64_t>(hostcfg::kNetRecordLength);
  for (int64_t i = 1; i <= records && i <= nets.count; ++i) {
    const hostcfg::DecodedNet net =
        hostcfg::DecodeNetRecord(net0.GetRecord(static_cast<int32_t>(i)));
    nets.types[static_cast<std::size_t>(i)] = net.type;
    nets.names[static_cast<std::size_t>(i)] = base::Trimmed(net.name);
  }
  net0.Close();

  // Creates DEFINE.NET, empty, when it is missing.
  files.Open("define.net", {platform::OpenMode::Binary, platform::Access::ReadWrite}, 1).Close();

  platform::DosFile defined = files.Open("DEFINE.NET", {platform::OpenMode::Input}, 1);
  if (defined.Length() > 0) {
    const std::string line = NextLineOrEmpty(defined);
    // A host with fewer than 15 slots has no place for the line; it is dropped.
    if (nets.count >= hostcfg::kDefinedSlot) {
      nets.names[hostcfg::kDefinedSlot] = line;
      nets.types[hostcfg::kDefinedSlot] = 1;
    }
  }
  defined.Close();
}

hostcfg::NetDefinitions DecodeNetworkList(session::HostSession& host,
                                          const hostcfg::SystemPathRecord& paths) {
  session::ShowStatus("Decoding Network Configuration");
  session::ChangeDir(host, paths.dataDir);

  platform::DosFile net0 = session::TracedOpen(
      host, "net.0",
      platform::OpenWay{.mode = platform::OpenMode::Binary, .access = platform::Access::Read},
      kConfigFileNumber);
  hostcfg::NetDefinitions nets;
  nets.count = SlotsOfOpenNet0(net0);
  net0.Close();

  nets.names.assign(static_cast<std::size_t>(nets.count) + 1, "");
  nets.types.assign(static_cast<std::size_t>(nets.count) + 1, 0);
  ReadNetDefinitions(host.files(), nets);

  platform::DosFile scratch = session::TracedOpen(
      host, "zemla.net",
      platform::OpenWay{.mode = platform::OpenMode::Output, .access = platform::Access::Write},
      kConfigFileNumber);
  // Counters wider than the count, which may be the largest 16-bit value.
  for (int32_t i = 1; i <= nets.count; ++i) {
    const auto slot = static_cast<std::size_t>(i);
    scratch.WriteLine(base::IntText(nets.types[slot]) + "=" + nets.names[slot]);
  }
  scratch.Close();

  session::ChangeDir(host, paths.mainDir);
  session::ResetView();
  return nets;
}

hostcfg::NetworkConfiguration LoadNetworkList(session::HostSession& host,
                                              const hostcfg::SystemPathRecord& paths) {
  hostcfg::NetworkConfiguration networks;
  networks.definitions = DecodeNetworkList(host, paths);
  session::ShowStatus("Loading Network Configuration");

  platform::DosFile net0 = session::TracedOpen(
      host, DataDirFile(paths, "net.0"),
      platform::OpenWay{.mode = platform::OpenMode::Binary, .access = platform::Access::Read},
      kConfigFileNumber);
  const int16_t count = SlotsOfOpenNet0(net0);
  net0.Close();

  std::vector<hostcfg::NetworkEntry>& entries = networks.list;
  entries.assign(static_cast<std::size_t>(count) + 1, hostcfg::NetworkEntry{});
  const std::string scratch = DataDirFile(paths, "zemla.net");
  platform::DosFile list = session::TracedOpen(
      host, scratch,
      platform::OpenWay{.mode = platform::OpenMode::Input, .access = platform::Access::Read},
      kNetListFileNumber);
  for (int32_t k = 1; k <= count; ++k) {
    // A decoded name may hold a line-end or end-of-text byte, which splits or ends the scratch
    // list early; slots without a line of their own stay empty instead of stopping the run.
    const std::string line = NextLineOrEmpty(list);
    hostcfg::NetworkEntry& entry = entries[static_cast<std::size_t>(k)];
    entry.name = hostcfg::FixedWidth(base::TextAfter(line, "="), hostcfg::kNetNameLength);
    const auto type =
        base::RoundedWithin(base::NumberValue(base::TextBefore(line, "=")), INT16_MIN, INT16_MAX);
    entry.netType = static_cast<int16_t>(type.value_or(0));

    const std::string definition = DataDirFile(paths, "net." + base::LongText(k));
    std::string value;
    if (session::FileExists(host, definition)) {
      platform::DosFile file = session::TracedOpen(
          host, definition, platform::OpenWay{.mode = platform::OpenMode::Input},
          kConfigFileNumber);
      value = std::string(base::TextAfter(NextLineOrEmpty(file), "="));
      file.Close();
    }
    entry.firstValue = hostcfg::FixedWidth(value, hostcfg::kFirstValueLength);
  }
  list.Close();
  host.files().Delete(scratch);
  session::ResetView();
  return networks;
}

}  // namespace tresk::classic
