// The platform pieces the game program added: the single-instance token,
// the priority raise and the in-memory window (its knobs, its presents).
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/game_globals.h"
#include "game/support/game_driver.h"
#include "graphics/display.h"
#include "platform/headless/headless_window.h"
#include "platform/instance.h"
#include "platform/shell.h"
#include "support/test_support.h"

namespace fs = boost::filesystem;

namespace {

// Points XDG_RUNTIME_DIR somewhere else for one scope.
class RuntimeDir {
 public:
  explicit RuntimeDir(const std::string& dir) : old_(std::getenv("XDG_RUNTIME_DIR")) {
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  }
  ~RuntimeDir() { setenv("XDG_RUNTIME_DIR", old_.c_str(), 1); }

 private:
  std::string old_;
};

TEST(InstanceToken, OneHolderPerNameUntilReleased) {
  const fs::path dir = vantrel::test::MakeTempDir("run");
  RuntimeDir runtime(dir.string());
  plat::InstanceToken first, second, other;
  EXPECT_EQ(first.Acquire("Game"), plat::InstanceResult::kAcquired);
  EXPECT_TRUE(first.Held());
  EXPECT_EQ(plat::InstanceToken::LockPath("Game"), (dir / "Game.lock").string());
  EXPECT_EQ(second.Acquire("Game"), plat::InstanceResult::kAlreadyHeld);
  EXPECT_FALSE(second.Held());
  EXPECT_EQ(other.Acquire("Other"), plat::InstanceResult::kAcquired);
  first.Release();
  EXPECT_FALSE(first.Held());
  EXPECT_EQ(second.Acquire("Game"), plat::InstanceResult::kAcquired);
  // A lock file left behind by a holder that is gone blocks nobody.
  second.Release();
  EXPECT_TRUE(fs::exists(dir / "Game.lock"));
  EXPECT_EQ(first.Acquire("Game"), plat::InstanceResult::kAcquired);
}

TEST(InstanceToken, AnUnusableLockFolderIsUnavailableAndTheGameStartsAnyway) {
  const fs::path dir = vantrel::test::MakeTempDir("run-file");
  const fs::path file = dir / "not-a-folder";
  {
    std::FILE* f = std::fopen(file.string().c_str(), "wb");
    std::fclose(f);
  }
  RuntimeDir runtime(file.string());
  plat::InstanceToken token;
  EXPECT_EQ(token.Acquire("Game"), plat::InstanceResult::kUnavailable);
  EXPECT_FALSE(token.Held());

  vantrel::test::GameDriver d;
  d.Prepare();
  EXPECT_EQ(d.StartUp(), std::nullopt);
  EXPECT_NE(d.DebugText().find("single-instance lock is not available"), std::string::npos);
  EXPECT_TRUE(d.Boxes().empty());
  d.Finish();
}

TEST(Shell, RaisePriorityIsRecordedByTheRecordingShell) {
  plat::RecordingShell shell;
  plat::RaisePriority();
  plat::RaisePriority();
  EXPECT_EQ(shell.priorityRaises, 2);
}

TEST(HeadlessWindowKnobs, RefusedWindowsAndStyles) {
  plat::headless::HeadlessWindowSystem windows;
  plat::WindowDesc desc;
  windows.RefuseWindows(true);
  EXPECT_EQ(windows.CreateMainWindow(desc), nullptr);
  windows.RefuseWindows(false);
  plat::Window* w = windows.CreateMainWindow(desc);
  ASSERT_NE(w, nullptr);
  windows.RefuseStyle(plat::WindowStyle::kFullScreen, true);
  w->SetStyle(plat::WindowStyle::kFullScreen);
  EXPECT_EQ(w->Style(), plat::WindowStyle::kFramedSizable);
  windows.RefuseStyle(plat::WindowStyle::kFullScreen, false);
  w->SetStyle(plat::WindowStyle::kFullScreen);
  EXPECT_EQ(w->Style(), plat::WindowStyle::kFullScreen);
  // A window asked for in a refused style gets the fixed frame.
  windows.RefuseStyle(plat::WindowStyle::kFramedSizable, true);
  plat::Window* fixed = windows.CreateMainWindow(desc);
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(fixed->Style(), plat::WindowStyle::kFramedFixed);
}

// The in-memory window paints a present when the picture is looked at; what
// it shows must be what presenting each in turn would show: later presents
// over earlier ones, black rectangles over both, the caller's buffer copied
// when given (only what it lists as changed, when it lists it), and a resize
// leaving every pixel unpainted.
TEST(HeadlessWindowPresents, ShowWhatEachPresentInTurnPainted) {
  plat::headless::HeadlessWindowSystem windows;
  plat::WindowDesc desc;
  desc.clientWidth = 8;
  desc.clientHeight = 4;
  auto* w = static_cast<plat::headless::HeadlessWindow*>(windows.CreateMainWindow(desc));
  ASSERT_NE(w, nullptr);
  uint32_t pixels[2 * 2];
  plat::PresentBuffer b;
  b.bits = reinterpret_cast<const uint8_t*>(pixels);
  b.width = 2;
  b.height = 2;
  b.pitch = 2 * 4;
  b.bitsPerPixel = 32;
  auto present = [&](uint32_t colour, plat::WindowRect target, std::vector<plat::WindowRect> black = {}) {
    std::fill(std::begin(pixels), std::end(pixels), colour);
    ASSERT_TRUE(w->Present(b, target, black.data(), static_cast<int>(black.size())));
  };
  // Row by row, a letter for each client pixel: R, G, B, W, K (black), U (unpainted).
  auto shown = [&] {
    std::string rows;
    const plat::headless::ClientImage& image = w->LastPresented();
    for (int32_t y = 0; y < image.height; ++y) {
      for (int32_t x = 0; x < image.width; ++x) {
        switch (image.At(x, y)) {
          case 0xFFFF0000u: rows += 'R'; break;
          case 0xFF00FF00u: rows += 'G'; break;
          case 0xFF0000FFu: rows += 'B'; break;
          case 0xFFFFFFFFu: rows += 'W'; break;
          case 0xFF000000u: rows += 'K'; break;
          case plat::headless::kUnpainted: rows += 'U'; break;
          default: rows += '?';
        }
      }
      rows += '/';
    }
    return rows;
  };
  EXPECT_EQ(shown(), "UUUUUUUU/UUUUUUUU/UUUUUUUU/UUUUUUUU/");
  present(0xFFFF0000u, {0, 0, 8, 4});
  std::fill(std::begin(pixels), std::end(pixels), 0xFF0000FFu);  // the caller draws on
  EXPECT_EQ(shown(), "RRRRRRRR/RRRRRRRR/RRRRRRRR/RRRRRRRR/");

  // None of these is looked at until the last.
  present(0xFF00FF00u, {0, 0, 4, 4}, {{4, 0, 8, 2}});
  present(0xFF0000FFu, {2, 2, 8, 4});
  present(0xFFFFFFFFu, {6, 0, 8, 4}, {{0, 3, 2, 4}});
  present(0xFFFF0000u, {6, 0, 8, 4}, {{0, 3, 2, 4}});
  EXPECT_EQ(shown(), "GGGGKKRR/GGGGKKRR/GGBBBBRR/KKBBBBRR/");
  EXPECT_EQ(w->PresentCount(), 5);

  // A present of the same buffer that lists what changed takes only that,
  // as a real window does; another buffer is taken whole.
  present(0xFFFFFFFFu, {0, 0, 8, 4});
  const plat::WindowRect leftColumn{0, 0, 1, 2};
  b.changed = &leftColumn;
  b.changedCount = 1;
  present(0xFF0000FFu, {0, 0, 8, 4});
  EXPECT_EQ(shown(), "BBBBWWWW/BBBBWWWW/BBBBWWWW/BBBBWWWW/");
  uint32_t other[2 * 2];
  std::fill(std::begin(other), std::end(other), 0xFF00FF00u);
  b.bits = reinterpret_cast<const uint8_t*>(other);
  ASSERT_TRUE(w->Present(b, {0, 0, 8, 4}, nullptr, 0));
  EXPECT_EQ(shown(), "GGGGGGGG/GGGGGGGG/GGGGGGGG/GGGGGGGG/");
  b.bits = reinterpret_cast<const uint8_t*>(pixels);
  b.changed = nullptr;
  b.changedCount = 0;

  present(0xFFFFFFFFu, {0, 0, 8, 4});
  w->UserResize(4, 2);
  EXPECT_EQ(shown(), "UUUU/UUUU/");
  present(0xFF00FF00u, {-2, 0, 2, 2});
  EXPECT_EQ(shown(), "GGUU/GGUU/");
}

TEST(HeadlessWindowKnobs, ADisplayModeTheWindowDidNotTakeFails) {
  plat::headless::HeadlessWindowSystem windows;
  Display display;
  plat::Window* w = nullptr;
  ASSERT_EQ(display.CreateMainWindow(1280, 720, "t", nullptr, &w, plat::DefaultWindowProc, 0, true), 1);
  windows.RefuseStyle(plat::WindowStyle::kFullScreen, true);
  PixelFormat format;
  EXPECT_EQ(display.SetVideoMode(1280, 720, 16, true, &format), 0);
  EXPECT_EQ(display.SetVideoMode(1280, 720, 16, false, &format), 1);
  display.Shutdown();
}

}  // namespace
