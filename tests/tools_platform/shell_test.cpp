// Starting programs and opening addresses over real child processes: the
// program runs detached with its arguments as given and no descriptor of
// ours, no zombie is left behind, and the opener is watched without waiting
// (fake openers on PATH: one that fails, one that is missing, one that runs
// until the test lets it end; the fake clock stands for the time it runs).
// The recording double takes the calls while installed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>

#include "platform/clock.h"
#include "platform/shell.h"
#include "tests/support/test_support.h"

namespace fs = boost::filesystem;
using State = plat::UrlOpening::State;

namespace {

void WriteScript(const fs::path& path, const std::string& body) {
  std::ofstream out(path.string());
  out << "#!/bin/sh\nPATH=/usr/bin:/bin\n" << body << "\n";
  out.close();
  fs::permissions(path, fs::owner_all);
}

fs::path MakeFifo(const fs::path& path) {
  EXPECT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
  return path;
}

// Everything written to a fifo by the one writer that opens it (waits for it).
std::string ReadFifo(const fs::path& path) {
  std::ifstream in(path.string());
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool NoChildLeft() {
  errno = 0;
  return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

// Waits until the watcher's word or its end has come, then looks.
State WaitForWord(plat::UrlOpening& opening) {
  if (opening.Descriptor() >= 0) {
    pollfd watch{opening.Descriptor(), POLLIN, 0};
    while (poll(&watch, 1, -1) < 0 && errno == EINTR) {
    }
  }
  return opening.Check();
}

// The descriptor numbers a listing of /proc/PID/fd holds.
std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

bool Holds(const std::vector<std::string>& words, int fd) {
  for (const std::string& word : words) {
    if (word == std::to_string(fd)) return true;
  }
  return false;
}

// A folder put alone on PATH for the test's lifetime, and a descriptor of
// the test's own, open without close-on-exec, that no child may keep.
class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    oldPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    bin = vantrel::test::MakeTempDir("bin");
    ASSERT_EQ(setenv("PATH", bin.c_str(), 1), 0);
    ourFd = open(bin.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(ourFd, 0);
  }
  void TearDown() override {
    close(ourFd);
    setenv("PATH", oldPath_.c_str(), 1);
  }
  void Opener(const std::string& body) { WriteScript(bin / "xdg-open", body); }

  fs::path bin;
  int ourFd = -1;
  plat::FakeClockScope clock;

 private:
  std::string oldPath_;
};

TEST_F(ShellTest, StartProgramRunsDetachedWithoutArgumentsOrOurDescriptors) {
  const fs::path done = MakeFifo(bin / "done");
  WriteScript(bin / "tool", "{ echo \"args:$#\"; ls /proc/$$/fd; } > '" + done.string() + "'");
  plat::StartProgram((bin / "tool").string());
  EXPECT_TRUE(NoChildLeft());
  const std::string text = ReadFifo(done);
  const std::vector<std::string> words = Words(text);
  ASSERT_FALSE(words.empty());
  EXPECT_EQ(words[0], "args:0");
  EXPECT_FALSE(Holds(words, ourFd)) << text;
  EXPECT_TRUE(NoChildLeft());
}

TEST_F(ShellTest, MissingProgramIsIgnored) {
  plat::StartProgram("/nonexistent/folder/tool");
  plat::StartProgram("");
  EXPECT_TRUE(NoChildLeft());
}

TEST_F(ShellTest, OpenUrlRunsXdgOpenWithTheUrlAndTheWatcherKeepsOnlyItsPipe) {
  const fs::path args = MakeFifo(bin / "args");
  Opener("{ echo \"$#:$1\"; echo watcher; ls /proc/$PPID/fd; echo opener; ls /proc/$$/fd; } > '" + args.string() + "'");
  plat::UrlOpening opening = plat::OpenUrl("https://example.org/item?id=18446744073709551615&x=a b");
  EXPECT_TRUE(NoChildLeft());
  const std::string text = ReadFifo(args);
  EXPECT_EQ(WaitForWord(opening), State::kOpened);
  EXPECT_EQ(opening.Reason(), "");
  EXPECT_EQ(opening.Descriptor(), -1);

  std::istringstream lines(text);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "1:https://example.org/item?id=18446744073709551615&x=a b");
  const std::string rest = text.substr(line.size() + 1);
  const size_t split = rest.find("opener\n");
  ASSERT_NE(split, std::string::npos) << text;
  // The watcher: standard input, output and error, and its end of the pipe.
  EXPECT_EQ(Words(rest.substr(0, split)), (std::vector<std::string>{"watcher", "0", "1", "2", "3"})) << text;
  // The opener: none of ours, and not the pipe either.
  const std::vector<std::string> opener = Words(rest.substr(split));
  EXPECT_FALSE(Holds(opener, ourFd)) << text;
  EXPECT_FALSE(Holds(opener, 3)) << text;
  EXPECT_TRUE(NoChildLeft());
}

struct OpenerCase {
  const char* name;
  const char* script;  // nullptr: no xdg-open on PATH; "": not executable
  State state;
  const char* reason;
};

void PrintTo(const OpenerCase& c, std::ostream* os) { *os << c.name; }

class ShellOpenerTest : public ShellTest, public ::testing::WithParamInterface<OpenerCase> {};

// An opener that cannot be started or ends badly is a failure, with the
// reason; one that ends well has opened the page. None of it waits for the
// clock: the word comes as the opener ends.
TEST_P(ShellOpenerTest, EndingIsToldWithItsReason) {
  const OpenerCase& row = GetParam();
  if (row.script && row.script[0]) Opener(row.script);
  if (row.script && !row.script[0]) {
    std::ofstream((bin / "xdg-open").string()) << "#!/bin/sh\n";
    fs::permissions(bin / "xdg-open", fs::owner_read | fs::owner_write);
  }
  plat::UrlOpening opening = plat::OpenUrl("https://example.org/");
  EXPECT_EQ(WaitForWord(opening), row.state);
  EXPECT_EQ(opening.Reason(), row.reason);
  EXPECT_EQ(opening.Check(), row.state);  // settled: stays
  EXPECT_EQ(opening.Descriptor(), -1);
  EXPECT_TRUE(NoChildLeft());
}

INSTANTIATE_TEST_SUITE_P(
    Openers, ShellOpenerTest,
    ::testing::Values(OpenerCase{"missing", nullptr, State::kFailed, "xdg-open: No such file or directory"},
                      OpenerCase{"notExecutable", "", State::kFailed, "xdg-open: Permission denied"},
                      OpenerCase{"noBrowser", "exit 3", State::kFailed,
                                 "xdg-open: a required tool could not be found, status 3"},
                      OpenerCase{"otherStatus", "exit 9", State::kFailed, "xdg-open: ended with status 9"},
                      OpenerCase{"killed", "kill -9 $$", State::kFailed, "xdg-open: ended by signal 9"},
                      OpenerCase{"handedOn", "exit 0", State::kOpened, ""}),
    [](const ::testing::TestParamInfo<OpenerCase>& info) { return std::string(info.param.name); });

// An opener that runs on (a browser in the foreground) is never waited for:
// it counts as opened once it has run its time, and what it does after that
// is not its start's failure. One that fails within that time is told.
TEST_F(ShellTest, RunningOpenerIsNeverWaitedForAndCountsAsOpenedAfterItsTime) {
  const fs::path args = MakeFifo(bin / "args");
  const fs::path go = MakeFifo(bin / "go");
  Opener("echo \"$1\" > '" + args.string() + "'; read line < '" + go.string() + "'; exit \"$line\"");
  const auto release = [&](const char* status) { std::ofstream(go.string()) << status << "\n"; };

  // Fails while watched.
  plat::UrlOpening failing = plat::OpenUrl("https://example.org/1");
  EXPECT_EQ(ReadFifo(args), "https://example.org/1\n");  // it runs
  EXPECT_EQ(failing.Check(), State::kWaiting);
  plat::AdvanceFakeClockMs(plat::UrlOpening::kWaitMs - 1);
  EXPECT_EQ(failing.Check(), State::kWaiting);
  release("4");
  EXPECT_EQ(WaitForWord(failing), State::kFailed);
  EXPECT_EQ(failing.Reason(), "xdg-open: the action failed, status 4");

  // Runs past its time: opened, and its later failure is not read.
  plat::UrlOpening running = plat::OpenUrl("https://example.org/2");
  EXPECT_EQ(ReadFifo(args), "https://example.org/2\n");
  EXPECT_EQ(running.Check(), State::kWaiting);
  plat::AdvanceFakeClockMs(plat::UrlOpening::kWaitMs - 1);
  EXPECT_EQ(running.Check(), State::kWaiting);
  plat::AdvanceFakeClockMs(1);
  EXPECT_EQ(running.Check(), State::kOpened);
  EXPECT_EQ(running.Descriptor(), -1);
  release("4");
  EXPECT_EQ(running.Check(), State::kOpened);
  EXPECT_EQ(running.Reason(), "");
  EXPECT_TRUE(NoChildLeft());
}

TEST_F(ShellTest, EmptyAddressFailsWithoutAProcess) {
  plat::UrlOpening opening = plat::OpenUrl("");
  EXPECT_EQ(opening.Check(), State::kFailed);
  EXPECT_EQ(opening.Reason(), "no address");
  EXPECT_TRUE(NoChildLeft());
}

TEST(Shell, RecordingShellTakesTheCallsWhileInstalled) {
  EXPECT_EQ(plat::GetShellHandler(), nullptr);
  {
    plat::RecordingShell shell;
    EXPECT_EQ(plat::GetShellHandler(), &shell);
    plat::StartProgram("Tools/Sheetwright");
    EXPECT_EQ(plat::OpenUrl("https://example.org/").Check(), State::kOpened);
    shell.urlFailure = "xdg-open: No such file or directory";
    plat::UrlOpening failed = plat::OpenUrl("https://example.org/2");
    EXPECT_EQ(failed.Check(), State::kFailed);
    EXPECT_EQ(failed.Reason(), shell.urlFailure);
    EXPECT_EQ(shell.programs, std::vector<std::string>{"Tools/Sheetwright"});
    EXPECT_EQ(shell.urls, (std::vector<std::string>{"https://example.org/", "https://example.org/2"}));
  }
  EXPECT_EQ(plat::GetShellHandler(), nullptr);
}

}  // namespace
