#include "platform/shell.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <utility>

#include "platform/clock.h"
#include "platform/files.h"

namespace plat {

namespace {

ShellHandler* g_handler = nullptr;

// What the opener's watcher sends back when the start failed.
struct OpenerFailure {
  int32_t kind = 0;   // kExecFailed, kExited or kKilled
  int32_t value = 0;  // errno value, exit status or signal number
};
constexpr int32_t kExecFailed = 1;
constexpr int32_t kExited = 2;
constexpr int32_t kKilled = 3;

void SendFailure(int fd, int32_t kind, int32_t value) {
  const OpenerFailure failure{kind, value};
  (void)!write(fd, &failure, sizeof failure);
}

// The descriptor the watcher keeps its pipe end on.
constexpr int kReportFd = 3;

// In a forked process: keeps standard output and error, and `report` (moved
// to kReportFd, close-on-exec) when it is not -1; closes every other
// descriptor and reads standard input from /dev/null. Only async-signal-safe
// calls: the process that forked may have threads.
void KeepOnlyStdio(int report, long maxFd) {
  int first = STDERR_FILENO + 1;
  if (report >= 0) {
    if (report != kReportFd) dup2(report, kReportFd);
    fcntl(kReportFd, F_SETFD, FD_CLOEXEC);
    first = kReportFd + 1;
  }
  if (close_range(static_cast<unsigned>(first), UINT_MAX, 0) != 0) {
    for (long fd = first; fd < maxFd; ++fd) close(static_cast<int>(fd));
  }
  const int null_fd = open("/dev/null", O_RDWR);
  if (null_fd >= 0 && null_fd != STDIN_FILENO) {
    dup2(null_fd, STDIN_FILENO);
    if (null_fd >= first) close(null_fd);
  }
}

void Exec(char* const argv[], bool search_path) {
  if (search_path)
    execvp(argv[0], argv);
  else
    execv(argv[0], argv);
}

// The one fork-and-run. Runs argv (argv[0] searched on PATH when
// `search_path`) in a grandchild that belongs to no one: the intermediate
// child starts a new session, forks, and exits at once; it is reaped here,
// so the grandchild is adopted by init and never becomes our zombie. The
// grandchild keeps no descriptor of ours but standard output and error.
//
// With `report` (the write end of a close-on-exec pipe; -1 for none) the
// grandchild is the watcher instead: it keeps only that pipe end, runs the
// program in a child of its own and writes an OpenerFailure when the exec
// failed or the program ended with a failure status or a signal, then ends,
// which closes the pipe. The program itself holds no end of the pipe.
//
// Everything the children need is prepared before fork(), because after it
// only async-signal-safe calls are allowed in a process with threads.
// false when the intermediate child could not be made (errno kept).
bool RunDetached(char* const argv[], bool search_path, int report) {
  const long maxFd = sysconf(_SC_OPEN_MAX) > 0 ? sysconf(_SC_OPEN_MAX) : 1024;
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    setsid();
    const pid_t grandchild = fork();
    if (grandchild != 0) {
      if (grandchild < 0 && report >= 0) SendFailure(report, kExecFailed, errno);
      _exit(0);
    }
    KeepOnlyStdio(report, maxFd);
    if (report < 0) {
      Exec(argv, search_path);
      _exit(127);
    }
    // The watcher.
    const pid_t program = fork();
    if (program < 0) {
      SendFailure(kReportFd, kExecFailed, errno);
      _exit(0);
    }
    if (program == 0) {
      Exec(argv, search_path);  // the pipe closes here when it works
      SendFailure(kReportFd, kExecFailed, errno);
      _exit(127);
    }
    // Our end may be closed once the wait is over; a late word is dropped.
    signal(SIGPIPE, SIG_IGN);
    int status = 0;
    while (waitpid(program, &status, 0) < 0) {
      if (errno != EINTR) _exit(0);
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0) SendFailure(kReportFd, kExited, WEXITSTATUS(status));
    if (WIFSIGNALED(status)) SendFailure(kReportFd, kKilled, WTERMSIG(status));
    _exit(0);
  }
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  return true;
}

void SpawnDetached(const std::string& file, const std::string& arg, bool search_path) {
  if (file.empty()) return;
  char* argv[3] = {const_cast<char*>(file.c_str()), nullptr, nullptr};
  if (!arg.empty()) argv[1] = const_cast<char*>(arg.c_str());
  RunDetached(argv, search_path, -1);
}

// The reason as a message shows it, after the opener's name.
std::string FailureText(const OpenerFailure& failure) {
  switch (failure.kind) {
    case kExecFailed: return ErrorText(failure.value);
    case kExited:
      // xdg-open's documented exit statuses
      switch (failure.value) {
        case 1: return "error in command line syntax, status 1";
        case 2: return "the address could not be found, status 2";
        case 3: return "a required tool could not be found, status 3";
        case 4: return "the action failed, status 4";
        default: return "ended with status " + std::to_string(failure.value);
      }
    case kKilled: return "ended by signal " + std::to_string(failure.value);
    default: return "could not be started";
  }
}

constexpr char kOpener[] = "xdg-open";

}  // namespace

UrlOpening UrlOpening::Opened() {
  UrlOpening opening;
  opening.state_ = State::kOpened;
  return opening;
}

UrlOpening UrlOpening::Failed(std::string reason) {
  UrlOpening opening;
  opening.Settle(State::kFailed, std::move(reason));
  return opening;
}

UrlOpening UrlOpening::Watching(int reportFd) {
  UrlOpening opening;
  opening.fd_ = reportFd;
  opening.startMs_ = MilliClock();
  return opening;
}

UrlOpening::UrlOpening(UrlOpening&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      startMs_(other.startMs_),
      state_(other.state_),
      reason_(std::move(other.reason_)) {}

UrlOpening& UrlOpening::operator=(UrlOpening&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    startMs_ = other.startMs_;
    state_ = other.state_;
    reason_ = std::move(other.reason_);
  }
  return *this;
}

UrlOpening::~UrlOpening() {
  if (fd_ >= 0) close(fd_);
}

void UrlOpening::Settle(State state, std::string reason) {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  state_ = state;
  reason_ = std::move(reason);
}

UrlOpening::State UrlOpening::Check() {
  if (state_ != State::kWaiting) return state_;
  // A failed exec is reported first; the watcher's word on the exit status
  // that follows it is not read.
  OpenerFailure failure;
  ssize_t got;
  while ((got = read(fd_, &failure, sizeof failure)) < 0 && errno == EINTR) {
  }
  if (got == static_cast<ssize_t>(sizeof failure)) {
    Settle(State::kFailed, std::string(kOpener) + ": " + FailureText(failure));
  } else if (got >= 0) {
    // The end of the pipe: the opener ended well. (A part of a record cannot
    // come: it is smaller than what a pipe writes at once.)
    Settle(State::kOpened, std::string());
  } else if ((errno != EAGAIN && errno != EWOULDBLOCK) || MilliClock() - startMs_ >= kWaitMs) {
    Settle(State::kOpened, std::string());
  }
  return state_;
}

void SetShellHandler(ShellHandler* handler) { g_handler = handler; }
ShellHandler* GetShellHandler() { return g_handler; }

void StartProgram(const std::string& path) {
  if (g_handler) {
    g_handler->StartProgram(path);
    return;
  }
  SpawnDetached(path, std::string(), false);
}

UrlOpening OpenUrl(const std::string& url) {
  if (g_handler) return g_handler->OpenUrl(url);
  if (url.empty()) return UrlOpening::Failed("no address");
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return UrlOpening::Failed(std::string(kOpener) + ": " + ErrorText(errno));
  char* argv[3] = {const_cast<char*>(kOpener), const_cast<char*>(url.c_str()), nullptr};
  const bool started = RunDetached(argv, true, report[1]);
  const int error = errno;
  close(report[1]);
  if (!started) {
    close(report[0]);
    return UrlOpening::Failed(std::string(kOpener) + ": " + ErrorText(error));
  }
  fcntl(report[0], F_SETFL, fcntl(report[0], F_GETFL) | O_NONBLOCK);
  return UrlOpening::Watching(report[0]);
}

void RaisePriority() {
  if (g_handler) {
    g_handler->RaisePriority();
    return;
  }
  // EPERM / EACCES: an ordinary user may not raise its priority; that is
  // no reason to stop.
  setpriority(PRIO_PROCESS, 0, -5);
}

RecordingShell::RecordingShell() : previous_(GetShellHandler()) { SetShellHandler(this); }
RecordingShell::~RecordingShell() { SetShellHandler(previous_); }

}  // namespace plat
