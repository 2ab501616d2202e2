#include "platform/shell.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files.h"

namespace plat {

namespace {

ShellHandler* g_handler = nullptr;

// Runs argv[0] (searched on PATH when `search_path`) in a grandchild that
// belongs to no one: the intermediate child exits at once and is reaped
// here, so the grandchild is adopted by init and never becomes our zombie.
// Everything the children need is prepared before fork(), because after it
// only async-signal-safe calls are allowed in a process with threads.
//
// With `report`, the grandchild sends the errno value of a failed exec back
// through a pipe that closes by itself when the exec succeeds, so the wait
// here lasts only until the program is running. Returns 0 when the program
// was started (or, without `report`, when it was handed to a child), else
// the errno value of what failed.
int SpawnDetached(const std::string& file, const std::string& arg, bool search_path, bool report) {
  if (file.empty()) return ENOENT;
  char* argv[3] = {const_cast<char*>(file.c_str()), nullptr, nullptr};
  if (!arg.empty()) argv[1] = const_cast<char*>(arg.c_str());

  int status[2] = {-1, -1};
  if (report && pipe2(status, O_CLOEXEC) != 0) return errno;
  const pid_t child = fork();
  if (child < 0) {
    const int failure = errno;
    if (report) {
      close(status[0]);
      close(status[1]);
    }
    return failure;
  }
  if (child == 0) {
    if (report) close(status[0]);
    setsid();
    const pid_t grandchild = fork();
    if (grandchild != 0) {
      if (grandchild < 0 && report) {
        const int failure = errno;
        (void)!write(status[1], &failure, sizeof failure);
      }
      _exit(0);
    }
    const int null_fd = open("/dev/null", O_RDWR);
    if (null_fd >= 0) {
      dup2(null_fd, STDIN_FILENO);
      if (null_fd > STDERR_FILENO) close(null_fd);
    }
    if (search_path)
      execvp(argv[0], argv);
    else
      execv(argv[0], argv);
    if (report) {
      const int failure = errno;
      (void)!write(status[1], &failure, sizeof failure);
    }
    _exit(127);
  }
  if (report) close(status[1]);
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  if (!report) return 0;
  int failure = 0;
  ssize_t got;
  while ((got = read(status[0], &failure, sizeof failure)) < 0 && errno == EINTR) {
  }
  close(status[0]);
  return got == static_cast<ssize_t>(sizeof failure) ? failure : 0;
}

}  // namespace

void SetShellHandler(ShellHandler* handler) { g_handler = handler; }
ShellHandler* GetShellHandler() { return g_handler; }

void StartProgram(const std::string& path) {
  if (g_handler) {
    g_handler->StartProgram(path);
    return;
  }
  SpawnDetached(path, std::string(), false, false);
}

bool OpenUrl(const std::string& url, std::string* reason) {
  if (g_handler) return g_handler->OpenUrl(url, reason);
  if (url.empty()) {
    if (reason) *reason = "no address";
    return false;
  }
  constexpr char kOpener[] = "xdg-open";
  const int failure = SpawnDetached(kOpener, url, true, true);
  if (failure == 0) return true;
  if (reason) *reason = std::string(kOpener) + ": " + ErrorText(failure);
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
