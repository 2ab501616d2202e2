#pragma once
// Starting other programs and opening web addresses. Both run the program
// detached, through one fork-and-run: it starts with standard input from
// /dev/null and keeps no descriptor of this process but standard output and
// error. Starting a program is fire and forget; opening an address returns
// at once and tells later, without ever waiting, whether the opener failed.
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// Starts the program at `path` (absolute, or relative to the current
// folder) with no arguments, detached from this process. Returns at once;
// the child is reaped so no zombie remains. Failures are ignored.
void StartProgram(const std::string& path);

// An address being opened. The opener runs detached under a watcher, a
// process that holds only the write end of a pipe to this one and says
// through it when the opener could not be started or ended with a failure;
// the pipe reaches its end when the watcher ends. Nothing here waits: the
// caller looks again from its own timer or event loop.
class UrlOpening {
 public:
  enum class State {
    kWaiting,  // no word yet
    kOpened,   // the opener ended well, or has run kWaitMs (it handed the
               // address on, or shows it); not looked at any more
    kFailed,   // it could not be started or ended with a failure: Reason()
  };
  // How long after its start an opener that is still running counts as
  // opened: xdg-open that finds no browser ends within a fraction of a
  // second, one that runs the browser in the foreground runs as long as it.
  // A failure reported later (the browser ending badly) is not the opener's.
  static constexpr uint32_t kWaitMs = 3000;

  // Settled at once (what the recording shell gives).
  static UrlOpening Opened();
  static UrlOpening Failed(std::string reason);
  // Watches the read end of a watcher's pipe (taken over, closed here) from
  // now, by MilliClock.
  static UrlOpening Watching(int reportFd);

  UrlOpening(UrlOpening&& other) noexcept;
  UrlOpening& operator=(UrlOpening&& other) noexcept;
  UrlOpening(const UrlOpening&) = delete;
  UrlOpening& operator=(const UrlOpening&) = delete;
  ~UrlOpening();

  // Reads the watcher's word if it has come, without waiting, and gives the
  // state. Once settled, the state stays and the pipe is closed.
  State Check();
  State LastState() const { return state_; }
  // Why it failed, after the opener's name ("xdg-open: No such file or
  // directory"); empty unless kFailed.
  const std::string& Reason() const { return reason_; }
  // Becomes readable when the watcher's word or its end has come; -1 once
  // settled. For an event loop to watch, and for tests to wait on.
  int Descriptor() const { return fd_; }

 private:
  UrlOpening() = default;
  void Settle(State state, std::string reason);

  int fd_ = -1;
  uint32_t startMs_ = 0;
  State state_ = State::kWaiting;
  std::string reason_;
};

// Opens `url` in the desktop's browser through `xdg-open URL`, detached.
// Returns at once: failed already when no watcher could be started for it
// (or `url` is empty), else waiting for the watcher's word.
UrlOpening OpenUrl(const std::string& url);

// Raises this process's scheduling priority a little (nice -5). Without the
// right to do so nothing happens and nothing is reported.
void RaisePriority();

// The calls above go to the installed handler; with none installed they run
// the real thing. Tests install a RecordingShell.
class ShellHandler {
 public:
  virtual ~ShellHandler() = default;
  virtual void StartProgram(const std::string& path) = 0;
  virtual UrlOpening OpenUrl(const std::string& url) = 0;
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
  // Records the address; opened at once, or failed with urlFailure as its
  // reason when that is not empty, as a desktop without a browser opener.
  UrlOpening OpenUrl(const std::string& url) override {
    urls.push_back(url);
    return urlFailure.empty() ? UrlOpening::Opened() : UrlOpening::Failed(urlFailure);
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
