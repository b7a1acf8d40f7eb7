/*
 * Runs DOS-style command lines in a temporary directory mapped as drive C, then checks what was
 * printed, what is on disk and whether a copy was reported as failed. Commands given to Run go
 * through RunCommandLine; their finished lines come back through the screen's renderer into
 * lines_, and a failed copy lands in failed_. The drive map, the current directory and the screen
 * live outside the fixture, so it resets them around each test.
 */
#include "platform/command_interpreter.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/run_error.h"
#include "platform/dos_files.h"
#include "platform/screen.h"
#include "test_support.h"

namespace tresk::platform {
namespace {

namespace fs = std::filesystem;
using tresk::testing::ReadFile;
using tresk::testing::TempDir;
using tresk::testing::WriteFile;

// Keeps the lines the commands print.
class LineRecorder : public ScreenRenderer {
 public:
  explicit LineRecorder(std::vector<std::string>& lines) : lines_(lines) {}
  void Changed(const Screen&) override {}
  void Printed(const Screen&, std::string_view text, bool lineEnd) override {
    // Text without a line end is not kept; an empty text with one becomes an empty string, which
    // is how a blank line shows up.
    if (lineEnd) lines_.emplace_back(text);
  }
  void Finish(const Screen&) override {}

 private:
  std::vector<std::string>& lines_;
};

class CommandInterpreterTest : public ::testing::Test {
 protected:
  // The drive is mapped before it is made current. A failing ASSERT here makes the test body be
  // skipped, so no command runs without drive C in place.
  void SetUp() override {
    ResetFileLayer();
    failed_.reset();
    TheScreen().Reset();
    TheScreen().SetRenderer(std::make_unique<LineRecorder>(lines_));
    fs::create_directory(dir_ / "HOST");
    MapDrive('C', dir_.path());
    ASSERT_TRUE(ChangeDrive('C'));
  }
  void TearDown() override {
    // The renderer refers to lines_, which dies with the fixture, so the screen has to let go of
    // it first.
    TheScreen().SetRenderer(nullptr);
    ResetFileLayer();
    failed_.reset();
  }
  // The lines printed by one command.
  std::vector<std::string> Run(std::string_view command) {
    // lines_ starts empty and failed_ is overwritten by each call, so after several commands both
    // tell of the last one only.
    lines_.clear();
    failed_ = RunCommandLine(command).failedCopy;
    return lines_;
  }
  // Names in a directory, to see that no temporary file stays behind.
  std::vector<std::string> Names(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
      names.push_back(entry.path().filename().string());
    }
    // directory_iterator gives entries in no fixed order; sorting lets callers compare with a
    // written-out list.
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir dir_;
  std::vector<std::string> lines_;
  std::optional<FailedCopy> failed_;
};

using Lines = std::vector<std::string>;

TEST_F(CommandInterpreterTest, UnknownCommandsAreRefusedAndNeverRun) {
  const fs::path marker = dir_ / "marker";
  // The first command would create marker if it reached the host's shell. copyx shows that a
  // longer word is not taken for copy, and C:X that a drive letter with more behind it is not a
  // drive change.
  for (const std::string& command : Lines{"touch " + marker.string(), "dir", "del C:\\HOST",
                                          "copyx a b", "/bin/sh -c true", "C:X"}) {
    EXPECT_EQ(Run(command), Lines{"Bad command or file name"}) << command;
  }
  // NUL silences the refusal too, so only the absent marker can show that nothing ran.
  EXPECT_EQ(Run("touch " + marker.string() + " > NUL"), Lines{});
  EXPECT_FALSE(fs::exists(marker));
  // Redirection goes only to NUL.
  EXPECT_EQ(Run("cd > " + marker.string()), Lines{"Bad command or file name"});
  EXPECT_FALSE(fs::exists(marker));
  EXPECT_EQ(Run(""), Lines{});
}

TEST_F(CommandInterpreterTest, CdShowsAndChangesTheCurrentDirectory) {
  EXPECT_EQ(Run("cd"), Lines{"C:\\"});
  EXPECT_EQ(Run("cd \\host"), Lines{});
  // The directory was entered as host but is shown as HOST, its spelling on disk.
  EXPECT_EQ(Run("CD"), Lines{"C:\\HOST"});
  EXPECT_EQ(Run("cd \\"), Lines{});
  EXPECT_EQ(Run("cd\\HOST"), Lines{});
  EXPECT_EQ(CurrentDirectoryText(), "C:\\HOST");
  EXPECT_EQ(Run("cd .."), Lines{});
  EXPECT_EQ(CurrentDirectoryText(), "C:\\");
  EXPECT_EQ(Run("cd C:\\HOST"), Lines{});
  EXPECT_EQ(CurrentDirectoryText(), "C:\\HOST");
}

TEST_F(CommandInterpreterTest, CdToAMissingDirectoryChangesNothing) {
  ASSERT_TRUE(ChangeDirectory("\\HOST"));
  EXPECT_EQ(Run("cd \\NOWHERE"), Lines{"Invalid directory"});
  EXPECT_EQ(Run("cd Q:\\HOST"), Lines{"Invalid directory"});
  EXPECT_EQ(Run("cd \\NOWHERE > NUL"), Lines{});
  EXPECT_EQ(CurrentDirectoryText(), "C:\\HOST");
  EXPECT_FALSE(failed_);
}

TEST_F(CommandInterpreterTest, DriveChange) {
  const TempDir other;
  MapDrive('D', other.path());
  EXPECT_EQ(Run("d: > NUL"), Lines{});
  EXPECT_EQ(CurrentDirectoryText(), "D:\\");
  EXPECT_EQ(Run("Q:"), Lines{"Invalid drive"});
  EXPECT_EQ(Run("Q: > NUL"), Lines{});
  EXPECT_EQ(CurrentDirectoryText(), "D:\\");
  EXPECT_EQ(Run("C:"), Lines{});
  EXPECT_EQ(CurrentDirectoryText(), "C:\\");
}

TEST_F(CommandInterpreterTest, NulRedirectionInItsForms) {
  // A plain cd would print the current directory, so an empty result proves that the redirection
  // was recognised, whatever its blanks, case or trailing colon.
  for (const char* command : {"cd > NUL", "cd >NUL", "cd > nul", "cd>Nul  ", "cd > NUL:"}) {
    EXPECT_EQ(Run(command), Lines{}) << command;
  }
}

TEST_F(CommandInterpreterTest, CopyReplacesTheDestinationByteForByte) {
  std::string bytes = "first\r\nsecond\nthird\x1A after the end";
  // The length is given because construction from a plain literal would stop at the leading zero
  // byte.
  bytes += std::string("\0\xFF\xC9\r", 4);
  // These lines add 228,890 bytes, so a copy that handled only a first small buffer would be
  // noticed.
  for (int i = 0; i < 20000; ++i) bytes += "line " + std::to_string(i) + "\r\n";
  WriteFile(dir_ / "HOST" / "network.log", bytes);
  WriteFile(dir_ / "HOST" / "netlog93.006", "an older and longer day file\r\n");

  EXPECT_EQ(Run("copy C:\\HOST\\NETWORK.LOG C:\\HOST\\netlog93.006"),
            Lines{"        1 file(s) copied"});
  EXPECT_EQ(ReadFile(dir_ / "HOST" / "netlog93.006"), bytes);
  EXPECT_EQ(Names(dir_ / "HOST"), (Lines{"netlog93.006", "network.log"}));

  // The second source is much shorter: had the old destination been overwritten without being cut,
  // its tail would remain.
  WriteFile(dir_ / "HOST" / "network.log", "shorter\r\n");
  EXPECT_EQ(Run("copy \\HOST\\network.log \\HOST\\netlog93.006 > NUL"), Lines{});
  EXPECT_EQ(ReadFile(dir_ / "HOST" / "netlog93.006"), "shorter\r\n");
  EXPECT_EQ(Names(dir_ / "HOST"), (Lines{"netlog93.006", "network.log"}));
  EXPECT_FALSE(failed_);
}

// A run killed while copying leaves its temporary; the next copy to that day file removes those
// whose process is gone, and nothing else.
TEST_F(CommandInterpreterTest, CopyRemovesTemporariesOfRunsThatAreGone) {
  const pid_t gone = fork();
  // _exit ends the child without running exit handlers or flushing output buffers inherited from
  // the test program.
  if (gone == 0) _exit(0);
  ASSERT_GT(gone, 0);
  // Until it is waited for, an ended child stays a zombie and its process id still counts as
  // existing.
  waitpid(gone, nullptr, 0);
  const std::string dead = std::to_string(gone);
  const std::string alive = std::to_string(getppid());
  const fs::path host = dir_ / "HOST";
  WriteFile(host / "network.log", "new\r\n");
  // A removable name is a dot, the destination's name, a dot, the id of an ended process, a
  // hyphen, digits and .tmp. Each name here misses one part of that: order, ended process, digits,
  // destination, process id or leading dot.
  const Lines kept = {"." + alive + ".netlog93.006.tmp",    // not a temporary's name
                      ".netlog93.006." + alive + "-1.tmp",  // its run still goes on
                      ".netlog93.006." + dead + "-x.tmp",
                      ".netlog93.007." + dead + "-1.tmp",
                      ".netlog93.006.-1.tmp",
                      "netlog93.006." + dead + "-1.tmp"};
  for (const std::string& name : kept) WriteFile(host / name, "kept");
  WriteFile(host / (".netlog93.006." + dead + "-1.tmp"), "stale");
  WriteFile(host / (".netlog93.006." + dead + "-27.tmp"), "stale");

  EXPECT_TRUE(CopyFile("C:\\HOST\\network.log", "C:\\HOST\\netlog93.006", false).copied);
  Lines expected = kept;
  expected.push_back("netlog93.006");
  expected.push_back("network.log");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Names(host), expected);
  EXPECT_EQ(ReadFile(host / "netlog93.006"), "new\r\n");
}

TEST_F(CommandInterpreterTest, CopyTakesQuotedNamesWithBlanks) {
  fs::create_directory(dir_ / "my logs");
  WriteFile(dir_ / "my logs" / "network.log", "call\r\n");
  EXPECT_EQ(Run("copy \"C:\\my logs\\network.log\" \"C:\\my logs\\netlog93.001\" > NUL"), Lines{});
  EXPECT_EQ(ReadFile(dir_ / "my logs" / "netlog93.001"), "call\r\n");
  // CopyFile gets the two names as separate arguments, so blanks need no quotes here, unlike in
  // the command line above.
  EXPECT_TRUE(CopyFile("C:\\my logs\\network.log", "C:\\my logs\\netlog93.002", false).copied);
  EXPECT_EQ(ReadFile(dir_ / "my logs" / "netlog93.002"), "call\r\n");
  EXPECT_FALSE(failed_);
}

TEST_F(CommandInterpreterTest, FailingCopyKeepsTheOldDestinationAndMarksTheRun) {
  WriteFile(dir_ / "HOST" / "network.log", "new\r\n");
  WriteFile(dir_ / "HOST" / "netlog93.006", "old\r\n");
  fs::create_directory(dir_ / "HOST" / "netlog93.007");
  struct Case {
    std::string command;
    Lines screen;
  };
  // Failures from the parameters count as failed copies just like those from the disk, and each
  // ends with the count of 0 files.
  const std::vector<Case> cases = {
      {"copy \\HOST\\missing.log \\HOST\\netlog93.006",
       {"File not found - \\HOST\\missing.log", "        0 file(s) copied"}},
      {"copy \\HOST\\network.log \\NOWHERE\\netlog93.006",
       {"Path not found", "        0 file(s) copied"}},
      {"copy \\HOST\\network.log \\HOST\\netlog93.007",
       {"File creation error", "        0 file(s) copied"}},
      {"copy \\HOST\\network.log Q:\\netlog93.006", {"Path not found", "        0 file(s) copied"}},
      {"copy \\HOST\\network.log", {"Required parameter missing", "        0 file(s) copied"}},
      {"copy a b c", {"Too many parameters - c", "        0 file(s) copied"}},
  };
  for (const Case& c : cases) {
    failed_.reset();
    EXPECT_EQ(Run(c.command), c.screen) << c.command;
    ASSERT_TRUE(failed_) << c.command;
    EXPECT_FALSE(failed_->reason.empty()) << c.command;

    failed_.reset();
    // With the screen silenced, failed_ is the only sign left that the copy went wrong.
    EXPECT_EQ(Run(c.command + " > NUL"), Lines{}) << c.command;
    EXPECT_TRUE(failed_) << c.command;
  }
  EXPECT_EQ(ReadFile(dir_ / "HOST" / "netlog93.006"), "old\r\n");
  EXPECT_TRUE(fs::is_directory(dir_ / "HOST" / "netlog93.007"));
  EXPECT_EQ(Names(dir_ / "HOST"), (Lines{"netlog93.006", "netlog93.007", "network.log"}));
}

TEST_F(CommandInterpreterTest, FailedCopyNamesSourceDestinationAndReason) {
  EXPECT_EQ(Run("copy \\HOST\\missing.log \\HOST\\netlog93.006 > NUL"), Lines{});
  ASSERT_TRUE(failed_);
  EXPECT_EQ(failed_->source, "\\HOST\\missing.log");
  EXPECT_EQ(failed_->destination, "\\HOST\\netlog93.006");
  // The reason is the host system's error text, not the DOS wording that the screen shows.
  EXPECT_EQ(failed_->reason, "No such file or directory");
}

TEST_F(CommandInterpreterTest, CopyIntoAReadOnlyDirectoryKeepsTheOldFile) {
  if (geteuid() == 0) GTEST_SKIP() << "mode bits do not stop root from writing";
  WriteFile(dir_ / "HOST" / "network.log", "new\r\n");
  fs::create_directory(dir_ / "LOCKED");
  WriteFile(dir_ / "LOCKED" / "netlog93.006", "old\r\n");
  // Without write permission no entry can be created or replaced, yet the old file can still be
  // read below.
  fs::permissions(dir_ / "LOCKED", fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(Run("copy \\HOST\\network.log \\LOCKED\\netlog93.006"),
            (Lines{"Access denied", "        0 file(s) copied"}));
  EXPECT_TRUE(failed_);
  EXPECT_EQ(ReadFile(dir_ / "LOCKED" / "netlog93.006"), "old\r\n");
}

TEST_F(CommandInterpreterTest, TypeShowsTheLinesOfAFile) {
  // Covers both line ends, a blank line, a tab widened to eight columns and byte 1A, which ends
  // the text: five is still shown as a line, what follows it is not.
  WriteFile(dir_ / "HOST" / "tresk.txt", "one\r\ntwo\n\r\n\tfour\r\nfive\x1Anot shown\r\n");
  EXPECT_EQ(Run("type C:\\HOST\\TRESK.TXT"), (Lines{"one", "two", "", "        four", "five"}));
  WriteFile(dir_ / "HOST" / "last.txt", "no line end");
  EXPECT_EQ(Run("type \\HOST\\last.txt"), Lines{"no line end"});
  EXPECT_EQ(Run("type \\HOST\\last.txt > NUL"), Lines{});
}

TEST_F(CommandInterpreterTest, TypeOfAMissingFileSaysSo) {
  EXPECT_EQ(Run("type \\HOST\\nothing.txt"), Lines{"File not found - \\HOST\\nothing.txt"});
  EXPECT_EQ(Run("type Q:\\nothing.txt"), Lines{"File not found - Q:\\nothing.txt"});
  EXPECT_EQ(Run("type"), Lines{"Required parameter missing"});
  EXPECT_FALSE(failed_);
}

TEST_F(CommandInterpreterTest, TypeTakesNamesWithBlanks) {
  fs::create_directory(dir_ / "my dir");
  WriteFile(dir_ / "my dir" / "tresk.txt", "report\r\n");
  // type takes a single name, so the blank needs no quotes; copy has to split its two names.
  EXPECT_EQ(Run("type C:\\my dir\\tresk.txt"), Lines{"report"});
  EXPECT_EQ(Run("type \"C:\\my dir\\tresk.txt\""), Lines{"report"});
}

}  // namespace
}  // namespace tresk::platform
