#pragma once
// Waiting for a test's child process and reading what it left in a file.
#include <sys/types.h>
#include <sys/wait.h>

#include <boost/filesystem.hpp>
#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace vantrel::test {

// The child's exit status, or 1000 + the signal that ended it; -1 when it
// has not ended within guardMs (it is killed then).
inline int WaitForChild(pid_t child, int guardMs) {
  constexpr int kStepMs = 20;
  for (int waited = 0; waited < guardMs; waited += kStepMs) {
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child)
      return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    std::this_thread::sleep_for(std::chrono::milliseconds(kStepMs));
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  return -1;
}

// The whole text of a file; empty when it cannot be read.
inline std::string ReadText(const boost::filesystem::path& path) {
  std::ifstream in(path.string());
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace vantrel::test
