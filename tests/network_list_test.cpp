/*
 * Checks how the network list is read from net.0 and its companion files in the data directory.
 * The first tests decode single records; the others write files into a mapped drive C:, run
 * LoadNetworkList and compare the two views it fills: definitions, with names of free length, and
 * list, with fields padded to a fixed width. SetUp must have mapped the drive, chosen the
 * directory and started the trace before a load. Files left behind, the current directory and the
 * traced opens are checked as well, since they are part of the behaviour.
 */
#include "hostcfg/network_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "classic/load_network_list.h"
#include "dos_file_calls.h"
#include "hostcfg/system_paths.h"
#include "platform/clock.h"
#include "platform/dos_files.h"
#include "session/identity.h"
#include "session/traced_open.h"
#include "test_support.h"

namespace tresk {
namespace {

TEST(NetRecord, DecodesTypeAndScrambledName) {
  // The nine characters given are filled up with blanks to the twelve of the name field. Leading
  // blanks survive here; trimming happens later, in the load.
  const std::string record = hostcfg::EncodeNetRecord(-3, "  ODAXnet");
  ASSERT_EQ(record.size(), hostcfg::kNetRecordLength);
  const hostcfg::DecodedNet net = hostcfg::DecodeNetRecord(record);
  EXPECT_EQ(net.type, -3);
  EXPECT_EQ(net.name, "  ODAXnet   ");
}

TEST(NetRecord, EveryByteDecodesModulo256) {
  // Stored bytes below NameOffset wrap around instead of giving negative codes.
  std::string record(16, '\0');
  // Steps of 12 sample 22 values from 0 to 252, on both sides of the wrap. Byte 4 is the first
  // byte of the name.
  for (int b = 0; b < 256; b += 12) {
    record[4] = static_cast<char>(b);
    const auto plain = static_cast<uint8_t>(hostcfg::DecodeNetRecord(record).name[0]);
    // The subtraction is done in int and can go below zero, so it is cut to a byte before the mask
    // is applied.
    EXPECT_EQ(plain, static_cast<uint8_t>(((b - hostcfg::NameOffset) & 0xFF) ^ hostcfg::NameMask))
        << b;
  }
  // Only the low byte of the type code is masked.
  record[0] = static_cast<char>(hostcfg::TypeMask);
  // The type is stored low byte first. The low byte equals the mask and decodes to 0, while the
  // high byte 1 stays as it is, which gives 0x0100.
  record[1] = 0x01;
  EXPECT_EQ(hostcfg::DecodeNetRecord(record).type, 0x0100);
}

}  // namespace
}  // namespace tresk

namespace tresk {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::WriteFile;

// A host on drive C: (the test directory) with mainDir C:\ODAX and dataDir C:\ODAX\DATA; the
// open trace runs as in a real start-up.
class NetworkListTest : public ::testing::Test, public testing::DosFileCalls {
 protected:
  // The directories come first, because ChangeDirectory needs \ODAX to exist on the mapped drive.
  // The path record is three fields of 40 characters run together, here with the middle one blank.
  void SetUp() override {
    fs::create_directories(Data(""));
    MapDrive('C', dir_.path());
    ASSERT_TRUE(ChangeDrive('C'));
    ASSERT_TRUE(ChangeDirectory("\\ODAX"));
    paths_ = hostcfg::SystemPathsOf(Padded("C:\\ODAX") + Padded("") + Padded("C:\\ODAX\\DATA"));
    traceName_ = session::StartTrace(host_);
  }

  // Takes at most 40 characters: the fill count is unsigned and would wrap for a longer path.
  static std::string Padded(const std::string& path) {
    return path + std::string(40 - path.size(), ' ');
  }
  fs::path Data(const std::string& name) const { return dir_ / "ODAX" / "DATA" / name; }

  // net.0 of the given records, each a type and a name.
  void WriteNet0(const std::vector<std::pair<int16_t, std::string>>& nets, std::size_t extra = 0) {
    std::string bytes;
    for (const auto& [type, name] : nets) bytes += hostcfg::EncodeNetRecord(type, name);
    // The extra bytes make a last record that is incomplete: one record and 8 bytes give a file of
    // 24.
    WriteFile(Data("net.0"), bytes + std::string(extra, 'x'));
  }

  testing::TempDir dir_;
  platform::FixedClock clock_{"01-07-1993", 43297.0};
  // Members are built in the order they are declared, so clock_ has to stand before this one,
  // which is built from it.
  testing::ScopedClock useClock_{clock_};
  session::HostSession host_{files()};
  hostcfg::SystemPathRecord paths_;
  hostcfg::NetworkConfiguration nets_;
  std::string traceName_;
};

TEST_F(NetworkListTest, SlotsNamesAndDefinitionValues) {
  WriteNet0({{1, "  ODAXnet  "}, {-2, "HarbourNetwork"}, {3, "            "}});
  WriteFile(Data("net.1"), "netdir=C:\\ODAX\\NET1\r\nsecond line\r\n");
  WriteFile(Data("net.3"), "no equals sign\r\n");
  WriteFile(Data("net.2"), "");  // an empty definition counts as missing and is deleted

  nets_ = classic::LoadNetworkList(host_, paths_);

  ASSERT_EQ(nets_.definitions.count, 3);
  // Names in definitions lose the blanks on both sides; list holds the same text filled up to 12.
  // "HarbourNetwork" was already cut to 12 characters in its record.
  EXPECT_EQ(nets_.definitions.names[1], "ODAXnet");
  EXPECT_EQ(nets_.definitions.names[2], "HarbourNetwo");
  EXPECT_EQ(nets_.definitions.names[3], "");
  EXPECT_EQ(nets_.list[1].name, "ODAXnet     ");
  EXPECT_EQ(nets_.list[1].netType, 1);
  EXPECT_EQ(nets_.list[2].netType, -2);
  // The value is what follows the equals sign in the first line, or that whole line if it has
  // none, filled up to 80 characters: 12 of path and 68 blanks here.
  EXPECT_EQ(nets_.list[1].firstValue, "C:\\ODAX\\NET1" + std::string(68, ' '));
  EXPECT_EQ(nets_.list[2].firstValue, std::string(80, ' '));
  EXPECT_EQ(nets_.list[3].firstValue, "no equals sign" + std::string(66, ' '));
  EXPECT_TRUE(fs::exists(Data("net.2")));  // empty: counts as missing, and is kept
  EXPECT_FALSE(fs::exists(Data("zemla.net")));
  EXPECT_TRUE(fs::exists(Data("define.net")));
  // The load opens net.0 by its bare name at first, yet the current directory afterwards must be
  // the one SetUp chose.
  EXPECT_EQ(CurrentDirectoryText(), "C:\\ODAX");
}

TEST_F(NetworkListTest, SlotCountRoundsHalfToEven) {
  // 24 bytes: 1.5 rounds to 2 slots, of which only the first has a record.
  WriteNet0({{7, "One"}}, 8);
  nets_ = classic::LoadNetworkList(host_, paths_);
  ASSERT_EQ(nets_.definitions.count, 2);
  // Slot 2 has only half a record behind it. It keeps type 0 and a blank name, and none of the 8
  // extra bytes show up in it.
  EXPECT_EQ(nets_.list[1].netType, 7);
  EXPECT_EQ(nets_.list[2].netType, 0);
  EXPECT_EQ(nets_.list[2].name, std::string(12, ' '));
  // 40 bytes: 2.5 rounds to 2.
  WriteNet0({{7, "One"}, {8, "Two"}}, 8);
  // Rounding halves upwards would pass the 1.5 case too but give 3 here, so both sizes are needed.
  nets_ = classic::LoadNetworkList(host_, paths_);
  EXPECT_EQ(nets_.definitions.count, 2);
}

TEST_F(NetworkListTest, MissingNet0AndDefineNetAreCreatedEmpty) {
  nets_ = classic::LoadNetworkList(host_, paths_);
  EXPECT_EQ(nets_.definitions.count, 0);
  EXPECT_EQ(ReadFile(Data("net.0")), "");
  EXPECT_EQ(ReadFile(Data("define.net")), "");
}

// The types are the slot number plus 100, so a slot that was shifted or overwritten shows at once.
// Slot 15 takes type 1 in place of 115, and its neighbours keep 114 and 116.
TEST_F(NetworkListTest, DefineNetNamesSlot15Only) {
  std::vector<std::pair<int16_t, std::string>> nets;
  for (int i = 1; i <= 16; ++i)
    nets.push_back({static_cast<int16_t>(i + 100), "Net" + std::to_string(i)});
  WriteNet0(nets);
  WriteFile(Data("DEFINE.NET"), " A name longer than twelve \r\nignored\r\n");
  nets_ = classic::LoadNetworkList(host_, paths_);
  EXPECT_EQ(nets_.definitions.names[15],
            " A name longer than twelve ");  // taken as read, not trimmed
  EXPECT_EQ(nets_.definitions.types[15], 1);
  // The list cuts the name to its 12 characters, while definitions keeps it in full.
  EXPECT_EQ(nets_.list[15].name, " A name long");
  EXPECT_EQ(nets_.list[14].netType, 114);
  EXPECT_EQ(nets_.list[16].netType, 116);
  EXPECT_EQ(ReadFile(Data("DEFINE.NET")), " A name longer than twelve \r\nignored\r\n");
}

TEST_F(NetworkListTest, DefineNetLineWithoutASlotIsDropped) {
  WriteNet0({{1, "Only"}});
  WriteFile(Data("DEFINE.NET"), "Fifteen\r\n");
  nets_ = classic::LoadNetworkList(host_, paths_);
  ASSERT_EQ(nets_.definitions.count, 1);
  // Slots count from 1, so one network means two elements, with index 0 unused. The line for slot
  // 15 must not make the vector grow.
  EXPECT_EQ(nets_.definitions.names.size(), 2u);
  EXPECT_EQ(nets_.list[1].name, "Only        ");
}

// The literal with Ctrl-Z is written in two parts because D is a hex digit and would otherwise be
// read as part of the escape. The count stays 3, as it follows from the size of net.0 and not from
// the lines of the scratch list.
TEST_F(NetworkListTest, NamesHoldingLineEndBytesDoNotStopTheLoad) {
  // A scrambled name may decode to CR, LF or Ctrl-Z, which split or end the scratch list.
  WriteNet0({{1, "A\rB"},
             {2,
              "C\x1a"
              "D"},
             {3, "E"}});
  nets_ = classic::LoadNetworkList(host_, paths_);
  EXPECT_EQ(nets_.definitions.count, 3);
  EXPECT_EQ(nets_.list[1].name, "A           ");
  EXPECT_FALSE(fs::exists(Data("zemla.net")));
}

TEST_F(NetworkListTest, TraceRequestsInOrder) {
  WriteNet0({{1, "One"}, {2, "Two"}});
  WriteFile(Data("net.2"), "x=y\r\n");
  nets_ = classic::LoadNetworkList(host_, paths_);
  const std::string trace = ReadFile(host_.trace().path);
  std::vector<std::string> files;
  for (std::size_t at = trace.find("File="); at != std::string::npos;
       at = trace.find("File=", at + 1)) {
    // Skips the five characters of "File=" and takes the text up to the carriage return.
    files.push_back(trace.substr(at + 5, trace.find('\r', at) - at - 5));
  }
  // net.1 does not exist and is requested once; net.2 exists and is requested twice. define.net
  // does not appear among these requests.
  const std::vector<std::string> expected = {"net.0",
                                             "zemla.net",
                                             "C:\\ODAX\\DATA\\net.0",
                                             "C:\\ODAX\\DATA\\zemla.net",
                                             "C:\\ODAX\\DATA\\net.1",
                                             "C:\\ODAX\\DATA\\net.2",
                                             "C:\\ODAX\\DATA\\net.2"};
  EXPECT_EQ(files, expected);
}

}  // namespace
}  // namespace tresk
