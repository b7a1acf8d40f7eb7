#include "test_support.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace tresk::testing {

TempDir::TempDir() {
  // A directory that the creation itself makes, so that two tests never share one.
  static std::mt19937_64 names{std::random_device{}()};
  const std::filesystem::path parent = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, "tresk-test-%012llx",
                  static_cast<unsigned long long>(names() & 0xFFFFFFFFFFFFull));
    if (std::filesystem::create_directory(parent / name)) {
      path_ = parent / name;
      std::filesystem::permissions(path_, std::filesystem::perms::owner_all);  // as mkdtemp
      return;
    }
  }
  throw std::runtime_error("no free name for a temporary directory in " + parent.string());
}

TempDir::~TempDir() {
  namespace fs = std::filesystem;
  std::error_code ignored;
  // Tests may leave read-only files or directories behind; make them writable first. Then one
  // pass over what was there, each name removed after what it holds: on Windows a file that is
  // still open stays listed once removed, and a removal that starts over until nothing is
  // listed (as remove_all does there) would never end.
  std::vector<fs::path> names;
  for (auto it = fs::recursive_directory_iterator(path_, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    names.push_back(it->path());
  }
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  for (auto name = names.rbegin(); name != names.rend(); ++name) fs::remove(*name, ignored);
  fs::remove(path_, ignored);
}

#ifdef _WIN32
// Windows has no all-powerful user that file permissions do not stop.
AsNobody::AsNobody() : active_(true), switched_(false) {}
AsNobody::~AsNobody() = default;
#else
AsNobody::AsNobody()
    : active_(::geteuid() != 0 || ::seteuid(65534) == 0), switched_(::getuid() == 0) {}

AsNobody::~AsNobody() {
  if (switched_ && ::geteuid() != 0 && ::seteuid(0) != 0) std::abort();
}
#endif

void SetEnvironment(const char* name, const char* value) {
#ifdef _WIN32
  // An empty value removes the variable there.
  _putenv_s(name, value == nullptr ? "" : value);
#else
  if (value == nullptr) {
    unsetenv(name);
  } else {
    setenv(name, value, 1);
  }
#endif
}

namespace {

#ifdef _WIN32
int MakePipe(int ends[2]) {
  return _pipe(ends, 65536, _O_BINARY);
}
#else
int MakePipe(int ends[2]) {
  return ::pipe(ends);
}
#endif

}  // namespace

CapturedDescriptor::CapturedDescriptor(int fd) : fd_(fd) {
  int ends[2];
  if (MakePipe(ends) != 0) return;
  saved_ = ::dup(fd);
  ::dup2(ends[1], fd);
  ::close(ends[1]);
  readEnd_ = ends[0];
}

CapturedDescriptor::~CapturedDescriptor() {
  Take();
}

std::string CapturedDescriptor::Take() {
  if (readEnd_ < 0) return "";
  // Put back first, so that the pipe's last writer is gone and the read sees its end.
  ::dup2(saved_, fd_);
  ::close(saved_);
  std::string bytes;
  char buffer[4096];
  for (;;) {
    const auto got = ::read(readEnd_, buffer, sizeof buffer);
    if (got <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(readEnd_);
  readEnd_ = -1;
  return bytes;
}

#ifdef _WIN32
// This test program itself, started suspended: it never runs a line.
ChildProcess::ChildProcess() {
  wchar_t program[MAX_PATH];
  if (GetModuleFileNameW(nullptr, program, MAX_PATH) == 0) return;
  STARTUPINFOW start{};
  start.cb = sizeof start;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(program, nullptr, nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr,
                      &start, &started)) {
    return;
  }
  CloseHandle(started.hThread);
  handle_ = started.hProcess;
  id_ = static_cast<long>(started.dwProcessId);
}

void ChildProcess::End() {
  if (handle_ == nullptr || ended_) return;
  TerminateProcess(handle_, 0);
  WaitForSingleObject(handle_, INFINITE);
  CloseHandle(handle_);
  ended_ = true;
}
#else
ChildProcess::ChildProcess() {
  const pid_t child = ::fork();
  if (child == 0) {
    for (;;) ::pause();
  }
  id_ = child;
}

void ChildProcess::End() {
  if (id_ <= 0 || ended_) return;
  ::kill(static_cast<pid_t>(id_), SIGKILL);
  ::waitpid(static_cast<pid_t>(id_), nullptr, 0);
  ended_ = true;
}
#endif

ChildProcess::~ChildProcess() {
  End();
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

}  // namespace tresk::testing
