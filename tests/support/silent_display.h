#pragma once
// An X display that takes connections and never answers them: SDL's box
// process waits on it as on a box that nobody answers. The socket is in the
// abstract namespace, where Xlib looks first, so no file is left behind.
// Making one points DISPLAY at it.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace vantrel::test {

class SilentDisplay {
 public:
  // How long Serve waits without news before it gives up on its clients: a
  // box that was to be ended otherwise then fails by itself, and the test
  // fails instead of hanging.
  static constexpr int kGuardSeconds = 20;

  SilentDisplay() {
    for (int n = 4000 + getpid() % 4000; n < 9000 && listener_ < 0; ++n) {
      const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      const std::string name = "/tmp/.X11-unix/X" + std::to_string(n);
      std::memcpy(address.sun_path + 1, name.data(), name.size());
      const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
      if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 && listen(fd, 4) == 0) {
        listener_ = fd;
        setenv("DISPLAY", (":" + std::to_string(n)).c_str(), 1);
      } else if (fd >= 0) {
        close(fd);
      }
    }
  }
  ~SilentDisplay() {
    for (int fd : clients_) close(fd);
    if (listener_ >= 0) close(listener_);
    unsetenv("DISPLAY");
  }
  SilentDisplay(const SilentDisplay&) = delete;
  SilentDisplay& operator=(const SilentDisplay&) = delete;

  bool Usable() const { return listener_ >= 0; }

  // Until `done` becomes readable: takes every client that connects, and
  // calls `connected` with the client's process once the first has. After
  // kGuardSeconds without news it drops its clients (their box fails) and
  // tells so in guardFired.
  void Serve(int done, const std::function<void(pid_t)>& connected) {
    for (;;) {
      pollfd fds[2] = {{listener_, POLLIN, 0}, {done, POLLIN, 0}};
      const int ready = poll(fds, 2, kGuardSeconds * 1000);
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) {
        guardFired = true;
        for (int fd : clients_) close(fd);
        clients_.clear();
        continue;
      }
      if (fds[1].revents) return;
      const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      clients_.push_back(client);
      ++connections;
      ucred peer{};
      socklen_t size = sizeof peer;
      if (getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) peer.pid = 0;
      if (connections == 1 && connected) connected(peer.pid);
    }
  }

  int connections = 0;
  bool guardFired = false;

 private:
  int listener_ = -1;
  std::vector<int> clients_;
};

}  // namespace vantrel::test
