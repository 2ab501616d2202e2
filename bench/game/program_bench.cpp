// The game program's costs: start-up on the generated pack up to the end of
// the first frame (goal: under 150 ms, with the peak resident memory after
// start-up as a counter, goal under 75 MB), its steps one by one (the first
// frame, each picture's decoding, the check that replaced it for pictures
// decoded when first shown, a full-screen upload, the sound bank; the window
// and the display need a real X server: scripts/measure-startup.sh), and one frame of the scene
// transition at 1280 x 720 (goal: under 2 ms), both at t = 0.5 and for a
// frame that spans t = 0 to 0.9.
#include <benchmark/benchmark.h>

#include <boost/filesystem.hpp>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "audio/sound_bank.h"
#include "game/frame.h"
#include "game/game_globals.h"
#include "core/data_files.h"
#include "game/game_main.h"
#include "game/scenes/transition.h"
#include "graphics/display.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/headless/headless_window.h"
#include "platform/picture.h"
#include "platform/seal/seal.h"

namespace fs = boost::filesystem;

namespace {

// A home of its own for the settings, the saved games and the lock.
void PrivateHome() {
  static bool done = false;
  if (done) return;
  done = true;
  std::string base = (fs::temp_directory_path() / "vantrel-bench-XXXXXX").string();
  if (!mkdtemp(base.data())) return;
  const fs::path home = base;
  for (const char* sub : {"config", "data", "run"}) fs::create_directories(home / sub);
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (home / "run").c_str(), 1);
  setenv("VANTREL_COMMUNITY", "off", 1);
  plat::seal::SelectOutput(plat::seal::Output::kNull);
}

// While it lives, the game's folder is the current folder (the game only
// reads it), in a home of its own.
class InGameFolder {
 public:
  InGameFolder() : previous_(fs::current_path()) {
    PrivateHome();
    fs::current_path(VANTREL_BENCH_GAME_DIR);
  }
  ~InGameFolder() { fs::current_path(previous_); }
  InGameFolder(const InGameFolder&) = delete;
  InGameFolder& operator=(const InGameFolder&) = delete;

 private:
  fs::path previous_;
};

// What one start-up times: all of it up to the end of the first frame, or
// the first frame alone.
enum class Timed { kStartUpAndFirstFrame, kFirstFrameOnly };

// One start-up of the game on a fresh in-memory window system, up to the end
// of its first frame, and its shutdown; prepare runs first, untimed. The peak
// resident memory after the first frame goes to *peakKb when given. false,
// with the error on state, when the start-up failed.
bool StartUpOnce(benchmark::State& state, Timed timed, const std::function<void()>& prepare = {},
                 long* peakKb = nullptr) {
  state.PauseTiming();
  auto windows = std::make_unique<plat::headless::HeadlessWindowSystem>(1920, 1080);
  if (prepare) prepare();
  ResetGameStateForTests();
  if (timed == Timed::kStartUpAndFirstFrame) state.ResumeTiming();
  if (GameStartUp()) {
    state.SkipWithError("start-up failed");
    return false;
  }
  if (timed == Timed::kFirstFrameOnly) state.ResumeTiming();
  RunFrame();
  state.PauseTiming();
  if (peakKb) {
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    *peakKb = usage.ru_maxrss;
  }
  ShutdownGame();
  TheDisplay().Shutdown();
  windows.reset();
  state.ResumeTiming();
  return true;
}

void BM_StartUpToFirstFrame(benchmark::State& state) {
  const InGameFolder folder;
  long peakKb = 0;
  for (auto _ : state)
    if (!StartUpOnce(state, Timed::kStartUpAndFirstFrame, {}, &peakKb)) break;
  state.counters["peak_rss_MB"] = double(peakKb) / 1024.0;
}
BENCHMARK(BM_StartUpToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

// Sets every folder below content (and content) to have last changed an
// hour ago, as a player's collection has; a locator that walked them before
// sees them all changed and walks them again.
void AgeFolders(const fs::path& content) {
  const std::time_t old = std::time(nullptr) - 3600;
  for (fs::recursive_directory_iterator it(content), end; it != end; ++it)
    if (fs::is_directory(it->symlink_status())) fs::last_write_time(it->path(), old);
  fs::last_write_time(content, old);
}

// The player's content folder (Documents + "Quillmark/Vantrel - Orvesse")
// holding `count` small files, in folders of 1,000 beyond 1,000.
fs::path FillPlayerContent(int64_t count) {
  const fs::path content = plat::GetKnownFolder(plat::KnownFolder::Documents, true) / "Quillmark" / "Vantrel - Orvesse";
  fs::remove_all(content);
  fs::create_directories(content);
  for (int64_t i = 0; i < count; ++i) {
    const fs::path folder = count > 1000 ? content / ("set" + std::to_string(i / 1000)) : content;
    if (i % 1000 == 0) fs::create_directories(folder);
    std::ofstream((folder / ("shot" + std::to_string(i) + ".png")).string()) << "x";
  }
  AgeFolders(content);
  return content;
}

// Start-up to the end of the first frame with 0, 1,000 and 20,000 files in
// the player's content folder, which every look-up of the game's own files
// passes first (goal: 20,000 files within 1.2x of none).
void BM_StartUpWithPlayerFiles(benchmark::State& state) {
  PrivateHome();
  const fs::path content = FillPlayerContent(state.range(0));
  {
    const InGameFolder folder;
    // The player's folders are walked at every start, as in a new process
    // (each start begins with an empty index).
    for (auto _ : state)
      if (!StartUpOnce(state, Timed::kStartUpAndFirstFrame, [&] { AgeFolders(content); })) break;
  }
  fs::remove_all(content);
}
BENCHMARK(BM_StartUpWithPlayerFiles)->Arg(0)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(5);

// A board set's brick and background look-ups as its images are loaded
// (the classic variant first, then the name), with 20,000 files in the
// player's content folder searched before the game's own folder.
void BM_BoardSetImageLookUps(benchmark::State& state) {
  PrivateHome();
  const fs::path content = FillPlayerContent(20000);
  DataFiles files;
  files.searchDirs = {fs::path(VANTREL_BENCH_GAME_DIR), content};
  for (auto _ : state) {
    for (const char* name : {"Bricks_classic.img", "Bricks.img", "Backgrounds_classic.img", "Backgrounds.img"}) {
      const fs::path found = files.FindFile(name, true, true);
      if (found == fs::path(name)) state.SkipWithError("not found");
      benchmark::DoNotOptimize(found);
    }
  }
  fs::remove_all(content);
}
BENCHMARK(BM_BoardSetImageLookUps)->Unit(benchmark::kMicrosecond);

// The start-up steps one by one, on the generated pack.

// The first frame alone: the upload of every picture, image set and font to
// the display's format, and the splash's first frame.
void BM_StartUpFirstFrameOnly(benchmark::State& state) {
  const InGameFolder folder;
  for (auto _ : state)
    if (!StartUpOnce(state, Timed::kFirstFrameOnly)) break;
}
BENCHMARK(BM_StartUpFirstFrameOnly)->Unit(benchmark::kMillisecond)->Iterations(5);

const char* const kPackPictures[] = {"HighScores.png",    "splash.png", "Charms.png",    "BoardSelect.png",
                                     "TitlePowerups.png", "cursor.png", "ExitScreen.png"};

// Decoding one picture of the pack (what start-up paid for each before the
// pictures of later screens were decoded when first shown).
void BM_DecodePackPicture(benchmark::State& state) {
  const char* name = kPackPictures[state.range(0)];
  state.SetLabel(name);
  const fs::path path = fs::path(VANTREL_BENCH_GAME_DIR) / "Pictures" / name;
  for (auto _ : state) {
    Image picture;
    picture.LoadWithGdiplus(path);
    if (!picture.pixels) state.SkipWithError("the picture does not decode");
    benchmark::DoNotOptimize(picture.pixels);
  }
}
BENCHMARK(BM_DecodePackPicture)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

// What start-up pays now for a picture decoded when first shown.
void BM_CheckPackPicture(benchmark::State& state) {
  const fs::path path = fs::path(VANTREL_BENCH_GAME_DIR) / "Pictures" / "HighScores.png";
  for (auto _ : state) {
    int w = 0, h = 0;
    if (!plat::ReadPngSize(path, &w, &h)) state.SkipWithError("no header");
    benchmark::DoNotOptimize(w);
  }
}
BENCHMARK(BM_CheckPackPicture)->Unit(benchmark::kMicrosecond);

// One full-screen picture converted to the display's 16-bit format.
void BM_UploadFullScreenPicture(benchmark::State& state) {
  Image picture;
  picture.LoadWithGdiplus(fs::path(VANTREL_BENCH_GAME_DIR) / "Pictures" / "splash.png");
  PixelFormat format;
  format.SetForDepth(16);
  for (auto _ : state) {
    if (!picture.Upload(&format)) state.SkipWithError("upload failed");
    benchmark::DoNotOptimize(picture.GetFrame(1)->pixels);
  }
}
BENCHMARK(BM_UploadFullScreenPicture)->Unit(benchmark::kMillisecond);

// The sound bank: the device (null output), the eight modules and the 32
// effects.
void BM_LoadSounds(benchmark::State& state) {
  const InGameFolder folder;
  for (auto _ : state) {
    if (!LoadSounds()) state.SkipWithError("no sound");
    state.PauseTiming();
    ShutdownAudio();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadSounds)->Unit(benchmark::kMillisecond);

// A display with two full-screen snapshots of different colours.
struct TransitionScene {
  TransitionScene() : windows(1920, 1080) {
    plat::InstallFakeClock();
    Display& display = TheDisplay();
    display.CreateMainWindow(1280, 720, "bench", nullptr, &program.windowHandle, plat::DefaultWindowProc, 0, true);
    display.SetVideoMode(1280, 720, 16, false, &program.screenFormat);
    Fill(0x7C00);
    SnapshotOldScreen();
    Fill(0x001F);
    SnapshotNewScreen();
    mainTimer.Restart();
  }
  ~TransitionScene() {
    TheDisplay().Shutdown();
    plat::RemoveFakeClock();
  }
  static void Fill(uint16_t pixel) {
    SurfaceLock lock;
    if (!TheDisplay().Lock(&lock)) return;
    for (int32_t y = 0; y < lock.height; ++y) {
      auto* row = reinterpret_cast<uint16_t*>(lock.bits + size_t(y) * size_t(lock.pitch));
      for (int32_t x = 0; x < lock.width; ++x) row[x] = pixel;
    }
    TheDisplay().Unlock();
  }
  plat::headless::HeadlessWindowSystem windows;
};

void BM_TransitionFrameHalfway(benchmark::State& state) {
  TransitionScene scene;
  plat::AdvanceFakeClockMs(5000);
  for (auto _ : state) {
    // t = 0.5, the band having moved 16 ms' worth since the last frame.
    transition.transitionRunning = 1;
    transition.transitionStart = mainTimer.Elapsed(1000) - 1000;
    transition.transitionBand = {0, 329, 1280, 379};
    DrawScreenTransition();
  }
}
BENCHMARK(BM_TransitionFrameHalfway)->Unit(benchmark::kMicrosecond);

void BM_TransitionFrameZeroToNineTenths(benchmark::State& state) {
  TransitionScene scene;
  plat::AdvanceFakeClockMs(5000);
  for (auto _ : state) {
    transition.transitionRunning = 1;
    transition.transitionStart = mainTimer.Elapsed(1000) - 1800;
    transition.transitionBand = {0, 0, 0, 0};
    DrawScreenTransition();
  }
}
BENCHMARK(BM_TransitionFrameZeroToNineTenths)->Unit(benchmark::kMicrosecond);

}  // namespace
