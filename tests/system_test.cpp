// The operating system as the platform layer sees it (platform/system.h), on either system: the
// same promises of the POSIX and the Win32 implementation.
#include "platform/system.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/dos_files.h"
#include "test_support.h"

namespace tresk::platform::sys {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Creates a new file through the layer under test and returns 0, or -1 on failure. kExclusive
// makes an existing name an error, and a short write counts as a failure too.
int MakeFile(const fs::path& path, const std::string& bytes) {
  const int fd = Open(path, kWriteOnly | kCreate | kExclusive);
  if (fd >= 0 && Write(fd, bytes.data(), bytes.size()) != static_cast<int64_t>(bytes.size())) {
    Close(fd);
    return -1;
  }
  return fd < 0 ? -1 : Close(fd);
}

// Takes a copy, so the caller's list keeps its order. Comparing sorted lists leaves the order in
// which a directory is read out of the test.
std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

TEST(SystemNames, EveryByteOfAHostsNameComesBackFromTheNativeName) {
  // One name made of 215 bytes: the 224 values from 0x20 to 0xFF less the nine excluded
  // characters.
  std::string bytes;
  for (int byte = 0x20; byte <= 0xFF; ++byte) {
    // Characters that no Windows name may hold, nor a Linux one the slash.
    if (std::string("<>:\"/\\|?*").find(static_cast<char>(byte)) == std::string::npos) {
      bytes += static_cast<char>(byte);
    }
  }
  EXPECT_EQ(HostName(NativeName(bytes)), bytes);
#ifdef _WIN32
  // Code page 437's letters and box-drawing characters, as the host's tools show them.
  EXPECT_EQ(NativeName("CAF\x82\xC9\xCD\xBB\xE1").native(), L"CAF\u00E9\u2554\u2550\u2557\u00DF");
  EXPECT_EQ(HostName(fs::path(L"\u00E9\u20AC")), "\x82?") << "no byte for the euro sign";
#endif
}

TEST(SystemNames, ANativeNameComesBackFromItsHostForm) {
  // Names that code page 437 cannot spell (on Windows they show with "?"), and one it can.
  for (const fs::path& name : {fs::path(u8"\u0141ukasz"), fs::path(u8"\u4E2D\u6587 \u00E9\u20AC"),
                               fs::path(u8"\u00E9t\u00E9")}) {
    // The host form is taken first and then turned back. On Windows the first name shows as
    // "?ukasz", which no longer carries its first letter, yet the full native name has to come
    // back.
    EXPECT_EQ(NativeName(HostName(name)), name) << HostName(name);
  }
#ifdef _WIN32
  EXPECT_EQ(HostName(fs::path(L"\u0141ukasz")), "?ukasz");
#endif
}

TEST(SystemNames, ADirectoryListsTheNamesItHolds) {
  const TempDir dir;
  const std::string accented = "CAF\x82.LOG";
  ASSERT_EQ(MakeFile(dir.path() / NativeName(accented), "x"), 0);
  ASSERT_EQ(MakeFile(dir.path() / NativeName("netlog26.356"), ""), 0);
  fs::create_directory(dir / "DATA");
  // The list starts with a name that the directory does not hold: the call has to replace the
  // contents, not append to them.
  std::vector<std::string> names = {"stale"};
  ASSERT_EQ(ListDirectory(dir.path(), names), 0);
  EXPECT_EQ(Sorted(names), Sorted({accented, "DATA", "netlog26.356"}));
  EXPECT_EQ(StoredName(dir.path() / NativeName("netlog26.356")), "netlog26.356");
  // Where case is ignored, a name asked for in another case still finds the entry, and the answer
  // is the spelling on disk: "data" gives "DATA".
  if (kNamesIgnoreCase) {
    EXPECT_EQ(StoredName(dir.path() / NativeName("NETLOG26.356")), "netlog26.356");
    EXPECT_EQ(StoredName(dir.path() / NativeName("data")), "DATA");
  }
  EXPECT_EQ(ListDirectory(dir / "missing", names), -1);
  EXPECT_EQ(errno, ENOENT);
}

TEST(SystemFiles, ReplaceByRenameTakesTheNameOfAnExistingFile) {
  const TempDir dir;
  WriteFile(dir / "tresk.txt", "old report\r\n");
  WriteFile(dir / ".tresk.txt.tmp", "new report\r\n");
  // Kept open across the replacement, because an open target is where the two systems differ.
  const int reader = Open(dir / "tresk.txt", kReadOnly);
  ASSERT_GE(reader, 0);
#ifdef _WIN32
  // Windows keeps the name of a file that is open: the replacement fails and both stay whole.
  EXPECT_EQ(ReplaceByRename(dir / ".tresk.txt.tmp", dir / "tresk.txt"), -1);
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(ReadFile(dir / "tresk.txt"), "old report\r\n");
  EXPECT_EQ(ReadFile(dir / ".tresk.txt.tmp"), "new report\r\n");
  Close(reader);
#else
  // A reader of the old file keeps it while the name passes to the new one.
  ASSERT_EQ(ReplaceByRename(dir / ".tresk.txt.tmp", dir / "tresk.txt"), 0) << ErrorText(errno);
  // The descriptor refers to the file, not to its name, so it still reads the old bytes after the
  // rename.
  char old[3] = {};
  EXPECT_EQ(ReadAt(reader, old, sizeof old, 0), 3);
  EXPECT_EQ(std::string(old, 3), "old");
  Close(reader);
  // The first rename used up the temporary file. Making it anew lets the shared steps below start
  // alike on both systems, with the reader closed.
  WriteFile(dir / ".tresk.txt.tmp", "new report\r\n");
#endif
  ASSERT_EQ(ReplaceByRename(dir / ".tresk.txt.tmp", dir / "tresk.txt"), 0) << ErrorText(errno);
  EXPECT_EQ(ReadFile(dir / "tresk.txt"), "new report\r\n");
  EXPECT_FALSE(fs::exists(dir / ".tresk.txt.tmp"));
  // The source has just been renamed away, so a second attempt fails on the missing file and
  // leaves the target alone.
  EXPECT_EQ(ReplaceByRename(dir / ".tresk.txt.tmp", dir / "tresk.txt"), -1);
  EXPECT_EQ(errno, ENOENT);
}

// The host's tools keep their files open without locks; opening one here keeps nobody out.
TEST(SystemFiles, AnOpenFileIsSharedWithOtherReadersAndWriters) {
  const TempDir dir;
  WriteFile(dir / "network.log", "one\r\n");
  // Stays open through the whole test; the second open, the append and the rename below all happen
  // against it.
  const int fd = Open(dir / "network.log", kReadWrite);
  ASSERT_GE(fd, 0);
  const int second = Open(dir / "network.log", kReadOnly);
  EXPECT_GE(second, 0);
  Close(second);
  EXPECT_EQ(ReadFile(dir / "network.log"), "one\r\n");
  {
    // The scope closes the stream, which flushes the appended line before it is read back. Binary
    // mode keeps "\r\n" as two bytes.
    std::ofstream host(dir / "network.log", std::ios::binary | std::ios::app);
    ASSERT_TRUE(host.is_open());
    host << "two\r\n";
  }
  // Two lines of 5 bytes make 10. They are read through the descriptor opened before the second
  // was appended.
  char bytes[10] = {};
  EXPECT_EQ(ReadAt(fd, bytes, sizeof bytes, 0), 10);
  EXPECT_EQ(std::string(bytes, 10), "one\r\ntwo\r\n");
  std::error_code error;
  fs::rename(dir / "network.log", dir / "netlog.1", error);
  EXPECT_FALSE(error) << "an open file can be renamed: " << error.message();
  Close(fd);
}

#ifdef _WIN32
// A program may open a file sharing it with nobody (the host's tools under an emulator, say):
// meanwhile it is refused as a shared file is in DOS.
TEST(SystemFiles, AFileHeldWithoutSharingIsRefusedAsBusy) {
  const TempDir dir;
  WriteFile(dir / "network.log", "x\r\n");
  // The share mode of 0 refuses further opens until the handle is closed.
  HANDLE held = CreateFileW((dir / "network.log").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(Open(dir / "network.log", kReadOnly), -1);
  EXPECT_EQ(errno, EBUSY);
  DosFileSystem files;
  // The same refusal seen one layer up: the DOS name leads to the held file, and EBUSY appears
  // there as "Permission denied".
  files.MapDrive('C', dir.path());
  EXPECT_EQ(testing::FailureOf([&] { files.Open("C:\\NETWORK.LOG", {OpenMode::Input}, 1); }),
            "Permission denied");
  CloseHandle(held);
  // The same open succeeds once the handle is closed, so the refusal came from the sharing alone.
  EXPECT_EQ(files.Open("C:\\NETWORK.LOG", {OpenMode::Input}, 1).ReadLine(), "x");
}
#endif

TEST(SystemFiles, ReadsAndWritesAtOffsets) {
  const TempDir dir;
  WriteFile(dir / "rec", "abcdefgh");
  const int fd = Open(dir / "rec", kReadWrite);
  ASSERT_GE(fd, 0);
  // Two bytes go to offset 4, which turns "abcdefgh" into "abcdXYgh".
  EXPECT_EQ(WriteAt(fd, "XY", 2, 4), 2);
  char got[4] = {};
  // Four bytes are asked for at offset 6 of 8, so the read stops short with 2. Wholly past the end
  // it returns 0, which is no error.
  EXPECT_EQ(ReadAt(fd, got, 4, 6), 2);
  EXPECT_EQ(std::string(got, 2), "gh");
  EXPECT_EQ(ReadAt(fd, got, 4, 100), 0);
  // Sets the position explicitly, so the sequential read does not depend on what the calls with
  // offsets did to it. Reading 2 bytes from 1 leaves it at 3.
  ASSERT_EQ(SeekTo(fd, 1), 0);
  EXPECT_EQ(Read(fd, got, 2), 2);
  EXPECT_EQ(std::string(got, 2), "bc");
  EXPECT_EQ(Position(fd), 3);
  // Cuts off "gh", leaving the 6 bytes checked at the end.
  ASSERT_EQ(Truncate(fd, 6), 0);
  Status status;
  ASSERT_EQ(StatusOfOpen(fd, status), 0);
  EXPECT_EQ(status.size, 6);
  EXPECT_EQ(Sync(fd), 0);
  Close(fd);
  EXPECT_EQ(ReadFile(dir / "rec"), "abcdXY");
}

TEST(SystemFiles, StatusGivesKindSizeAndIdentity) {
  const TempDir dir;
  WriteFile(dir / "day", "12345");
  // A second name for the same file raises its link count to 2 and must compare as the same file.
  // "other" has equal contents and size, so only identity tells it apart.
  fs::create_hard_link(dir / "day", dir / "second name");
  WriteFile(dir / "other", "12345");
  Status day, second, other, directory;
  ASSERT_EQ(StatusOf(dir / "day", day), 0);
  ASSERT_EQ(LinkStatusOf(dir / "second name", second), 0);
  ASSERT_EQ(StatusOf(dir / "other", other), 0);
  ASSERT_EQ(StatusOf(dir.path(), directory), 0);
  EXPECT_EQ(day.kind, Kind::Regular);
  EXPECT_EQ(day.size, 5);
  EXPECT_EQ(day.links, 2u);
  EXPECT_TRUE(SameFile(day, second));
  EXPECT_FALSE(SameFile(day, other));
  EXPECT_EQ(directory.kind, Kind::Directory);
}

TEST(SystemFiles, FailuresComeBackAsErrnoValues) {
  const TempDir dir;
  WriteFile(dir / "there", "x");
  Status status;
  struct Case {
    const char* label;
    std::function<int()> call;
    int error;
  };
  // The lambdas capture by reference and run in the loop below, while dir and status are still
  // alive. The name of 300 characters exceeds the 255 that common file systems allow for one.
  const Case cases[] = {
      {"open a missing file", [&] { return Open(dir / "missing", kReadOnly); }, ENOENT},
      {"create in a missing directory",
       [&] { return Open(dir / "nodir" / "f", kWriteOnly | kCreate); }, ENOENT},
      {"create an existing file exclusively",
       [&] { return Open(dir / "there", kWriteOnly | kCreate | kExclusive); }, EEXIST},
      {"a name too long", [&] { return Open(dir / std::string(300, 'n'), kWriteOnly | kCreate); },
       ENAMETOOLONG},
      {"status of a missing file", [&] { return StatusOf(dir / "missing", status); }, ENOENT},
      {"remove a missing file", [&] { return RemoveFile(dir / "missing"); }, ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.call(), -1);
    EXPECT_EQ(errno, c.error) << ErrorText(errno);
  }
  // The refused exclusive create must not have truncated the file.
  EXPECT_EQ(ReadFile(dir / "there"), "x");
}

TEST(SystemProcesses, AProcessIsGoneOnlyOnceItHasEnded) {
  EXPECT_FALSE(ProcessIsGone(ThisProcess()));
  testing::ChildProcess child;
  // A child that did not start has no id worth asking about, so the test stops here.
  ASSERT_GT(child.id(), 0);
  EXPECT_FALSE(ProcessIsGone(child.id()));
  // The id is asked about twice, before and after this call, so the changed answer comes from the
  // end of the child.
  child.End();
  EXPECT_TRUE(ProcessIsGone(child.id()));
}

}  // namespace
}  // namespace tresk::platform::sys
