#pragma once
// The automatic player: watches the play state and chooses the mouse for
// the next frame. It keeps the balls up by predicting where the one due
// first meets the paddle line, catches capsules when no ball needs it,
// avoids the "kill" capsule, launches held balls and fires the laser. Its
// own generator (seeded) varies the bounce angles, so it never touches the
// game's generator and a seeded run replays exactly.
//
// By default it returns the ball at random angles (the replays were recorded
// so). With `aim` set it plays to win: every return off the paddle, and every
// launch, is placed so the ball's path (off the walls and the hard bricks)
// reaches a brick still open, one such path drawn at random, and it keeps
// clear of the "level" capsule as of the "kill" one, so a board it finishes
// is finished by breaking its bricks.
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "game/game_globals.h"
#include "game/play/entity_behaviour.h"

namespace vantrel::test {

struct AutoInput {
  int32_t mouseX = 640;
  int32_t mouseY = static_cast<int32_t>(kPaddleRestLine);
  bool click = false;    // press and release in this frame
  bool press = false;    // press and keep holding (exercises the paddle's dip)
  bool release = false;  // let go of a held button
};

class AutoPlayer {
 public:
  explicit AutoPlayer(uint32_t seed) { Reset(seed); }
  void Reset(uint32_t seed);
  // The input for the next frame, from the current play state.
  AutoInput Decide();

  // Where the player predicted the target ball to meet the paddle line
  // (-1 with none), for tests and reports.
  float lastPrediction = -1.0f;
  // Aim every return and launch at a brick still open (see above).
  bool aim = false;

 private:
  float Uniform(float lo, float hi);
  // The paddle offset (a fraction of the half width) that returns a ball
  // meeting the paddle line at x towards a brick still open, drawn among
  // those that reach one; the random offset when none does.
  float AimedOffset(float x, float radius, float halfWidth);
  // Where to hold the paddle so that a held ball, launched, reaches a brick
  // still open; the paddle's place when no place does.
  float AimedLaunchX(const Entity& ball, float halfWidth);

  std::mt19937 rng_;
  float aimOffset_ = 0.0f;
  int32_t lastPaddleSoundTime_ = -1;
  int32_t launchWait_ = -1;
  int32_t holding_ = 0;
  int32_t frame_ = 0;
  // The aimed return last chosen: for which ball, contact point and paddle
  // size (a new choice only when one of them changes).
  const Entity* aimBall_ = nullptr;
  float aimAt_ = -1e9f;
  float aimHalfWidth_ = 0.0f;
  float aimChoice_ = 0.0f;
  // The aimed launch place last chosen, for which ball and paddle size.
  const Entity* launchBall_ = nullptr;
  float launchHalfWidth_ = 0.0f;
  float launchX_ = 0.0f;
  // Returns in a row after which the board was as before, and the board then.
  int32_t idleReturns_ = 0;
  uint64_t boardAtReturn_ = 0;
};

}  // namespace vantrel::test

namespace vantrel::test {

class PlayHarness;

// Whether a cell value of the current board stands for a brick that keeps
// the board open: a hidden brick, or a numbered one that is not hard. Read
// from the cells, not from the board model's own count, which the game keeps.
bool BrickKeepsBoardOpen(int32_t v);

struct AutoRunConfig {
  std::vector<int32_t> frameLengths = {16};  // cycled
  int32_t maxPlayMsPerBoard = 20 * 60 * 1000;
  int64_t maxFrames = -1;  // stop after this many frames (-1: play to the end)
  bool checkInvariants = true;
  int32_t stopAfterBoards = -1;  // stop once this many boards were finished (-1: play to the end)
  // What is played, for the messages: the set, the players and the mode.
  std::string what;
  // Called after every frame with the number of frames played so far.
  std::function<void(int64_t frames)> afterFrame;
};

struct AutoRunResult {
  int64_t frames = 0;
  int32_t livesLost = 0;
  int32_t powerUps[24] = {};       // capsules caught, by power-up
  int32_t powerUpsDealt[24] = {};  // capsules dropped, by power-up
  int32_t charmsCollected = 0;
  int32_t mostEntities = 0;
  Scene endScene = kScenePlay;
  bool finished = false;       // reached the all-boards-completed scene
  int32_t boardsFinished = 0;  // boards left for the next one (every player)
  // Boards that ended while bricks that count were still on them (a caught
  // "level" capsule ends a board so).
  int32_t boardsEndedWithBricksLeft = 0;
  std::vector<int64_t> framesPerBoard;
  std::vector<int32_t> playMsPerBoard;  // play clock each finished board took
  std::string failure;                  // the first broken invariant or the budget, with where
};

// Plays the harness's game with the player until the game ends (or
// maxFrames), checking the invariants before every frame. The run never
// ends a board itself: a board still open after maxPlayMsPerBoard of play
// clock is a failure that names the board, the player, the seed and the
// bricks left.
AutoRunResult RunAutoGame(PlayHarness& harness, AutoPlayer& player, const AutoRunConfig& config);

}  // namespace vantrel::test
