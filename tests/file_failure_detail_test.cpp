#include "platform/file_failure_detail.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/system.h"

namespace tresk::platform {
namespace {

namespace fs = std::filesystem;

// A path written with "/" as this system shows it: with "\\" on Windows.
std::string Shown(std::string path) {
  for (char& c : path) {
    if (c == '/') c = static_cast<char>(fs::path::preferred_separator);
  }
  return path;
}

TEST(FileFailureDetailTest, UnmappedDriveSaysHowToMapIt) {
#ifdef _WIN32
  EXPECT_EQ(UnmappedDriveDetail('D'),
            "drive D: is not mapped to a directory; set TRESK_DRIVE_D=C:\\path (the Windows "
            "directory that stands for D:\\)");
#else
  EXPECT_EQ(UnmappedDriveDetail('D'),
            "drive D: is not mapped to a directory; set TRESK_DRIVE_D=/path (the Linux directory "
            "that stands for D:\\)");
#endif
}

TEST(FileFailureDetailTest, MissingDirectoryNamesBothSidesAndWhereItStops) {
  EXPECT_EQ(MissingDirectoryDetail("C:\\ODAX\\NODATA", "/srv/bbs/ODAX/NODATA", "/srv/bbs/ODAX"),
            "the directory C:\\ODAX\\NODATA was looked for as " + Shown("/srv/bbs/ODAX/NODATA") +
                ", and " + Shown("/srv/bbs/ODAX") + " holds no NODATA");
  // Missing higher up: the first component that is not there.
  EXPECT_EQ(MissingDirectoryDetail("C:\\A\\B", "/srv/bbs/A/B", "/srv/bbs"),
            "the directory C:\\A\\B was looked for as " + Shown("/srv/bbs/A/B") + ", and " +
                Shown("/srv/bbs") + " holds no A");
  EXPECT_EQ(MissingFileDetail("/srv/bbs/ODAX/DATA/net.0"),
            "looked for as " + Shown("/srv/bbs/ODAX/DATA/net.0"));
}

#ifndef _WIN32
// A Linux directory named in UTF-8 ("Jürgen") reads right in the message, which is shown as code
// page 437 text like every message.
TEST(FileFailureDetailTest, Utf8DirectoryNamesAreSpelledInCodePage437) {
  EXPECT_EQ(MissingDirectoryDetail("C:\\ODAX\\DATA", "/home/J\xC3\xBCrgen/ODAX/DATA",
                                   "/home/J\xC3\xBCrgen/ODAX"),
            "the directory C:\\ODAX\\DATA was looked for as /home/J\x81rgen/ODAX/DATA, and "
            "/home/J\x81rgen/ODAX holds no DATA");
  EXPECT_EQ(FileAccessDetail(FileAccess::Reading, "network.log", "/home/J\xC3\xBCrgen/ODAX",
                             "/home/J\xC3\xBCrgen/ODAX/network.log", EACCES),
            "reading network.log in /home/J\x81rgen/ODAX was refused: Permission denied");
}
#endif

TEST(FileFailureDetailTest, AccessSaysWhatWhichWhereAndWhy) {
  EXPECT_EQ(FileAccessDetail(FileAccess::Reading, "C:\\ODAX\\DATA\\network.log", "C:\\ODAX\\DATA",
                             "/srv/bbs/ODAX/DATA/NETWORK.LOG", EACCES),
            "reading network.log in C:\\ODAX\\DATA (" + Shown("/srv/bbs/ODAX/DATA") +
                ") was refused: Permission denied");
  EXPECT_EQ(FileAccessDetail(FileAccess::Writing, "zemla.net", "C:\\ODAX\\DATA",
                             "/srv/bbs/ODAX/DATA/zemla.net", EROFS),
            "writing zemla.net in C:\\ODAX\\DATA (" + Shown("/srv/bbs/ODAX/DATA") +
                ") was refused: Read-only file system");
  EXPECT_EQ(FileAccessDetail(FileAccess::Writing, "C:\\ODAX\\tresk.txt", "C:\\ODAX",
                             "/srv/bbs/ODAX/tresk.txt", ENOSPC),
            "writing tresk.txt in C:\\ODAX (" + Shown("/srv/bbs/ODAX") +
                ") failed: No space left on device");
  EXPECT_EQ(FileAccessDetail(FileAccess::Creating, "define.net", "C:\\ODAX\\DATA",
                             "/srv/bbs/ODAX/DATA/define.net", EACCES),
            "writing define.net, a new file, in C:\\ODAX\\DATA (" + Shown("/srv/bbs/ODAX/DATA") +
                ") was refused: Permission denied");
  // Where the directory has no DOS name yet, its native name once.
  EXPECT_EQ(
      FileAccessDetail(FileAccess::Reading, "syspaths.cfg", Shown("/srv/bbs/ODAX"),
                       "/srv/bbs/ODAX/syspaths.cfg", EACCES),
      "reading syspaths.cfg in " + Shown("/srv/bbs/ODAX") + " was refused: Permission denied");
  EXPECT_EQ(FileAccessDetail(FileAccess::Deleting, "C:\\ODAX\\DATA\\zemla.net", "C:\\ODAX\\DATA",
                             "/srv/bbs/ODAX/DATA/zemla.net", EPERM),
            "deleting zemla.net in C:\\ODAX\\DATA (" + Shown("/srv/bbs/ODAX/DATA") +
                ") was refused: Operation not permitted");
}

TEST(FileFailureDetailTest, NativePathsInTheHostsBytes) {
  // "J\x81rgen \xCE" is "Jürgen ╬" in code page 437, the bytes every text of a message is in;
  // on Windows the name on disk is Unicode.
  const fs::path dir = fs::path(Shown("/srv")) / sys::NativeName("J\x81rgen \xCE");
  const std::string shownDir = Shown("/srv/J\x81rgen \xCE");
  EXPECT_EQ(MissingFileDetail(dir / "net.0"), "looked for as " + shownDir + Shown("/net.0"));
  EXPECT_EQ(MissingDirectoryDetail("C:\\J\x81RGEN \xCE\\X", dir / "X" / "DATA", dir),
            "the directory C:\\J\x81RGEN \xCE\\X was looked for as " + shownDir + Shown("/X/DATA") +
                ", and " + shownDir + " holds no X");
  EXPECT_EQ(MissingDirectoryDetail("C:\\J\x81RGEN \xCE", dir, fs::path(Shown("/srv"))),
            "the directory C:\\J\x81RGEN \xCE was looked for as " + shownDir + ", and " +
                Shown("/srv") + " holds no J\x81rgen \xCE");
  // Named once when the directory is known only by its native name.
  EXPECT_EQ(
      FileAccessDetail(FileAccess::Reading, "syspaths.cfg", shownDir, dir / "syspaths.cfg", EACCES),
      "reading syspaths.cfg in " + shownDir + " was refused: Permission denied");
#ifdef _WIN32
  // What code page 437 cannot spell shows as "?", as names read from a directory do; a name
  // that is not even well-formed UTF-16 is shown too.
  EXPECT_EQ(MissingFileDetail(fs::path(L"C:\\\u0141ukasz\\net.0")),
            "looked for as C:\\?ukasz\\net.0");
  EXPECT_EQ(MissingFileDetail(fs::path(std::wstring(L"C:\\a\xD800z"))), "looked for as C:\\a?z");
#endif
}

}  // namespace
}  // namespace tresk::platform
