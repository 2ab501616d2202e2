// The display over the in-memory window system: modes, locking, the dirty
// list, presenting letterboxed, the mouse mapping and the message queue.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "core/registry_settings.h"
#include "graphics/display.h"
#include "platform/clock.h"
#include "platform/headless/headless_window.h"
#include "platform/message_box.h"
#include "platform/present.h"
#include "support/test_support.h"

using plat::headless::HeadlessWindow;
using plat::headless::HeadlessWindowSystem;

namespace {

// One message as the window procedure from Proc saw it: its code and wParam. Tests scan these to
// check which size notifications were sent.
struct Recorded {
  uint32_t message;
  uintptr_t wParam;
};

// The fixture owns a headless window system with a 1920 x 1080 screen and one Display. Members are
// built in the order they are declared and destroyed in reverse, so the display is torn down
// before the system it uses. Keep system declared first.
class DisplayTest : public ::testing::Test {
 protected:
  // Opens the window at the given client size and sets a buffer mode.
  void Open(int32_t clientW, int32_t clientH, int32_t bufW, int32_t bufH, int32_t bpp, bool full = false) {
    // A failed ASSERT here only returns from Open, not from the calling test. The test then
    // carries on with no window or mode, and its later checks fail too.
    ASSERT_EQ(display.CreateMainWindow(clientW, clientH, "Test Window", nullptr, &handle, Proc(), 0, true), 1);
    ASSERT_EQ(display.SetVideoMode(bufW, bufH, bpp, full, &format), 1);
  }
  // The lambda captures this and appends every message to seen before the default handling. The
  // recorded order is the delivery order, and the fixture must outlive the window.
  plat::WindowProc Proc() {
    return [this](plat::Window* w, uint32_t m, uintptr_t wp, intptr_t lp) -> intptr_t {
      seen.push_back({m, wp});
      return plat::DefaultWindowProc(w, m, wp, lp);
    };
  }
  // This cast assumes the window made under the headless system is a HeadlessWindow. It is only
  // valid after a successful CreateMainWindow stored the handle.
  HeadlessWindow* Win() { return static_cast<HeadlessWindow*>(handle); }

  // Fills the drawing buffer with a position-dependent pattern.
  void Pattern() {
    // Pattern writes through a lock and must end with Unlock. Otherwise the lock count stays
    // raised and Present keeps returning 0.
    SurfaceLock lock;
    ASSERT_TRUE(display.Lock(&lock));
    for (int32_t y = 0; y < lock.height; ++y) {
      for (int32_t x = 0; x < lock.width; ++x) {
        uint8_t* p = lock.bits + y * lock.pitch + x * lock.bytesPerPixel;
        // The value depends on both x and y, so a presentation that is shifted, mirrored or scaled
        // wrongly lands on pixels whose expected colour differs.
        uint32_t v = static_cast<uint32_t>(x * 7 + y * 131) * 2654435761u;
        // Only the low bytesPerPixel bytes of v are stored, least significant first. A 16-bit
        // pixel takes bits 0 to 15 and a 24-bit pixel bits 0 to 23.
        for (int32_t i = 0; i < lock.bytesPerPixel; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
      }
    }
    display.Unlock();
  }
  // DrawBuffer describes the drawing surface, including its colour table, as a PresentBuffer.
  // Expected colours are then computed with PresentPixelRgb from the same bytes the display
  // presents.
  plat::PresentBuffer DrawBuffer() {
    plat::PresentBuffer b;
    b.bits = display.surface.Bits();
    b.width = display.surface.Width();
    b.height = display.surface.Height();
    b.pitch = display.surface.Pitch();
    b.bitsPerPixel = display.surface.BitsPerPixel();
    b.palette = display.surface.colourTable;
    return b;
  }

  HeadlessWindowSystem system{1920, 1080};
  Display display;
  plat::Window* handle = nullptr;
  PixelFormat format;
  std::vector<Recorded> seen;
};

// Each refusal returns 0 and must leave the current mode untouched.
TEST_F(DisplayTest, SetVideoModeRefusals) {
  // Without a window every mode is refused.
  EXPECT_EQ(display.SetVideoMode(640, 480, 16, false, nullptr), 0);
  // The window is created here, so the refusals below come from the sizes and depths alone.
  ASSERT_EQ(display.CreateMainWindow(640, 480, "T", nullptr, &handle, Proc(), 0, true), 1);
  struct Case {
    int32_t w, h, bpp;
  } refused[] = {{642, 480, 16}, {0, 480, 16},  {-4, 480, 16}, {640, 0, 16},
                 {640, -1, 16},  {640, 480, 0}, {641, 480, 32}};
  // Each case breaks one rule. Widths 642 and 641 are not multiples of four, while 640 and 644 are
  // accepted elsewhere. The rest are zero or negative sizes or a depth of 0.
  for (const Case& c : refused) {
    EXPECT_EQ(display.SetVideoMode(c.w, c.h, c.bpp, false, &format), 0) << c.w << "x" << c.h << "x" << c.bpp;
  }
  // Buffers that cannot be made fail the mode (instead of a display
  // that silently has no buffer).
  EXPECT_EQ(display.SetVideoMode(1 << 18, 1 << 16, 32, false, &format), 0);
  SurfaceLock none;
  EXPECT_FALSE(display.Lock(&none));
  // Refused while locked.
  ASSERT_EQ(display.SetVideoMode(640, 480, 16, false, nullptr), 1);
  SurfaceLock lock;
  ASSERT_TRUE(display.Lock(&lock));
  // While a lock is held, neither a mode change nor a new window is allowed. The surface must not
  // move under the caller's pointer.
  EXPECT_EQ(display.SetVideoMode(640, 480, 32, false, nullptr), 0);
  // The handle out-pointer is null here; the call is refused for the lock before anything is
  // stored.
  EXPECT_EQ(display.CreateMainWindow(640, 480, "T", nullptr, nullptr, Proc(), 0, true), 0);
  display.Unlock();
  // The refused 32-bit mode left the earlier 16-bit surface in place.
  EXPECT_EQ(display.surface.BitsPerPixel(), 16);
}

TEST_F(DisplayTest, PixelFormatsByDepth) {
  ASSERT_EQ(display.CreateMainWindow(640, 480, "T", nullptr, &handle, Proc(), 0, true), 1);
  ASSERT_EQ(display.SetVideoMode(640, 480, 16, false, &format), 1);
  // Depth 16 means 5-5-5.
  EXPECT_EQ(format.bpp, 16);
  // In 5-5-5, red occupies bits 10 to 14 (shift 10) and green bits 5 to 9. Each channel keeps 5 of
  // 8 bits, so its loss is 8 - 5 = 3.
  EXPECT_EQ(format.maskR, 0x7C00u);
  EXPECT_EQ(format.maskG, 0x3E0u);
  EXPECT_EQ(format.maskB, 0x1Fu);
  EXPECT_EQ(format.shiftR, 10);
  EXPECT_EQ(format.lossG, 3);
  // Pitch is 640 pixels times 2 bytes, which is 1280.
  EXPECT_EQ(display.surface.Pitch(), 1280);

  ASSERT_EQ(display.SetVideoMode(640, 480, 32, false, &format), 1);
  EXPECT_EQ(format.maskR, 0xFF0000u);
  EXPECT_EQ(format.lossB, 0);
  ASSERT_EQ(display.SetVideoMode(644, 3, 24, false, &format), 1);
  // The 24-bit pitch is rounded up to a multiple of four bytes. Here 644 * 3 = 1932 is already
  // one, so (1932 + 3) & ~3 stays 1932.
  EXPECT_EQ(display.surface.Pitch(), (644 * 3 + 3) & ~3);
  ASSERT_EQ(display.SetVideoMode(640, 480, 8, false, &format), 1);
  EXPECT_EQ(format.bpp, 8);
  // At 8 bits per pixel there are no channel masks, and a loss of 8 means none of a channel's bits
  // are held in the pixel.
  EXPECT_EQ(format.maskR, 0u);
  EXPECT_EQ(format.lossR, 8);
}

TEST_F(DisplayTest, DirtyRectanglesMergeWhenTouching) {
  // Rectangles are x, y, width, height with an exclusive right edge. The first covers columns 10
  // to 14 and the second starts at 15, so they touch and merge into left 10, right 20.
  EXPECT_TRUE(display.AddDirtyRect(10, 10, 5, 5));
  EXPECT_TRUE(display.AddDirtyRect(15, 10, 5, 5));
  ASSERT_EQ(display.dirtyCount, 1);
  EXPECT_EQ(display.dirty[0].left, 10);
  EXPECT_EQ(display.dirty[0].top, 10);
  EXPECT_EQ(display.dirty[0].right, 20);
  EXPECT_EQ(display.dirty[0].bottom, 15);
  // One pixel apart: a second rectangle.
  EXPECT_TRUE(display.AddDirtyRect(21, 10, 5, 5));
  EXPECT_EQ(display.dirtyCount, 2);
  EXPECT_FALSE(display.AddDirtyRect(nullptr));
  display.ClearDirtyRects();
  // The list holds 500; the 501st is refused.
  for (int i = 0; i < kMaxDirtyRects; ++i) ASSERT_TRUE(display.AddDirtyRect(i * 10, 0, 2, 2)) << i;
  // A full list refuses the new rectangle and leaves the count as it is; it does not grow it or
  // merge it in.
  EXPECT_FALSE(display.AddDirtyRect(100000, 0, 2, 2));
  EXPECT_EQ(display.dirtyCount, kMaxDirtyRects);
}

TEST_F(DisplayTest, NestedLocks) {
  Open(640, 480, 640, 480, 16);
  SurfaceLock outer, inner;
  ASSERT_TRUE(display.Lock(&outer));
  ASSERT_TRUE(display.Lock(&inner));
  // A nested lock hands out the same buffer and layout. It only raises lockCount.
  EXPECT_EQ(inner.bits, outer.bits);
  EXPECT_EQ(inner.pitch, 1280);
  EXPECT_EQ(inner.bytesPerPixel, 2);
  // Present returns 0 as long as any lock is held, even after one of two unlocks.
  EXPECT_EQ(display.Present(0), 0);
  EXPECT_TRUE(display.Unlock());
  EXPECT_EQ(display.Present(0), 0);
  EXPECT_TRUE(display.Unlock());
  EXPECT_EQ(display.Present(0), 1);
  // An Unlock with nothing locked returns false and leaves lockCount at 0.
  EXPECT_FALSE(display.Unlock());
  EXPECT_EQ(display.lockCount, 0);
  // A negative count is repaired by the next lock.
  display.lockCount = -3;
  ASSERT_TRUE(display.Lock(&outer));
  EXPECT_EQ(display.lockCount, 1);
  display.Unlock();
  // Without buffers the lock fails and the count stays.
  display.FreeBuffers();
  EXPECT_FALSE(display.Lock(&outer));
  EXPECT_EQ(display.lockCount, 0);
  EXPECT_EQ(display.Present(0), 0);
}

TEST_F(DisplayTest, LetterboxFitAndBars) {
  Open(1280, 720, 640, 480, 16);
  // The 640 x 480 buffer scaled to the 720-pixel height is 720 / 480 = 1.5 times larger, giving
  // 960 x 720. The 320 spare columns split into 160 on each side.
  LetterboxFit fit = display.CurrentFit();
  EXPECT_EQ(fit.fitWidth, 960);
  EXPECT_EQ(fit.fitHeight, 720);
  EXPECT_EQ(fit.offsetX, 160);
  EXPECT_EQ(fit.offsetY, 0);
  Pattern();
  ASSERT_EQ(display.Present(0), 1);
  const auto& img = Win()->LastPresented();
  ASSERT_EQ(img.width, 1280);
  ASSERT_EQ(img.height, 720);
  const plat::PresentBuffer buf = DrawBuffer();
  // Only every seventh row is checked, to keep the test short. Every column is checked on those
  // rows.
  for (int32_t y = 0; y < 720; y += 7) {
    for (int32_t x = 0; x < 1280; ++x) {
      uint32_t want = 0xFF000000u;
      // Outside the fit the bars are opaque black. Inside, the source pixel is found by truncating
      // division: x = 1119 gives 959 * 640 / 960 = 639 and y = 719 gives 479.
      if (x >= 160 && x < 1120) want = plat::PresentPixelRgb(buf, (x - 160) * 640 / 960, y * 480 / 720);
      ASSERT_EQ(img.At(x, y), want) << x << "," << y;
    }
  }
  // Same size: a plain copy, no bars.
  EXPECT_EQ(ComputeLetterboxFit(640, 480, 640, 480).offsetX, 0);
  plat::WindowRect bars[4];
  // A fit that fills the client exactly leaves no bars, so zero rectangles are written.
  EXPECT_EQ(LetterboxBars(640, 480, ComputeLetterboxFit(640, 480, 640, 480), bars), 0);
}

TEST_F(DisplayTest, OddLeftoverColumnAndRowAreBlack) {
  // 1281 - 960 = 321: offset 160 on the left, 161 on the right.
  for (auto [cw, ch] : {std::pair{1281, 720}, std::pair{1280, 721}, std::pair{643, 480}}) {
    // Each client size gets its own system, display and window, destroyed at the end of the loop
    // turn. A null procedure is accepted by CreateMainWindow.
    HeadlessWindowSystem sys(1920, 1080);
    Display d;
    plat::Window* w = nullptr;
    ASSERT_EQ(d.CreateMainWindow(cw, ch, "T", nullptr, &w, nullptr, 0, true), 1);
    ASSERT_EQ(d.SetVideoMode(640, 480, 16, false, nullptr), 1);
    ASSERT_EQ(d.Present(0), 1);
    const auto& img = static_cast<HeadlessWindow*>(w)->LastPresented();
    ASSERT_EQ(img.width, cw);
    // Every presented pixel must have been written, either by the scaled copy or by a bar. An odd
    // leftover column or row left between them would keep kUnpainted.
    for (uint32_t p : img.pixels) ASSERT_NE(p, plat::headless::kUnpainted) << cw << "x" << ch;
  }
}

TEST_F(DisplayTest, ClientToBufferUsesTheFit) {
  Open(1280, 720, 640, 480, 16);
  struct Case {
    int32_t cx, cy, bx, by;
  } cases[] = {
      {10, 10, 0, 6},         // in the left bar
      {1200, 719, 639, 479},  // in the right bar, bottom row: the last pixel, not one past
      {160, 0, 0, 0},         // the fit's corner
      {1119, 360, 639, 240},  // the fit's last column
      {640, 360, 320, 240},   // the centre
      {-5, 5000, 0, 479},     // out of the client area
  };
  for (const Case& c : cases) {
    int32_t x = c.cx, y = c.cy;
    display.ClientToBuffer(&x, &y);
    EXPECT_EQ(x, c.bx) << c.cx;
    EXPECT_EQ(y, c.by) << c.cy;
  }
  // The reverse mapping adds the offset back: 160 + 320 * 960 / 640 = 640 and 240 * 720 / 480 =
  // 360.
  int32_t x = 320, y = 240;
  display.BufferToClient(&x, &y);
  EXPECT_EQ(x, 640);
  EXPECT_EQ(y, 360);
  // Far out-of-range and extreme buffer coordinates must clamp to the client edges 0 to 1280 and 0
  // to 720. They must not wrap round to the opposite side.
  for (auto [bx, by, cx, cy] : {std::tuple{100000, -100000, 1280, 0}, std::tuple{INT32_MAX, INT32_MIN, 1280, 0},
                                std::tuple{INT32_MIN, INT32_MAX, 0, 720}}) {
    x = bx;
    y = by;
    display.BufferToClient(&x, &y);
    EXPECT_EQ(x, cx) << bx;
    EXPECT_EQ(y, cy) << by;
  }
}

TEST_F(DisplayTest, FullScreenSwitchKeepsBufferSize) {
  Open(1280, 720, 1280, 720, 16);
  const plat::WindowRect windowed = Win()->OuterRect();
  // Centred on the 1920 x 1080 screen with the frame around the client.
  EXPECT_EQ(windowed.left, (1920 - (1280 + 16)) / 2);
  EXPECT_EQ(windowed.top, (1080 - (720 + 39)) / 2);

  ASSERT_EQ(display.SetVideoMode(1280, 720, 16, true, &format), 1);
  EXPECT_EQ(Win()->Style(), plat::WindowStyle::kFullScreen);
  EXPECT_EQ(display.surface.Width(), 1280);
  EXPECT_EQ(display.surface.Height(), 720);
  // In full screen, MoveWindowTo is refused and returns 0.
  EXPECT_EQ(display.MoveWindowTo(10, 10), 0);
  Pattern();
  ASSERT_EQ(display.Present(0), 1);
  const auto& img = Win()->LastPresented();
  // In full screen the client area is the 1920 x 1080 screen. That is exactly 1.5 times the buffer
  // in both directions, so the whole image is the scaled buffer with no bars.
  ASSERT_EQ(img.width, 1920);
  ASSERT_EQ(img.height, 1080);
  const plat::PresentBuffer buf = DrawBuffer();
  EXPECT_EQ(img.At(0, 0), plat::PresentPixelRgb(buf, 0, 0));
  EXPECT_EQ(img.At(1919, 1079), plat::PresentPixelRgb(buf, 1279, 719));
  // Scaled pixels map back by truncation: 961 * 1280 / 1920 = 640 and 541 * 720 / 1080 = 360.
  EXPECT_EQ(img.At(961, 541), plat::PresentPixelRgb(buf, 961 * 1280 / 1920, 541 * 720 / 1080));

  ASSERT_EQ(display.SetVideoMode(1280, 720, 16, false, &format), 1);
  EXPECT_EQ(Win()->Style(), plat::WindowStyle::kFramedSizable);
  EXPECT_EQ(Win()->ClientRect().right, 1280);
  EXPECT_EQ(Win()->ClientRect().bottom, 720);
  // Leaving full screen restores the framed window at its earlier centred position and the asked
  // client size.
  EXPECT_EQ(Win()->OuterRect().left, windowed.left);
  EXPECT_EQ(display.surface.Width(), 1280);
  // Entering and leaving full screen never reports "maximised".
  for (const Recorded& r : seen) {
    if (r.message == plat::kMsgSize) {
      EXPECT_NE(r.wParam, plat::kSizeMaximised);
    }
  }
  // The messages still queued are dispatched as well, so size notifications posted later are
  // checked too.
  system.DispatchAll();
  for (const Recorded& r : seen) {
    if (r.message == plat::kMsgSize) {
      EXPECT_NE(r.wParam, plat::kSizeMaximised);
    }
  }
}

// A window opened in the mode the settings ask for: full screen from its
// creation, so the full-screen mode that follows switches nothing and gives
// what switching a framed window gave; a system that refuses full screen
// leaves a framed window, and the mode then fails as a switch would.
TEST_F(DisplayTest, OpeningInFullScreenGivesTheModeWithoutASwitch) {
  // SetOpenFullScreen returns the previous setting: 0 here, and 1 at the end after this call set
  // it.
  EXPECT_EQ(display.SetOpenFullScreen(true), 0);
  ASSERT_EQ(display.CreateMainWindow(1280, 720, "Test Window", nullptr, &handle, Proc(), 0, true), 1);
  EXPECT_EQ(Win()->Style(), plat::WindowStyle::kFullScreen);
  EXPECT_TRUE(Win()->Shown());
  EXPECT_EQ(display.fullScreen, 1);
  // The number of size messages sent so far is kept, so the check below can show that the mode
  // sends none.
  const size_t sizesBefore = std::count_if(seen.begin(), seen.end(),
                                           [](const Recorded& r) { return r.message == plat::kMsgSize; });
  ASSERT_EQ(display.SetVideoMode(1280, 720, 16, true, &format), 1);
  EXPECT_EQ(Win()->Style(), plat::WindowStyle::kFullScreen);
  EXPECT_EQ(std::count_if(seen.begin(), seen.end(), [](const Recorded& r) { return r.message == plat::kMsgSize; }),
            sizesBefore);
  // The full-screen client is the whole 1920-wide screen, while the drawing buffer stays 1280
  // wide.
  EXPECT_EQ(Win()->ClientRect().right, 1920);
  EXPECT_EQ(display.surface.Width(), 1280);
  // Leaving full screen gives the centred framed window at the asked size.
  ASSERT_EQ(display.SetVideoMode(1280, 720, 16, false, &format), 1);
  EXPECT_EQ(Win()->Style(), plat::WindowStyle::kFramedSizable);
  EXPECT_EQ(Win()->ClientRect().right, 1280);
  EXPECT_EQ(Win()->ClientRect().bottom, 720);
  EXPECT_EQ(Win()->OuterRect().left, (1920 - (1280 + 16)) / 2);
  EXPECT_EQ(display.Close(true), 0);

  // The system is made to refuse full screen. Creation still succeeds with a framed window, but a
  // full-screen mode then fails and a windowed one succeeds.
  system.RefuseStyle(plat::WindowStyle::kFullScreen, true);
  ASSERT_EQ(display.CreateMainWindow(1280, 720, "Test Window", nullptr, &handle, Proc(), 0, true), 1);
  EXPECT_NE(Win()->Style(), plat::WindowStyle::kFullScreen);
  EXPECT_EQ(display.SetVideoMode(1280, 720, 16, true, &format), 0);
  EXPECT_EQ(display.SetVideoMode(1280, 720, 16, false, &format), 1);
  EXPECT_EQ(display.SetOpenFullScreen(false), 1);
}

TEST_F(DisplayTest, PlacementWithoutCentring) {
  Open(640, 480, 640, 480, 16);
  display.SetCentreWindow(false);
  // Negative positions are clamped to 0 in windowX and windowY.
  EXPECT_EQ(display.MoveWindowTo(-20, -30), 1);
  EXPECT_EQ(display.windowX, 0);
  EXPECT_EQ(display.windowY, 0);
  EXPECT_EQ(display.MoveWindowTo(100, 50), 1);
  EXPECT_EQ(display.SizeWindow(800, 600), 1);
  EXPECT_EQ(Win()->OuterRect().left, 100);
  EXPECT_EQ(Win()->OuterRect().top, 50);
  EXPECT_EQ(Win()->ClientRect().right, 800);
  // SetCentreWindow returns the previous setting, false here.
  EXPECT_EQ(display.SetCentreWindow(true), 0);
  // SetWindowClientSize changes only the size, keeping the outer left at 100 even with centring
  // on. PlaceWindow changes only the position.
  EXPECT_EQ(SetWindowClientSize(handle, 320, 200), 1);
  EXPECT_EQ(Win()->ClientRect().right, 320);
  EXPECT_EQ(Win()->OuterRect().left, 100);
  EXPECT_EQ(PlaceWindow(handle, 7, 9), 1);
  EXPECT_EQ(Win()->OuterRect().left, 7);
  EXPECT_EQ(Win()->ClientRect().bottom, 200);
  // A null window handle makes both helpers return 0.
  EXPECT_EQ(SetWindowClientSize(nullptr, 1, 1), 0);
  EXPECT_EQ(PlaceWindow(nullptr, 1, 1), 0);
}

TEST_F(DisplayTest, WindowPlacementRoundTrip) {
  Open(800, 600, 800, 600, 16);
  // The settings store is keyed by the two names shown and the final argument. SaveWindow and
  // RestoreWindow address one entry by its name.
  RegistrySettings settings("Quillmark", "Vantrel", 0);
  display.SetCentreWindow(false);
  display.MoveWindowTo(123, 45);
  ASSERT_EQ(settings.SaveWindow(handle, "MainWnd", false, false), 1);
  display.MoveWindowTo(600, 400);
  ASSERT_EQ(settings.RestoreWindow(handle, "MainWnd", false, false), 1);
  EXPECT_EQ(Win()->OuterRect().left, 123);
  EXPECT_EQ(Win()->OuterRect().top, 45);
  EXPECT_EQ(Win()->ClientRect().right, 800);
  EXPECT_EQ(Win()->ClientRect().bottom, 600);
  // A minimised window reports -32000, restored as -8.
  Win()->UserMinimise();
  ASSERT_EQ(settings.SaveWindow(handle, "MainWnd", false, false), 1);
  Win()->UserRestore();
  ASSERT_EQ(settings.RestoreWindow(handle, "MainWnd", false, false), 1);
  EXPECT_EQ(Win()->OuterRect().left, -8);
}

TEST_F(DisplayTest, PresentedImageEqualsDrawnBuffer) {
  // Each depth gets a fresh system, display and non-sizable window, so an earlier depth cannot
  // leave a mode behind.
  for (int32_t bpp : {16, 24, 32, 8}) {
    HeadlessWindowSystem sys(1920, 1080);
    Display d;
    plat::Window* w = nullptr;
    ASSERT_EQ(d.CreateMainWindow(320, 200, "T", nullptr, &w, nullptr, 0, false), 1);
    ASSERT_EQ(d.SetVideoMode(320, 200, bpp, false, nullptr), 1);
    uint8_t pal[256][4];
    for (int i = 0; i < 256; ++i) {
      pal[i][0] = static_cast<uint8_t>(i);
      pal[i][1] = static_cast<uint8_t>(255 - i);
      pal[i][2] = static_cast<uint8_t>(i * 3);
      pal[i][3] = 0;
    }
    // The palette is built from i, 255 - i and i * 3, so indexed colours differ channel by
    // channel. It is also handed to the expected-colour buffer below.
    d.SetPalette(pal);
    SurfaceLock lock;
    ASSERT_TRUE(d.Lock(&lock));
    // Every byte of each row's pixels is written, but not the row padding. The pattern mixes
    // column and row so neighbouring bytes differ.
    for (int32_t y = 0; y < lock.height; ++y)
      for (int32_t i = 0; i < lock.width * lock.bytesPerPixel; ++i)
        lock.bits[y * lock.pitch + i] = static_cast<uint8_t>((i * 31 + y * 17) ^ (i >> 3));
    d.Unlock();
    ASSERT_EQ(d.Present(0), 1);
    plat::PresentBuffer b;
    b.bits = d.surface.Bits();
    b.width = 320;
    b.height = 200;
    b.pitch = d.surface.Pitch();
    b.bitsPerPixel = bpp;
    b.palette = pal;
    const auto& img = static_cast<HeadlessWindow*>(w)->LastPresented();
    ASSERT_EQ(img.width, 320);
    ASSERT_EQ(img.height, 200);
    for (int32_t y = 0; y < 200; ++y)
      for (int32_t x = 0; x < 320; ++x)
        ASSERT_EQ(img.At(x, y), plat::PresentPixelRgb(b, x, y)) << bpp << " " << x << "," << y;
    // After a full present at equal size, the presentation buffer must hold the drawn bytes
    // exactly, pitch by 200 rows.
    EXPECT_EQ(std::memcmp(d.surface.PresentBits(), d.surface.Bits(), static_cast<size_t>(b.pitch) * 200), 0);
  }
}

TEST_F(DisplayTest, DirtyPresentCopiesOnlyListedRectangles) {
  Open(64, 32, 64, 32, 16);
  // The first full present makes the whole shown image black, so unlisted areas stay black
  // afterwards.
  ASSERT_EQ(display.Present(0), 1);  // all black
  SurfaceLock lock;
  ASSERT_TRUE(display.Lock(&lock));
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 64; ++x) reinterpret_cast<uint16_t*>(lock.bits + y * lock.pitch)[x] = 0x7FFF;
  display.Unlock();
  display.AddDirtyRect(4, 4, 8, 8);
  // This rectangle spans x from -10 to 9 and y from 30 to 49. Clipping keeps x 0 to 9 in the last
  // two rows, which is why (0, 31) turns white.
  display.AddDirtyRect(-10, 30, 20, 20);  // clipped to the buffer
  ASSERT_EQ(display.Present(kPresentDirtyOnly), 1);
  // A dirty-only present empties the list afterwards.
  EXPECT_EQ(display.dirtyCount, 0);
  const auto& img = Win()->LastPresented();
  // The rectangle at 4,4 of size 8 covers columns and rows 4 to 11. Column 12 and column 3 stay
  // black.
  EXPECT_EQ(img.At(4, 4), 0xFFFFFFFFu);
  EXPECT_EQ(img.At(11, 11), 0xFFFFFFFFu);
  EXPECT_EQ(img.At(12, 11), 0xFF000000u);
  EXPECT_EQ(img.At(3, 4), 0xFF000000u);
  EXPECT_EQ(img.At(0, 31), 0xFFFFFFFFu);
  EXPECT_EQ(img.At(40, 20), 0xFF000000u);
  // An empty list with the dirty flag presents the whole buffer.
  ASSERT_EQ(display.Present(kPresentDirtyOnly), 1);
  EXPECT_EQ(Win()->LastPresented().At(40, 20), 0xFFFFFFFFu);
}

TEST_F(DisplayTest, PresentScaledToClientStaysInsideTheBuffer) {
  // The scaled copy maps the rectangles onto the client size, which is
  // larger than the presentation buffer here: it is clipped to it.
  Open(64, 32, 32, 16, 16);
  SurfaceLock lock;
  ASSERT_TRUE(display.Lock(&lock));
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 32; ++x)
      reinterpret_cast<uint16_t*>(lock.bits + y * lock.pitch)[x] = static_cast<uint16_t>(x + 32 * y);
  display.Unlock();
  // With scaling, each client pixel (x, y) takes source pixel (x / 2, y / 2). Only the top-left 32
  // x 16 of the doubled image fits in the presentation buffer. Its rows are 32 values apart
  // because 64-byte rows need no padding.
  ASSERT_EQ(display.Present(kPresentScaleToClient), 1);
  const uint16_t* shown = reinterpret_cast<const uint16_t*>(display.surface.PresentBits());
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 32; ++x) ASSERT_EQ(shown[y * 32 + x], (x / 2) + 32 * (y / 2)) << x << "," << y;
}

TEST_F(DisplayTest, CreateMainWindow) {
  // The last argument false asks for a window that is not sizable. This yields kFramedFixed and
  // sizable 0, while true elsewhere gives kFramedSizable.
  ASSERT_EQ(display.CreateMainWindow(1280, 720, "Vantrel: Orvesse", nullptr, &handle, Proc(), 102, false), 1);
  ASSERT_FALSE(seen.empty());
  // The creation message is the first one the procedure sees.
  EXPECT_EQ(seen.front().message, plat::kMsgCreate);
  EXPECT_EQ(Win()->Title(), "Vantrel: Orvesse");
  EXPECT_EQ(Win()->IconId(), 102);
  EXPECT_TRUE(Win()->Shown());
  EXPECT_TRUE(Win()->Focused());
  EXPECT_EQ(Win()->Style(), plat::WindowStyle::kFramedFixed);
  EXPECT_EQ(display.window, handle);
  EXPECT_EQ(display.sizable, 0);
  // The outer width adds the 16-pixel headless frame to the 1280 client width.
  EXPECT_EQ(display.outerWidth, 1280 + 16);
  // Close destroys the window once; the procedure sees the destroy.
  EXPECT_EQ(display.Close(true), 0);
  EXPECT_EQ(display.window, nullptr);
  EXPECT_FALSE(Win()->IsAlive());
  EXPECT_EQ(seen.back().message, plat::kMsgDestroy);
  // A procedure that refuses creation makes it fail.
  plat::WindowProc refuse = [](plat::Window*, uint32_t m, uintptr_t, intptr_t) -> intptr_t {
    // Returning -1 to the creation message makes CreateMainWindow return 0, with no window kept.
    return m == plat::kMsgCreate ? -1 : 0;
  };
  EXPECT_EQ(display.CreateMainWindow(64, 64, "T", nullptr, &handle, refuse, 0, true), 0);
  EXPECT_EQ(display.window, nullptr);
}

TEST(DisplayNoSystem, CreateMainWindowFailsWithoutWindowSystem) {
  // This test has no fixture, so no window system exists.
  ASSERT_EQ(plat::GetWindowSystem(), nullptr);
  Display d;
  // The handle starts out non-null. Only display.window is checked afterwards.
  plat::Window* w = reinterpret_cast<plat::Window*>(1);
  EXPECT_EQ(d.CreateMainWindow(64, 64, "T", nullptr, &w, nullptr, 0, true), 0);
  EXPECT_EQ(d.window, nullptr);
  // Message boxes work without any window system: OK.
  EXPECT_EQ(plat::ShowMessageBox(nullptr, "Vantrel is already running!", "Error!", plat::kMbOk), plat::kIdOk);
}

// ---------------------------------------------------------------------------
// The message queue.

class QueueTest : public ::testing::Test {
 protected:
  // The procedure records every code it sees. On kMsgUser + 1 it posts kMsgUser + 3 from inside
  // the handler, and on destroy it posts quit code 7 and destroys its own window again.
  void SetUp() override {
    plat::WindowDesc desc;
    desc.proc = [this](plat::Window* w, uint32_t m, uintptr_t wp, intptr_t lp) -> intptr_t {
      order.push_back(m);
      if (m == plat::kMsgUser + 1) system.PostMessage(w, plat::kMsgUser + 3, 0, 0);
      if (m == plat::kMsgDestroy) {
        system.PostQuitMessage(7);
        w->Destroy();  // from inside its own destroy: nothing more
      }
      return plat::DefaultWindowProc(w, m, wp, lp);
    };
    window = system.CreateMainWindow(desc);
    ASSERT_NE(window, nullptr);
    // Messages sent during creation are cleared, so each test sees only its own.
    order.clear();
  }
  HeadlessWindowSystem system;
  plat::Window* window = nullptr;
  std::vector<uint32_t> order;
};

TEST_F(QueueTest, PostedMessagesRunInOrderAfterTheCurrentHandler) {
  system.PostMessage(window, plat::kMsgUser + 1, 0, 0);
  system.PostMessage(window, plat::kMsgUser + 2, 0, 0);
  // The paint request is made before any dispatch, yet it must come last.
  window->Invalidate();
  plat::Message m;
  // Peek without removing leaves the message in front.
  ASSERT_TRUE(system.PeekMessage(&m, false));
  EXPECT_EQ(m.message, plat::kMsgUser + 1);
  // A second non-removing peek still returns the same front message.
  ASSERT_TRUE(system.PeekMessage(&m, false));
  EXPECT_EQ(m.message, plat::kMsgUser + 1);
  while (system.PeekMessage(&m, true)) plat::WindowSystem::DispatchMessage(m);
  // The message posted by the first handler runs after the second; paint
  // comes once nothing else waits.
  std::vector<uint32_t> want = {plat::kMsgUser + 1, plat::kMsgUser + 2, plat::kMsgUser + 3, plat::kMsgPaint};
  // The handler's own post goes behind kMsgUser + 2, already queued. Paint is delivered only once
  // the queue is empty.
  EXPECT_EQ(order, want);
  // After the paint is delivered, nothing is pending, not even a repaint.
  EXPECT_FALSE(system.PeekMessage(&m, false));
}

TEST_F(QueueTest, CloseDestroyQuit) {
  system.PostMessage(window, plat::kMsgClose, 0, 0);
  // Messages for a window that gets destroyed are dropped along with it.
  system.PostMessage(window, plat::kMsgUser + 9, 0, 0);  // dropped with the window
  plat::Message m;
  // The default handling of close destroys the window, which calls the destroy handler. That
  // handler posts the quit.
  ASSERT_TRUE(system.GetMessage(&m));
  plat::WindowSystem::DispatchMessage(m);
  EXPECT_FALSE(window->IsAlive());
  // The quit is seen by the very next look at the queue.
  ASSERT_TRUE(system.PeekMessage(&m, false));
  EXPECT_EQ(m.message, plat::kMsgQuit);
  // GetMessage returns false for the quit and hands back its code, 7, in wParam.
  EXPECT_FALSE(system.GetMessage(&m));
  EXPECT_EQ(m.wParam, 7u);
  std::vector<uint32_t> want = {plat::kMsgClose, plat::kMsgDestroy};
  EXPECT_EQ(order, want);
  // Posting to a destroyed window is refused.
  EXPECT_FALSE(system.PostMessage(window, plat::kMsgUser, 0, 0));
  window->Destroy();  // a second destroy does nothing
  EXPECT_EQ(order.size(), 2u);
}

TEST_F(QueueTest, TimedWaitsAreRecordedAndEndWithWhatTheHandlerPosts) {
  // Something waiting (a message, a paint): true at once, nothing recorded.
  system.PostMessage(window, plat::kMsgUser, 0, 0);
  // A pending message or a due paint ends the wait at once, and such waits are not recorded.
  EXPECT_TRUE(system.WaitMessageFor(5));
  system.DispatchAll();
  window->Invalidate();
  EXPECT_TRUE(system.WaitMessageFor(5));
  system.DispatchAll();
  EXPECT_TRUE(system.TimedWaits().empty());

  // Nothing waiting: 0 only looks; a wait is recorded, and without a handler
  // it ends at once, neither moving time nor running the queue dry.
  plat::FakeClockScope clock;
  // A zero wait only looks and is not recorded. A non-zero wait with no handler is recorded as 7
  // and returns false at once: the fake clock stays at 0 and no run-dry quit is queued.
  EXPECT_FALSE(system.WaitMessageFor(0));
  EXPECT_FALSE(system.WaitMessageFor(7));
  EXPECT_EQ(plat::MilliClock(), 0u);
  EXPECT_EQ(system.RanDryCount(), 0);
  EXPECT_EQ(system.QueueLength(), 0u);

  // The handler stands for the wait's time: what it posts ends the wait.
  std::vector<uint32_t> asked;
  // The handler receives the asked milliseconds and advances the clock by half. It posts a message
  // only on its second call.
  system.SetTimedWaitHandler([&](uint32_t ms) {
    asked.push_back(ms);
    plat::AdvanceFakeClockMs(ms / 2);
    if (asked.size() == 2) system.PostMessage(window, plat::kMsgUser + 5, 0, 0);
  });
  // The first wait, 8, advances the clock by 4 and posts nothing, so it returns false. The second,
  // 6, advances by 3 and posts, so it returns true.
  EXPECT_FALSE(system.WaitMessageFor(8));
  EXPECT_TRUE(system.WaitMessageFor(6));
  EXPECT_EQ(asked, (std::vector<uint32_t>{8, 6}));
  // Every recorded wait is listed, 7, 8 and 6, including the one made before the handler existed.
  // The clock stands at 4 + 3 = 7.
  EXPECT_EQ(system.TimedWaits(), (std::vector<uint32_t>{7, 8, 6}));
  EXPECT_EQ(plat::MilliClock(), 7u);
  EXPECT_EQ(system.DispatchAll(), 1);
  EXPECT_EQ(order.back(), plat::kMsgUser + 5);
  system.SetTimedWaitHandler(nullptr);
}

TEST_F(QueueTest, LoopsEndWhenTheQueueRunsDry) {
  // A loop of the shape "wait while nothing waits, get, dispatch": the idle
  // handler feeds it three messages, one per wait, then has nothing more.
  int fed = 0;
  // The idle handler runs when a wait finds nothing waiting. It posts one message per call until
  // three have been fed.
  system.SetIdleHandler([&] {
    if (fed < 3) system.PostMessage(window, plat::kMsgUser + 10 + fed++, 0, 0);
  });
  plat::Message m;
  int turns = 0;
  // The 100-turn cap stops the test if the loop never ends.
  for (; turns < 100; ++turns) {
    if (!system.PeekMessage(&m, false)) system.WaitMessage();
    // On the fourth turn the idle handler posts nothing. GetMessage then yields a quit carrying
    // kRanDryQuitCode and returns false.
    if (!system.GetMessage(&m)) break;
    plat::WindowSystem::DispatchMessage(m);
  }
  EXPECT_LT(turns, 100);
  std::vector<uint32_t> want = {plat::kMsgUser + 10, plat::kMsgUser + 11, plat::kMsgUser + 12};
  EXPECT_EQ(order, want);
  EXPECT_EQ(m.message, plat::kMsgQuit);
  EXPECT_EQ(static_cast<int32_t>(m.wParam), HeadlessWindowSystem::kRanDryQuitCode);
  EXPECT_EQ(system.RanDryCount(), 1);

  // A bare get on an empty queue is the same quit, never an empty message;
  // "peek until something waits" ends too.
  system.SetIdleHandler(nullptr);
  // With no idle handler, a bare get on the empty queue again yields the run-dry quit. It and the
  // peek loop below each add one run-dry, making 3.
  EXPECT_FALSE(system.GetMessage(&m));
  EXPECT_EQ(m.message, plat::kMsgQuit);
  for (turns = 0; turns < 100 && !system.PeekMessage(&m, true); ++turns) system.WaitMessage();
  EXPECT_EQ(m.message, plat::kMsgQuit);
  EXPECT_EQ(system.RanDryCount(), 3);

  // A program's own quit keeps its code; waiting with messages queued (or a
  // paint due) calls no idle handler.
  bool idleCalled = false;
  system.SetIdleHandler([&] { idleCalled = true; });
  // A due paint counts as something waiting. WaitMessage returns without calling the idle handler,
  // and the paint is fetched next.
  window->Invalidate();
  system.WaitMessage();
  ASSERT_TRUE(system.GetMessage(&m));
  EXPECT_EQ(m.message, plat::kMsgPaint);
  // A quit the program posts itself keeps its own code, 4, and does not count as running dry.
  system.PostQuitMessage(4);
  EXPECT_FALSE(system.GetMessage(&m));
  EXPECT_EQ(m.wParam, 4u);
  EXPECT_FALSE(idleCalled);
  EXPECT_EQ(system.RanDryCount(), 3);
}

TEST_F(QueueTest, UserActionsAndTimers) {
  auto* w = static_cast<HeadlessWindow*>(window);
  // Minimising sends an activate message with a non-zero high word, then a minimised size message.
  // Restoring sends an activate with kActive and a zero high word.
  w->UserMinimise();
  w->UserRestore();
  w->UserFocus(false);
  w->UserMaximise();
  // Timer 5 fires every 1000 ms: not at 999, due at 1000. The further 2500 ms would cover two more
  // periods, but only one timer message stays pending.
  window->SetTimer(5, 1000);
  system.AdvanceTime(999);
  system.AdvanceTime(1);
  system.AdvanceTime(2500);  // still one pending timer message
  std::vector<plat::Message> got;
  plat::Message m;
  while (system.PeekMessage(&m, true)) got.push_back(m);
  // At least seven messages are expected. The first three are checked by position, and the timer,
  // maximise and app-inactive messages are counted wherever they fall.
  ASSERT_GE(got.size(), 7u);
  EXPECT_EQ(got[0].message, plat::kMsgActivate);
  EXPECT_NE(plat::HighWord(got[0].wParam), 0u);  // minimised
  EXPECT_EQ(got[1].message, plat::kMsgSize);
  EXPECT_EQ(got[1].wParam, plat::kSizeMinimised);
  EXPECT_EQ(got[2].message, plat::kMsgActivate);
  EXPECT_EQ(plat::LowWord(got[2].wParam), plat::kActive);
  EXPECT_EQ(plat::HighWord(got[2].wParam), 0u);
  int timers = 0, maximised = 0, appInactive = 0;
  for (const plat::Message& g : got) {
    if (g.message == plat::kMsgTimer && g.wParam == 5) ++timers;
    if (g.message == plat::kMsgSize && g.wParam == plat::kSizeMaximised) ++maximised;
    if (g.message == plat::kMsgActivateApp && g.wParam == 0) ++appInactive;
  }
  EXPECT_EQ(timers, 1);
  EXPECT_EQ(maximised, 1);
  EXPECT_EQ(appInactive, 1);
}

TEST_F(QueueTest, ParameterPacking) {
  // MakeLParam puts the first value in the low word and the second in the high word.
  const intptr_t lp = plat::MakeLParam(1279, 719);
  EXPECT_EQ(plat::LowWord(static_cast<uintptr_t>(lp)), 1279u);
  EXPECT_EQ(plat::HighWord(static_cast<uintptr_t>(lp)), 719u);
  // SignedHighWord sign-extends the high word, so -120 comes back negative. A button flag in the
  // low word leaves the high word intact.
  EXPECT_EQ(plat::SignedHighWord(plat::MakeWParam(0, -120)), -120);
  EXPECT_EQ(plat::SignedHighWord(plat::MakeWParam(plat::kButtonLeft, 240)), 240);
}

TEST_F(QueueTest, MessageBoxesAndCursorAreRecorded) {
  // The scripted answer is returned by the next box. The following box, with no script, returns
  // kIdOk.
  system.ScriptAnswer(plat::kIdCancel);
  EXPECT_EQ(plat::ShowMessageBox(window, "Really quit?", "Confirm", plat::kMbOkCancel), plat::kIdCancel);
  EXPECT_EQ(plat::ShowMessageBox(nullptr, "Could not open Window!", "Fatal Error", 0), plat::kIdOk);
  // Each box is recorded with its owner, text and caption, including a box with a null owner.
  ASSERT_EQ(system.MessageBoxes().size(), 2u);
  EXPECT_EQ(system.MessageBoxes()[0].text, "Really quit?");
  EXPECT_EQ(system.MessageBoxes()[0].owner, window);
  EXPECT_EQ(system.MessageBoxes()[1].caption, "Fatal Error");

  // Confine, warp, hide and release are each recorded in call order.
  window->ConfineCursor(true);
  window->WarpCursor(100, 200);
  system.ShowCursor(false);
  window->ConfineCursor(false);
  const auto& calls = system.CursorCalls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].kind, plat::headless::CursorCall::kConfine);
  int32_t sx = 0, sy = 0;
  window->ClientToScreen(&sx, &sy);
  EXPECT_EQ(calls[0].clip.left, sx);
  // The confine rectangle is in screen coordinates. It starts at the client origin and is as tall
  // as the client area.
  EXPECT_EQ(calls[0].clip.bottom - calls[0].clip.top, window->ClientRect().bottom);
  EXPECT_EQ(calls[1].kind, plat::headless::CursorCall::kWarp);
  EXPECT_EQ(calls[1].x, 100);
  EXPECT_EQ(calls[2].kind, plat::headless::CursorCall::kHide);
  EXPECT_FALSE(system.CursorShown());
  EXPECT_EQ(calls[3].kind, plat::headless::CursorCall::kRelease);
}

TEST_F(QueueTest, PresentedImageSavesAsPng) {
  auto* w = static_cast<HeadlessWindow*>(window);
  // Four 5-5-5 pixels: full red, full green, full blue and white.
  uint16_t px[4] = {0x7C00, 0x03E0, 0x001F, 0x7FFF};
  plat::PresentBuffer b;
  b.bits = reinterpret_cast<const uint8_t*>(px);
  b.width = 2;
  b.height = 2;
  b.pitch = 4;
  b.bitsPerPixel = 16;
  plat::WindowRect target{0, 0, 640, 480};
  // The 2 x 2 buffer is scaled onto a 640 x 480 target. The top-left comes from red 0x7C00 and the
  // bottom-right from white 0x7FFF.
  ASSERT_TRUE(w->Present(b, target, nullptr, 0));
  EXPECT_EQ(w->LastPresented().At(0, 0), 0xFFFF0000u);
  EXPECT_EQ(w->LastPresented().At(639, 479), 0xFFFFFFFFu);
  const auto dir = vantrel::test::MakeTempDir("png");
  EXPECT_TRUE(w->LastPresented().SavePng((dir / "shot.png").string()));
  EXPECT_GT(boost::filesystem::file_size(dir / "shot.png"), 50u);
  // Saving into a directory that does not exist returns false.
  EXPECT_FALSE(w->LastPresented().SavePng((dir / "missing" / "shot.png").string()));
  // A buffer that is not usable is refused.
  b.bitsPerPixel = 12;
  EXPECT_FALSE(w->Present(b, target, nullptr, 0));
}

// Spans of a row, converted in groups, give each pixel's own colour: every
// 5-5-5 value (top bit set or not) from every starting column, and the
// other depths.
TEST(PresentSpan, MatchesEachPixel) {
  for (int bpp : {8, 16, 24, 32}) {
    // The 16-bit row is 70000 pixels long so that all 65536 values fit, and the other depths use
    // 35000 pixels. The row gets three spare bytes beyond its pixels.
    const int width = 70000 / (bpp == 16 ? 1 : 2);
    const int n = bpp / 8;
    std::vector<uint8_t> bits(static_cast<size_t>(width) * n + 3);
    uint32_t seed = 1;
    for (size_t i = 0; i < bits.size(); ++i) {
      // A fixed seed makes the random bytes the same on every run.
      seed = seed * 1664525u + 1013904223u;
      bits[i] = static_cast<uint8_t>(seed >> 24);
    }
    if (bpp == 16) {
      // The first 65536 16-bit pixels are set to every value 0 to 65535 in turn, so values with
      // and without the top bit all appear.
      for (int x = 0; x < 65536; ++x) {
        bits[2 * x] = static_cast<uint8_t>(x);
        bits[2 * x + 1] = static_cast<uint8_t>(x >> 8);
      }
    }
    uint8_t palette[256][4];
    for (int i = 0; i < 256; ++i)
      for (int k = 0; k < 4; ++k) palette[i][k] = static_cast<uint8_t>(i * (k + 3));
    plat::PresentBuffer b;
    b.bits = bits.data();
    b.width = width;
    b.height = 1;
    b.pitch = width * n;
    b.bitsPerPixel = bpp;
    b.palette = palette;
    std::vector<uint32_t> out(static_cast<size_t>(width));
    // Different starting columns change where the group conversion begins relative to the row.
    // Each span must still equal the per-pixel colour.
    for (int start : {0, 1, 2, 3, 5, 7, 9}) {
      SCOPED_TRACE(testing::Message() << "bpp " << bpp << " from " << start);
      plat::PresentSpanRgb(b, start, 0, width - start, out.data());
      for (int x = start; x < width; ++x) ASSERT_EQ(out[x - start], plat::PresentPixelRgb(b, x, 0)) << x;
    }
  }
}

}  // namespace
