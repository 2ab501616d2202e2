// The automatic player plays the generated pack's starter sets to the end
// in every mode, replays exactly, and survives hostile boards.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <random>
#include <ostream>
#include <sstream>
#include <algorithm>
#include <cctype>

#include "game/game_globals.h"
#include "game/play/charms.h"
#include "game/play/entities.h"
#include "game/play/entity_behaviour.h"
#include "game/play/play_state.h"
#include "graphics/display.h"
#include "game/support/game_driver.h"
#include "game/support/auto_player.h"
#include "game/support/play_harness.h"

using vantrel::test::AutoPlayer;
using vantrel::test::AutoRunConfig;
using vantrel::test::AutoRunResult;
using vantrel::test::PlayHarness;
using vantrel::test::PlayOptions;
using vantrel::test::RunAutoGame;

namespace {

struct Config {
  const char* set;
  int32_t boards;
  int32_t players;
  const char* mode;  // "default", "classic", "kid"
  bool cycled;       // frames of 16, 16, 33, 9 instead of 16
};

std::string Name(const Config& c) {
  return std::string(c.set) + ", " + std::to_string(c.players) + " players, " + c.mode +
         (c.cycled ? ", cycled frames" : ", 16 ms frames");
}

// The configuration by name in test listings, in place of the raw bytes.
void PrintTo(const Config& c, std::ostream* os) { *os << Name(c); }

// Each player's lives in the whole-set runs. These runs are about the
// boards, not about losing: the players start with far more lives than a
// run loses, and the lives lost are reported.
constexpr int32_t kWholeSetLives = 99;
// ... but a player that can no longer keep the balls up is seen: a run
// that loses more than this many lives (all players together) fails.
constexpr int32_t kMostLivesLost = 20;

// The power-ups each mode's deck deals (the table's row 10 has no weight).
std::vector<int32_t> DealtIn(const std::string& mode) {
  std::vector<int32_t> ids;
  for (int32_t id = 0; id < 24; ++id) {
    if (id == 10) continue;
    if (mode == "classic" && (id == 21 || id == 22 || id == 23)) continue;
    if (mode == "kid" && (id == 13 || id == 16 || id == 18 || id == 23)) continue;
    ids.push_back(id);
  }
  return ids;
}

std::string Minutes(int32_t ms) {
  char text[16];
  std::snprintf(text, sizeof text, "%.1f", ms / 60000.0);
  return text;
}

// Plays one configuration with one seed to the end of the set, or its
// first boards only (with the game's own lives). The player aims from the
// start of every board and the run never ends a board itself.
AutoRunResult PlaySet(const Config& c, uint32_t seed, int32_t onlyBoards = -1) {
  SCOPED_TRACE(Name(c) + ", seed " + std::to_string(seed));
  PlayOptions o;
  o.generatedPack = true;
  o.seed = seed;
  o.players = c.players;
  o.classicRules = std::string(c.mode) == "classic";
  o.kidMode = std::string(c.mode) == "kid";
  if (onlyBoards < 0) o.lives = kWholeSetLives;
  PlayHarness h(o);
  if (!h.LoadPackSet(c.set)) {
    ADD_FAILURE() << "cannot load " << c.set;
    return {};
  }
  EXPECT_EQ(boardSet.boardCount, c.boards);
  h.Begin();
  AutoPlayer player(seed * 7919u + 1u);
  player.aim = true;
  AutoRunConfig config;
  if (c.cycled) config.frameLengths = {16, 16, 33, 9};
  config.stopAfterBoards = onlyBoards;
  config.what = Name(c);
  const AutoRunResult r = RunAutoGame(h, player, config);
  EXPECT_EQ(r.failure, "");
  // Every board ends by play: its bricks all broken, never by a caught
  // "level" capsule (the player keeps clear of it).
  EXPECT_EQ(r.boardsEndedWithBricksLeft, 0);
  std::vector<int32_t> sorted = r.playMsPerBoard;
  std::sort(sorted.begin(), sorted.end());
  std::ostringstream perBoard;
  for (int32_t ms : r.playMsPerBoard) perBoard << Minutes(ms) << " ";
  std::printf("[auto player] %s, seed %u: %d boards completed, minutes of play each: %s(median %s, longest %s)\n",
              Name(c).c_str(), seed, r.boardsFinished, perBoard.str().c_str(),
              Minutes(sorted.empty() ? 0 : sorted[sorted.size() / 2]).c_str(),
              Minutes(sorted.empty() ? 0 : sorted.back()).c_str());
  if (onlyBoards >= 0) {
    // The short runs check the invariants and the flow with the game's own
    // lives, which may end the game first; that every board is completed by
    // play is asserted by the whole-set runs.
    EXPECT_TRUE(r.boardsFinished == onlyBoards || r.endScene == kSceneHighScores) << "ended in scene " << r.endScene;
    return r;
  }
  EXPECT_TRUE(r.finished) << "ended in scene " << r.endScene << " with " << r.livesLost << " of "
                          << kWholeSetLives * c.players << " lives lost";
  EXPECT_LE(r.livesLost, kMostLivesLost) << "the player no longer keeps the balls up";
  EXPECT_EQ(h.Community().added["BoardsCompleted"], static_cast<float>(c.boards * c.players));
  const std::vector<std::string> achievement{boardSet.GetAchievementName()};
  EXPECT_EQ(h.Community().unlocked, achievement);
  const std::vector<std::string> file = h.CharmsFile();
  for (const std::string& name : collectedCharms) {
    EXPECT_NE(std::find(file.begin(), file.end(), name), file.end()) << name;
  }
  // The mode's deck deals none of the power-ups it leaves out.
  const std::vector<int32_t> dealt = DealtIn(c.mode);
  for (int32_t id = 0; id < 24; ++id) {
    if (std::find(dealt.begin(), dealt.end(), id) == dealt.end()) {
      EXPECT_EQ(r.powerUpsDealt[id], 0) << id;
    }
  }
  if (o.classicRules) {
    EXPECT_EQ(r.charmsCollected, 0);
  }
  std::ostringstream caught, given;
  for (int id = 0; id < 24; ++id) {
    caught << r.powerUps[id] << (id < 23 ? "," : "");
    given << r.powerUpsDealt[id] << (id < 23 ? "," : "");
  }
  std::printf(
      "[auto player] %s, seed %u: %lld frames, %d lives lost, power-ups dealt %s, caught %s, %d charms, at most %d "
      "entities\n",
      Name(c).c_str(), seed, static_cast<long long>(r.frames), r.livesLost, given.str().c_str(), caught.str().c_str(),
      r.charmsCollected, r.mostEntities);
  return r;
}

const Config kConfigs[] = {
    {"Starter.bdz", 12, 1, "default", false},   {"Starter.bdz", 12, 1, "classic", true},
    {"Starter.bdz", 12, 1, "kid", false},       {"Starter.bdz", 12, 2, "default", true},
    {"Starter.bdz", 12, 2, "classic", false},   {"Starter.bdz", 12, 2, "kid", true},
    {"StarterWide.bdz", 8, 1, "default", true}, {"StarterWide.bdz", 8, 1, "classic", false},
    {"StarterWide.bdz", 8, 1, "kid", true},     {"StarterWide.bdz", 8, 2, "default", false},
    {"StarterWide.bdz", 8, 2, "classic", true}, {"StarterWide.bdz", 8, 2, "kid", false},
};

class AutoPlayerSets : public testing::TestWithParam<Config> {};

}  // namespace

#ifdef VANTREL_LONG_RUNS
// The whole set, one seed and then eight, per configuration (the "long"
// label: a set is one to four hundred thousand frames). Every board is
// completed by play for every player within the run's board budget, with
// no more lives lost than the limit above; the game then unlocks the set's
// achievement once, keeps each charm collected in the charms file and, by
// its mode, deals none of the power-ups it leaves out.
TEST_P(AutoPlayerSets, PlaysTheSetToTheEnd) { PlaySet(GetParam(), 1); }
// ... and over the eight seeds the deck deals every power-up of the mode
// but "life" and "level". Those two have 5 cards each in a deck of about
// 2,400, and the game shuffles the deck from the clock, which the runs fake:
// every game here deals from the same order, 150 to 400 cards a game, in which
// they need not come up.
TEST_P(AutoPlayerSets, PlaysTheSetToTheEndWithEightSeeds) {
  int32_t dealt[24] = {};
  for (uint32_t seed = 2; seed <= 9; ++seed) {
    const AutoRunResult r = PlaySet(GetParam(), seed);
    for (int32_t id = 0; id < 24; ++id) dealt[id] += r.powerUpsDealt[id];
  }
  for (int32_t id : DealtIn(GetParam().mode)) {
    if (id == 0 || id == 1) continue;
    EXPECT_GT(dealt[id], 0) << "power-up " << id << " never dealt";
  }
}
#else
// The first board of the set, with every invariant checked each frame.
TEST_P(AutoPlayerSets, PlaysTheFirstBoard) { PlaySet(GetParam(), 1, 1); }
#endif

INSTANTIATE_TEST_SUITE_P(Starter, AutoPlayerSets, testing::ValuesIn(kConfigs), [](const auto& info) {
  std::string n = Name(info.param);
  for (char& ch : n) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return n;
});

#ifndef VANTREL_LONG_RUNS
namespace {

uint64_t Mix(uint64_t h, uint64_t v) { return (h ^ v) * 1099511628211ull; }

// Score, lives, the cells, the entity counts by kind and the presented picture.
uint64_t StateHash(PlayHarness& h) {
  uint64_t hash = 1469598103934665603ull;
  hash = Mix(hash, static_cast<uint64_t>(play.player.score));
  hash = Mix(hash, static_cast<uint64_t>(play.player.lives));
  for (int32_t c = 0; c < boardSet.columns; ++c) {
    for (int32_t r = 0; r < 20; ++r) hash = Mix(hash, static_cast<uint64_t>(h.Cell(c, r)));
  }
  for (int32_t kind = 0; kind < kEntityKindCount; ++kind) {
    hash = Mix(hash, static_cast<uint64_t>(h.Count(static_cast<EntityKind>(kind))));
  }
  for (int32_t y = 0; y < 720; y += 3) {
    for (int32_t x = 0; x < 1280; x += 3) hash = Mix(hash, h.Driver().PresentedAt(x, y));
  }
  return hash;
}

uint64_t RunForReplay(uint32_t seed) {
  PlayOptions o;
  o.generatedPack = true;
  o.seed = seed;
  PlayHarness h(o);
  h.Begin();
  AutoPlayer player(seed);
  AutoRunConfig config;
  config.maxFrames = 3000;
  config.frameLengths = {16, 16, 33, 9};
  const AutoRunResult r = RunAutoGame(h, player, config);
  EXPECT_EQ(r.failure, "");
  return StateHash(h);
}

}  // namespace

TEST(AutoPlayerReplay, SameSeedSameGame) {
  const uint64_t first = RunForReplay(5);
  const uint64_t second = RunForReplay(5);
  EXPECT_EQ(first, second);
  EXPECT_NE(RunForReplay(6), first);
}

TEST(AutoPlayerSoak, HostileBoardsKeepEveryInvariant) {
  for (int32_t columns : {20, 26}) {
    for (uint32_t seed : {11u, 12u}) {
      SCOPED_TRACE(testing::Message() << columns << " columns, seed " << seed);
      PlayOptions o;
      o.generatedPack = true;
      o.seed = seed;
      PlayHarness h(o);
      std::mt19937 rng(seed);
      const int32_t count = boardSet.bricks.count;
      const int32_t values[] = {0, 1, count, count + 1, 999, 1000, 5000, -1, -count, -1000, INT_MIN, INT_MAX};
      boardSet.columns = columns;
      boardSet.boardCount = 3;
      for (int32_t b = 0; b < 3; ++b) {
        for (int32_t& cell : boardSet.boards[b].cells) {
          const uint32_t pick = rng() % 16;
          cell = pick < 12 ? values[pick] : static_cast<int32_t>(rng() % static_cast<uint32_t>(count)) + 1;
        }
      }
      nonFiniteResets = 0;
      h.Begin();
      AutoPlayer player(seed);
      AutoRunConfig config;
      config.maxFrames = 5000;
      config.frameLengths = {16, 50, 9, 33};
      const AutoRunResult r = RunAutoGame(h, player, config);
      EXPECT_EQ(r.failure, "");
    }
  }
}
#endif
