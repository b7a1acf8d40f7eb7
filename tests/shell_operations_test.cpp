/*
 * Runs shell operations (changing drive or directory, copying and showing files) against a
 * temporary directory mapped as drive C, and checks both what they print and what they leave on
 * disk. Run sends an operation through Perform, while a renderer installed by the fixture collects
 * the printed lines. Messages and results are separate: an operation that is not shown prints
 * nothing but still takes effect, and a failed copy is still reported through failed_.
 */
#include "platform/shell_operations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos_files.h"
#include "platform/screen.h"
#include "test_support.h"

namespace tresk::platform {
namespace {

namespace fs = std::filesystem;
using tresk::testing::AsNobody;
using tresk::testing::ReadFile;
using tresk::testing::TempDir;
using tresk::testing::WriteFile;
using Lines = std::vector<std::string>;

// Keeps the lines the operations print.
class LineRecorder : public ScreenRenderer {
 public:
  explicit LineRecorder(Lines& lines) : lines_(lines) {}
  void Changed(const Screen&) override {}
  // Text printed without a line end is left out, so an operation has to print a line in one piece
  // to be recorded. The view is copied into a string of its own.
  void Printed(const Screen&, std::string_view text, bool lineEnd) override {
    if (lineEnd) lines_.emplace_back(text);
  }
  void Finish(const Screen&) override {}

 private:
  // Refers to the vector of the fixture, which must outlive the recorder.
  Lines& lines_;
};

// Drive C: is the test directory, with C:\HOST in it; the screen's lines are kept.
class ShellOperationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(dir_ / "HOST");
    files_.MapDrive('C', dir_.path());
    ASSERT_TRUE(files_.ChangeDrive('C'));
  }

  // The lines printed by one operation.
  Lines Run(const ShellOperation& operation) {
    // Lines and failure are replaced on each call, so a test sees only those of its latest
    // operation.
    lines_.clear();
    failed_ = Perform(files_, operation).failedCopy;
    return lines_;
  }
  // Builds the operation; Run carries it out. It is quiet unless shown is set, which lets tests
  // expect an empty list of lines.
  FileCopy Copy(std::string_view source, std::string_view destination, bool shown = false) {
    FileCopy copy = CopyBetween(files_, source, destination);
    copy.shown = shown;
    return copy;
  }
  // Names in a directory, to see that no temporary file stays behind.
  static Lines Names(const fs::path& directory) {
    Lines names;
    for (const auto& entry : fs::directory_iterator(directory)) {
      names.push_back(entry.path().filename().string());
    }
    // A directory iterator gives names in no fixed order, so they are sorted before being
    // compared.
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir dir_;
  DosFileSystem files_;
  Lines lines_;
  std::optional<FailedCopy> failed_;
  // Declared after lines_ on purpose: the recorder needs that vector when it is built, and members
  // are destroyed in reverse order, so the renderer goes first.
  tresk::testing::ScopedRenderer renderer_{std::make_unique<LineRecorder>(lines_)};
};

TEST_F(ShellOperationsTest, DirectoryChangeShowsAndChangesTheCurrentDirectory) {
  EXPECT_EQ(Run(DirectoryChange{""}), Lines{"C:\\"});
  // Names match whatever their case, and the current directory is then given as C:\HOST, the
  // spelling on disk.
  EXPECT_EQ(Run(DirectoryChange{"\\host"}), Lines{});
  EXPECT_EQ(Run(DirectoryChange{""}), Lines{"C:\\HOST"});
  EXPECT_EQ(Run(DirectoryChange{".."}), Lines{});
  EXPECT_EQ(files_.CurrentDirectoryText(), "C:\\");
  EXPECT_EQ(Run(DirectoryChange{"C:\\HOST"}), Lines{});
  EXPECT_EQ(files_.CurrentDirectoryText(), "C:\\HOST");

  EXPECT_EQ(Run(DirectoryChange{"\\NOWHERE"}), Lines{"Invalid directory"});
  // An unmapped drive gives the same message as a missing directory. With shown set to false the
  // message is dropped, and the current directory stays where it was in all three cases.
  EXPECT_EQ(Run(DirectoryChange{"Q:\\HOST"}), Lines{"Invalid directory"});
  EXPECT_EQ(Run(DirectoryChange{"\\NOWHERE", false}), Lines{});
  EXPECT_EQ(files_.CurrentDirectoryText(), "C:\\HOST");
  EXPECT_FALSE(failed_);
}

// A name is a name: what a command line would read as a redirection, a quote, a pipe or a
// separator is an ordinary character of it.
TEST_F(ShellOperationsTest, NamesHoldAnyCharacter) {
#ifdef _WIN32
  // Windows itself refuses >, " and | in a name.
  const char* const names[] = {"DA&TA", "DA;TA", "my logs"};
#else
  const char* const names[] = {"DA>TA", "DA\"TA", "DA|TA", "DA&TA", "DA;TA", "my logs"};
#endif
  // Each entry is turned into a std::string, because the joins with "C:\\" below would not compile
  // for two plain C strings.
  for (const std::string name : names) {
    SCOPED_TRACE(name);
    fs::create_directory(dir_ / name);
    WriteFile(dir_ / name / "network.log", "call\r\n");
    EXPECT_EQ(Run(DirectoryChange{"C:\\" + name}), Lines{});
    EXPECT_EQ(files_.CurrentDirectoryText(), "C:\\" + name);
    EXPECT_EQ(Run(Copy("C:\\" + name + "\\network.log", "C:\\" + name + "\\netlog93.001")),
              Lines{});
    EXPECT_EQ(ReadFile(dir_ / name / "netlog93.001"), "call\r\n");
    EXPECT_EQ(Run(FileShow{"C:\\" + name + "\\netlog93.001"}), Lines{"call"});
    EXPECT_FALSE(failed_);
  }
}

TEST_F(ShellOperationsTest, DriveChange) {
  const TempDir other;
  files_.MapDrive('D', other.path());
  EXPECT_EQ(Run(DriveChange{'d'}), Lines{});
  EXPECT_EQ(files_.CurrentDirectoryText(), "D:\\");
  // A drive change is quiet unless asked otherwise, while a directory change or file show speaks
  // by default. A digit is refused like an unmapped letter.
  EXPECT_EQ(Run(DriveChange{'Q', true}), Lines{"Invalid drive"});
  EXPECT_EQ(Run(DriveChange{'Q'}), Lines{});
  EXPECT_EQ(Run(DriveChange{'1', true}), Lines{"Invalid drive"});
  EXPECT_EQ(files_.CurrentDirectoryText(), "D:\\");
  EXPECT_EQ(Run(DriveChange{'C', true}), Lines{});
  EXPECT_EQ(files_.CurrentDirectoryText(), "C:\\");
}

TEST_F(ShellOperationsTest, CopyReplacesTheDestinationByteForByte) {
  // The \x1A in the middle ends a file for FileShow, but a copy has to carry on past it.
  std::string bytes = "first\r\nsecond\nthird\x1A after the end";
  // The length is given because the leading zero byte would otherwise end the string at once.
  bytes += std::string("\0\xFF\xC9\r", 4);
  // Adds 228,890 bytes, so that the copy is also tried on a file of some size.
  for (int i = 0; i < 20000; ++i) bytes += "line " + std::to_string(i) + "\r\n";
  WriteFile(dir_ / "HOST" / "network.log", bytes);
  WriteFile(dir_ / "HOST" / "netlog93.006", "an older and longer day file\r\n");

  EXPECT_EQ(Run(Copy("C:\\HOST\\NETWORK.LOG", "C:\\HOST\\netlog93.006", true)),
            Lines{"        1 file(s) copied"});
  EXPECT_EQ(ReadFile(dir_ / "HOST" / "netlog93.006"), bytes);
  EXPECT_EQ(Names(dir_ / "HOST"), (Lines{"netlog93.006", "network.log"}));

  // With a source shorter than the present destination, a copy that wrote over the old file
  // without cutting it off would leave a tail.
  WriteFile(dir_ / "HOST" / "network.log", "shorter\r\n");
  EXPECT_EQ(Run(Copy("\\HOST\\network.log", "\\HOST\\netlog93.006")), Lines{});
  EXPECT_EQ(ReadFile(dir_ / "HOST" / "netlog93.006"), "shorter\r\n");
  EXPECT_EQ(Names(dir_ / "HOST"), (Lines{"netlog93.006", "network.log"}));
  EXPECT_FALSE(failed_);
}

// A run killed while copying leaves its temporary; the next copy to that day file removes those
// whose process is gone, and nothing else.
TEST_F(ShellOperationsTest, CopyRemovesTemporariesOfRunsThatAreGone) {
  tresk::testing::ChildProcess gone;
  const tresk::testing::ChildProcess running;
  ASSERT_GT(gone.id(), 0);
  ASSERT_GT(running.id(), 0);
  // The first child has ended before any file is written, so its id stands for a run that is gone.
  // The second lives until the test returns.
  gone.End();
  const std::string dead = std::to_string(gone.id());
  const std::string alive = std::to_string(running.id());
  const fs::path host = dir_ / "HOST";
  WriteFile(host / "network.log", "new\r\n");
  // A temporary is named with a dot, the destination, a dot, the process id, a dash, a number and
  // ".tmp". Each of these misses on one point: the id in the wrong place, a live process, a number
  // that is not one, no id, a foreign file name, or no leading dot.
  const Lines kept = {"." + alive + ".netlog93.006.tmp",    // not a temporary's name
                      ".netlog93.006." + alive + "-1.tmp",  // its run still goes on
                      ".netlog93.006." + dead + "-x.tmp",  ".netlog93.006.-1.tmp",
                      ".hosts.lst." + dead + "-1.tmp",  // not a file this program writes
                      "netlog93.006." + dead + "-1.tmp"};
  for (const std::string& name : kept) WriteFile(host / name, "kept");
  // The number after the dash does not matter: 1 and 27 both go, as they carry the id of the ended
  // process.
  WriteFile(host / (".netlog93.006." + dead + "-1.tmp"), "stale");
  WriteFile(host / (".netlog93.006." + dead + "-27.tmp"), "stale");
  // Those of other day files, the report and the scratch list go as well.
  WriteFile(host / (".netlog93.007." + dead + "-1.tmp"), "stale");
  WriteFile(host / (".TRESK.TXT." + dead + "-3.tmp"), "stale");
  WriteFile(host / (".zemla.net." + dead + "-2.tmp"), "stale");

  EXPECT_EQ(Run(Copy("C:\\HOST\\network.log", "C:\\HOST\\netlog93.006")), Lines{});
  EXPECT_FALSE(failed_);
  Lines expected = kept;
  expected.push_back("netlog93.006");
  expected.push_back("network.log");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Names(host), expected);
  EXPECT_EQ(ReadFile(host / "netlog93.006"), "new\r\n");
}

TEST_F(ShellOperationsTest, FailingCopyKeepsTheOldDestinationAndSaysWhy) {
  WriteFile(dir_ / "HOST" / "network.log", "new\r\n");
  WriteFile(dir_ / "HOST" / "netlog93.006", "old\r\n");
  fs::create_directory(dir_ / "HOST" / "netlog93.007");
  struct Case {
    std::string source;
    std::string destination;
    Lines screen;
    std::string reason;
  };
  // The message on the screen is short, while the reason kept in failed_ says more. For the
  // missing directory it gives the native path that the DOS name was mapped to.
  const std::vector<Case> cases = {
      {"\\HOST\\missing.log",
       "\\HOST\\netlog93.006",
       {"File not found - \\HOST\\missing.log", "        0 file(s) copied"},
       "No such file or directory"},
      {"\\HOST\\network.log",
       "\\NOWHERE\\netlog93.006",
       {"Path not found", "        0 file(s) copied"},
       "cannot create a file in " + (dir_ / "NOWHERE").string() + ": No such file or directory"},
      {"\\HOST\\network.log",
       "\\HOST\\netlog93.007",
       {"File creation error", "        0 file(s) copied"},
       "the destination is a directory"},
      {"\\HOST\\network.log",
       "Q:\\netlog93.006",
       {"Path not found", "        0 file(s) copied"},
       "Path not found: Q:\\netlog93.006"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.destination);
    EXPECT_EQ(Run(Copy(c.source, c.destination, true)), c.screen);
    ASSERT_TRUE(failed_);
    EXPECT_EQ(failed_->source, c.source);
    EXPECT_EQ(failed_->destination, c.destination);
    EXPECT_EQ(failed_->reason, c.reason);
    // The same copy run quietly prints nothing, yet the failure has to be reported again.
    EXPECT_EQ(Run(Copy(c.source, c.destination)), Lines{});
    EXPECT_TRUE(failed_);
  }
  EXPECT_EQ(ReadFile(dir_ / "HOST" / "netlog93.006"), "old\r\n");
  EXPECT_TRUE(fs::is_directory(dir_ / "HOST" / "netlog93.007"));
  // No temporary file may remain after any of the failures.
  EXPECT_EQ(Names(dir_ / "HOST"), (Lines{"netlog93.006", "netlog93.007", "network.log"}));
}

// Root writes into any directory; the copy is made as an ordinary user (as root, by giving up
// root for the test).
TEST_F(ShellOperationsTest, CopyIntoAReadOnlyDirectoryKeepsTheOldFile) {
  WriteFile(dir_ / "HOST" / "network.log", "new\r\n");
  fs::create_directory(dir_ / "LOCKED");
  WriteFile(dir_ / "LOCKED" / "netlog93.006", "old\r\n");
  // LOCKED can be read and entered by everyone but written by no one. The directories around it
  // and the source file are opened to all, so that the ordinary user can reach them and the
  // refusal comes from LOCKED alone.
  fs::permissions(dir_ / "LOCKED", fs::perms::owner_read | fs::perms::owner_exec |
                                       fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(dir_.path(), fs::perms::all);
  fs::permissions(dir_ / "HOST", fs::perms::all);
  fs::permissions(dir_ / "HOST" / "network.log", fs::perms::all);
#ifdef _WIN32
  // The skip returns from the test, so nothing below it runs on Windows.
  GTEST_SKIP() << "a directory's read-only attribute keeps no file out of it on Windows";
#endif
  {
    // The block limits the life of this object, so the files are read back only after it has been
    // destroyed.
    AsNobody nobody;
    if (!nobody.active()) GTEST_SKIP() << "cannot give up root to meet a permission check";
    EXPECT_EQ(Run(Copy("\\HOST\\network.log", "\\LOCKED\\netlog93.006", true)),
              (Lines{"Access denied", "        0 file(s) copied"}));
    ASSERT_TRUE(failed_);
    EXPECT_NE(failed_->reason.find("Permission denied"), std::string::npos) << failed_->reason;
  }
  EXPECT_EQ(ReadFile(dir_ / "LOCKED" / "netlog93.006"), "old\r\n");
  EXPECT_EQ(Names(dir_ / "LOCKED"), Lines{"netlog93.006"});
}

TEST_F(ShellOperationsTest, FileShowShowsTheLinesOfAFile) {
  // Both CR LF and a bare LF end a line, an empty line is kept, and the tab at the start becomes
  // eight blanks. The \x1A ends the file, so "five" is the last line although no line end follows
  // it.
  WriteFile(dir_ / "HOST" / "tresk.txt", "one\r\ntwo\n\r\n\tfour\r\nfive\x1Anot shown\r\n");
  EXPECT_EQ(Run(FileShow{"C:\\HOST\\TRESK.TXT"}),
            (Lines{"one", "two", "", "        four", "five"}));
  WriteFile(dir_ / "HOST" / "last.txt", "no line end");
  EXPECT_EQ(Run(FileShow{"\\HOST\\last.txt"}), Lines{"no line end"});
  EXPECT_EQ(Run(FileShow{"\\HOST\\last.txt", false}), Lines{});
}

TEST_F(ShellOperationsTest, FileShowOfAMissingFileSaysSo) {
  EXPECT_EQ(Run(FileShow{"\\HOST\\nothing.txt"}), Lines{"File not found - \\HOST\\nothing.txt"});
  EXPECT_EQ(Run(FileShow{"Q:\\nothing.txt"}), Lines{"File not found - Q:\\nothing.txt"});
  // A directory is told apart from a missing file, and the messages repeat the name as it was
  // given.
  EXPECT_EQ(Run(FileShow{"C:\\HOST"}), Lines{"Access denied - C:\\HOST"});
  EXPECT_EQ(Run(FileShow{""}), Lines{"Required parameter missing"});
  // failed_ is filled from failedCopy, so a file that cannot be shown leaves it empty.
  EXPECT_FALSE(failed_);
}

}  // namespace
}  // namespace tresk::platform
