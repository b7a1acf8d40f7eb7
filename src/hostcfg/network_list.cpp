/*
 * Converts between the 16-byte records of net.0 and a type code with a name, each direction
 * undoing the other's masking, with FixedWidth bringing records and names to length.
 */
#include "hostcfg/network_list.h"

#include <string_view>

namespace tresk::hostcfg {

std::string FixedWidth(std::string_view text, std::size_t length) {
  std::string fixed(text.substr(0, length));
  fixed.resize(length, ' ');
  return fixed;
}

DecodedNet DecodeNetRecord(const std::string& record) {
  const std::string bytes = FixedWidth(record, kNetRecordLength);
  const auto byte = [&](std::size_t i) { return static_cast<uint8_t>(bytes[i]); };
  DecodedNet net;
  net.type = static_cast<int16_t>((byte(0) | (byte(1) << 8)) ^ TypeMask);
  // Bytes 2 and 3 are skipped here; EncodeNetRecord writes them as zeros.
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
  const std::string plain = FixedWidth(name, kNetNameLength);
  // The sum wraps at 256: 'A' (0x41) becomes 0xE4, then 0x113, stored as 0x13; decoding subtracts
  // back to 0xE4.
  for (char c : plain) {
    record +=
        static_cast<char>(static_cast<uint8_t>((static_cast<uint8_t>(c) ^ NameMask) + NameOffset));
  }
  return record;
}

}  // namespace tresk::hostcfg
