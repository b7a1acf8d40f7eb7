/*
 * Checks the routines that lay out the text screen and run shell steps, by calling them and then
 * reading rows, cursor and view port back from the one screen object behind TheScreen(). Because
 * that object is shared, the fixture resets it before each test. The shell tests go through host_,
 * either with a runner that only records the operations it is given or with the normal one working
 * on temporary directories mapped as drives. Banner text is compared with BannerLine, so its
 * wording is pinned in a single test.
 */
#include "session/screen_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/run_error.h"
#include "dos_file_calls.h"
#include "platform/dos_files.h"
#include "platform/screen.h"
#include "session/identity.h"
#include "session/shell_step.h"
#include "test_support.h"

namespace tresk {
namespace {

namespace fs = std::filesystem;
using platform::TheScreen;
using tresk::testing::ReadFile;
using tresk::testing::TempDir;

// The text must not be longer than kScreenColumns: the subtraction is unsigned and would wrap
// round to a huge count.
std::string Padded(const std::string& text) {
  return text + std::string(platform::kScreenColumns - text.size(), ' ');
}

class ScreenLayoutTest : public ::testing::Test, public testing::DosFileCalls {
 protected:
  void SetUp() override {
    TheScreen().Reset();
    TheScreen().SetRenderer(nullptr);
  }
  // Puts a mark on every row, to see which rows a routine touches.
  void MarkAllRows() {
    // Row 1 is filled with A, row 9 with I, row 15 with O and row 25 with Y. Call it while the
    // view port is the whole screen, as Locate refuses rows outside it. Filling row 25 does not
    // scroll, because the cursor waits in column 80 until another character comes.
    for (int row = 1; row <= platform::kScreenRows; ++row) {
      TheScreen().Locate(row, 1);
      TheScreen().Print(std::string(80, static_cast<char>('A' + row - 1)));
    }
  }
  // Records the operations RunShell hands on and the cursor row each one found.
  void RecordOperations() {
    // The runner takes the place of real execution, so no drive or directory changes. The row has
    // to be read inside the callback, since RunShell moves the cursor again before it returns.
    host_.UseShellRunner([this](const platform::ShellOperation& operation) {
      operations_.push_back(Described(operation));
      rows_.push_back(TheScreen().CursorRow());
      return platform::ShellOutcome{};
    });
  }
  // Turns an operation into text that a test can compare, such as "drive C unshown" for a quiet
  // change to drive C. Other kinds become "other", which matches no expected list here.
  static std::string Described(const platform::ShellOperation& operation) {
    if (const auto* drive = std::get_if<platform::DriveChange>(&operation)) {
      return std::string("drive ") + drive->letter + (drive->shown ? "" : " unshown");
    }
    if (const auto* directory = std::get_if<platform::DirectoryChange>(&operation)) {
      return "directory " + directory->path + (directory->shown ? "" : " unshown");
    }
    return "other";
  }

  // files() comes from the base class DosFileCalls, which is constructed before this member, so
  // both work on the same drives and current directory.
  session::HostSession host_{files()};
  std::vector<std::string> operations_;
  std::vector<int> rows_;
};

TEST_F(ScreenLayoutTest, BannerLines) {
  EXPECT_EQ(session::BannerLine(1), "ODAX Network Log Analyser 5.60.00");
  EXPECT_EQ(session::BannerLine(2), std::string(33, '='));
  EXPECT_EQ(session::BannerLine(3), "");
  const std::string attribution = session::BannerLine(4);
  // Guards the substr below, whose unsigned start position would wrap if the line were shorter
  // than the date and the space before it.
  ASSERT_GT(attribution.size(), session::ProgramDate.size() + 1);
  EXPECT_EQ(attribution.substr(attribution.size() - session::ProgramDate.size() - 1),
            " 7th January 1993");
  for (int line = 5; line <= 7; ++line) EXPECT_FALSE(session::BannerLine(line).empty()) << line;
  EXPECT_EQ(session::BannerLine(8), "");
  EXPECT_EQ(session::BannerLine(9), "");
  EXPECT_THROW(session::BannerLine(10), base::RunError);
}

TEST_F(ScreenLayoutTest, UnderlineFollowsTheTitleLength) {
  // The 33 signs expected above are the title, one space and the version: 25 + 1 + 7. A change to
  // either constant has to change the underline with it.
  EXPECT_EQ(session::BannerLine(2), std::string(session::BannerLine(1).size(), '='));
  EXPECT_EQ(session::BannerLine(1), session::ProgramTitle + " " + session::ProgramVersion);
}

TEST_F(ScreenLayoutTest, ShowBannerClearsTheScreenAndLeavesTheCursorOnRow10) {
  MarkAllRows();
  // The narrowed view port leaves out rows 1 to 9, so the banner can only appear there if
  // ShowBanner restores the whole view first.
  TheScreen().SetViewPort(10, 24);
  session::ShowBanner();
  for (int line = 1; line <= 9; ++line)
    EXPECT_EQ(TheScreen().Row(line), Padded(session::BannerLine(line)));
  // The letters from MarkAllRows must be gone down to row 25. Nine printed lines leave the cursor
  // on row 10.
  for (int row = 10; row <= 25; ++row) EXPECT_EQ(TheScreen().Row(row), Padded("")) << row;
  EXPECT_EQ(TheScreen().ViewTop(), 1);
  EXPECT_EQ(TheScreen().ViewBottom(), 25);
  EXPECT_EQ(TheScreen().CursorRow(), 10);
  EXPECT_EQ(TheScreen().CursorColumn(), 1);
}

TEST_F(ScreenLayoutTest, ShowBannerCopiesTheBannerIntoAFile) {
  const TempDir dir;
  const fs::path report = dir / "tresk.txt";
  // Makes the bare name given to Open land in the temporary directory.
  ASSERT_TRUE(files().ChangeToNativeDirectory(dir.path()));
  platform::DosFile file = files().Open("tresk.txt", {platform::OpenMode::Output}, 1);
  session::ShowBanner(&file);
  file.Close();
  std::string expected;
  // The file gets the lines without the padding seen on the screen, each ended by CR LF. The first
  // two therefore take 33 + 2 + 33 + 2 = 70 characters, the part compared below.
  for (int line = 1; line <= 9; ++line) expected += session::BannerLine(line) + "\r\n";
  EXPECT_EQ(ReadFile(report), expected);
  EXPECT_EQ(expected.substr(0, 70),
            "ODAX Network Log Analyser 5.60.00\r\n" + std::string(33, '=') + "\r\n");
  EXPECT_EQ(TheScreen().Row(2), Padded(std::string(33, '=')));
}

TEST_F(ScreenLayoutTest, ShowBannerIntoAFileThatIsNotOpenForWriting) {
  const TempDir dir;
  tresk::testing::WriteFile(dir / "input.txt", "text\r\n");
  ASSERT_TRUE(files().ChangeToNativeDirectory(dir.path()));
  platform::DosFile input = files().Open("input.txt", {platform::OpenMode::Input}, 2);
  platform::DosFile closed;
  struct Case {
    platform::DosFile* file;
    std::string failure;
  };
  // A file never opened and a file opened for reading fail with different messages. The reset in
  // each round keeps the banner of the first case from passing for that of the second.
  for (const Case& c : {Case{&closed, "Bad file name or number"}, Case{&input, "Bad file mode"}}) {
    TheScreen().Reset();
    try {
      session::ShowBanner(c.file);
      ADD_FAILURE() << "no error for " << c.failure;
    } catch (const base::RunError& error) {
      EXPECT_EQ(error.failure(), c.failure);
    }
    // The screen shows the banner all the same.
    EXPECT_EQ(TheScreen().Row(1), Padded(session::BannerLine(1)));
  }
  EXPECT_EQ(ReadFile(dir / "input.txt"), "text\r\n");
}

TEST_F(ScreenLayoutTest, ResetViewMakesTheWholeScreenTheViewPortWithoutClearing) {
  MarkAllRows();
  TheScreen().SetViewPort(10, 24);
  TheScreen().Locate(15, 4);
  session::ResetView();
  EXPECT_EQ(TheScreen().ViewTop(), 1);
  EXPECT_EQ(TheScreen().ViewBottom(), 25);
  EXPECT_EQ(TheScreen().CursorRow(), 1);
  EXPECT_EQ(TheScreen().CursorColumn(), 1);
  // Row 15 still holds its letter O, so only the view port and the cursor were changed.
  EXPECT_EQ(TheScreen().Row(15), std::string(80, 'O'));
}

TEST_F(ScreenLayoutTest, ShowStatusWritesRow9AndClearsTheScrollingArea) {
  MarkAllRows();
  session::ShowStatus("Loading Network Configuration");
  for (int row = 1; row <= 8; ++row) {
    EXPECT_EQ(TheScreen().Row(row), std::string(80, static_cast<char>('A' + row - 1))) << row;
  }
  // Columns 79 and 80 keep what stood there.
  EXPECT_EQ(TheScreen().Row(9), "Loading Network Configuration" + std::string(49, ' ') + "II");
  for (int row = 10; row <= 24; ++row) EXPECT_EQ(TheScreen().Row(row), Padded("")) << row;
  EXPECT_EQ(TheScreen().Row(25), std::string(80, 'Y'));
  EXPECT_EQ(TheScreen().ViewTop(), 10);
  EXPECT_EQ(TheScreen().ViewBottom(), 24);
  EXPECT_EQ(TheScreen().CursorRow(), 10);
  EXPECT_EQ(TheScreen().CursorColumn(), 1);
}

TEST_F(ScreenLayoutTest, LongStatusKeepsOnlyItsFirst80Characters) {
  session::ShowBanner();
  // Characters 81 and up are dropped instead of wrapping. A message this long does write columns
  // 79 and 80, which a short one leaves alone.
  const std::string message = std::string(80, 'm') + "overflow";
  session::ShowStatus(message);
  EXPECT_EQ(TheScreen().Row(9), std::string(80, 'm'));
  EXPECT_EQ(TheScreen().Row(10), Padded(""));
  EXPECT_EQ(TheScreen().Row(8), Padded(""));
  EXPECT_EQ(TheScreen().Row(1), Padded(session::BannerLine(1)));
}

TEST_F(ScreenLayoutTest, RunShellMovesUpOneRowOnlyBelowRow10) {
  RecordOperations();
  struct Case {
    int row;
    int rowDuringCommand;
  };
  // From row 11 the command runs on row 10 and from row 25 on row 24, while rows 1 and 10 stay as
  // they are. The recording runner prints nothing, so the return to the starting row is the work
  // of RunShell itself.
  for (const Case& c : {Case{1, 1}, Case{10, 10}, Case{11, 10}, Case{25, 24}}) {
    TheScreen().Locate(c.row, 5);
    rows_.clear();
    session::RunShell(host_, platform::DirectoryChange{});
    ASSERT_EQ(rows_.size(), 1u);
    EXPECT_EQ(rows_[0], c.rowDuringCommand) << c.row;
    EXPECT_EQ(TheScreen().CursorRow(), c.row);
    EXPECT_EQ(TheScreen().CursorColumn(), 1);
  }
}

TEST_F(ScreenLayoutTest, RunShellShowsTheOutputAndKeepsTheCursorRow) {
  const TempDir dir;
  MapDrive('C', dir.path());
  ASSERT_TRUE(ChangeDrive('C'));
  session::ShowStatus("Status");
  TheScreen().Locate(12, 1);
  // An empty path prints the current directory. The cursor goes from row 12 up to 11, "C:\" is
  // printed there, and its line end brings the cursor back to 12.
  session::RunShell(host_, platform::DirectoryChange{});
  EXPECT_EQ(TheScreen().Row(11), Padded("C:\\"));
  EXPECT_EQ(TheScreen().CursorRow(), 12);
  EXPECT_EQ(TheScreen().ViewTop(), 10);
}

TEST_F(ScreenLayoutTest, ChangeDirChangesDriveAndDirectory) {
  RecordOperations();
  struct Case {
    std::string path;
    std::vector<std::string> operations;
  };
  // Outer blanks and a closing backslash are dropped, but a bare drive becomes its root. A drive
  // yields a separate, unshown operation before the directory, and a path without one yields the
  // directory alone. Characters special to a command line pass through unchanged.
  const std::vector<Case> cases = {
      {"C:\\HOST\\", {"drive C unshown", "directory C:\\HOST"}},
      {"C:\\HOST   ", {"drive C unshown", "directory C:\\HOST"}},
      {"C:", {"drive C unshown", "directory C:\\"}},
      {"C:\\", {"drive C unshown", "directory C:\\"}},
      {"\\HOST", {"directory \\HOST"}},
      {"  \\HOST", {"directory \\HOST"}},
      {"C:\\DA>TA \"x\" | & ;", {"drive C unshown", "directory C:\\DA>TA \"x\" | & ;"}},
      {"", {"directory "}},
  };
  for (const Case& c : cases) {
    operations_.clear();
    TheScreen().Locate(14, 1);
    session::ChangeDir(host_, c.path);
    EXPECT_EQ(operations_, c.operations) << c.path;
    EXPECT_EQ(TheScreen().CursorRow(), 14);
  }
}

TEST_F(ScreenLayoutTest, ChangeDirMakesDriveAndDirectoryCurrent) {
  const TempDir c;
  const TempDir d;
  fs::create_directories(d / "ODAX" / "DATA");
  MapDrive('C', c.path());
  MapDrive('D', d.path());
  ASSERT_TRUE(ChangeDrive('C'));
  // No recorder is installed here, so the operations really run on the mapped drives.
  session::ChangeDir(host_, "D:\\ODAX\\DATA\\");
  EXPECT_EQ(CurrentDirectoryText(), "D:\\ODAX\\DATA");
  // Without a drive letter the path is taken on the current drive, which is now D.
  session::ChangeDir(host_, "\\ODAX");
  EXPECT_EQ(CurrentDirectoryText(), "D:\\ODAX");
  // A directory or drive that is not there stops the run, naming it, and changes nothing.
  EXPECT_EQ(testing::FailureOf([&] { session::ChangeDir(host_, "D:\\MISSING"); }),
            "Path not found");
  EXPECT_EQ(CurrentDirectoryText(), "D:\\ODAX");
  EXPECT_EQ(testing::FailureOf([&] { session::ChangeDir(host_, "E:\\ODAX"); }), "Path not found");
  EXPECT_EQ(CurrentDirectoryText(), "D:\\ODAX");
  session::ChangeDir(host_, "C:");
  EXPECT_EQ(CurrentDirectoryText(), "C:\\");
}

}  // namespace
}  // namespace tresk
