#include "platform/file_failure_detail.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace tresk::platform {
namespace {

TEST(FileFailureDetailTest, UnmappedDriveSaysHowToMapIt) {
  EXPECT_EQ(UnmappedDriveDetail('D'),
            "drive D: is not mapped to a directory; set TRESK_DRIVE_D=/path (the Linux directory "
            "that stands for D:\\)");
}

TEST(FileFailureDetailTest, MissingDirectoryNamesBothSidesAndWhereItStops) {
  EXPECT_EQ(MissingDirectoryDetail("C:\\ODAX\\NODATA", "/srv/bbs/ODAX/NODATA", "/srv/bbs/ODAX"),
            "the directory C:\\ODAX\\NODATA was looked for as /srv/bbs/ODAX/NODATA, and "
            "/srv/bbs/ODAX holds no NODATA");
  // Missing higher up: the first component that is not there.
  EXPECT_EQ(MissingDirectoryDetail("C:\\A\\B", "/srv/bbs/A/B", "/srv/bbs"),
            "the directory C:\\A\\B was looked for as /srv/bbs/A/B, and /srv/bbs holds no A");
  EXPECT_EQ(MissingFileDetail("/srv/bbs/ODAX/DATA/net.0"),
            "looked for as /srv/bbs/ODAX/DATA/net.0");
}

TEST(FileFailureDetailTest, AccessSaysWhatWhichWhereAndWhy) {
  EXPECT_EQ(FileAccessDetail(FileAccess::Reading, "C:\\ODAX\\DATA\\network.log", "C:\\ODAX\\DATA",
                             "/srv/bbs/ODAX/DATA/NETWORK.LOG", EACCES),
            "reading network.log in C:\\ODAX\\DATA (/srv/bbs/ODAX/DATA) was refused: Permission "
            "denied");
  EXPECT_EQ(FileAccessDetail(FileAccess::Writing, "zemla.net", "C:\\ODAX\\DATA",
                             "/srv/bbs/ODAX/DATA/zemla.net", EROFS),
            "writing zemla.net in C:\\ODAX\\DATA (/srv/bbs/ODAX/DATA) was refused: Read-only file "
            "system");
  EXPECT_EQ(FileAccessDetail(FileAccess::Writing, "C:\\ODAX\\tresk.txt", "C:\\ODAX",
                             "/srv/bbs/ODAX/tresk.txt", ENOSPC),
            "writing tresk.txt in C:\\ODAX (/srv/bbs/ODAX) failed: No space left on device");
  EXPECT_EQ(FileAccessDetail(FileAccess::Creating, "define.net", "C:\\ODAX\\DATA",
                             "/srv/bbs/ODAX/DATA/define.net", EACCES),
            "writing define.net, a new file, in C:\\ODAX\\DATA (/srv/bbs/ODAX/DATA) was refused: "
            "Permission denied");
  // Where the directory has no DOS name yet, its Linux name once.
  EXPECT_EQ(FileAccessDetail(FileAccess::Reading, "syspaths.cfg", "/srv/bbs/ODAX",
                             "/srv/bbs/ODAX/syspaths.cfg", EACCES),
            "reading syspaths.cfg in /srv/bbs/ODAX was refused: Permission denied");
  EXPECT_EQ(FileAccessDetail(FileAccess::Deleting, "C:\\ODAX\\DATA\\zemla.net", "C:\\ODAX\\DATA",
                             "/srv/bbs/ODAX/DATA/zemla.net", EPERM),
            "deleting zemla.net in C:\\ODAX\\DATA (/srv/bbs/ODAX/DATA) was refused: Operation not "
            "permitted");
}

}  // namespace
}  // namespace tresk::platform
