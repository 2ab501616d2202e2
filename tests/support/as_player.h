#pragma once
// Running a step as a player: a user other than root, to whom a file
// without its write bit cannot be written. The tests may run as root, who
// may write any file; the step then runs in a child process that has given
// up root for the user "nobody", and only its result comes back.
#include <boost/filesystem.hpp>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <type_traits>
#include <utility>
#include <vector>

#include "support/test_support.h"

namespace vantrel::test {

constexpr uid_t kPlayerUserId = 65534;

// While it lives, a player can reach the test's folders below TempHome()
// (whose owner alone may enter it): TempHome() and its "work" folder are
// opened to search, and nothing more.
class PlayerMayEnter {
 public:
  PlayerMayEnter() {
    if (::geteuid() != 0) return;
    for (const boost::filesystem::path& p : {TempHome(), TempHome() / "work"}) {
      struct stat st;
      if (::stat(p.c_str(), &st) != 0) continue;
      kept_.emplace_back(p, st.st_mode & 07777);
      ::chmod(p.c_str(), (st.st_mode & 07777) | 0711);
    }
  }
  ~PlayerMayEnter() {
    for (const auto& [p, mode] : kept_) ::chmod(p.c_str(), mode);
  }
  PlayerMayEnter(const PlayerMayEnter&) = delete;
  PlayerMayEnter& operator=(const PlayerMayEnter&) = delete;

  // Makes the player the owner of path and of all below it, links included.
  static void GiveAway(const boost::filesystem::path& path) {
    if (::geteuid() != 0) return;
    ::lchown(path.c_str(), kPlayerUserId, kPlayerUserId);
    if (!boost::filesystem::is_directory(boost::filesystem::symlink_status(path))) return;
    for (boost::filesystem::recursive_directory_iterator it(path), end; it != end; ++it)
      ::lchown(it->path().c_str(), kPlayerUserId, kPlayerUserId);
  }

 private:
  std::vector<std::pair<boost::filesystem::path, mode_t>> kept_;
};

// Runs step as the player and gives its result; false when it could not be
// run so (root could not be given up, the child died). The step's effects
// on files stay; those on the memory of a child do not.
template <typename Result, typename Step>
bool RunAsPlayer(Step step, Result& result) {
  static_assert(std::is_trivially_copyable_v<Result>);
  if (::geteuid() != 0) {
    result = step();
    return true;
  }
  int channel[2];
  if (::pipe(channel) != 0) return false;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    if (::setgroups(0, nullptr) != 0 || ::setgid(kPlayerUserId) != 0 || ::setuid(kPlayerUserId) != 0) _exit(2);
    const Result r = step();
    const bool sent = ::write(channel[1], &r, sizeof r) == static_cast<ssize_t>(sizeof r);
    _exit(sent ? 0 : 1);  // no handler of the test program runs in the child
  }
  ::close(channel[1]);
  Result got{};
  const bool read = child > 0 && ::read(channel[0], &got, sizeof got) == static_cast<ssize_t>(sizeof got);
  ::close(channel[0]);
  int status = 0;
  if (child > 0) ::waitpid(child, &status, 0);
  if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  result = got;
  return true;
}

}  // namespace vantrel::test
