/*
 * Plays a whole game with the automatic player through the harness and tallies what happened. Each
 * turn of the loop ends the run when play's scene is left, checks the invariants, then either
 * counts a finished board on a change of board or player or enforces the per-board play-clock
 * budget. It then forwards the player's mouse and button choice (except during a transition or
 * pause), steps one frame of the cycled length and notes a cleared board. Lives lost and capsules
 * dealt and caught come from comparing this frame's state with the last one's. The unnamed helpers
 * read the current board's cells to count and describe the bricks left for failure messages.
 */
#include "game/support/auto_player.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <sstream>

#include "game/game_globals.h"
#include "game/play/entities.h"
#include "game/play/play_state.h"
#include "game/play/powerup_deck.h"
#include "game/play/powerup_effects.h"
#include "game/scenes/transition.h"
#include "game/support/play_harness.h"

namespace vantrel::test {

namespace {

// Calls f(column, row, cell value) for each brick on the current board that
// keeps it open.
template <class F>
void ForEachBrickLeft(F f) {
  // The column count is clamped to 0..kColumns, so a negative or oversized count reads no column
  // outside the record.
  for (int32_t c = 0; c < std::clamp(boardSet.columns, 0, BoardRecord::kColumns); ++c) {
    for (int32_t row = 0; row < BoardRecord::kRows; ++row) {
      const int32_t v = boardSet.GetCell(c, row);
      if (BrickKeepsBoardOpen(v)) f(c, row, v);
    }
  }
}

// Used both to tell whether a board the game took as cleared still had bricks and to report the
// bricks left when the budget runs out.
int32_t BricksLeftOnBoard() {
  int32_t n = 0;
  ForEachBrickLeft([&](int32_t, int32_t, int32_t) { ++n; });
  return n;
}

// A negative value is named hidden without asking its type; any type not listed, plain ones
// included, falls back to "plain".
const char* KindName(int32_t v) {
  if (v < 0) return "hidden";
  switch (boardSet.GetBrickType(v)) {
    case kBrickExplo: return "explosive";
    case kBrickAlmostInvin: return "almost-hard";
    case kBrickMulti: return "multi-hit";
    case kBrickHidden: return "hidden";
    case kBrickZapped: return "zapped";
    default: return "plain";
  }
}

// The bricks left, kind and cell (column,row from 0 at the top left), so a
// board that cannot be completed shows why.
std::string DescribeBricksLeft() {
  // Each brick adds " kind value at column,row", for example " plain 3 at 4,2".
  std::ostringstream s;
  ForEachBrickLeft(
      [&](int32_t c, int32_t row, int32_t v) { s << " " << KindName(v) << " " << v << " at " << c << "," << row; });
  return s.str();
}

}  // namespace

AutoRunResult RunAutoGame(PlayHarness& h, AutoPlayer& player, const AutoRunConfig& config) {
  AutoRunResult result;
  // Keyed by entity address, so a new capsule in a reused entity looks like the old one; the value
  // and jump checks below tell them apart.
  std::map<const Entity*, std::pair<float, int32_t>> capsules;  // falling capsules of last frame: y and id
  // Baselines for the current board and player: a change of either is how a finished board is
  // noticed, and the clock budget counts from here.
  int32_t boardStartClock = play.game.playClock;
  int32_t board = boardSet.currentBoard;
  int32_t player0 = play.game.currentPlayer;
  int32_t livesBefore = play.player.lives;
  int32_t boardPlayMs = 0;  // play clock of the board when it was last seen open
  bool cleared = false;     // the board was seen cleared
  bool buttonDown = false;
  size_t frameIndex = 0;
  // With VANTREL_AUTO_TRACE set, the last frames before each lost life are
  // printed: where the balls were and where the paddle was sent.
  const bool trace = std::getenv("VANTREL_AUTO_TRACE") != nullptr;
  std::deque<std::string> recent;
  // A negative maxFrames leaves only the scene change, the budget, a broken invariant or
  // stopAfterBoards to end the loop.
  while (config.maxFrames < 0 || result.frames < config.maxFrames) {
    if (program.sceneNumber != kScenePlay) {
      result.endScene = program.sceneNumber;
      result.finished = program.sceneNumber == kSceneCompleted;
      // The set's last board never changes the board number, so its play time is recorded here,
      // and only if it was seen cleared.
      if (result.finished && cleared) result.playMsPerBoard.push_back(boardPlayMs);  // the set's last board
      break;
    }
    // Checked before the frame, so a failure describes the state the previous step left.
    if (config.checkInvariants) {
      const std::string broken = h.CheckInvariants();
      if (!broken.empty()) {
        std::ostringstream s;
        s << "frame " << result.frames << ", board " << boardSet.currentBoard << ", player " << play.game.currentPlayer
          << ", seed " << h.Options().seed << ": " << broken;
        result.failure = s.str();
        break;
      }
    }
    if (board != boardSet.currentBoard || player0 != play.game.currentPlayer) {
      // Only the same player moving to a higher board counts as finished; a turn passing to
      // another player just resets the baselines below.
      if (player0 == play.game.currentPlayer && boardSet.currentBoard > board) {
        ++result.boardsFinished;
        result.framesPerBoard.push_back(result.frames);
        result.playMsPerBoard.push_back(boardPlayMs);
        // Checked right after counting, so the run stops at the start of the next board without
        // playing it.
        if (config.stopAfterBoards >= 0 && result.boardsFinished >= config.stopAfterBoards) break;
      }
      board = boardSet.currentBoard;
      player0 = play.game.currentPlayer;
      boardStartClock = play.game.playClock;
      cleared = false;
    } else if (play.game.playClock - boardStartClock > config.maxPlayMsPerBoard) {
      std::ostringstream s;
      s << (config.what.empty() ? std::string("the run") : config.what) << ", board " << board + 1 << " of "
        << boardSet.boardCount << ", player " << play.game.currentPlayer + 1 << ", seed " << h.Options().seed
        << ": not completed by play in " << config.maxPlayMsPerBoard / 60000.0 << " minutes of play clock ("
        << play.game.playClock - boardStartClock << " ms played), " << BricksLeftOnBoard()
        << " bricks left:" << DescribeBricksLeft();
      result.failure = s.str();
      break;
    }

    // No input is sent while a transition runs or play is paused, so the mouse stays where it was
    // last put.
    if (!transition.transitionRunning && !play.board.paused) {
      const AutoInput in = player.Decide();
      h.MoveMouse(in.mouseX, in.mouseY);
      if (trace) {
        std::ostringstream line;
        line << "frame " << result.frames << " clock " << play.game.playClock << " paddle " << play.paddleX << ","
             << play.paddleY << " half " << play.paddleHalfWidth << " aim " << in.mouseX << " predicted "
             << player.lastPrediction << " balls";
        for (const Entity* e = entityHead.next; e; e = e->next) {
          if (e->kind == kEntityBall) line << " (" << e->x << "," << e->y << " v " << e->vx << "," << e->vy << ")";
          if (e->kind == kEntityFallingPowerUp)
            line << " [capsule " << e->value << " at " << e->x << "," << e->y << "]";
        }
        recent.push_back(line.str());
        // Only the last 12 frame lines are kept, the ones printed when a life is lost.
        if (recent.size() > 12) recent.pop_front();
      }
      // A click wins over a press or release; a press is posted only while the button is up and a
      // release only while it is down, so downs and ups alternate.
      if (in.click) {
        h.Click();
      } else if (in.press && !buttonDown) {
        h.ButtonDown();
        buttonDown = true;
      } else if (in.release && buttonDown) {
        h.ButtonUp();
        buttonDown = false;
      }
    }
    // Frame lengths repeat in order: with {16, 17} the frames take 16, 17, 16, 17 ms. The list
    // must not be empty.
    const int32_t ms = config.frameLengths[frameIndex++ % config.frameLengths.size()];
    const int32_t boardBefore = boardSet.currentBoard;
    h.Step(ms);
    ++result.frames;
    // A board that the game takes as cleared: were its bricks all broken?
    if (!cleared && boardSet.currentBoard == boardBefore && play.board.boardCleared && !play.game.playerChangePending) {
      cleared = true;
      boardPlayMs = play.game.playClock - boardStartClock;
      if (BricksLeftOnBoard() > 0) ++result.boardsEndedWithBricksLeft;
    }
    if (config.afterFrame) config.afterFrame(result.frames);

    // What happened in the frame.
    if (play.game.currentPlayer == player0 && play.player.lives < livesBefore) {
      result.livesLost += livesBefore - play.player.lives;
      if (trace) {
        std::printf("[auto player] life lost on board %d at frame %lld:\n", boardSet.currentBoard,
                    static_cast<long long>(result.frames));
        for (const std::string& line : recent) std::printf("  %s\n", line.c_str());
      }
    }
    livesBefore = play.player.lives;
    std::map<const Entity*, std::pair<float, int32_t>> now;
    int32_t entities = 0;
    // Every entity in the list is counted, dead ones included, for mostEntities.
    for (const Entity* e = entityHead.next; e; e = e->next) {
      ++entities;
      if (e->kind == kEntityFallingPowerUp && !e->dead) {
        now[e] = {e->y, e->value};
        // A capsule not seen last frame (or a new one in the place of one
        // gone) was dealt this frame.
        const auto last = capsules.find(e);
        // Values outside 0..23 are not counted, since the tallies hold 24 power-ups. A jump of
        // more than 60 px in a frame is taken as a new capsule in a reused entity.
        if ((last == capsules.end() || last->second.second != e->value ||
             std::fabs(last->second.first - e->y) > 60.0f) &&
            e->value >= 0 && e->value < 24)
          ++result.powerUpsDealt[e->value];
      }
    }
    // A capsule gone while last seen above y 700 counts as caught: last seen at 690 it is caught,
    // at 705 it counts nowhere.
    for (const auto& [capsule, seen] : capsules) {
      // Gone while still above the board's bottom: caught.
      if (!now.count(capsule) && seen.first < 700.0f && seen.second >= 0 && seen.second < 24) {
        ++result.powerUps[seen.second];
      }
    }
    // This frame's capsules become the previous frame's for the next comparison.
    capsules = std::move(now);
    result.mostEntities = std::max(result.mostEntities, entities);
  }
  // A button still held at the end is released so the game is not left pressed.
  if (buttonDown) h.ButtonUp();
  // Read from the recording community's counter under that name.
  result.charmsCollected = static_cast<int32_t>(h.Community().added["CharmsCollected"]);
  return result;
}

}  // namespace vantrel::test
