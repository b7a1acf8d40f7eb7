#pragma once
// The host's list of networks, from net.0, DEFINE.NET and net.<k> in the data directory. Loaded
// once at start-up and held for the run.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tresk::hostcfg {

// How net.0 stores its fields: the type code exclusive-or TypeMask (low byte only); each name
// byte is stored as ((plain exclusive-or NameMask) + NameOffset) modulo 256.
inline constexpr uint8_t TypeMask = 0x5A;
inline constexpr uint8_t NameOffset = 0x2F;
inline constexpr uint8_t NameMask = 0xA5;

inline constexpr std::size_t kNetRecordLength = 16;
inline constexpr std::size_t kNetNameLength = 12;
inline constexpr std::size_t kFirstValueLength = 80;
// The slot that a line in DEFINE.NET names.
inline constexpr int16_t kDefinedSlot = 15;

struct NetworkEntry {
  std::string firstValue;  // 80 characters, blank padded
  int16_t netType = 0;
  std::string name;  // 12 characters, blank padded
};

// The networks as net.0 and DEFINE.NET define them, slots 1 to count (slot 0 is never used):
// each slot's type code and name.
struct NetDefinitions {
  int16_t count = 0;
  std::vector<std::string> names;
  std::vector<int16_t> types;
};

// The host's network list: the definitions, and each slot's entry as loaded back from the
// scratch list and its net.<k> file (slots 1 to count).
struct NetworkConfiguration {
  NetDefinitions definitions;
  std::vector<NetworkEntry> list;
};

// One 16-byte record of net.0 decoded: the type code and the name, untrimmed.
struct DecodedNet {
  int16_t type;
  std::string name;
};
DecodedNet DecodeNetRecord(const std::string& record);
// The inverse, for tools and tests that build a net.0.
std::string EncodeNetRecord(int16_t type, const std::string& name);

// The text cut to length characters, or filled with blanks to that length.
std::string FixedWidth(std::string_view text, std::size_t length);

}  // namespace tresk::hostcfg
