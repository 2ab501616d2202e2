#pragma once
// Starting other programs and opening web addresses. Starting a program is
// fire and forget; opening an address tells whether a browser could be
// started for it.
#include <string>
#include <vector>

namespace plat {

// Starts the program at `path` (absolute, or relative to the current
// folder) with no arguments, detached from this process. Returns at once;
// the child is reaped so no zombie remains. Failures are ignored.
void StartProgram(const std::string& path);

// Opens `url` in the desktop's browser through `xdg-open URL`, detached.
// true when xdg-open was started and has not failed within a few seconds
// (one still running then has handed the address on, or shows it); false
// when it could not be started (not installed, not executable, no process
// to be had) or ended with a failure status (no browser found), with
// *reason (when given) saying why ("xdg-open: No such file or directory").
bool OpenUrl(const std::string& url, std::string* reason = nullptr);

// Raises this process's scheduling priority a little (nice -5). Without the
// right to do so nothing happens and nothing is reported.
void RaisePriority();

// The calls above go to the installed handler; with none installed they run
// the real thing. Tests install a RecordingShell.
class ShellHandler {
 public:
  virtual ~ShellHandler() = default;
  virtual void StartProgram(const std::string& path) = 0;
  virtual bool OpenUrl(const std::string& url, std::string* reason) = 0;
  virtual void RaisePriority() = 0;
};
// Null restores the real behaviour.
void SetShellHandler(ShellHandler* handler);
ShellHandler* GetShellHandler();

// A double that records every request instead of acting on it, and installs
// itself for its lifetime (restoring the previous handler afterwards).
class RecordingShell : public ShellHandler {
 public:
  RecordingShell();
  ~RecordingShell() override;
  RecordingShell(const RecordingShell&) = delete;
  RecordingShell& operator=(const RecordingShell&) = delete;

  void StartProgram(const std::string& path) override { programs.push_back(path); }
  // Records the address; fails with urlFailure as its reason when that is
  // not empty, as a desktop without a browser opener does.
  bool OpenUrl(const std::string& url, std::string* reason) override {
    urls.push_back(url);
    if (urlFailure.empty()) return true;
    if (reason) *reason = urlFailure;
    return false;
  }
  void RaisePriority() override { ++priorityRaises; }

  std::vector<std::string> programs;
  std::vector<std::string> urls;
  std::string urlFailure;
  int priorityRaises = 0;

 private:
  ShellHandler* previous_;
};

}  // namespace plat
