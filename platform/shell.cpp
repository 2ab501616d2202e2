#include "platform/shell.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/files.h"

namespace plat {

namespace {

ShellHandler* g_handler = nullptr;

// Runs argv[0] (searched on PATH when `search_path`) in a grandchild that
// belongs to no one: the intermediate child exits at once and is reaped
// here, so the grandchild is adopted by init and never becomes our zombie.
// Everything the children need is prepared before fork(), because after it
// only async-signal-safe calls are allowed in a process with threads.
void SpawnDetached(const std::string& file, const std::string& arg, bool search_path) {
  if (file.empty()) return;
  char* argv[3] = {const_cast<char*>(file.c_str()), nullptr, nullptr};
  if (!arg.empty()) argv[1] = const_cast<char*>(arg.c_str());

  const pid_t child = fork();
  if (child < 0) return;
  if (child == 0) {
    setsid();
    const pid_t grandchild = fork();
    if (grandchild != 0) _exit(0);
    const int null_fd = open("/dev/null", O_RDWR);
    if (null_fd >= 0) {
      dup2(null_fd, STDIN_FILENO);
      if (null_fd > STDERR_FILENO) close(null_fd);
    }
    if (search_path)
      execvp(argv[0], argv);
    else
      execv(argv[0], argv);
    _exit(127);
  }
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// How long OpenUrl waits to hear that the opener failed. xdg-open that finds
// no browser ends within a fraction of a second; one that is still running
// after this has handed the address on (or is showing it), and is left to it.
constexpr int kOpenerWaitMs = 3000;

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

// Runs `file` (searched on PATH) with `arg` as SpawnDetached does, under a
// detached watcher that reports through a pipe: a failed exec (errno), or
// the program ending with a failure status or a signal. Waits until the
// program succeeded, failed, or has run for kOpenerWaitMs. Empty when it
// started, else the reason.
std::string StartOpener(const std::string& file, const std::string& arg) {
  char* argv[3] = {const_cast<char*>(file.c_str()), const_cast<char*>(arg.c_str()), nullptr};
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return ErrorText(errno);
  const pid_t child = fork();
  if (child < 0) {
    const int error = errno;
    close(report[0]);
    close(report[1]);
    return ErrorText(error);
  }
  if (child == 0) {
    close(report[0]);
    setsid();
    const pid_t watcher = fork();
    if (watcher != 0) {
      if (watcher < 0) SendFailure(report[1], kExecFailed, errno);
      _exit(0);
    }
    // The watcher: adopted by init once the child above is gone.
    const pid_t opener = fork();
    if (opener < 0) {
      SendFailure(report[1], kExecFailed, errno);
      _exit(0);
    }
    if (opener == 0) {
      const int null_fd = open("/dev/null", O_RDWR);
      if (null_fd >= 0) {
        dup2(null_fd, STDIN_FILENO);
        if (null_fd > STDERR_FILENO) close(null_fd);
      }
      execvp(argv[0], argv);  // the pipe closes here when it works
      SendFailure(report[1], kExecFailed, errno);
      _exit(127);
    }
    int status = 0;
    while (waitpid(opener, &status, 0) < 0) {
      if (errno != EINTR) _exit(0);
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0) SendFailure(report[1], kExited, WEXITSTATUS(status));
    if (WIFSIGNALED(status)) SendFailure(report[1], kKilled, WTERMSIG(status));
    _exit(0);
  }
  close(report[1]);
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  // EOF: the program ended well. Nothing within the wait: it is running.
  // A failed exec is reported first; the watcher's word on the exit status
  // that follows it is not read.
  pollfd watch{report[0], POLLIN, 0};
  int ready;
  while ((ready = poll(&watch, 1, kOpenerWaitMs)) < 0 && errno == EINTR) {
  }
  OpenerFailure failure;
  ssize_t got = 0;
  if (ready > 0) {
    while ((got = read(report[0], &failure, sizeof failure)) < 0 && errno == EINTR) {
    }
  }
  close(report[0]);
  if (got != static_cast<ssize_t>(sizeof failure)) return std::string();
  return FailureText(failure);
}

}  // namespace

void SetShellHandler(ShellHandler* handler) { g_handler = handler; }
ShellHandler* GetShellHandler() { return g_handler; }

void StartProgram(const std::string& path) {
  if (g_handler) {
    g_handler->StartProgram(path);
    return;
  }
  SpawnDetached(path, std::string(), false);
}

bool OpenUrl(const std::string& url, std::string* reason) {
  if (g_handler) return g_handler->OpenUrl(url, reason);
  if (url.empty()) {
    if (reason) *reason = "no address";
    return false;
  }
  constexpr char kOpener[] = "xdg-open";
  const std::string failure = StartOpener(kOpener, url);
  if (failure.empty()) return true;
  if (reason) *reason = std::string(kOpener) + ": " + failure;
  return false;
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
