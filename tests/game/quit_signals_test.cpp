// The game over the SDL window system with SDL's dummy drivers, in a child
// process on the fixture pack, ended by SIGHUP, SIGINT or SIGTERM in the main
// menu, in play and with a message box open: each ends the program with
// status 0 through its orderly shutdown, so the settings changed in the
// session are stored whole, and no box process is left behind.
#include <gtest/gtest.h>

#include <SDL.h>

#include <boost/filesystem.hpp>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "game/game_globals.h"
#include "game/game_main.h"
#include "game/save_failures.h"
#include "game/scenes/transition.h"
#include "game/support/mini_pack.h"
#include "graphics/display.h"
#include "platform/clock.h"
#include "platform/sdl/sdl_window.h"
#include "platform/seal/seal.h"
#include "support/child_process.h"
#include "support/silent_display.h"
#include "support/test_support.h"

namespace fs = boost::filesystem;

namespace {

enum class Where { kMenu, kPlay, kBox };

// How long the test waits for the child at each step before it gives up:
// only a guard against a hang, far beyond what any step takes.
constexpr int kGuardMs = 120 * 1000;

// Exit statuses of the child when it could not get where the case needs.
constexpr int kNoStart = 40, kNotThere = 41, kNoReport = 42;

fs::path SettingsFile(const fs::path& folder) {
  return folder / "config" / "Quillmark" / "Vantrel - Orvesse" / "registry.ini";
}

// The SDL events a user's key press and click give.
void PushKey(SDL_Keycode key) {
  SDL_Window* window = plat::sdl::NativeWindow(program.windowHandle);
  for (uint32_t type : {SDL_KEYDOWN, SDL_KEYUP}) {
    SDL_Event e{};
    e.type = type;
    e.key.windowID = SDL_GetWindowID(window);
    e.key.keysym.sym = key;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&e);
  }
}

void PushText(const char* text) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  e.text.windowID = SDL_GetWindowID(plat::sdl::NativeWindow(program.windowHandle));
  std::snprintf(e.text.text, sizeof e.text.text, "%s", text);
  SDL_PushEvent(&e);
}

void PushClick(int32_t x, int32_t y) {
  TheDisplay().BufferToClient(&x, &y);
  const uint32_t id = SDL_GetWindowID(plat::sdl::NativeWindow(program.windowHandle));
  SDL_Event move{};
  move.type = SDL_MOUSEMOTION;
  move.motion.windowID = id;
  move.motion.x = x;
  move.motion.y = y;
  SDL_PushEvent(&move);
  for (uint32_t type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
    SDL_Event e{};
    e.type = type;
    e.button.windowID = id;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
  }
}

bool Settled(Scene scene) {
  return program.sceneNumber == scene && program.previousScene == scene && transition.transitionRunning == 0;
}

// The child: the program's own start-up, loop and shutdown (as its main
// runs them) on the fixture pack in `folder`, on the fake clock. Once it is
// where the case wants it, with the floating scores switched by F9, it
// writes the setting's new value to `ready`; in the box case it then shows
// the box the game shows for a table it could not save.
[[noreturn]] void RunGame(const fs::path& folder, Where where, int ready) {
  for (const char* name : {"config", "data", "cache", "home"}) fs::create_directories(folder / name);
  mkdir((folder / "run").c_str(), 0700);
  setenv("HOME", (folder / "home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (folder / "cache").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (folder / "run").c_str(), 1);
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("VANTREL_COMMUNITY", "off", 1);
  const fs::path game = folder / "game";
  vantrel::test::WriteMiniPack(game);
  std::ofstream(game.string() + "/config.cfg") << "ForceWindowed 1\n";
  fs::current_path(game);
  plat::FakeClockScope clock;
  plat::seal::SelectOutput(plat::seal::Output::kNull);
  ResetGameStateForTests();

  const std::unique_ptr<plat::WindowSystem> windows = plat::sdl::CreateWindowSystem();
  if (GameStartUp()) _exit(kNoStart);
  LoopState s;
  s.last = mainTimer.Elapsed(1000);
  enum class Step { kToMenu, kSwitched, kToSelection, kToPlay, kThere } step = Step::kToMenu;
  const int32_t before = settings.showScores;
  for (uint32_t ms = 0;; ms += 16) {
    plat::Message m;
    if (!windows->PeekMessage(&m, false)) plat::AdvanceFakeClockMs(16);
    if (!MainLoopTurn(s)) break;
    if (step != Step::kThere && ms > 10 * 60 * 1000) _exit(kNotThere);
    switch (step) {
      case Step::kToMenu:
        if (!Settled(kSceneOptions)) break;
        PushKey(SDLK_F9);
        step = Step::kSwitched;
        break;
      case Step::kSwitched:
        if (settings.showScores == before) break;
        if (where != Where::kPlay) {
          step = Step::kThere;
          break;
        }
        PushText("x");
        step = Step::kToSelection;
        break;
      case Step::kToSelection:
        if (!Settled(kSceneBoardSetSelect)) break;
        PushClick(1120, 660);  // PLAY
        step = Step::kToPlay;
        break;
      case Step::kToPlay:
        if (Settled(kScenePlay)) step = Step::kThere;
        break;
      case Step::kThere: break;
    }
    if (step == Step::kThere && ready >= 0) {
      const char value = char('0' + settings.showScores);
      if (write(ready, &value, 1) != 1) _exit(kNoReport);
      close(ready);
      ready = -1;
      if (where == Where::kBox) ReportSaveFailed(SavedData::kHighScores, folder / "Castle.hsc", EACCES);
    }
  }
  ShutdownGame();
  TheDisplay().Shutdown();
  _exit(s.result);
}

// Waits for `fd` to become readable, at most kGuardMs.
bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  int n;
  do {
    n = poll(&p, 1, kGuardMs);
  } while (n < 0 && errno == EINTR);
  return n == 1;
}

TEST(QuitSignals, EndTheGameThroughItsShutdownWhereverItIs) {
  struct Case {
    const char* name;
    int signal;
    Where where;
  } cases[] = {
      {"SIGHUP in the menu", SIGHUP, Where::kMenu},   {"SIGINT in the menu", SIGINT, Where::kMenu},
      {"SIGTERM in the menu", SIGTERM, Where::kMenu}, {"SIGHUP in play", SIGHUP, Where::kPlay},
      {"SIGINT in play", SIGINT, Where::kPlay},       {"SIGTERM in play", SIGTERM, Where::kPlay},
      {"SIGHUP with a box", SIGHUP, Where::kBox},     {"SIGINT with a box", SIGINT, Where::kBox},
      {"SIGTERM with a box", SIGTERM, Where::kBox},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = vantrel::test::MakeTempDir("quit-" + std::to_string(++number));
    // The box's display outlives the program, as a real one does.
    std::unique_ptr<vantrel::test::SilentDisplay> display;
    if (c.where == Where::kBox) {
      display = std::make_unique<vantrel::test::SilentDisplay>();
      ASSERT_TRUE(display->Usable());
    }
    int ready[2];
    ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(ready[0]);
      RunGame(folder, c.where, ready[1]);
    }
    close(ready[1]);
    char showScores = 0;
    const bool there = Readable(ready[0]) && read(ready[0], &showScores, 1) == 1;
    close(ready[0]);

    // The box: the signal goes once its process has connected.
    int done[2] = {-1, -1};
    int boxOpen[2] = {-1, -1};
    pid_t box = 0;
    std::thread server;
    if (display) {
      ASSERT_EQ(pipe2(done, O_CLOEXEC), 0);
      ASSERT_EQ(pipe2(boxOpen, O_CLOEXEC), 0);
      server = std::thread([&] {
        display->Serve(done[0], [&](pid_t peer) {
          box = peer;
          (void)!write(boxOpen[1], "x", 1);
        });
      });
    }
    const bool boxShown = !display || (there && Readable(boxOpen[0]));
    if (there && boxShown) kill(child, c.signal);
    const int status = vantrel::test::WaitForChild(child, kGuardMs);
    if (display) {
      ASSERT_EQ(write(done[1], "x", 1), 1);
      server.join();
      for (int fd : {done[0], done[1], boxOpen[0], boxOpen[1]}) close(fd);
    }

    ASSERT_TRUE(there) << "child status " << status;
    ASSERT_TRUE(boxShown);
    EXPECT_EQ(status, 0);
    if (display) {
      ASSERT_GT(box, 0);
      const bool boxLeft = kill(box, 0) == 0;
      EXPECT_FALSE(boxLeft) << "the box's process outlived the program";
      if (boxLeft) kill(box, SIGKILL);
      EXPECT_FALSE(display->guardFired);
    }
    // The settings of the session, whole and alone in their folder.
    const std::string stored = vantrel::test::ReadText(SettingsFile(folder));
    for (const char* name : {"FullScreen", "SwapStereo", "KidMode", "BackgroundStyle", "UseInGameMods",
                             "CommunityBoards", "ClassicRules", "ClassicTextures", "ShowScores"})
      EXPECT_NE(stored.find(std::string("\"") + name + "\"=dword:"), std::string::npos) << name;
    EXPECT_NE(stored.find(std::string("\"ShowScores\"=dword:0000000") + showScores + "\n"), std::string::npos)
        << stored;
    int files = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(SettingsFile(folder).parent_path())) {
      EXPECT_EQ(entry.path().filename(), "registry.ini");
      ++files;
    }
    EXPECT_EQ(files, 1);
  }
}

}  // namespace
