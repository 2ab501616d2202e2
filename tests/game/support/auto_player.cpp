#include "game/support/auto_player.h"

#include <algorithm>
#include <cmath>

#include "game/game_globals.h"
#include "game/play/ball_sprite.h"
#include "game/play/ball_tuning.h"
#include "game/play/brick_hits.h"
#include "game/play/entities.h"
#include "game/play/entity_behaviour.h"
#include "game/play/play_state.h"
#include "game/play/powerup_deck.h"

namespace vantrel::test {

bool BrickKeepsBoardOpen(int32_t v) { return v < 0 || (v >= 1 && v <= 999 && boardSet.GetBrickType(v) != kBrickInvin); }

namespace {

// x after moving freely for t seconds between two walls, the reflections
// folded in.
float FoldedX(float x, float vx, float t, float lo, float hi) {
  if (hi <= lo) return (lo + hi) / 2.0f;
  const float span = hi - lo;
  float u = std::fmod(x + vx * t - lo, 2.0f * span);
  if (u < 0.0f) u += 2.0f * span;
  if (u > span) u = 2.0f * span - u;
  return lo + u;
}

// The cell value under a point of the screen; 0 off the board.
int32_t CellUnder(float px, float py, float left) {
  const float fc = std::floor((px - left) / static_cast<float>(kCellWidth));
  const float fr = std::floor((py - static_cast<float>(kBoardTop)) / static_cast<float>(BoardSet::kCellHeight));
  if (!(fc >= 0.0f) || !(fr >= 0.0f) || fc >= static_cast<float>(std::clamp(boardSet.columns, 0, 26)) ||
      fr >= static_cast<float>(BoardRecord::kRows))
    return 0;
  return boardSet.GetCell(static_cast<int32_t>(fc), static_cast<int32_t>(fr));
}

// Follows a ball of the given radius from (x, y) in direction (dx, dy) as
// the game moves it: it turns back from the side walls and the top, and from
// every brick its four edge points touch while moving into it, as the
// game's collision does. The length of the path to the first brick that
// counts (a hit there wears or breaks it); -1 when the ball comes back to
// the paddle line first, or is still travelling after a long way. With
// `fromAbove`, whether it meets that brick moving down: the ball is then
// above the bricks, where it goes on hitting them.
float PathToOpenBrick(float x, float y, float dx, float dy, float radius, bool* fromAbove) {
  const float left = static_cast<float>(boardSet.GetBoardLeft());
  const float lo = left + radius, hi = static_cast<float>(program.screenWidth) - left - radius;
  const float reach = radius * std::sqrt(2.0f);  // the game probes at the half diagonal
  constexpr float kStep = 4.0f;
  constexpr float kLongestPath = 4000.0f;
  for (float travelled = 0.0f; travelled < kLongestPath; travelled += kStep) {
    x += dx * kStep;
    y += dy * kStep;
    if (x < lo && dx < 0.0f) dx = -dx;
    if (x > hi && dx > 0.0f) dx = -dx;
    if (y < radius && dy < 0.0f) dy = -dy;
    if (y > kPaddleRestLine - radius && dy > 0.0f) return -1.0f;
    const int32_t above = CellUnder(x, y - reach, left), below = CellUnder(x, y + reach, left);
    const int32_t leftOf = CellUnder(x - reach, y, left), rightOf = CellUnder(x + reach, y, left);
    bool open = false;
    *fromAbove = below != 0 && dy > 0.0f && BrickKeepsBoardOpen(below);
    if (above != 0 && dy < 0.0f) {
      open = open || BrickKeepsBoardOpen(above);
      dy = -dy;
    }
    if (below != 0 && dy > 0.0f) {
      open = open || BrickKeepsBoardOpen(below);
      dy = -dy;
    }
    if (leftOf != 0 && dx < 0.0f) {
      open = open || BrickKeepsBoardOpen(leftOf);
      dx = -dx;
    }
    if (rightOf != 0 && dx > 0.0f) {
      open = open || BrickKeepsBoardOpen(rightOf);
      dx = -dx;
    }
    if (open) return travelled;
  }
  return -1.0f;
}

// A hash of the board's cells.
uint64_t BoardSignature() {
  uint64_t h = 1469598103934665603ull;
  const int32_t cells = std::clamp(boardSet.columns, 0, 26) * BoardRecord::kRows;
  for (int32_t i = 0; i < cells; ++i) {
    h = (h ^ static_cast<uint32_t>(boardSet.GetCell(i / BoardRecord::kRows, i % BoardRecord::kRows))) *
        1099511628211ull;
  }
  return h;
}

// The paddle's centre is kept between these.
float PaddleLo(float halfWidth) { return static_cast<float>(boardSet.GetBoardLeft()) + halfWidth; }
float PaddleHi(float halfWidth) {
  return static_cast<float>(boardSet.GetBoardLeft() + std::clamp(boardSet.columns, 0, 26) * kCellWidth) - halfWidth;
}

}  // namespace

void AutoPlayer::Reset(uint32_t seed) {
  rng_.seed(seed);
  aimOffset_ = 0.0f;
  lastPaddleSoundTime_ = -1;
  launchWait_ = -1;
  holding_ = 0;
  frame_ = 0;
  aimBall_ = launchBall_ = nullptr;
  aimAt_ = -1e9f;
  aimHalfWidth_ = launchHalfWidth_ = 0.0f;
  aimChoice_ = launchX_ = 0.0f;
  idleReturns_ = 0;
  boardAtReturn_ = 0;
  lastPrediction = -1.0f;
}

float AutoPlayer::AimedOffset(float x, float radius, float halfWidth) {
  // The offsets the paddle can give at x (it stops at the board's edges),
  // well inside its ends so a small error in the prediction still meets it.
  std::vector<float> open, over;
  for (int32_t k = -18; k <= 18; ++k) {
    const float paddle = std::clamp(x - static_cast<float>(k) * 0.05f * halfWidth, PaddleLo(halfWidth),
                                    PaddleHi(halfWidth));
    const float o = (x - paddle) / halfWidth;
    if (std::fabs(o) > 0.92f) continue;
    const float angle = std::clamp(o * ball_tuning::kMaxBounceAngle, -ball_tuning::kMaxBounceAngle,
                                   ball_tuning::kMaxBounceAngle);
    bool fromAbove = false;
    if (PathToOpenBrick(x, kPaddleRestLine - radius, std::sin(angle), -std::cos(angle), radius, &fromAbove) < 0.0f)
      continue;
    open.push_back(o);
    if (fromAbove) over.push_back(o);
  }
  // The random offset when no path reaches a brick, and half the time once
  // two returns in a row changed nothing: the traced path is the game's only
  // roughly, and a ball that keeps coming back the same way must not be
  // sent the same way for ever.
  if (open.empty() || (idleReturns_ >= 2 && rng_() % 2 == 0)) return std::clamp(aimOffset_, -0.6f, 0.6f);
  // A path that gets above the bricks when there is one; else any path to
  // a brick, drawn at random (the player's own generator), with a little
  // spread.
  const std::vector<float>& pick = over.empty() ? open : over;
  return pick[rng_() % pick.size()] + Uniform(-0.02f, 0.02f);
}

float AutoPlayer::AimedLaunchX(const Entity& ball, float halfWidth) {
  const float radius = static_cast<float>(kBallDiameters[std::clamp(ball.value, 0, 2)]) / 2.0f;
  const float side = static_cast<float>(ball.aux);
  const float angle = std::clamp(side / std::max(1.0f, ball_tuning::kLaunchHalfWidthsPerRadian * halfWidth),
                                 -ball_tuning::kMaxBounceAngle, ball_tuning::kMaxBounceAngle);
  const float lo = PaddleLo(halfWidth), hi = PaddleHi(halfWidth);
  std::vector<float> open;
  for (int32_t k = 0; k <= 40; ++k) {
    const float paddle = lo + (hi - lo) * static_cast<float>(k) / 40.0f;
    bool fromAbove = false;
    if (PathToOpenBrick(paddle + side, kPaddleRestLine - radius - 2.0f, std::sin(angle), -std::cos(angle), radius,
                        &fromAbove) >= 0.0f)
      open.push_back(paddle);
  }
  if (open.empty()) return play.paddleX;
  return open[rng_() % open.size()];
}

float AutoPlayer::Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng_); }

AutoInput AutoPlayer::Decide() {
  AutoInput in;
  ++frame_;
  const float left = static_cast<float>(boardSet.GetBoardLeft());
  const float halfWidth = std::max(play.paddleHalfWidth, 8.0f);

  // A new paddle contact: a new aim offset, so the angles vary and loops break.
  if (play.game.lastPaddleSoundTime != lastPaddleSoundTime_) {
    lastPaddleSoundTime_ = play.game.lastPaddleSoundTime;
    aimOffset_ = Uniform(-0.6f, 0.6f);
    aimBall_ = nullptr;  // the next return is chosen anew
    if (aim) {
      // Whether the board changed since the last return (a brick broken,
      // worn or shown): returns that change nothing are a loop to break.
      const uint64_t now = BoardSignature();
      idleReturns_ = now == boardAtReturn_ ? idleReturns_ + 1 : 0;
      boardAtReturn_ = now;
    }
  }

  // 1. The target: the live free ball soonest at the paddle line; with none
  // falling, the lowest ball.
  const Entity* target = nullptr;
  float soonest = 1e9f;
  const Entity* lowest = nullptr;
  bool anyHeld = false;
  for (const Entity* e = entityHead.next; e; e = e->next) {
    if (e->kind != kEntityBall || e->dead) continue;
    if (e->flags & 1) {
      anyHeld = true;
      continue;
    }
    if (!std::isfinite(e->x) || !std::isfinite(e->y)) continue;
    // A ball still above the bottom can meet the paddle (it bounces
    // anywhere in the band down to the bottom); one below it is gone.
    const float radius = static_cast<float>(kBallDiameters[std::clamp(e->value, 0, 2)]) / 2.0f;
    if (e->y > kBoardBottom - radius) continue;
    if (!lowest || e->y > lowest->y) lowest = e;
    if (e->vy > 0.0f) {
      const float h = static_cast<float>(kBallDiameters[std::clamp(e->value, 0, 2)]);
      const float t = std::max(0.0f, (kPaddleRestLine - h / 2.0f - e->y) / e->vy);
      if (t < soonest) {
        soonest = t;
        target = e;
      }
    }
  }

  if (!anyHeld) launchBall_ = nullptr;  // a ball caught again is placed anew
  float aimX = play.paddleX;
  if (target) {
    const float r = static_cast<float>(kBallDiameters[std::clamp(target->value, 0, 2)]) / 2.0f;
    const float x = FoldedX(target->x, target->vx, soonest, left + r,
                            static_cast<float>(program.screenWidth) - left - r);
    lastPrediction = x;
    if (aim) {
      // A new choice when the ball, its contact point or the paddle changed.
      if (target != aimBall_ || std::fabs(x - aimAt_) > 3.0f || halfWidth != aimHalfWidth_) {
        aimBall_ = target;
        aimAt_ = x;
        aimHalfWidth_ = halfWidth;
        aimChoice_ = AimedOffset(x, r, halfWidth);
      }
      aimX = x - aimChoice_ * halfWidth;
    } else {
      aimX = x - aimOffset_ * halfWidth;
    }
  } else if (lowest && aim) {
    // Rising: the paddle stays where it sent the ball (a ball still over
    // it would be sent again, by where the paddle is now).
    lastPrediction = -1.0f;
  } else if (lowest) {
    lastPrediction = -1.0f;
    aimX = lowest->x;
  } else if (aim && anyHeld) {
    // A held ball leaves at the angle it sits at: choose where from.
    for (const Entity* e = entityHead.next; e; e = e->next) {
      if (e->kind != kEntityBall || e->dead || !(e->flags & 1)) continue;
      if (e != launchBall_ || halfWidth != launchHalfWidth_) {
        launchBall_ = e;
        launchHalfWidth_ = halfWidth;
        launchX_ = AimedLaunchX(*e, halfWidth);
      }
      aimX = launchX_;
      break;
    }
  }

  // 3. Capsules: with no ball due soon, go under the lowest wanted capsule;
  // keep away from "kill".
  const bool ballDueSoon = target && soonest < 0.3f;
  // An aimed ball that has just left the paddle keeps it there a moment.
  const bool ballLeaving = aim && !target && lowest && lowest->y > kPaddleRestLine - 60.0f;
  if (!ballDueSoon && !ballLeaving) {
    const Entity* capsule = nullptr;
    for (const Entity* e = entityHead.next; e; e = e->next) {
      if (e->kind != kEntityFallingPowerUp || e->dead || e->value == kPowerUpKill) continue;
      if (aim && e->value == kPowerUpLevel) continue;
      if (e->y > kPaddleRestLine + 10.0f) continue;
      if (!capsule || e->y > capsule->y) capsule = e;
    }
    if (capsule) aimX = capsule->x;
  }
  for (const Entity* e = entityHead.next; e; e = e->next) {
    if (e->kind != kEntityFallingPowerUp || e->dead) continue;
    if (e->value != kPowerUpKill && !(aim && e->value == kPowerUpLevel)) continue;
    // (The aiming player keeps clear of it till it is gone: below the
    // paddle line the paddle still takes it.)
    if (e->y < kPaddleRestLine - 120.0f || e->y > (aim ? kBoardBottom + 30.0f : kPaddleRestLine + 10.0f)) continue;
    const float reach = halfWidth + 30.0f;
    if (aim) {
      // Keep the capsule off the paddle: a place still under a ball due (well
      // inside the paddle's ends) when there is one, else a step aside even
      // if the ball is lost for it.
      const float clear = halfWidth + e->width / 2.0f + 4.0f;
      if (std::fabs(aimX - e->x) >= clear) continue;
      float lo = PaddleLo(halfWidth), hi = PaddleHi(halfWidth);
      if (ballDueSoon) {
        lo = std::max(lo, lastPrediction - 0.9f * halfWidth);
        hi = std::min(hi, lastPrediction + 0.9f * halfWidth);
      }
      float best = -1.0f;
      float moved = 1e9f;
      for (const float p : {e->x - clear, e->x + clear}) {
        if (p >= lo && p <= hi && std::fabs(p - aimX) < moved) {
          moved = std::fabs(p - aimX);
          best = p;
        }
      }
      if (best < 0.0f) {
        const float away = e->x - clear >= PaddleLo(halfWidth) ? e->x - clear : e->x + clear;
        best = away;
      }
      aimX = best;
      continue;
    }
    if (std::fabs(aimX - e->x) < reach) {
      // Step aside to the side the paddle can reach on the board.
      const float lo = left + halfWidth, hi = left + static_cast<float>(boardSet.columns * kCellWidth) - halfWidth;
      float away = aimX < e->x ? e->x - reach : e->x + reach;
      if (away < lo || away > hi) away = aimX < e->x ? e->x + reach : e->x - reach;
      // Only step aside when no ball needs the paddle there.
      if (!ballDueSoon) aimX = away;
    }
  }

  in.mouseX = static_cast<int32_t>(std::lround(std::clamp(aimX, 0.0f, static_cast<float>(program.screenWidth - 1))));
  in.mouseY = static_cast<int32_t>(kPaddleRestLine);

  // 5. Clicks: launch a held ball after a short random wait; fire the laser;
  // now and then hold the button down for the paddle's dip.
  if (holding_ > 0) {
    if (--holding_ == 0) in.release = true;
    return in;
  }
  if (anyHeld) {
    if (launchWait_ < 0) launchWait_ = static_cast<int32_t>(rng_() % 31);
    if (launchWait_-- == 0) {
      launchWait_ = -1;
      in.click = true;
    }
  } else {
    launchWait_ = -1;
    if (play.board.laserOn && frame_ % 10 == 0) {
      in.click = true;
    } else if (target && soonest < 0.4f && rng_() % 40 == 0) {
      // Dip the paddle into a falling ball now and then.
      in.press = true;
      holding_ = 10;
    }
  }
  return in;
}

}  // namespace vantrel::test
