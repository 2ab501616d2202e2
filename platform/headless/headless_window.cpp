/*
 * Implements the in-memory test window and the window system that owns it. A window's client size
 * follows its style, maximised state and stored client size, and its image is reallocated and
 * filled with kUnpainted whenever that size changes. Present copies the caller's buffer into a
 * pending record, and PaintPending scales it into the image only when the image is read or a
 * present with other rectangles arrives. Size, move, activate and timer changes become messages on
 * the system's queue. The system answers waits from that queue, an idle or timed-wait handler, or
 * a ran-dry quit, and DispatchAll adds paint messages for invalid windows.
 */
#include "platform/headless/headless_window.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace plat::headless {

// ---------------------------------------------------------------------------
// ClientImage

bool ClientImage::SavePng(const std::string& path) const {
  // Refuses an empty image or a pixel vector whose size does not match width times height; no file
  // is created then.
  if (width <= 0 || height <= 0 || pixels.size() != static_cast<size_t>(width) * height) return false;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
  // libpng reports errors by jumping back here, so the row buffer is made before this point and
  // both the png structs and the file are released on this path.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      // Each pixel is 0xFFRRGGBB and the alpha byte is dropped: 0xFF102030 writes the bytes 0x10,
      // 0x20, 0x30.
      uint32_t v = At(x, y);
      row[3 * x] = static_cast<uint8_t>(v >> 16);
      row[3 * x + 1] = static_cast<uint8_t>(v >> 8);
      row[3 * x + 2] = static_cast<uint8_t>(v);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Data still buffered is written at close, so a failed close also reports failure.
  return std::fclose(f) == 0;
}

// ---------------------------------------------------------------------------
// HeadlessWindow

HeadlessWindow::HeadlessWindow(HeadlessWindowSystem* system, const WindowDesc& desc)
    : BackendWindow(system, desc.proc),
      system_(system),
      title_(desc.title),
      iconId_(desc.iconId),
      style_(desc.style),
      x_(desc.x),
      y_(desc.y),
      clientWidth_(std::max(0, desc.clientWidth)),
      clientHeight_(std::max(0, desc.clientHeight)) {
  // The image starts at the client size, every pixel kUnpainted.
  ResizeImage();
}

void HeadlessWindow::ResizeImage() {
  WindowRect c = ClientRect();
  // ClientRect always has its origin at 0,0, so right and bottom are the width and height; an
  // unchanged size keeps the pixels and any waiting present.
  if (c.right == image_.width && c.bottom == image_.height) return;
  // Every pixel is unpainted again, a waiting present's too.
  pending_.waiting = false;
  image_.width = c.right;
  image_.height = c.bottom;
  image_.pixels.assign(static_cast<size_t>(image_.width) * image_.height, kUnpainted);
}

void HeadlessWindow::PostSize(uint32_t kind) {
  WindowRect c = ClientRect();
  // The size message carries the current client width and height packed into lParam.
  system_->PostMessage(this, kMsgSize, kind, MakeLParam(c.right, c.bottom));
}

void HeadlessWindow::Show(bool maximised) {
  if (!alive_) return;
  shown_ = true;
  minimised_ = false;
  // A full-screen window covers the screen, so the maximised flag would not change its size.
  if (style_ != WindowStyle::kFullScreen) {
    // Asked for by the program: no "maximised" size report.
    maximised_ = maximised;
    ResizeImage();
  }
}

void HeadlessWindow::Focus() {
  if (alive_) focused_ = true;
}

void HeadlessWindow::SetStyle(WindowStyle style) {
  if (!alive_ || style == style_ || system_->StyleRefused(style)) return;
  WindowRect before = ClientRect();
  style_ = style;
  maximised_ = false;
  ResizeImage();
  WindowRect after = ClientRect();
  // A size message is posted only when the client size really changed, e.g. from an 800x600 framed
  // client to a 1920x1080 full screen.
  if (before.right != after.right || before.bottom != after.bottom) PostSize(kSizeRestored);
}

WindowRect HeadlessWindow::ClientRect() const {
  if (style_ == WindowStyle::kFullScreen) return {0, 0, system_->ScreenWidth(), system_->ScreenHeight()};
  if (maximised_) {
    // The maximised client is the screen minus the frame: 1920x1080 gives 1904x1041.
    return {0, 0, std::max(0, system_->ScreenWidth() - kFrameLeft - kFrameRight),
            std::max(0, system_->ScreenHeight() - kFrameTop - kFrameBottom)};
  }
  return {0, 0, clientWidth_, clientHeight_};
}

WindowRect HeadlessWindow::OuterForClient(int32_t clientWidth, int32_t clientHeight) const {
  // The outer rectangle is given relative to the client origin, so the left and top frame lie at
  // negative offsets.
  return {-kFrameLeft, -kFrameTop, clientWidth + kFrameRight, clientHeight + kFrameBottom};
}

WindowRect HeadlessWindow::OuterRect() const {
  // A minimised window reports a fixed 160x28 rectangle at -32000,-32000.
  if (minimised_) return {-32000, -32000, -32000 + 160, -32000 + 28};
  if (style_ == WindowStyle::kFullScreen) return {0, 0, system_->ScreenWidth(), system_->ScreenHeight()};
  if (maximised_) return {0, 0, system_->ScreenWidth(), system_->ScreenHeight()};
  return {x_, y_, x_ + kFrameLeft + clientWidth_ + kFrameRight, y_ + kFrameTop + clientHeight_ + kFrameBottom};
}

void HeadlessWindow::ClientToScreen(int32_t* x, int32_t* y) const {
  // In full screen the client origin is the screen origin, so points stay as they are.
  if (style_ == WindowStyle::kFullScreen) return;
  WindowRect o = OuterRect();
  if (x) *x += o.left + kFrameLeft;
  if (y) *y += o.top + kFrameTop;
}

void HeadlessWindow::MoveOuter(int32_t x, int32_t y, int32_t width, int32_t height, bool repaint) {
  if (!alive_ || style_ == WindowStyle::kFullScreen) return;
  WindowRect before = ClientRect();
  bool moved = x != x_ || y != y_;
  x_ = x;
  y_ = y;
  // The arguments give the outer size, so the frame is taken off: 816x639 gives an 800x600 client,
  // and anything smaller than the frame gives 0.
  clientWidth_ = std::max(0, width - kFrameLeft - kFrameRight);
  clientHeight_ = std::max(0, height - kFrameTop - kFrameBottom);
  maximised_ = false;
  minimised_ = false;
  ResizeImage();
  WindowRect after = ClientRect();
  // The move message carries the client's top-left corner in screen coordinates, and only when the
  // position changed.
  if (moved) system_->PostMessage(this, kMsgMove, 0, MakeLParam(x_ + kFrameLeft, y_ + kFrameTop));
  if (before.right != after.right || before.bottom != after.bottom) PostSize(kSizeRestored);
  if (repaint) Invalidate();
}

int32_t HeadlessWindow::ScreenWidth() const { return system_->ScreenWidth(); }
int32_t HeadlessWindow::ScreenHeight() const { return system_->ScreenHeight(); }

void HeadlessWindow::Close() {
  alive_ = false;
  shown_ = false;
  // Cleared timers post nothing more; a release is recorded only if the cursor was confined.
  timers_.Clear();
  if (confined_) {
    confined_ = false;
    system_->Record({CursorCall::kRelease, this, 0, 0, {}});
  }
}

void HeadlessWindow::SetTimer(uint32_t id, uint32_t periodMs) {
  if (!alive_) return;
  timers_.Set(id, periodMs);
}

void HeadlessWindow::KillTimer(uint32_t id) { timers_.Kill(id); }

void HeadlessWindow::ConfineCursor(bool confine) {
  if (!alive_) return;
  CursorCall call;
  call.window = this;
  if (confine) {
    WindowRect c = ClientRect();
    int32_t x = 0, y = 0;
    ClientToScreen(&x, &y);
    call.kind = CursorCall::kConfine;
    // The clip is the client area moved to the screen: a window at 100,50 with an 800x600 client
    // gives 108,81 to 908,681.
    call.clip = {x, y, x + c.right, y + c.bottom};
  } else {
    call.kind = CursorCall::kRelease;
  }
  confined_ = confine;
  system_->Record(call);
}

void HeadlessWindow::WarpCursor(int32_t clientX, int32_t clientY) {
  if (!alive_) return;
  system_->Record({CursorCall::kWarp, this, clientX, clientY, {}});
}

bool HeadlessWindow::Present(const PresentBuffer& buffer, const WindowRect& target, const WindowRect* black,
                             int blackCount) {
  if (!alive_ || !buffer.Usable()) return false;
  // A size change is handled first: it drops the waiting present before the rectangles are
  // compared.
  ResizeImage();
  // A negative count or null rectangles count as no black rectangles.
  if (blackCount < 0 || !black) blackCount = 0;
  // With the same target and black rectangles the new present paints every pixel the waiting one
  // would, so the waiting one is dropped unpainted; otherwise it is painted first.
  const bool sameRects = pending_.target == target &&
                         std::equal(black, black + blackCount, pending_.black.begin(), pending_.black.end());
  if (!sameRects) PaintPending();
  PendingPresent& p = pending_;
  // The copy is packed at width times pixel bytes per row, while the source rows are pitch bytes
  // apart.
  const size_t pixelBytes = static_cast<size_t>(buffer.bitsPerPixel / 8);
  const size_t rowBytes = static_cast<size_t>(buffer.width) * pixelBytes;
  auto copy = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    for (int32_t y = y0; y < y1; ++y)
      std::memcpy(&p.bits[rowBytes * y + pixelBytes * x0],
                  buffer.bits + static_cast<size_t>(buffer.pitch) * y + pixelBytes * x0, pixelBytes * (x1 - x0));
  };
  // The copy holds the buffer as last presented; a present of the same
  // buffer that lists what changed since then copies only that, as a real
  // window sends only that.
  if (buffer.changed && buffer.bits == p.source && buffer.width == p.width && buffer.height == p.height &&
      buffer.pitch == p.sourcePitch && buffer.bitsPerPixel == p.bitsPerPixel) {
    // Empty changed rectangles are skipped.
    for (int32_t i = 0; i < buffer.changedCount; ++i) {
      const WindowRect r = buffer.ChangedInBuffer(i);
      if (r.right > r.left && r.bottom > r.top) copy(r.left, r.top, r.right, r.bottom);
    }
  } else {
    // A different buffer, layout or a present without a change list copies the whole buffer.
    p.bits.resize(rowBytes * buffer.height);
    copy(0, 0, buffer.width, buffer.height);
  }
  p.source = buffer.bits;
  p.sourcePitch = buffer.pitch;
  p.width = buffer.width;
  p.height = buffer.height;
  p.bitsPerPixel = buffer.bitsPerPixel;
  // The palette is kept only for 8-bit buffers, the only ones that use it.
  if (buffer.bitsPerPixel == 8) std::memcpy(p.palette, buffer.palette, sizeof p.palette);
  p.target = target;
  p.black.assign(black, black + blackCount);
  p.waiting = true;
  // Every accepted present is counted, painted or not.
  ++presentCount_;
  return true;
}

void HeadlessWindow::PaintPending() const {
  if (!pending_.waiting) return;
  // Cleared first, so repeated looks at the image paint a present once.
  pending_.waiting = false;
  PresentBuffer buffer;
  buffer.bits = pending_.bits.data();
  buffer.width = pending_.width;
  buffer.height = pending_.height;
  // The pending copy is packed, so its pitch is width times bytes per pixel.
  buffer.pitch = pending_.width * (pending_.bitsPerPixel / 8);
  buffer.bitsPerPixel = pending_.bitsPerPixel;
  buffer.palette = pending_.palette;
  const WindowRect& target = pending_.target;
  const int32_t tw = target.right - target.left;
  const int32_t th = target.bottom - target.top;
  if (tw > 0 && th > 0) {
    // The target is clipped to the image, while the source mapping uses the unclipped target so
    // that clipped pixels keep their scaled positions.
    const int32_t x0 = std::max(0, target.left), x1 = std::min(image_.width, target.right);
    const int32_t y0 = std::max(0, target.top), y1 = std::min(image_.height, target.bottom);
    std::vector<int32_t> columns(static_cast<size_t>(std::max(0, x1 - x0)));
    // The source column of each image column is worked out once and reused for every row.
    for (int32_t x = x0; x < x1; ++x) columns[x - x0] = NearestSource(x - target.left, buffer.width, tw);
    std::vector<uint32_t> row(static_cast<size_t>(buffer.width));
    int32_t converted = -1;
    for (int32_t y = y0; y < y1; ++y) {
      const int32_t sy = NearestSource(y - target.top, buffer.height, th);
      // A source row is converted to RGB only when it differs from the last converted one, so rows
      // repeated by scaling reuse the conversion.
      if (sy != converted) {
        PresentRowRgb(buffer, sy, row.data());
        converted = sy;
      }
      uint32_t* out = &image_.pixels[static_cast<size_t>(y) * image_.width];
      for (int32_t x = x0; x < x1; ++x) out[x] = row[columns[x - x0]];
    }
  }
  // Black rectangles are painted after the target, clipped to the image, as opaque black; max(x0,
  // x1) keeps an empty span from filling backwards.
  for (const WindowRect& b : pending_.black) {
    const int32_t x0 = std::max(0, b.left), x1 = std::min(image_.width, b.right);
    const int32_t y0 = std::max(0, b.top), y1 = std::min(image_.height, b.bottom);
    for (int32_t y = y0; y < y1; ++y) {
      uint32_t* out = &image_.pixels[static_cast<size_t>(y) * image_.width];
      std::fill(out + x0, out + std::max(x0, x1), 0xFF000000u);
    }
  }
}

void HeadlessWindow::UserResize(int32_t clientWidth, int32_t clientHeight) {
  if (!alive_ || style_ == WindowStyle::kFullScreen) return;
  clientWidth_ = std::max(0, clientWidth);
  clientHeight_ = std::max(0, clientHeight);
  maximised_ = false;
  ResizeImage();
  PostSize(kSizeRestored);
  // Marking the window invalid makes DispatchAll deliver a paint once the queue is empty.
  invalid_ = true;
}

void HeadlessWindow::UserMaximise() {
  if (!alive_ || style_ == WindowStyle::kFullScreen) return;
  maximised_ = true;
  minimised_ = false;
  ResizeImage();
  PostSize(kSizeMaximised);
  invalid_ = true;
}

void HeadlessWindow::UserMinimise() {
  // A minimise while already minimised posts nothing; otherwise a deactivate is followed by a size
  // message with zero dimensions.
  if (!alive_ || minimised_) return;
  minimised_ = true;
  system_->PostMessage(this, kMsgActivate, MakeWParam(kInactive, 1), 0);
  system_->PostMessage(this, kMsgSize, kSizeMinimised, 0);
}

void HeadlessWindow::UserRestore() {
  if (!alive_ || !minimised_) return;
  minimised_ = false;
  // Restoring posts an activate and then the client size again.
  system_->PostMessage(this, kMsgActivate, MakeWParam(kActive, 0), 0);
  PostSize(kSizeRestored);
  invalid_ = true;
}

void HeadlessWindow::UserFocus(bool gained) {
  if (!alive_) return;
  focused_ = gained;
  // The application activation is posted on both gain and loss, the window activation only on
  // gain.
  system_->PostMessage(this, kMsgActivateApp, gained ? 1 : 0, 0);
  if (gained) system_->PostMessage(this, kMsgActivate, MakeWParam(kActive, 0), 0);
}

void HeadlessWindow::UserClose() {
  if (alive_) system_->PostMessage(this, kMsgClose, 0, 0);
}

// ---------------------------------------------------------------------------
// HeadlessWindowSystem

HeadlessWindowSystem::HeadlessWindowSystem(int32_t screenWidth, int32_t screenHeight)
    : screenWidth_(screenWidth), screenHeight_(screenHeight) {}

void HeadlessWindowSystem::RefuseStyle(WindowStyle style, bool refuse) {
  // Indexed by the style's value; the array holds three styles.
  refusedStyles_[static_cast<int>(style)] = refuse;
}

bool HeadlessWindowSystem::StyleRefused(WindowStyle style) const { return refusedStyles_[static_cast<int>(style)]; }

Window* HeadlessWindowSystem::CreateMainWindow(const WindowDesc& desc) {
  if (refuseWindows_) return nullptr;
  WindowDesc given = desc;
  // A refused style is replaced with the fixed frame instead of failing creation.
  if (StyleRefused(given.style)) given.style = WindowStyle::kFramedFixed;
  return AddWindow(std::make_unique<HeadlessWindow>(this, given));
}

bool HeadlessWindowSystem::PostMessage(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  return PostToQueue(window, message, wParam, lParam);
}

void HeadlessWindowSystem::PostQuitMessage(int32_t code) { SetQuit(code); }

bool HeadlessWindowSystem::PeekMessage(Message* out, bool remove) { return TakeNext(out, remove); }

void HeadlessWindowSystem::WaitMessage() {
  if (HasWaiting()) return;
  if (idle_) {
    // A copy: the handler may replace itself.
    std::function<void()> idle = idle_;
    // The idle handler may post the test's next input; only when the queue is still empty
    // afterwards has it run dry.
    idle();
    if (HasWaiting()) return;
  }
  ++ranDry_;
  std::fprintf(stderr, "[headless] the message queue ran dry; posting a quit\n");
  // The posted quit makes GetMessage return false, so a program's message loop ends.
  PostQuitMessage(kRanDryQuitCode);
}

bool HeadlessWindowSystem::WaitMessageFor(uint32_t timeoutMs) {
  if (HasWaiting()) return true;
  // A zero timeout only polls: it is not recorded and the handler is not called.
  if (timeoutMs == 0) return false;
  timedWaits_.push_back(timeoutMs);
  if (timedWait_) {
    // A copy: the handler may replace itself.
    std::function<void(uint32_t)> handler = timedWait_;
    handler(timeoutMs);
  }
  return HasWaiting();
}

bool HeadlessWindowSystem::GetMessage(Message* out) {
  Message m;
  WaitMessage();
  PeekMessage(&m, true);  // something is waiting now, a quit at least
  if (out) *out = m;
  // On a quit the message is still copied out, and false ends the caller's loop.
  return m.message != kMsgQuit;
}

void HeadlessWindowSystem::ShowCursor(bool show) {
  cursorShown_ = show;
  Record({show ? CursorCall::kShow : CursorCall::kHide, nullptr, 0, 0, {}});
}

int32_t HeadlessWindowSystem::ShowMessageBox(Window* owner, const std::string& text, const std::string& caption,
                                             uint32_t flags) {
  int32_t answer = kIdOk;
  if (!answers_.empty()) {
    answer = answers_.front();
    answers_.pop_front();
  }
  std::fprintf(stderr, "[message box] %s: %s\n", caption.c_str(), text.c_str());
  boxes_.push_back({owner, text, caption, flags, answer});
  return answer;
}

void HeadlessWindowSystem::SetScreenSize(int32_t width, int32_t height) {
  screenWidth_ = width;
  screenHeight_ = height;
}

void HeadlessWindowSystem::AdvanceTime(uint32_t ms) {
  for (auto& w : windows_) {
    if (!w->alive_) continue;
    w->timers_.Advance(ms, [&](uint32_t id) {
      // A timer that is due while its message is still queued posts nothing, so each window and
      // timer id has at most one waiting.
      if (!HasPendingTimer(w.get(), id)) PostMessage(w.get(), kMsgTimer, id, 0);
    });
  }
}

int HeadlessWindowSystem::DispatchAll() {
  int n = 0;
  for (;;) {
    Message m;
    if (!queue_.empty()) {
      m = queue_.front();
      queue_.pop_front();
    } else {
      // Paint messages are made only when the queue is empty, one window at a time; validating
      // before dispatch lets a handler that invalidates again receive another paint.
      HeadlessWindow* painted = FirstInvalid();
      if (!painted) break;
      painted->Validate();
      m = {painted, kMsgPaint, 0, 0};
    }
    DispatchMessage(m);
    ++n;
  }
  return n;
}

HeadlessWindow* HeadlessWindowSystem::MainWindow() const {
  for (auto& w : windows_) {
    // The first live window in creation order counts as the main window.
    if (w->alive_) return w.get();
  }
  return nullptr;
}

}  // namespace plat::headless
