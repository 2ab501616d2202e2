// The data-file index: a board set's look-ups, one check of every folder
// (made at most once a second) and the first walk, with the player's
// 20,000 files in 20 or in 2,000 folders, 20,000 empty folders, and past a
// chain of 3,000 folders.
// Goal: the look-ups with 2,000 folders or the chain as fast as with 20.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/filesystem.hpp>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <string>

#include "core/data_files.h"
#include "platform/clock.h"

namespace fs = boost::filesystem;

namespace {

constexpr int kChain = -1;  // the argument that asks for the chain
constexpr int kEmpty = -2;  // and the one for 20,000 empty folders

// The benchmark's folder, made at its first use (kept until exit: never
// destroyed before the removal below runs).
const fs::path* g_base = nullptr;

const fs::path& Base() {
  if (!g_base) {
    std::string tmpl = (fs::temp_directory_path() / "vantrel-bench-index-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    g_base = new fs::path(tmpl);
  }
  return *g_base;
}

void Touch(const fs::path& p) { std::ofstream(p.string()) << "x"; }

// Every folder below root dated an hour back, as a player's folders are.
void AgeFolders(const fs::path& root) {
  const std::time_t old = std::time(nullptr) - 3600;
  fs::last_write_time(root, old);
  for (fs::recursive_directory_iterator it(root), end; it != end; ++it)
    if (fs::is_directory(it->symlink_status())) fs::last_write_time(it->path(), old);
}

// The game's folder with the board set's image sets, and a player's folder
// searched before it: 20,000 files in `folders` folders, or a chain of
// 3,000 folders (one file in each of the first hundred).
struct Folders {
  fs::path game, player;
};

const Folders& Make(int folders) {
  static std::map<int, Folders> made;
  auto it = made.find(folders);
  if (it != made.end()) return it->second;
  Folders f;
  f.game = Base() / "game";
  if (!fs::exists(f.game)) {
    fs::create_directories(f.game / "Graphics");
    for (const char* name : {"Bricks.img", "Backgrounds.img"}) Touch(f.game / "Graphics" / name);
  }
  f.player = Base() / ("player" + std::to_string(folders));
  fs::create_directories(f.player);
  if (folders == kChain) {
    int fd = ::open(f.player.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 1; level <= 3000 && fd >= 0; ++level) {
      ::mkdirat(fd, "d", 0755);
      const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ::close(fd);
      fd = next;
      if (level <= 100 && fd >= 0)
        ::close(::openat(fd, ("shot" + std::to_string(level) + ".png").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
    }
    if (fd >= 0) ::close(fd);
  } else if (folders == kEmpty) {
    for (int i = 0; i < 20000; ++i) fs::create_directory(f.player / ("empty" + std::to_string(i)));
    AgeFolders(f.player);
  } else {
    for (int i = 0; i < 20000; ++i) {
      const fs::path folder = f.player / ("set" + std::to_string(i % folders));
      if (i < folders) fs::create_directory(folder);
      Touch(folder / ("shot" + std::to_string(i) + ".png"));
    }
    AgeFolders(f.player);
  }
  return made[folders] = f;
}

const char* Label(int folders) {
  switch (folders) {
    case kChain: return "a chain of 3,000 folders";
    case kEmpty: return "20,000 empty folders";
    case 20: return "20,000 files in 20 folders";
    default: return "20,000 files in 2,000 folders";
  }
}

// A fresh index over the game's folder and the player's, walked by a first
// look-up, so the timed look-ups find it built.
void WalkOnce(DataFiles& files, const Folders& f) {
  DataFiles::ForgetIndex();
  files.searchDirs = {f.game, f.player};
  files.FindFile("Bricks.img", true, true);
}

// A board set's brick and background look-ups (the classic variant first,
// then the name), the player's folder searched first; no check is due.
void BM_BoardSetLookUps(benchmark::State& state) {
  const Folders& f = Make(int(state.range(0)));
  state.SetLabel(Label(int(state.range(0))));
  plat::FakeClockScope clock;
  DataFiles files;
  WalkOnce(files, f);
  for (auto _ : state) {
    for (const char* name : {"Bricks_classic.img", "Bricks.img", "Backgrounds_classic.img", "Backgrounds.img"})
      benchmark::DoNotOptimize(files.FindFile(name, true, true));
  }
}
BENCHMARK(BM_BoardSetLookUps)->Arg(20)->Arg(2000)->Arg(kEmpty)->Arg(kChain)->Unit(benchmark::kMicrosecond);

// One look-up that comes when a check is due: every folder's stamp read
// once (at most once a second).
void BM_LookUpWithACheck(benchmark::State& state) {
  const Folders& f = Make(int(state.range(0)));
  state.SetLabel(Label(int(state.range(0))));
  plat::FakeClockScope clock;
  DataFiles files;
  WalkOnce(files, f);
  for (auto _ : state) {
    plat::AdvanceFakeClockMs(1000);
    benchmark::DoNotOptimize(files.FindFile("Bricks.img", true, true));
  }
}
BENCHMARK(BM_LookUpWithACheck)->Arg(20)->Arg(2000)->Arg(kEmpty)->Arg(kChain)->Unit(benchmark::kMillisecond);

// The first look-up, which walks the player's folder (once a process).
void BM_FirstWalk(benchmark::State& state) {
  const Folders& f = Make(int(state.range(0)));
  state.SetLabel(Label(int(state.range(0))));
  for (auto _ : state) {
    DataFiles::ForgetIndex();
    DataFiles files;
    files.searchDirs = {f.game, f.player};
    benchmark::DoNotOptimize(files.FindFile("Bricks.img", true, true));
  }
}
BENCHMARK(BM_FirstWalk)->Arg(20)->Arg(2000)->Arg(kEmpty)->Arg(kChain)->Unit(benchmark::kMillisecond);

// Removes the chain from the bottom up (its deepest paths are longer than
// the system takes), then everything else.
struct RemoveAtExit {
  ~RemoveAtExit() {
    if (!g_base) return;
    const fs::path chain = Base() / ("player" + std::to_string(kChain));
    int fd = ::open(chain.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int depth = 0;
    for (int next; fd >= 0 && (next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)) >= 0;
         ++depth) {
      ::close(fd);
      fd = next;
    }
    for (; fd >= 0 && depth >= 0; --depth) {
      ::unlinkat(fd, ("shot" + std::to_string(depth) + ".png").c_str(), 0);
      if (depth == 0) break;
      const int up = ::openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ::close(fd);
      fd = up;
      if (fd >= 0) ::unlinkat(fd, "d", AT_REMOVEDIR);
    }
    if (fd >= 0) ::close(fd);
    boost::system::error_code ec;
    fs::remove_all(Base(), ec);
  }
} removeAtExit;

}  // namespace
