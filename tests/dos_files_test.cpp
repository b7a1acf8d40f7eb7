/*
 * Tests the DOS file layer against real files in a temporary directory mapped as drive C:. Most
 * cases act through the numbered calls of DosFileCalls and then check the result with the host's
 * own file functions, so that the layer is not its own witness. Failures are compared by their DOS
 * error text. The subjects are the ways of opening, text lines and records, file numbers and
 * handles, links and devices, name lookup in any spelling, and access rights.
 */
#include "platform/dos_files.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <array>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/run_error.h"
#include "dos_file_calls.h"
#include "platform/system.h"
#include "test_support.h"

namespace tresk::platform {
namespace {

using tresk::testing::AsNobody;
using tresk::testing::FailureOf;
using tresk::testing::ReadFile;
using tresk::testing::TempDir;
using tresk::testing::WriteFile;

namespace fs = std::filesystem;

class DosFilesTest : public ::testing::Test, public tresk::testing::DosFileCalls {
 protected:
  void SetUp() override { ResetFiles(); }
  // Before the directory goes: Windows removes no file while it is open.
  void TearDown() override { ResetFileLayer(); }
  void ResetFiles() {
    ResetFileLayer();
    MapDrive('C', dir_.path());
    // ResetFileLayer makes a new file system object, so the pointer has to be taken again after
    // each reset.
    files_ = &files();
  }
  // For tests that need a DosFile of their own or a call that DosFileCalls does not offer.
  DosFileSystem* files_ = nullptr;
  // A DOS name on drive C: for a file in the test directory.
  static std::string Dos(const std::string& name) { return "C:\\" + name; }
  fs::path Native(const std::string& name) const { return dir_ / name; }

  TempDir dir_;
};

// Makes a symbolic link; false where none can be made (Wine makes none).
bool MadeSymlink(const fs::path& target, const fs::path& link) {
  std::error_code error;
  // The form with an error code does not throw, so a system without links leads to false and not
  // to a failed test.
  fs::create_symlink(target, link, error);
  return !error;
}

// 15 bytes: the first line fills offsets 0 to 6 and "second" begins at 7. The offsets read in
// later tests rest on this.
constexpr char kExisting[] = "first\r\nsecond\r\n";

struct WayCase {
  const char* label;
  OpenWay way;
  bool missingIsError;            // opening a missing file fails with "File not found"
  const char* existingAfterOpen;  // what an existing file holds once opened
};

// Of all these ways, Input alone refuses a missing file; even Binary and Random opened for reading
// create an empty one. Output alone empties a file that exists. The third value of a way allows
// falling back to fewer rights, and the fourth is the record length.
const WayCase kWayCases[] = {
    {"Input", {OpenMode::Input}, true, kExisting},
    {"Output", {OpenMode::Output}, false, ""},
    {"Append", {OpenMode::Append}, false, kExisting},
    {"BinaryRead", {OpenMode::Binary, Access::Read}, false, kExisting},
    {"BinaryWrite", {OpenMode::Binary, Access::Write}, false, kExisting},
    {"BinaryBoth", {OpenMode::Binary, Access::ReadWrite, true}, false, kExisting},
    {"RandomRead", {OpenMode::Random, Access::Read, false, 4}, false, kExisting},
    {"RandomWrite", {OpenMode::Random, Access::Write, false, 4}, false, kExisting},
    {"RandomBoth", {OpenMode::Random, Access::ReadWrite, true, 4}, false, kExisting},
};

TEST_F(DosFilesTest, EveryWayOnAMissingAndOnAnExistingFile) {
  for (const WayCase& c : kWayCases) {
    SCOPED_TRACE(c.label);
    // A fresh layer for every way, so a handle left by one case cannot disturb the next. The label
    // in the file names keeps the cases apart on disk.
    ResetFiles();
    const std::string missing = std::string("missing-") + c.label;
    if (c.missingIsError) {
      EXPECT_EQ(FailureOf([&] { OpenFile(Dos(missing), c.way, 1); }), "File not found");
      EXPECT_FALSE(fs::exists(Native(missing)));
      EXPECT_FALSE(IsFileOpen(1));
    } else {
      OpenFile(Dos(missing), c.way, 1);
      EXPECT_TRUE(IsFileOpen(1));
      EXPECT_EQ(FileLength(1), 0);
      // Closed before the disk is checked, because an Output file takes its place under its name
      // only at closing.
      CloseFile(1);
      ASSERT_TRUE(fs::exists(Native(missing)));
      EXPECT_EQ(fs::file_size(Native(missing)), 0u);
    }

    const std::string existing = std::string("existing-") + c.label;
    WriteFile(Native(existing), kExisting);
    OpenFile(Dos(existing), c.way, 2);
    CloseFile(2);
    EXPECT_EQ(ReadFile(Native(existing)), c.existingAfterOpen);
  }
}

TEST_F(DosFilesTest, WhatEachWayLetsThroughAndWhatItRefuses) {
  WriteFile(Native("data"), kExisting);

  OpenFile(Dos("data"), {OpenMode::Input}, 1);
  // The mode decides which calls pass: lines are read under Input, bytes under Binary with read
  // access, and records under Random. Any other pairing tried here fails with the same text and
  // leaves the file open, so the next call can be tried on the same number.
  EXPECT_EQ(FailureOf([&] { WriteLine(1, "x"); }), "Bad file mode");
  EXPECT_EQ(FailureOf([&] { ReadBytes(1, 0, 1); }), "Bad file mode");
  CloseFile(1);

  OpenFile(Dos("out"), {OpenMode::Output}, 1);
  EXPECT_EQ(FailureOf([&] { ReadLine(1); }), "Bad file mode");
  EXPECT_EQ(FailureOf([&] { AtEndOfFile(1); }), "Bad file mode");
  CloseFile(1);

  OpenFile(Dos("data"), {OpenMode::Binary, Access::Read}, 1);
  EXPECT_EQ(FailureOf([&] { WriteText(1, "x"); }), "Bad file mode");
  EXPECT_EQ(FailureOf([&] { ReadLine(1); }), "Bad file mode");
  EXPECT_EQ(FailureOf([&] { GetRecord(1, 1); }), "Bad file mode");
  // "second" covers offsets 7 to 12. From 13 only the two bytes of the line end are left, and from
  // 100, beyond the end, the answer is empty and not an error.
  EXPECT_EQ(ReadBytes(1, 7, 6), "second");
  EXPECT_EQ(ReadBytes(1, 13, 10), "\r\n");  // fewer at the end
  EXPECT_EQ(ReadBytes(1, 100, 4), "");
  CloseFile(1);

  OpenFile(Dos("data"), {OpenMode::Binary, Access::Write}, 1);
  EXPECT_EQ(FailureOf([&] { ReadBytes(1, 0, 1); }), "Bad file mode");
  CloseFile(1);
}

TEST_F(DosFilesTest, TextLinesInAndOut) {
  OpenFile(Dos("text"), {OpenMode::Output}, 1);
  WriteLine(1, "one");
  // WriteText adds no line end, so "tw" and the "o" after it make one line.
  WriteText(1, "tw");
  WriteLine(1, "o");
  WriteLine(1, "");
  CloseFile(1);
  EXPECT_EQ(ReadFile(Native("text")), "one\r\ntwo\r\n\r\n");

  OpenFile(Dos("text"), {OpenMode::Input}, 1);
  std::vector<std::string> lines;
  while (!AtEndOfFile(1)) lines.emplace_back(ReadLine(1));
  // Three lines and not four: the last CR LF ends the empty line and does not begin another.
  // Reading on after that is an error, so loops have to ask AtEndOfFile first.
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", ""}));
  EXPECT_EQ(FailureOf([&] { ReadLine(1); }), "Input past end of file");
  CloseFile(1);
}

TEST_F(DosFilesTest, InPlaceOutputWritesReachTheFileAtOnce) {
  // Nothing is held back in the program: another reader sees each line as it is written.
  OpenWay inPlace{OpenMode::Output};
  inPlace.inPlace = true;
  OpenFile(Dos("live"), inPlace, 1);
  WriteLine(1, "seen");
  // Read while number 1 is still open. A plain Output file would not show the line before it is
  // closed.
  EXPECT_EQ(ReadFile(Native("live")), "seen\r\n");
  EXPECT_EQ(FileLength(1), 6);
  CloseFile(1);
  // Only a free name or an empty plain file of that one name is taken.
  fs::create_hard_link(Native("live"), Native("second"));
  WriteFile(Native("empty"), "");
  // A second name for the empty file, so "empty" is refused for its two names although it holds
  // nothing.
  fs::create_hard_link(Native("empty"), Native("empty2"));
  std::vector<std::string> taken = {"live", "empty"};
  // This link leads to a name that does not exist. Opening it must be refused without creating
  // that target, which the last check confirms.
  if (MadeSymlink(Native("elsewhere"), Native("link"))) taken.push_back("link");
  for (const std::string& name : taken) {
    EXPECT_EQ(FailureOf([&] { OpenFile(Dos(name), inPlace, 1); }), "File already exists") << name;
  }
  EXPECT_FALSE(fs::exists(Native("elsewhere")));
}

TEST_F(DosFilesTest, OutputReplacesTheFileWholeWhenItIsClosed) {
  WriteFile(Native("old"), "old text\r\n");
  OpenFile(Dos("old"), {OpenMode::Output}, 1);
  WriteLine(1, "new");
  // Still the old text: what is written is held apart from the file until Close puts it in place.
  EXPECT_EQ(ReadFile(Native("old")), "old text\r\n");
  CloseFile(1);
  EXPECT_EQ(ReadFile(Native("old")), "new\r\n");
  // Given up when not closed: the old file stays, nothing is left beside it.
  {
    // This handle leaves its scope without Close, which for a plain Output file means giving up
    // what was written.
    DosFile dropped = files_->Open(Dos("old"), {OpenMode::Output}, 2);
    dropped.WriteLine("half");
  }
  EXPECT_EQ(ReadFile(Native("old")), "new\r\n");
  // One entry, the file itself: neither the finished nor the abandoned writing leaves a helper
  // file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 1);
}

TEST_F(DosFilesTest, WritingNeverGoesThroughALink) {
  WriteFile(Native("target"), "host data");
  // Where links cannot be made the test ends here, so the plain create_symlink calls further down
  // may throw on failure.
  if (!MadeSymlink(Native("target"), Native("report"))) {
    GTEST_SKIP() << "no symbolic link can be made here";
  }
  fs::create_symlink(Native("nowhere"), Native("dangling"));
  fs::create_hard_link(Native("target"), Native("second name"));

  OpenFile(Dos("report"), {OpenMode::Output}, 1);
  WriteLine(1, "report");
  CloseFile(1);
  // The link is replaced by a plain file of the same name, and its target is left alone.
  EXPECT_FALSE(fs::is_symlink(Native("report")));
  EXPECT_EQ(ReadFile(Native("report")), "report\r\n");
  OpenFile(Dos("second name"), {OpenMode::Output}, 1);
  // Closing without writing makes "second name" an empty file. Target shared its content through
  // the hard link and still has it, so the name was given a new file and the shared one was not
  // cut short.
  CloseFile(1);
  EXPECT_EQ(ReadFile(Native("target")), "host data");

  // Opens that may write and create a missing file never create a link's target, and read
  // (only) through a link.
  for (const OpenWay way : {OpenWay{OpenMode::Binary, Access::ReadWrite},
                            OpenWay{OpenMode::Random, Access::ReadWrite, false, 16},
                            OpenWay{OpenMode::Binary, Access::Read}}) {
    EXPECT_EQ(FailureOf([&] { OpenFile(Dos("dangling"), way, 1); }), "File not found");
    EXPECT_FALSE(fs::exists(Native("nowhere")));
  }
  fs::create_symlink(Native("target"), Native("link"));
  // Asks for reading and writing without the fall-back and is still let through the link. The two
  // openings after it, for writing only and for appending, are refused.
  OpenFile(Dos("link"), {OpenMode::Binary, Access::ReadWrite}, 1);
  EXPECT_EQ(ReadBytes(1, 0, 4), "host");
  CloseFile(1);
  EXPECT_EQ(FailureOf([&] {
              OpenFile(Dos("link"), {OpenMode::Binary, Access::Write}, 1);
            }),
            "Path/File access error");
  EXPECT_EQ(FailureOf([&] { OpenFile(Dos("link"), {OpenMode::Append}, 1); }),
            "Path/File access error");
  EXPECT_EQ(ReadFile(Native("target")), "host data");
}

TEST_F(DosFilesTest, AFifoOrADeviceIsNeverOpened) {
#ifdef _WIN32
  // No FIFO there; but NUL is the null device in every directory.
  const std::vector<const char*> names = {"NUL"};
#else
  // Opening a FIFO to read normally waits until somebody writes to it, so the refusal has to come
  // before the system's own open; otherwise this test would hang.
  ASSERT_EQ(::mkfifo(Native("fifo").c_str(), 0600), 0);
  // A link to a device counts as the device, as KindOf shows below.
  fs::create_symlink("/dev/zero", Native("device"));
  const std::vector<const char*> names = {"fifo", "device"};
#endif
  for (const char* name : names) {
    for (const OpenMode mode : {OpenMode::Input, OpenMode::Binary, OpenMode::Output}) {
      // Output is refused as well, although it would replace the name and not write into the
      // device.
      EXPECT_EQ(FailureOf([&] {
                  OpenFile(Dos(name), {mode, Access::Read}, 1);
                }),
                "Path/File access error")
          << name;
    }
  }
#ifdef _WIN32
  EXPECT_EQ(files_->KindOf(Dos("NUL")), FileKind::Device);
#else
  EXPECT_EQ(files_->KindOf(Dos("fifo")), FileKind::Fifo);
  EXPECT_EQ(files_->KindOf(Dos("device")), FileKind::Device);
#endif
  EXPECT_EQ(files_->KindOf(Dos("missing")), FileKind::Missing);
}

TEST_F(DosFilesTest, NamesNotFoundAsWrittenReadTheirDirectoryOncePerChange) {
  // Many entries, so that reading the directory again for each lookup would be a real cost.
  for (int i = 0; i < 200; ++i) WriteFile(Native("file" + std::to_string(i)), "x");
  const std::size_t before = files_->DirectoryReads();
  // None of these exist, and an absent name can be denied only after comparing it with every
  // spelling in the directory. The 1000 lookups and the one for FILE7 share a single reading of
  // it.
  for (int i = 0; i < 1000; ++i) EXPECT_FALSE(files_->IsPresent(Dos("net." + std::to_string(i))));
  EXPECT_TRUE(files_->IsPresent(Dos("FILE7")));
  // Where the system finds a name in any spelling, no directory is read at all.
  const std::size_t reads = sys::kNamesIgnoreCase ? 0 : 1;
  EXPECT_EQ(files_->DirectoryReads(), before + reads);
  // The run's own new file is found in any spelling at once.
  OpenFile(Dos("New.Log"), {OpenMode::Binary, Access::ReadWrite}, 1);
  CloseFile(1);
  EXPECT_TRUE(files_->IsPresent(Dos("NEW.LOG")));
  // Creating New.Log changed the directory, so what was remembered no longer holds and one more
  // reading is due: two in all where case matters, none where it does not.
  EXPECT_EQ(files_->DirectoryReads(), before + 2 * reads);
}

TEST_F(DosFilesTest, AppendWritesAtTheEndOrAtTheEndOfTextMark) {
  struct Case {
    const char* label;
    std::string before;
    std::string after;
  };
  // 200 characters after the mark put it 201 bytes before the end, outside the 128 that are
  // searched. With 126 characters after it the mark is 127 bytes before the end and is found.
  const std::string longText(200, 'a');
  // Where a mark is found, the new text starts in its place, and the mark and all bytes after it
  // are gone. In the two-mark case the literal is split after the first Ctrl-Z, since c and d are
  // hex digits and would be read as part of the escape.
  const Case cases[] = {
      {"no mark", "old\r\n", "old\r\nnew\r\n"},
      {"mark at the end", "old\r\n\x1a", "old\r\nnew\r\n"},
      {"mark with bytes after it", "old\r\n\x1aJUNK", "old\r\nnew\r\n"},
      {"first of two marks",
       "ab\x1a"
       "cd\x1a",
       "abnew\r\n"},
      // A mark further back than the last 128 bytes is not looked at.
      {"mark far back", "x\x1a" + longText, "x\x1a" + longText + "new\r\n"},
      {"mark just within reach", "x\x1a" + std::string(126, 'b'), "xnew\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    WriteFile(Native("log"), c.before);
    OpenFile(Dos("log"), {OpenMode::Append}, 1);
    WriteLine(1, "new");
    CloseFile(1);
    EXPECT_EQ(ReadFile(Native("log")), c.after);
  }
}

TEST_F(DosFilesTest, AppendWithoutWritingLeavesTheFileAsItWas) {
  WriteFile(Native("log"), "old\x1aJUNK");
  OpenFile(Dos("log"), {OpenMode::Append}, 1);
  CloseFile(1);
  // The cut at the mark belongs to the first write. Opening and closing alone must not lose the
  // bytes behind it.
  EXPECT_EQ(ReadFile(Native("log")), "old\x1aJUNK");
}

TEST_F(DosFilesTest, RandomRecords) {
  // Ten bytes in records of 4: record 1 starts at offset 0, record 2 at 4, and record 3 at 8 with
  // just two bytes left. Records count from 1, so 0 is an error, whereas a record past the end is
  // empty.
  WriteFile(Native("rec"), "AAAABBBBCC");
  OpenFile(Dos("rec"), {OpenMode::Random, Access::Read, false, 4}, 1);
  EXPECT_EQ(GetRecord(1, 1), "AAAA");
  EXPECT_EQ(GetRecord(1, 2), "BBBB");
  EXPECT_EQ(GetRecord(1, 3), "CC");  // as far as the file goes
  EXPECT_EQ(GetRecord(1, 4), "");
  EXPECT_EQ(FailureOf([&] { GetRecord(1, 0); }), "Bad record number");
  CloseFile(1);

  // Only the low 16 bits of the length count.
  OpenFile(Dos("rec"), {OpenMode::Random, Access::Read, false, 65536 + 3}, 1);
  // 65536 + 3 leaves a length of 3, so record 2 covers offsets 3 to 5 of AAAABBBBCC.
  EXPECT_EQ(GetRecord(1, 2), "ABB");
  CloseFile(1);
}

TEST_F(DosFilesTest, RandomRecordLengthsThatAreNoLength) {
  // The low 16 bits are taken as a signed number and must come out above zero: 65536 gives 0,
  // 32768 gives -32768 and 40000 gives -25536.
  for (int32_t length : {0, -1, 65536, 32768, 40000}) {
    SCOPED_TRACE(length);
    EXPECT_EQ(FailureOf([&] {
                OpenFile(Dos("rec"), {OpenMode::Random, Access::Read, false, length}, 1);
              }),
              "Illegal function call");
    EXPECT_FALSE(IsFileOpen(1));
    // A Random opening normally creates a missing file, so the length has to be checked before the
    // disk is touched.
    EXPECT_FALSE(fs::exists(Native("rec")));
  }
}

TEST_F(DosFilesTest, FileNumbers) {
  EXPECT_EQ(FreeFileNumber(), 1);
  OpenFile(Dos("a"), {OpenMode::Output}, 1);
  OpenFile(Dos("b"), {OpenMode::Output}, 3);
  // The lowest number not in use is given, so the gap at 2 comes before 4, and 1 is given again
  // once it is closed.
  EXPECT_EQ(FreeFileNumber(), 2);
  OpenFile(Dos("c"), {OpenMode::Output}, 2);
  EXPECT_EQ(FreeFileNumber(), 4);
  CloseFile(1);
  EXPECT_EQ(FreeFileNumber(), 1);
  CloseFile(1);  // closing a number not in use does nothing
  EXPECT_FALSE(IsFileOpen(1));

  // Just outside both ends of the valid range 1 to 255. Open refuses them before DosFileCalls uses
  // the number as an index.
  for (int16_t number : {int16_t{0}, int16_t{-1}, int16_t{256}}) {
    SCOPED_TRACE(number);
    EXPECT_EQ(FailureOf([&] { OpenFile(Dos("d"), {OpenMode::Output}, number); }),
              "Bad file name or number");
    EXPECT_FALSE(IsFileOpen(number));
  }
  // Number 7 was never opened, so its entry is a closed default handle, and using it gives the
  // same error as an impossible number.
  EXPECT_EQ(FailureOf([&] { WriteLine(7, "x"); }), "Bad file name or number");
  EXPECT_EQ(FailureOf([&] { FileLength(7); }), "Bad file name or number");
  EXPECT_EQ(FailureOf([&] { ReadLine(7); }), "Bad file name or number");
}

TEST_F(DosFilesTest, AHandleHoldsItsNumberUntilItGoes) {
  OpenWay inPlace{OpenMode::Output};
  // In place, because the handle below goes without Close and a plain Output file would then lose
  // its text.
  inPlace.inPlace = true;
  {
    DosFile file = files_->Open(Dos("a"), inPlace, 4);
    DosFile moved = std::move(file);
    // The move hands the number over: the source counts as closed, and number 4 stays in use
    // through the new handle.
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(moved.number(), 4);
    EXPECT_EQ(moved.name(), Dos("a"));
    EXPECT_TRUE(files_->IsOpen(4));
    EXPECT_EQ(FailureOf([&] { files_->Open(Dos("b"), {OpenMode::Output}, 4); }),
              "File already open");
    moved.WriteLine("kept");
  }
  // Both handles have left their scope, which frees the number with no call to Close.
  EXPECT_FALSE(files_->IsOpen(4));
  EXPECT_EQ(ReadFile(Native("a")), "kept\r\n");
  EXPECT_EQ(FailureOf([&] { DosFile().WriteLine("x"); }), "Bad file name or number");
}

TEST_F(DosFilesTest, ASecondReaderOfAnOpenFileReadsFromItsOwnOffset) {
  WriteFile(Native("day"), "one\r\ntwo\r\nthree");
  // Found although the file is named day: the lookup ignores case.
  DosFile file = files_->Open(Dos("DAY"), {OpenMode::Input}, 2);
  EXPECT_EQ(file.ReadLine(), "one");
  // "one" and its CR LF take 5 bytes, so offset 5 is the start of "two".
  TextFileLines second = file.LinesFrom(5, 4);
  ASSERT_TRUE(second.opened());
  std::string_view line;
  ASSERT_TRUE(second.lines().Next(line));
  EXPECT_EQ(line, "two");
  ASSERT_TRUE(second.lines().Next(line));
  EXPECT_EQ(line, "three");
  // The second reader has already gone to the end, yet this handle goes on after the line it had
  // read: the two positions are separate.
  EXPECT_EQ(file.ReadLine(), "two");
}

TEST_F(DosFilesTest, AllNumbersInUseIsTooManyFiles) {
  WriteFile(Native("shared"), "x");
  for (int16_t number = 1; number <= kHighestFileNumber; ++number) {
    // One file serves for all numbers because opening it again for reading is allowed.
    OpenFile(Dos("shared"), {OpenMode::Binary, Access::Read}, number);
  }
  EXPECT_EQ(FailureOf([&] { FreeFileNumber(); }), "Too many files");
  CloseAllFiles();
  // Dropping the handles is enough to free their numbers.
  EXPECT_EQ(FreeFileNumber(), 1);
}

TEST_F(DosFilesTest, FileAlreadyOpen) {
  WriteFile(Native("f"), "x\r\n");
  OpenFile(Dos("f"), {OpenMode::Input}, 1);
  // The number is in use.
  EXPECT_EQ(FailureOf([&] { OpenFile(Dos("other"), {OpenMode::Output}, 1); }), "File already open");
  // The number is checked first, so a refused Output opening leaves no new file.
  EXPECT_FALSE(fs::exists(Native("other")));
  // Reading a file twice is allowed; writing one that is open under another number is not,
  // whatever spelling names it.
  OpenFile(Dos("F"), {OpenMode::Input}, 2);
  EXPECT_EQ(FailureOf([&] { OpenFile(Dos("F"), {OpenMode::Output}, 3); }), "File already open");
  EXPECT_EQ(FailureOf([&] { OpenFile(Dos("f"), {OpenMode::Append}, 3); }), "File already open");
  // An open file cannot be deleted either, even when it is open only for reading.
  EXPECT_EQ(FailureOf([&] { DeleteFile(Dos("f")); }), "File already open");
  EXPECT_EQ(ReadFile(Native("f")), "x\r\n");
  CloseAllFiles();
  // The same opening that was refused above now passes, so the refusal came from the open handles
  // and not from the file.
  OpenFile(Dos("f"), {OpenMode::Output}, 3);
  CloseFile(3);
}

TEST_F(DosFilesTest, ErrorTextsOfNamesThatCannotBeOpened) {
  fs::create_directory(Native("adir"));
  struct Case {
    const char* label;
    std::string name;
    OpenWay way;
    const char* failure;
  };
  // A missing last part of a path is "File not found", and a missing or unusable directory before
  // it is "Path not found". A directory opened as a file is an access error, and a name that can
  // be no name at all is "Bad file name".
  const Case cases[] = {
      {"missing input", Dos("nothing"), {OpenMode::Input}, "File not found"},
      {"missing directory, input", Dos("nodir\\f"), {OpenMode::Input}, "Path not found"},
      {"missing directory, output", Dos("nodir\\f"), {OpenMode::Output}, "Path not found"},
      {"missing directory, binary",
       Dos("nodir\\f"),
       {OpenMode::Binary, Access::Read},
       "Path not found"},
      {"a file used as a directory", Dos("plain\\f"), {OpenMode::Output}, "Path not found"},
      {"directory as input", Dos("adir"), {OpenMode::Input}, "Path/File access error"},
      {"directory as output", Dos("adir"), {OpenMode::Output}, "Path/File access error"},
      {"directory as binary",
       Dos("adir"),
       {OpenMode::Binary, Access::ReadWrite, true},
       "Path/File access error"},
      {"NUL in the name", Dos(std::string("a\0b", 3)), {OpenMode::Output}, "Bad file name"},
      {"empty name", "", {OpenMode::Output}, "Bad file name"},
      {"name too long", Dos(std::string(300, 'n')), {OpenMode::Output}, "Bad file name"},
      {"unmapped drive", "Q:\\f", {OpenMode::Output}, "Path not found"},
  };
  // The case with plain used as a directory needs this file; without it the path would merely be
  // missing.
  WriteFile(Native("plain"), "x");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    try {
      OpenFile(c.name, c.way, 1);
      ADD_FAILURE() << "opened";
    } catch (const base::RunError& error) {
      EXPECT_EQ(error.failure(), c.failure);
      // The message names the file as it was given.
      if (c.name.find('\0') == std::string::npos) {
        // An empty name adds nothing after the error text. A name with a NUL is left out here
        // because the message shows that byte as \0, as the last check of this test spells out.
        EXPECT_EQ(std::string(error.what()),
                  std::string(c.failure) + (c.name.empty() ? "" : ": " + c.name));
      }
    }
    EXPECT_FALSE(IsFileOpen(1));
  }
  EXPECT_FALSE(fs::exists(Native("nodir")));
  try {
    // The length 6 carries the NUL and the b after it into the string; the bare literal would end
    // at the a.
    ResolvePath(std::string("C:\\a\0b", 6));
    ADD_FAILURE() << "resolved";
  } catch (const base::RunError& error) {
    EXPECT_STREQ(error.what(), "Bad file name: C:\\a\\0b");
  }
}

TEST_F(DosFilesTest, DeleteFile) {
  WriteFile(Native("Gone.TXT"), "x");
  // Deleting finds the file in another spelling, as opening does.
  DeleteFile(Dos("gone.txt"));
  EXPECT_FALSE(fs::exists(Native("Gone.TXT")));
  // A second deletion is an error and not a quiet success, so callers that are unsure have to ask
  // FileIsPresent first.
  EXPECT_EQ(FailureOf([&] { DeleteFile(Dos("gone.txt")); }), "File not found");
  EXPECT_EQ(FailureOf([&] { DeleteFile(Dos("nodir\\x")); }), "Path not found");
  fs::create_directory(Native("adir"));
  EXPECT_EQ(FailureOf([&] { DeleteFile(Dos("adir")); }), "Path/File access error");
  EXPECT_TRUE(fs::exists(Native("adir")));
}

TEST_F(DosFilesTest, FileIsPresent) {
  // An empty file counts as present.
  WriteFile(Native("Here"), "");
  EXPECT_TRUE(FileIsPresent(Dos("HERE")));
  EXPECT_FALSE(FileIsPresent(Dos("absent")));
  EXPECT_FALSE(fs::exists(Native("absent")));
  // A missing directory is an error here and not a plain "no", so a caller that only wants true or
  // false still has to expect a throw.
  EXPECT_EQ(FailureOf([&] { FileIsPresent(Dos("nodir\\x")); }), "Path not found");
}

TEST_F(DosFilesTest, SharedOpeningSeesWhatTheHostAppends) {
  WriteFile(Native("network.log"), "one\r\n");
  OpenFile(Dos("network.log"), {OpenMode::Input}, 2);
  EXPECT_EQ(ReadLine(2), "one");
  {
    // Binary, so that the CR LF is written just as spelled on every system. The block closes the
    // stream, which gets the line to the file before the reader asks.
    std::ofstream host(Native("network.log"), std::ios::binary | std::ios::app);
    ASSERT_TRUE(host.is_open());
    host << "two\r\n";
  }
  // The file ended after its first line when it was opened. The answer has to come from the file
  // as it is now, not from a length remembered at opening.
  EXPECT_FALSE(AtEndOfFile(2));
  EXPECT_EQ(ReadLine(2), "two");
  CloseFile(2);
}

TEST_F(DosFilesTest, ReadOnlyFileWithAndWithoutFallBack) {
  WriteFile(Native("ro"), "data");
  fs::permissions(Native("ro"),
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // Everyone may use the directory, so the refusals below come from the rights of the file itself.
  // This matters for Output, which replaces the name and could succeed through the directory
  // alone.
  fs::permissions(dir_.path(), fs::perms::all);
#ifdef _WIN32
  GTEST_SKIP() << "Windows' read-only attribute is not enforced by Wine started as root";
#endif
  // Root is not held back by file permissions, so the checks need an ordinary user. The rights are
  // set before this because changing them takes the file's owner.
  AsNobody nobody;
  if (!nobody.active()) GTEST_SKIP() << "cannot give up root to meet a permission check";

  EXPECT_EQ(FailureOf([&] {
              OpenFile(Dos("ro"), {OpenMode::Binary, Access::ReadWrite}, 1);
            }),
            "Path/File access error");
  EXPECT_EQ(FailureOf([&] { OpenFile(Dos("ro"), {OpenMode::Output}, 1); }),
            "Path/File access error");
  EXPECT_EQ(FailureOf([&] { OpenFile(Dos("ro"), {OpenMode::Append}, 1); }),
            "Path/File access error");
  EXPECT_FALSE(IsFileOpen(1));

  // With the fall-back, write-only is refused as well and reading only stands.
  OpenFile(Dos("ro"), {OpenMode::Random, Access::ReadWrite, true, 2}, 1);
  EXPECT_EQ(GetRecord(1, 2), "ta");
  CloseFile(1);
  EXPECT_EQ(ReadFile(Native("ro")), "data");
}

TEST_F(DosFilesTest, WriteOnlyFileFallsBackToWriting) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no file that may be written and not read";
#endif
  WriteFile(Native("wo"), "data");
  fs::permissions(Native("wo"),
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write);
  // Opens the directory to everyone, so that the file's own rights are all that can get in the
  // way.
  fs::permissions(dir_.path(), fs::perms::all);
  AsNobody nobody;
  if (!nobody.active()) GTEST_SKIP() << "cannot give up root to meet a permission check";

  // Read and write is refused by the missing read right, and writing alone is what remains. The
  // opening succeeds with less than was asked, so a caller learns of it at the first read.
  OpenFile(Dos("wo"), {OpenMode::Binary, Access::ReadWrite, true}, 1);
  // Opened for writing only: reading through it is refused.
  EXPECT_EQ(FailureOf([&] { ReadBytes(1, 0, 1); }), "Bad file mode");
  CloseFile(1);
  // Input needs the read right and has nothing to fall back to.
  EXPECT_EQ(FailureOf([&] { OpenFile(Dos("wo"), {OpenMode::Input}, 1); }),
            "Path/File access error");
}

}  // namespace
}  // namespace tresk::platform
