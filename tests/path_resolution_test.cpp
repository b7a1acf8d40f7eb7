#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>

#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "base/run_error.h"
#include "dos_file_calls.h"
#include "platform/dos_files.h"
#include "test_support.h"

namespace tresk::platform {
namespace {

using tresk::testing::AsNobody;
using tresk::testing::FailureOf;
using tresk::testing::ReadFile;
using tresk::testing::TempDir;
using tresk::testing::WriteFile;

namespace fs = std::filesystem;

// A host tree: <tmp>/bbs/Odax/Data/NET.0 and define.net, with the test standing in
// <tmp>/bbs/Odax as a run does.
class PathResolutionTest : public ::testing::Test, public tresk::testing::DosFileCalls {
 protected:
  void SetUp() override {
    bbs_ = dir_ / "bbs";
    fs::create_directories(bbs_ / "Odax" / "Data");
    WriteFile(bbs_ / "Odax" / "Data" / "NET.0", "net");
    WriteFile(bbs_ / "Odax" / "Data" / "define.net", "");
    bbs_ = fs::canonical(bbs_);  // as the working directory reports it
    start_ = fs::current_path();
    fs::current_path(bbs_ / "Odax");
    here_ = fs::current_path();
    // Made where the run stands, as a run makes it (on Windows its letterless drive is the drive
    // the process stands on when it is made).
    ResetFileLayer();
  }
  void TearDown() override {
    ResetFileLayer();
    fs::current_path(start_);
    tresk::testing::SetEnvironment("TRESK_DRIVE_C", nullptr);
  }

  TempDir dir_;
  fs::path bbs_;
  fs::path start_;
  fs::path here_;
};

TEST_F(PathResolutionTest, ComponentsMatchIgnoringCaseWithEitherSeparator) {
  MapDrive('C', bbs_);
  const fs::path net0 = bbs_ / "Odax" / "Data" / "NET.0";
  for (const char* name : {"C:\\ODAX\\DATA\\net.0", "C:/odax/data/NET.0", "c:\\Odax/Data\\Net.0",
                           "C:\\\\ODAX\\\\DATA\\\\NET.0", "C:\\ODAX\\.\\DATA\\NET.0\\",
                           "C:\\ODAX\\DATA\\..\\DATA\\NET.0"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ResolvePath(name), net0);
  }
  OpenFile("C:\\ODAX\\DATA\\DEFINE.NET", {OpenMode::Input}, 1);
  CloseFile(1);
}

TEST_F(PathResolutionTest, AnExactMatchWinsOverOtherSpellings) {
#ifdef _WIN32
  GTEST_SKIP() << "a Windows directory holds one spelling of a name";
#endif
  MapDrive('C', bbs_);
  const fs::path data = bbs_ / "Odax" / "Data";
  WriteFile(data / "net.0", "lower");
  EXPECT_EQ(ResolvePath("C:\\ODAX\\DATA\\net.0"), data / "net.0");
  EXPECT_EQ(ResolvePath("C:\\ODAX\\DATA\\NET.0"), data / "NET.0");
  // No exact match: the first spelling in byte order, every time.
  EXPECT_EQ(ResolvePath("C:\\ODAX\\DATA\\Net.0"), data / "NET.0");
}

TEST_F(PathResolutionTest, AMissingComponentKeepsTheNameAsWritten) {
  MapDrive('C', bbs_);
  EXPECT_EQ(ResolvePath("C:\\ODAX\\DATA\\NetLog93.123"), bbs_ / "Odax" / "Data" / "NetLog93.123");
  EXPECT_EQ(ResolvePath("C:\\ODAX\\New\\DATA\\x"), bbs_ / "Odax" / "New" / "DATA" / "x");
  OpenFile("C:\\odax\\data\\Zemla.Net", {OpenMode::Output}, 1);
  CloseFile(1);
  EXPECT_TRUE(fs::exists(bbs_ / "Odax" / "Data" / "Zemla.Net"));
  // Later names of the new file find it whatever their case.
  OpenFile("C:\\ODAX\\DATA\\ZEMLA.NET", {OpenMode::Input}, 1);
  CloseFile(1);
}

TEST_F(PathResolutionTest, DotDotNeverLeavesTheDriveRoot) {
  MapDrive('C', bbs_);
  EXPECT_EQ(ResolvePath("C:\\..\\..\\ODAX"), bbs_ / "Odax");
  EXPECT_EQ(ResolvePath("C:\\ODAX\\..\\..\\..\\secret"), bbs_ / "secret");
  ASSERT_TRUE(ChangeDrive('C'));
  ASSERT_TRUE(ChangeDirectory("\\ODAX"));
  EXPECT_EQ(ResolvePath("..\\..\\x"), bbs_ / "x");
  ASSERT_TRUE(ChangeDirectory(".."));
  EXPECT_EQ(CurrentDirectoryText(), "C:\\");
  ASSERT_TRUE(ChangeDirectory(".."));
  EXPECT_EQ(CurrentDirectoryText(), "C:\\");
}

TEST_F(PathResolutionTest, OddCharactersAreOrdinaryNameCharacters) {
  MapDrive('C', bbs_);
#ifdef _WIN32
  const std::string odd = "a b;$`x'&(.txt";  // Windows refuses | in a name
#else
  const std::string odd = "a b;$`x'&|(.txt";
#endif
  WriteFile(bbs_ / odd, "odd");
  std::string upper = odd;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(ResolvePath("C:\\" + upper), bbs_ / odd);
  OpenFile("C:\\" + odd, {OpenMode::Input}, 1);
  EXPECT_EQ(ReadLine(1), "odd");
  CloseFile(1);
}

TEST_F(PathResolutionTest, BeforeAnyMappingTheWorkingDirectoryIsCurrent) {
  EXPECT_EQ(CurrentDirectoryText(), here_.string());
  EXPECT_EQ(ResolvePath("data\\net.0"), here_ / "Data" / "NET.0");
  // Native absolute paths lie on the letterless drive, rooted at "/" (on Windows at the root of
  // the drive the run stands on, so without their drive letter).
#ifdef _WIN32
  const std::string native = (here_ / "DATA" / "net.0").relative_path().string();
  EXPECT_EQ(ResolvePath("\\" + native), here_ / "Data" / "NET.0");
#else
  EXPECT_EQ(ResolvePath((here_ / "DATA" / "net.0").string()), here_ / "Data" / "NET.0");
#endif
  EXPECT_EQ(FailureOf([&] { ResolvePath("C:\\ODAX"); }), "Path not found");
  EXPECT_EQ(FailureOf([&] { OpenFile("C:\\ODAX\\x", {OpenMode::Output}, 1); }), "Path not found");
  EXPECT_FALSE(ChangeDrive('C'));
  EXPECT_EQ(CurrentDirectoryText(), here_.string());
}

#ifndef _WIN32
// While it lives, this process can open no further descriptor (the soft limit is put just above
// the highest one open), as under a small ulimit -n.
class NoDescriptorLeft {
 public:
  NoDescriptorLeft() {
    ::getrlimit(RLIMIT_NOFILE, &before_);
    const int next = ::dup(0);
    ::close(next);
    rlimit limit = before_;
    limit.rlim_cur = static_cast<rlim_t>(next);
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
  ~NoDescriptorLeft() { ::setrlimit(RLIMIT_NOFILE, &before_); }
  NoDescriptorLeft(const NoDescriptorLeft&) = delete;
  NoDescriptorLeft& operator=(const NoDescriptorLeft&) = delete;

 private:
  rlimit before_{};
};
#endif

// A name not found as written is looked up in its directory's listing. A directory that cannot
// be listed may hold it in another spelling, so every use of the name fails, naming the
// directory and why, and nothing is made in its place (Data holds NET.0, looked up as net.0).
TEST_F(PathResolutionTest, ADirectoryThatCannotBeListedFailsAndNothingIsMade) {
#ifdef _WIN32
  GTEST_SKIP() << "the system finds every spelling of a name itself: no listing is read";
#else
  MapDrive('C', bbs_);
  const fs::path data = bbs_ / "Odax" / "Data";
  for (const fs::path& above : {dir_.path(), bbs_, bbs_ / "Odax"}) {
    fs::permissions(above, fs::perms::all);
  }
  const std::vector<std::function<void()> > uses = {
      [&] { FileIsPresent("C:\\Odax\\Data\\net.0"); },
      [&] {
        OpenFile("C:\\Odax\\Data\\net.0", {OpenMode::Binary, Access::Read}, 1);
      },
      [&] {
        OpenFile("C:\\Odax\\Data\\net.0", {OpenMode::Output, Access::Write}, 1);
      },
      [&] { OpenFile("C:\\Odax\\Data\\net.0", {OpenMode::Append}, 1); },
  };
  struct Case {
    const char* label;
    const char* failure;
    const char* reason;
  };
  for (const Case& c : {Case{"searched, not read", "Path/File access error", "Permission denied"},
                        Case{"no descriptor left", "Too many files", "ulimit -n"}}) {
    SCOPED_TRACE(c.label);
    for (const auto& use : uses) {
      ResetFileLayer();
      MapDrive('C', bbs_);
      base::RunError failure("none");
      {
        const bool searchOnly = c.failure[0] == 'P';
        if (searchOnly)
          fs::permissions(data,
                          fs::perms::owner_all | fs::perms::others_write | fs::perms::others_exec);
        AsNobody nobody;
        if (searchOnly && !nobody.active()) GTEST_SKIP() << "cannot give up root";
        std::optional<NoDescriptorLeft> limit;
        if (!searchOnly) limit.emplace();
        try {
          use();
        } catch (const base::RunError& error) {
          failure = error;
        }
      }
      fs::permissions(data, fs::perms::owner_all);
      EXPECT_EQ(failure.failure(), c.failure);
      EXPECT_NE(failure.detail().find(data.string()), std::string::npos) << failure.detail();
      EXPECT_NE(failure.detail().find(c.reason), std::string::npos) << failure.detail();
      EXPECT_FALSE(fs::exists(data / "net.0"));
    }
  }
#endif
}

TEST_F(PathResolutionTest, TheDriveOfTheMainDirectoryIsInferred) {
  MapDriveOfMainDir("C:\\ODAX                      ");
  ASSERT_TRUE(DriveRoot('C'));
  EXPECT_EQ(*DriveRoot('c'), bbs_);
  EXPECT_EQ(CurrentDirectoryText(), "C:\\Odax");
  // Relative names resolve where they did before.
  EXPECT_EQ(ResolvePath("data\\net.0"), here_ / "Data" / "NET.0");
  EXPECT_EQ(ResolvePath("C:\\odax\\data\\net.0"), here_ / "Data" / "NET.0");
}

TEST_F(PathResolutionTest, TheMainDirectoryAtTheRootMapsTheDriveHere) {
  MapDriveOfMainDir("C:\\");
  ASSERT_TRUE(DriveRoot('C'));
  EXPECT_EQ(*DriveRoot('C'), here_);
  EXPECT_EQ(CurrentDirectoryText(), "C:\\");
  EXPECT_EQ(ResolvePath("C:\\DATA\\NET.0"), here_ / "Data" / "NET.0");
}

TEST_F(PathResolutionTest, NoInferenceWhenTheComponentsDoNotMatch) {
  for (const char* mainDir :
       {"C:\\OTHER", "C:\\BBS\\ODAX\\MORE", "C:\\ODAX\\..\\ODAX", "ODAX", "\\ODAX"}) {
    SCOPED_TRACE(mainDir);
    MapDriveOfMainDir(mainDir);
    EXPECT_FALSE(DriveRoot('C'));
    EXPECT_EQ(CurrentDirectoryText(), here_.string());
  }
  MapDriveOfMainDir("C:\\BBS\\ODAX");
  ASSERT_TRUE(DriveRoot('C'));
  EXPECT_EQ(*DriveRoot('C'), bbs_.parent_path());
}

// A blank or letterless main directory must not lead the run to the machine's own root.
TEST_F(PathResolutionTest, LetterlessNamesStayInsideTheTreeOfTheRun) {
  MapDriveOfMainDir("");
  EXPECT_EQ(ResolvePath("\\net.0"), here_ / "net.0");
  EXPECT_EQ(ResolvePath("\\..\\..\\etc\\x"), here_ / "etc" / "x");
  EXPECT_EQ(CurrentDirectoryText(), here_.string());
  EXPECT_EQ(ResolvePath("data\\net.0"), here_ / "Data" / "NET.0");

  ResetFileLayer();
  MapDriveOfMainDir("\\ODAX");
  EXPECT_FALSE(DriveRoot('C'));
  EXPECT_EQ(CurrentDirectoryText(), here_.string());
  EXPECT_EQ(ResolvePath("\\odax\\data\\net.0"), here_ / "Data" / "NET.0");
  EXPECT_EQ(ResolvePath("\\..\\tmp"), bbs_ / "tmp");
}

// Where the report mode reads a host: a directory named as this system names it (on Windows with
// its own drive letter), from which the host's drive is inferred as from where a run starts.
TEST_F(PathResolutionTest, ANativeDirectoryIsWhereTheRunStands) {
  TempDir elsewhere;
  fs::create_directories(elsewhere / "backup" / "ODAX" / "DATA");
  ASSERT_TRUE(files().ChangeToNativeDirectory(elsewhere / "backup" / "ODAX"));
  EXPECT_EQ(ResolvePath("data"), elsewhere / "backup" / "ODAX" / "DATA");
  MapDriveOfMainDir("C:\\ODAX");
  ASSERT_TRUE(DriveRoot('C'));
  EXPECT_EQ(*DriveRoot('C'), elsewhere / "backup");
  EXPECT_EQ(CurrentDirectoryText(), "C:\\ODAX");
  EXPECT_FALSE(files().ChangeToNativeDirectory(elsewhere / "missing"));
  EXPECT_EQ(CurrentDirectoryText(), "C:\\ODAX");
}

TEST_F(PathResolutionTest, TheEnvironmentWins) {
  TempDir elsewhere;
  fs::create_directory(elsewhere / "ODAX");
  tresk::testing::SetEnvironment("TRESK_DRIVE_C", elsewhere.path().string().c_str());
  EXPECT_EQ(ResolvePath("C:\\odax\\f"), elsewhere / "ODAX" / "f");
  MapDrive('C', bbs_);
  EXPECT_EQ(ResolvePath("C:\\odax\\f"), elsewhere / "ODAX" / "f");
  ResetFileLayer();
  MapDriveOfMainDir("C:\\ODAX");
  EXPECT_EQ(*DriveRoot('C'), elsewhere.path());
  // The run still stands where it was started.
  EXPECT_EQ(ResolvePath("f"), here_ / "f");
}

TEST_F(PathResolutionTest, TheEnvironmentRootThatHoldsTheRunMakesItsDriveCurrent) {
  tresk::testing::SetEnvironment("TRESK_DRIVE_C", bbs_.string().c_str());
  MapDriveOfMainDir("C:\\ODAX");
  EXPECT_EQ(CurrentDirectoryText(), "C:\\Odax");
  EXPECT_EQ(ResolvePath("data\\net.0"), here_ / "Data" / "NET.0");
}

TEST_F(PathResolutionTest, DrivesAndDirectories) {
  TempDir d;
  fs::create_directory(d / "Work");
  MapDrive('C', bbs_);
  MapDrive('D', d.path());
  ASSERT_TRUE(ChangeDrive('c'));
  EXPECT_EQ(CurrentDirectoryText(), "C:\\");
  ASSERT_TRUE(ChangeDirectory("odax\\data"));
  EXPECT_EQ(CurrentDirectoryText(), "C:\\Odax\\Data");
  EXPECT_EQ(ResolvePath("net.0"), bbs_ / "Odax" / "Data" / "NET.0");
  EXPECT_EQ(ResolvePath("\\x"), bbs_ / "x");

  // A directory that is not there changes nothing.
  EXPECT_FALSE(ChangeDirectory("\\nowhere"));
  EXPECT_FALSE(ChangeDirectory("NET.0"));
  EXPECT_FALSE(ChangeDirectory("Q:\\"));
  EXPECT_FALSE(ChangeDrive('Q'));
  EXPECT_FALSE(ChangeDrive('1'));
  EXPECT_EQ(CurrentDirectoryText(), "C:\\Odax\\Data");

  // Each drive keeps its own current directory; "cd D:\..." does not change the drive.
  ASSERT_TRUE(ChangeDirectory("D:\\WORK"));
  EXPECT_EQ(CurrentDirectoryText(), "C:\\Odax\\Data");
  EXPECT_EQ(ResolvePath("D:x"), d / "Work" / "x");
  ASSERT_TRUE(ChangeDrive('D'));
  EXPECT_EQ(CurrentDirectoryText(), "D:\\Work");
  ASSERT_TRUE(ChangeDrive('C'));
  EXPECT_EQ(CurrentDirectoryText(), "C:\\Odax\\Data");

  // A drive whose root is gone cannot be made current.
  MapDrive('E', dir_ / "gone");
  EXPECT_FALSE(ChangeDrive('E'));
}

TEST_F(PathResolutionTest, TheLetterlessDriveFollowsChangesMadeHere) {
  ASSERT_TRUE(ChangeDirectory("Data"));
  EXPECT_EQ(CurrentDirectoryText(), (here_ / "Data").string());
  EXPECT_EQ(ResolvePath("net.0"), here_ / "Data" / "NET.0");
  ASSERT_TRUE(ChangeDirectory("/"));
#ifdef _WIN32
  EXPECT_EQ(CurrentDirectoryText(), here_.root_path().string());
#else
  EXPECT_EQ(CurrentDirectoryText(), "/");
#endif
}

// A directory above the host whose name code page 437 cannot spell (on Windows, where names are
// Unicode; it shows with "?" there): a run standing below it finds its files all the same, with
// the drive inferred or not.
class UnspellableDirectoryTest : public ::testing::Test, public tresk::testing::DosFileCalls {
 protected:
  void SetUp() override {
    above_ = dir_.path() / fs::path(u8"\u0141ukasz \u4E2D\u6587");
    fs::create_directories(above_ / "Odax" / "Data");
    WriteFile(above_ / "Odax" / "Data" / "NET.0", "net");
    above_ = fs::canonical(above_);
    start_ = fs::current_path();
    fs::current_path(above_ / "Odax");
    ResetFileLayer();
  }
  void TearDown() override {
    ResetFileLayer();
    fs::current_path(start_);
  }
  bool IsNet0(const fs::path& path) {
    std::error_code error;
    return fs::equivalent(path, above_ / "Odax" / "Data" / "NET.0", error);
  }

  TempDir dir_;
  fs::path above_;
  fs::path start_;
};

TEST_F(UnspellableDirectoryTest, ARunBelowItFindsItsFiles) {
  EXPECT_TRUE(IsNet0(ResolvePath("DATA\\NET.0")));
  MapDriveOfMainDir("C:\\ODAX");
  EXPECT_TRUE(IsNet0(ResolvePath("C:\\ODAX\\DATA\\NET.0")));
  OpenFile("C:\\ODAX\\DATA\\net.0", {OpenMode::Input}, 1);
  EXPECT_EQ(ReadLine(1), "net");
  CloseFile(1);
}

// A Linux directory whose name holds a backslash, above the host's main directory: the backslash
// separates DOS paths only, so the run stands in <tmp>/a\b/Odax, finds its files and maps its
// drive there, and the report mode's directory is found by the same name.
TEST(BackslashInADirectoryName, IsPartOfTheName) {
#ifdef _WIN32
  GTEST_SKIP() << "a backslash separates the system's own names here";
#else
  TempDir dir;
  const fs::path above = fs::canonical(dir.path()) / "a\\b";
  fs::create_directories(above / "Odax" / "Data");
  WriteFile(above / "Odax" / "Data" / "NET.0", "net");
  const fs::path start = fs::current_path();
  fs::current_path(above / "Odax");
  {
    tresk::testing::DosFileCalls calls;
    EXPECT_EQ(calls.ResolvePath("Data\\net.0"), above / "Odax" / "Data" / "NET.0");
    calls.MapDriveOfMainDir("C:\\ODAX");
    EXPECT_EQ(calls.DriveRoot('C'), std::optional<fs::path>(above));
    EXPECT_EQ(calls.ResolvePath("C:\\ODAX\\DATA\\net.0"), above / "Odax" / "Data" / "NET.0");
  }
  fs::current_path(start);
  tresk::testing::DosFileCalls report;
  ASSERT_TRUE(report.files().ChangeToNativeDirectory(above / "odax"));
  EXPECT_EQ(report.ResolvePath("data\\net.0"), above / "Odax" / "Data" / "NET.0");
#endif
}

}  // namespace
}  // namespace tresk::platform
