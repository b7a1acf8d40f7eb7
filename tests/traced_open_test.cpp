/*
 * Tests opening files in a session that writes each request to a trace file, and the life of that
 * trace file from StartTrace to EndTrace. The fixture maps drive C: to a temporary directory,
 * stands in C:\ODAX and installs a fixed clock, from which the trace's name follows. Tests start a
 * trace, open files through Keep or FileExists, and compare the trace's bytes with the text Block
 * builds. The trace has to be started before a traced open can succeed.
 */
#include "session/traced_open.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <set>
#include <string>
#include <vector>

#include "base/run_error.h"
#include "dos_file_calls.h"
#include "hostcfg/system_paths.h"
#include "platform/clock.h"
#include "platform/dos_files.h"
#include "session/identity.h"
#include "test_support.h"

namespace tresk {
namespace {

using platform::Access;
using platform::OpenMode;
using testing::FailureOf;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

namespace fs = std::filesystem;

// The expected trace text of one request. With no access stated the "Access=" line is still there,
// with nothing after the sign.
std::string Block(const std::string& name, const std::string& mode, const std::string& access,
                  int number, int length) {
  return "File=" + name + "\r\n    Mode=" + mode + "\r\n    Access=" + access +
         "\r\n    Number=" + std::to_string(number) + "\r\n    Length=" + std::to_string(length) +
         "\r\n";
}

bool EndsWith(const std::string& text, const std::string& end) {
  // The sizes are compared first because the unsigned subtraction would wrap around for a text
  // shorter than the ending.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A clock whose readings follow a list, the last one repeating.
class SteppingClock : public platform::Clock {
 public:
  // The list must hold at least one reading, since SecondsOfDay() reads an element without
  // checking.
  explicit SteppingClock(std::vector<double> readings) : readings_(std::move(readings)) {}
  std::string DateText() const override { return "01-07-1993"; }
  double SecondsOfDay() const override {
    const double value = readings_[next_];
    // Stops at the last element, so later calls repeat it instead of running off the list.
    if (next_ + 1 < readings_.size()) ++next_;
    return value;
  }

 private:
  std::vector<double> readings_;
  // Mutable because SecondsOfDay() is const in the Clock interface but has to move on.
  mutable std::size_t next_ = 0;
};

// Drive C: is the test directory; the run stands in C:\ODAX, which is also mainDir.
const std::string kMainDir = "C:\\ODAX" + std::string(33, ' ');

// Each test gets its own directory, clock and session. The file layer is a base class, so it
// exists before host_ is built from files().
class TracedOpenTest : public ::testing::Test, public testing::DosFileCalls {
 protected:
  void SetUp() override {
    // ODAX has to exist, and the drive has to be mapped, before the run can change into it.
    fs::create_directory(dir_ / "ODAX");
    MapDrive('C', dir_.path());
    ASSERT_TRUE(ChangeDrive('C'));
    ASSERT_TRUE(ChangeDirectory("\\ODAX"));
    // The longest StartTrace may go on looking for a free trace name; two tests below set their
    // own.
    host_.trace().nameWait = std::chrono::milliseconds(3000);
  }
  // The files close before their directory goes (the file layer is a base, destroyed after the
  // members): Windows removes no file while it is open, so the directory would stay.
  void TearDown() override {
    // The session holds the trace's handle itself, so it is let go here in addition to the
    // numbered files.
    host_.trace().file = {};
    CloseAllFiles();
  }

  fs::path Main(const std::string& name) const { return dir_ / "ODAX" / name; }
  // Reads through a stream of its own while the run still has the trace open, so it sees just what
  // has reached the file.
  std::string Trace() const { return ReadFile(host_.trace().path); }

  void StartTrace() {
    traceName_ = session::StartTrace(host_);
    // A failed ASSERT in a helper leaves the helper, not the test that called it.
    ASSERT_EQ(traceName_, "TRESK297.LOG");
  }

  // A traced open, its handle kept under its number.
  void Keep(session::HostSession& host, std::string_view name, platform::OpenWay way,
            int16_t number) {
    platform::DosFile file = session::TracedOpen(host, name, way, number);
    // Moved into the numbered slot so that later calls such as CloseFile(3) reach it. When
    // TracedOpen throws, this line is not reached and the slot stays as it was.
    if (file.IsOpen()) Handle(number) = std::move(file);
  }

  // The order of these members matters: useClock_ installs the address of clock_, so it must be
  // built after it and destroyed before it.
  TempDir dir_;
  platform::FixedClock clock_{"01-07-1993", 43297.4};
  testing::ScopedClock useClock_{clock_};
  session::HostSession host_{files()};
  std::string traceName_;
};

// The seconds are rounded, half to even, and the last three digits make the name: 43296.5 gives
// 43296 and so 296, 43297.5 gives 43298 and so 298, and 86399.7 gives 86400 and so 400. Small
// values get no leading zeros.
TEST_F(TracedOpenTest, TheTraceNameComesFromTheSecondsOfTheDay) {
  struct Case {
    double seconds;
    const char* name;
  };
  const Case cases[] = {
      {43297.4, "TRESK297.LOG"}, {43296.5, "TRESK296.LOG"},  // half to even
      {43297.5, "TRESK298.LOG"}, {5.2, "TRESK5.LOG"},       {42.5, "TRESK42.LOG"},
      {99.5, "TRESK100.LOG"},    {86399.7, "TRESK400.LOG"}, {0.0, "TRESK0.LOG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Reaches the session at once, because the installed clock is this very object.
    clock_.Set("01-07-1993", c.seconds);
    std::string name;
    name = session::StartTrace(host_);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(host_.trace().path, Main(c.name));
    EXPECT_TRUE(IsFileOpen(session::kTraceFileNumber));
    // Also clears the way for the next row, by freeing the trace's file number and deleting the
    // file. kMainDir comes padded with blanks to 40 characters.
    session::EndTrace(host_, name, kMainDir);
    EXPECT_FALSE(fs::exists(Main(c.name)));
  }
}

TEST_F(TracedOpenTest, EachRequestIsInTheTraceBeforeTheFileIsOpened) {
  StartTrace();
  Keep(host_, "tresk.txt", platform::OpenWay{.mode = OpenMode::Output}, 1);
  const std::string first = Block("tresk.txt", "OUTPUT", "", 1, 0);
  EXPECT_EQ(Trace(), first);
  // Exactly one record of 360 bytes, so record 1 below is the whole file.
  WriteFile(Main("syspaths.cfg"), std::string(360, 'x'));
  Keep(host_, "syspaths.cfg",
       platform::OpenWay{.mode = OpenMode::Random, .access = Access::Read, .recordLength = 360}, 2);
  EXPECT_EQ(Trace(), first + Block("syspaths.cfg", "RANDOM", "READ", 2, 360));
  EXPECT_EQ(GetRecord(2, 1), std::string(360, 'x'));
}

// The block is in the trace although the open throws, so the last block names the request that
// stopped the run.
TEST_F(TracedOpenTest, AFailingRequestLeavesItsBlockLast) {
  StartTrace();
  // DATA is not created in this test, so the directory is what is missing; for zemla.net below it
  // is the file.
  const std::string name = "C:\\ODAX\\DATA\\net.0";
  EXPECT_EQ(FailureOf([&] {
              Keep(host_, name, platform::OpenWay{.mode = OpenMode::Input, .access = Access::Read},
                   1);
            }),
            "Path not found");
  EXPECT_TRUE(EndsWith(Trace(), Block(name, "INPUT", "READ", 1, 0)));
  EXPECT_EQ(FailureOf([&] {
              Keep(host_, "zemla.net",
                   platform::OpenWay{.mode = OpenMode::Input, .access = Access::Read}, 2);
            }),
            "File not found");
  EXPECT_TRUE(EndsWith(Trace(), Block("zemla.net", "INPUT", "READ", 2, 0)));
  // RANDOM without a record length: the trace shows Length=0 and the open is refused.
  EXPECT_EQ(FailureOf([&] {
              Keep(host_, "rec",
                   platform::OpenWay{.mode = OpenMode::Random, .access = Access::Read}, 1);
            }),
            "Illegal function call");
  EXPECT_TRUE(EndsWith(Trace(), Block("rec", "RANDOM", "READ", 1, 0)));
  // The trace file stays behind for the operator to read.
  EXPECT_TRUE(fs::exists(Main("TRESK297.LOG")));
}

TEST_F(TracedOpenTest, WithoutATraceNothingIsOpened) {
  EXPECT_EQ(FailureOf([&] { Keep(host_, "x", platform::OpenWay{.mode = OpenMode::Output}, 1); }),
            "Bad file name or number");
  EXPECT_FALSE(fs::exists(Main("x")));
}

TEST_F(TracedOpenTest, EachWayIsTracedInTheHostsWords) {
  StartTrace();
  // INPUT needs a file that is there already; the last open of this test reads it.
  WriteFile(Main("data"), "line\r\n");
  struct Case {
    platform::OpenMode mode;
    platform::Access access;
    const char* modeWord;
    const char* accessWord;  // none stated: for reading and writing
    bool reads;              // ReadBytes works
    bool writes;             // WriteLine works
  };
  // For OUTPUT and APPEND the stated READ is traced but does not stop writing. BINARY follows its
  // access for reading, and WriteLine fails in BINARY and RANDOM even when writing is allowed.
  const Case cases[] = {
      {OpenMode::Output, Access::Read, "OUTPUT", "READ", false, true},
      {OpenMode::Append, Access::Read, "APPEND", "READ", false, true},
      {OpenMode::Binary, Access::Read, "BINARY", "READ", true, false},
      {OpenMode::Binary, Access::Write, "BINARY", "WRITE", false, false},
      {OpenMode::Binary, Access::ReadWrite, "BINARY", "", true, false},
      {OpenMode::Random, Access::ReadWrite, "RANDOM", "", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.modeWord) + "/" + c.accessWord);
    const std::string before = Trace();
    // The record length is traced for each mode here, not just for RANDOM.
    Keep(host_, "new", {.mode = c.mode, .access = c.access, .recordLength = 8}, 3);
    EXPECT_EQ(Trace(), before + Block("new", c.modeWord, c.accessWord, 3, 8));
    EXPECT_TRUE(IsFileOpen(3));
    // OUTPUT replaces the file whole when it is closed.
    EXPECT_EQ(fs::exists(Main("new")), c.mode != OpenMode::Output);
    // FailureOf gives empty text when nothing is thrown, so empty() means the call worked. The
    // file is new and holds nothing: reading past its end is no failure.
    EXPECT_EQ(FailureOf([&] { ReadBytes(3, 0, 1); }).empty(), c.reads);
    EXPECT_EQ(FailureOf([&] { WriteLine(3, "x"); }).empty(), c.writes);
    CloseFile(3);
    EXPECT_TRUE(fs::exists(Main("new")));
    // The next row has to start without the file, or the check on when it appears would prove
    // nothing.
    fs::remove(Main("new"));
  }
  Keep(host_, "data", platform::OpenWay{.mode = OpenMode::Input}, 3);
  EXPECT_EQ(ReadLine(3), "line");
}

TEST_F(TracedOpenTest, FileExists) {
  StartTrace();
  fs::create_directory(Main("DATA"));
  WriteFile(Main("DATA/empty"), "");
  WriteFile(Main("DATA/full"), "x");
  // Opened past the trace, to occupy number 1 so that FileExists has to take 2.
  OpenFile("C:\\ODAX\\other", {platform::OpenMode::Output}, 1);

  struct Case {
    const char* name;
    bool exists;
    bool leftThere;
  };
  const Case cases[] = {
      {"C:\\ODAX\\DATA\\missing", false, false},
      {"C:\\ODAX\\DATA\\EMPTY", false, true},  // an empty file counts as missing, and stays
      {"data\\FULL", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = Trace();
    EXPECT_EQ(session::FileExists(host_, c.name), c.exists);
    // The lowest free number: 1 holds another file.
    EXPECT_EQ(Trace(), before + Block(c.name, "BINARY", "READ", 2, 0));
    // The number is free again after each question, which is why each row expects 2.
    EXPECT_FALSE(IsFileOpen(2));
  }
  EXPECT_FALSE(fs::exists(Main("DATA/missing")));
  EXPECT_TRUE(fs::exists(Main("DATA/empty")));
  EXPECT_EQ(ReadFile(Main("DATA/full")), "x");

  // A FIFO or a device is never opened (it could wait for a writer): passed over, and noted.
#ifdef _WIN32
  const std::string special = "NUL";  // the null device in every directory
#else
  const std::string special = "fifo";
  ASSERT_EQ(::mkfifo(Main("DATA/fifo").c_str(), 0600), 0);
#endif
  // Still false after the rows above: a missing or empty file is an ordinary answer and notes no
  // failure.
  EXPECT_FALSE(host_.HadDeferredFailure());
  EXPECT_FALSE(session::FileExists(host_, "C:\\ODAX\\DATA\\" + special));
  EXPECT_TRUE(host_.HadDeferredFailure());
#ifndef _WIN32
  EXPECT_TRUE(fs::exists(Main("DATA/fifo")));
#endif

  // A missing directory is an error, not a "no": FileExists throws, with its request already
  // traced.
  const std::string lost = "C:\\ODAX\\NODIR\\net.1";
  EXPECT_EQ(FailureOf([&] { session::FileExists(host_, lost); }), "Path not found");
  EXPECT_TRUE(EndsWith(Trace(), Block(lost, "BINARY", "READ", 2, 0)));
  EXPECT_FALSE(fs::exists(Main("NODIR")));
}

TEST_F(TracedOpenTest, ATraceThatHoldsDataIsNeverReused) {
  WriteFile(Main("TRESK297.LOG"), "left by a run that stopped\r\n");
  WriteFile(Main("TRESK298.LOG"), "another\r\n");
  WriteFile(Main("TRESK299.LOG"), "");  // empty: free to use
  // Rounded, these readings give 297, 297, 298, 298 and 299; the first two names hold data, so the
  // search has to go on to the empty third.
  SteppingClock stepping({43297.2, 43297.4, 43297.9, 43298.1, 43299.0});
  // Lies over the fixture's clock and puts it back when the test body ends, before stepping itself
  // goes.
  const testing::ScopedClock useStepping(stepping);
  traceName_ = session::StartTrace(host_);
  EXPECT_EQ(traceName_, "TRESK299.LOG");
  EXPECT_EQ(ReadFile(Main("TRESK297.LOG")), "left by a run that stopped\r\n");
  EXPECT_EQ(ReadFile(Main("TRESK298.LOG")), "another\r\n");
  Keep(host_, "x", platform::OpenWay{.mode = OpenMode::Output}, 1);
  EXPECT_EQ(ReadFile(Main("TRESK299.LOG")), Block("x", "OUTPUT", "", 1, 0));
}

TEST_F(TracedOpenTest, AClockThatDoesNotMoveOnStopsTheSearch) {
  WriteFile(Main("TRESK297.LOG"), "old");
  // The fixture's clock stands still at 43297.4, so TRESK297.LOG is the one name it offers. This
  // wait therefore has to run out by some other measure of time.
  host_.trace().nameWait = std::chrono::milliseconds(200);
  try {
    traceName_ = session::StartTrace(host_);
    // Reached only when StartTrace did not throw.
    ADD_FAILURE() << "opened " << traceName_;
  } catch (const base::RunError& error) {
    EXPECT_NE(std::string(error.what()).find("TRESK297.LOG"), std::string::npos) << error.what();
  }
  // The failed search must not leave the trace's number taken.
  EXPECT_FALSE(IsFileOpen(session::kTraceFileNumber));
  EXPECT_EQ(ReadFile(Main("TRESK297.LOG")), "old");
}

TEST_F(TracedOpenTest, WhenEveryNameHoldsDataTheRunStopsAtOnce) {
  std::set<std::string> names;
  // Fills both spellings of each number, such as TRESK5.LOG and TRESK005.LOG. The set drops the
  // doubles from 100 up, which leaves 1000 + 100 = 1100 files.
  for (int s = 0; s < 1000; ++s) {
    names.insert("TRESK" + std::to_string(s) + ".LOG");
    names.insert("TRESK" +
                 std::string(s < 10    ? "00"
                             : s < 100 ? "0"
                                       : "") +
                 std::to_string(s) + ".LOG");
  }
  for (const std::string& name : names) WriteFile(Main(name), "old");
  // A long wait would show that the search did not see the pattern was used up.
  host_.trace().nameWait = std::chrono::minutes(10);
  EXPECT_NE(FailureOf([&] { traceName_ = session::StartTrace(host_); }), "");
  EXPECT_FALSE(IsFileOpen(session::kTraceFileNumber));
  EXPECT_EQ(ReadFile(Main("TRESK297.LOG")), "old");
}

TEST_F(TracedOpenTest, CloseReturnsToTheMainDirectoryAndDeletesTheTrace) {
  StartTrace();
  fs::create_directory(Main("DATA"));
  // Moves away from the main directory so that the return to it can be seen.
  ASSERT_TRUE(ChangeDirectory("C:\\ODAX\\DATA"));
  session::EndTrace(host_, traceName_, kMainDir);
  EXPECT_FALSE(IsFileOpen(session::kTraceFileNumber));
  EXPECT_FALSE(fs::exists(Main("TRESK297.LOG")));
  EXPECT_EQ(CurrentDirectoryText(), "C:\\ODAX");
}

TEST_F(TracedOpenTest, ARunStartedOutsideTheMainDirectoryEndsCleanly) {
  fs::create_directory(dir_ / "ELSEWHERE");
  ASSERT_TRUE(ChangeDirectory("\\ELSEWHERE"));
  traceName_ = session::StartTrace(host_);
  // The trace is made in the directory where the run stands at the start, not in the main one.
  ASSERT_EQ(host_.trace().path, dir_ / "ELSEWHERE" / "TRESK297.LOG");
  // Same name, other directory: deleting by bare name after the return to the main directory would
  // hit this file, so EndTrace has to go by where the trace was made.
  WriteFile(Main("TRESK297.LOG"), "an old trace in the main directory");
  session::EndTrace(host_, traceName_, kMainDir);
  EXPECT_FALSE(fs::exists(dir_ / "ELSEWHERE" / "TRESK297.LOG"));
  // Only the trace this run made is deleted.
  EXPECT_EQ(ReadFile(Main("TRESK297.LOG")), "an old trace in the main directory");
  EXPECT_EQ(CurrentDirectoryText(), "C:\\ODAX");
}

}  // namespace
}  // namespace tresk
