#include "platform/sdl/hang_up.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace plat::sdl {

namespace {

// The process that passes hang-ups on; a child forked from it inherits the
// handler but not the role.
std::atomic<pid_t> g_owner{0};

bool HasHandler(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) != 0 || (action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN);
}

void SetDisposition(int sig, void (*handler)(int)) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(sig, &action, nullptr);
}

void OnHangUp(int) {
  const int savedErrno = errno;
  struct sigaction term;
  if (getpid() == g_owner.load() && sigaction(SIGTERM, nullptr, &term) == 0 && HasHandler(term)) {
    // To the process, not this thread: some threads keep SIGTERM blocked.
    kill(getpid(), SIGTERM);
  } else {
    // The hang-up's own default action, once this handler has returned.
    SetDisposition(SIGHUP, SIG_DFL);
    raise(SIGHUP);
  }
  errno = savedErrno;
}

}  // namespace

void PassHangUpAsTerminate() {
  if (g_owner.load() != 0) return;
  struct sigaction before;
  if (sigaction(SIGHUP, nullptr, &before) != 0 || HasHandler(before) || before.sa_handler == SIG_IGN) return;
  g_owner.store(getpid());
  struct sigaction mine;
  std::memset(&mine, 0, sizeof mine);
  mine.sa_handler = OnHangUp;
  mine.sa_flags = SA_RESTART;
  sigemptyset(&mine.sa_mask);
  if (sigaction(SIGHUP, &mine, nullptr) != 0) g_owner.store(0);
}

void StopPassingHangUp() {
  if (g_owner.load() == 0) return;
  SetDisposition(SIGHUP, SIG_DFL);
  g_owner.store(0);
}

}  // namespace plat::sdl
