/*
 * Checks the validation of a record whose first 120 bytes hold three blank-padded paths of 40
 * bytes each. The helpers build such records, and the tests expect either no fault or its exact
 * wording. The built records vary the first and third paths and keep the middle one fixed.
 */
#include "hostcfg/path_record_check.h"

#include <gtest/gtest.h>

#include <string>

namespace tresk {
namespace {

// The path may have at most 40 characters: with more, the unsigned subtraction wraps to a huge
// count and the string constructor throws.
std::string Field(const std::string& path) {
  return path + std::string(40 - path.size(), ' ');
}
std::string Record(const std::string& main, const std::string& data, std::size_t size = 360) {
  std::string record = Field(main) + Field("C:\\ODAX\\WORK") + Field(data);
  // Cuts as well as pads: 360 adds 240 blanks after the fields, while 119 drops the last byte of
  // the data field.
  record.resize(size, ' ');
  return record;
}

TEST(PathRecordCheckTest, RecordsOfTheHostPass) {
  EXPECT_EQ(hostcfg::PathRecordFault(Record("C:\\ODAX", "C:\\ODAX\\DATA")), std::nullopt);
  // Only the first 120 bytes are needed; blanks inside a path and a final backslash are fine.
  EXPECT_EQ(hostcfg::PathRecordFault(Record("C:\\ODAX\\", "C:\\ODAX\\MY DATA", 120)), std::nullopt);
  EXPECT_EQ(hostcfg::PathRecordFault(Record("\\ODAX", "/srv/bbs/ODAX/DATA", 359)), std::nullopt);
  // The root of the current drive is a directory too.
  EXPECT_EQ(hostcfg::PathRecordFault(Record("\\", "\\DATA")), std::nullopt);
}

TEST(PathRecordCheckTest, EachFaultIsNamed) {
  struct Case {
    std::string record;
    std::string fault;
  };
  // The text file's 23 bytes are 7 + 2 + 12 + 2, line ends included. A field of ten NULs padded
  // with spaces counts as blank, like one of spaces alone.
  const Case cases[] = {
      {"C", "it holds 1 byte, fewer than the 120 that hold the three paths"},
      {Record("C:\\ODAX", "C:\\ODAX\\DATA", 119),
       "it holds 119 bytes, fewer than the 120 that hold the three paths"},
      {"C:\\ODAX\r\nC:\\ODAX\\DATA\r\n",
       "it holds 23 bytes, fewer than the 120 that hold the three paths; it reads as a text file "
       "of lines, not as a record"},
      {Record("", "C:\\ODAX\\DATA"), "its main directory (bytes 0 to 39) is blank"},
      {Record(std::string(10, '\0'), "C:\\ODAX\\DATA"),
       "its main directory (bytes 0 to 39) is blank"},
      {Record("C:\\ODAX", ""), "its data directory (bytes 80 to 119) is blank"},
      {Record("C:\\ODAX\r\nC:\\ODAX\\DATA", "C:\\ODAX\\DATA"),
       "its main directory (bytes 0 to 39) holds a line end; it reads as a text file of lines, "
       "not as a record"},
      {Record("C:\\ODAX", "C:\\ODAX\\DATA\n"),
       "its data directory (bytes 80 to 119) holds a line end; it reads as a text file of lines, "
       "not as a record"},
  };
  for (const Case& c : cases) EXPECT_EQ(hostcfg::PathRecordFault(c.record), c.fault) << c.record;
}

}  // namespace
}  // namespace tresk
