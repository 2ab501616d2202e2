// The high-score scene at frame level: the game started on the fixture pack,
// the selection visited once so its list and accessors are filled, then the
// players' results set and scene 5 entered. Input goes in through the
// driver as a player gives it; texts are checked on the back buffer.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "community/community_manager.h"
#include "core/hash.h"
#include "game/buttons.h"
#include "game/play/play_state.h"
#include "game/play/player_state.h"
#include "game/scenes/board_set_select.h"
#include "game/scenes/options.h"
#include "game/scenes/transition.h"
#include "game/support/front_end_support.h"
#include "game/high_score_file.h"
#include "game/scenes/high_scores.h"
#include "graphics/display.h"
#include "game/support/high_scores_support.h"
#include "platform/steam/steam.h"
#include "platform/window.h"
#include "support/as_player.h"
#include "support/test_support.h"

namespace vantrel::test {
namespace {

namespace steam = plat::steam;

TEST_F(HighScoresTest, NoFileShowsTheDefaultTable) {
  StartOnSelection();
  EnterScores({});
  EXPECT_EQ(highScoreScreen.scoreScreenState, kScoresLocalTable);
  EXPECT_EQ(highScoreScreen.scoreFilePath, ScoreFile());
  // With no table file the scene fills all fifteen rows by the rule score = 1500 - 100 * i, so the
  // rows run 1500, 1400, and so on down to 100, each with the default name, board 0 and no new
  // mark.
  for (int i = 0; i < 15; ++i) {
    EXPECT_EQ(highScoreScreen.highScores[i].score, 1500 - 100 * i);
    EXPECT_EQ(highScoreScreen.highScores[i].name, "Nobbinthorpe");
    EXPECT_EQ(highScoreScreen.highScores[i].board, 0);
    EXPECT_EQ(highScoreScreen.highScores[i].isNew, 0);
  }
  EXPECT_TRUE(TextShown(sysFont, "(Local Scores)", 200));
  EXPECT_TRUE(TextShown(sysFont, "Rank", 257, 336));
  EXPECT_TRUE(TextShown(sysFont, "Board", 257, 910));
  // Rows lie lineHeight + 7 apart, and the first row sits one pitch below 261; the fifteenth row,
  // 14 pitches lower, shows 100.
  const int32_t firstRow = 261 + sysFont.lineHeight + 7;
  EXPECT_TRUE(TextShown(sysFont, "Nobbinthorpe", firstRow, 394));
  EXPECT_TRUE(TextShown(sysFont, "1500", firstRow, 830));
  EXPECT_TRUE(TextShown(sysFont, "100", firstRow + 14 * (sysFont.lineHeight + 7), 830));
  EXPECT_FALSE(boost::filesystem::exists(ScoreFile()));  // nothing entered, nothing written
}

TEST_F(HighScoresTest, TableFilesReachTheSceneAsTheCodecReadsThem) {
  // A few files of the codec's table, each through a scene entry.
  HighScoreEntry sample[kHighScoreRows];
  ResetHighScoreTable(sample);
  sample[0] = {5000, "Ann", 2, 0};
  const std::vector<uint8_t> good = WriteHighScoreTable(sample);
  std::vector<uint8_t> flipped = good;
  flipped[8] ^= 1;  // row 1's score
  std::vector<uint8_t> cut(good.begin(), good.begin() + 300);
  struct Case {
    const char* label;
    std::vector<uint8_t> bytes;
    int32_t topScore;
  };
  // A flipped bit or a file cut to 300 bytes is refused as a whole, so the top row falls back to
  // the default 1500 rather than to a partly read table.
  const Case cases[] = {{"written", good, 5000}, {"bit flipped", flipped, 1500}, {"cut", cut, 1500}};
  StartOnSelection();
  for (const Case& c : cases) {
    WriteBytes(ScoreFile(), c.bytes);
    EnterScores({});
    EXPECT_EQ(highScoreScreen.highScores[0].score, c.topScore) << c.label;
    EXPECT_EQ(ReadBytes(ScoreFile()), c.bytes) << c.label << ": a visit without an entry leaves the file";
    // Each case leaves to the selection, so the next case enters the scene anew over the newly
    // written bytes.
    LeaveToSelection();
  }
}

TEST_F(HighScoresTest, ScoreEqualToRowThreeGoesBelowItAndIsSavedAtOnce) {
  StartOnSelection();
  // The score 1300 ties the default row at index 2 (1500, 1400, 1300), and the assertions put the
  // new row just below it, at index 3; the pair's board 4 is stored as 5.
  EnterScores({{1300, 4}});
  ASSERT_EQ(highScoreScreen.scoreScreenState, kScoresNameEntry);
  EXPECT_EQ(highScoreScreen.entryPlayerScore, 1300);
  EXPECT_TRUE(TextShown(sysFont, "Great Score Player 1 !  Enter your name:", 335));
  EXPECT_TRUE(TextShown(chiselFont, "1300", 265));
  TypeEach("Bo");
  EXPECT_EQ(highScoreScreen.typedName, "Bo");
  EXPECT_TRUE(TextShown(sysFont, "Bo_", 355));
  KeyFrame(plat::kKeyEnter);
  EXPECT_EQ(highScoreScreen.entryPlayer, 1);
  EXPECT_EQ(highScoreScreen.highScores[2].name, "Nobbinthorpe");
  EXPECT_EQ(highScoreScreen.highScores[3].score, 1300);
  EXPECT_EQ(highScoreScreen.highScores[3].name, "Bo");
  EXPECT_EQ(highScoreScreen.highScores[3].board, 5);
  EXPECT_EQ(highScoreScreen.highScores[3].isNew, 1);
  EXPECT_EQ(highScoreScreen.highScores[4].score, 1200);
  EXPECT_EQ(highScoreScreen.highScores[14].score, 200);  // the old row 15 (100) is gone
  // On disk already, before the player moves on.
  HighScoreEntry onDisk[kHighScoreRows];
  const std::vector<uint8_t> bytes = ReadBytes(ScoreFile());
  ASSERT_EQ(bytes.size(), kHighScoreFileSize);
  ASSERT_TRUE(ReadHighScoreTable(bytes.data(), bytes.size(), onDisk));
  EXPECT_EQ(onDisk[3].name, "Bo");
  // The new mark lives only in memory: the saved row reads back with isNew 0, while the scene's
  // own copy holds 1.
  EXPECT_EQ(onDisk[3].isNew, 0);
  // Next frame: posting is offered for a set of the game's own.
  d.Frame();
  EXPECT_EQ(highScoreScreen.scoreScreenState, kScoresAskToPost);
  d.Frame();
  EXPECT_TRUE(TextShown(sysFont, "Would you like to post your score online?", 335));
  // Esc declines the question; one frame later the local table is back and a full redraw is
  // requested.
  KeyFrame(plat::kKeyEscape);
  EXPECT_EQ(highScoreScreen.scoreScreenState, kScoresDeclined);
  d.Frame();
  EXPECT_EQ(highScoreScreen.scoreScreenState, kScoresLocalTable);
  EXPECT_EQ(program.fullRedraw, 1);
  d.Frame();
  // The new row in amber.
  const int32_t pitch = sysFont.lineHeight + 7;
  // Row index i is drawn at 261 + (i + 1) * pitch, so Bo at index 3 is four pitches down and the
  // equal default row above it is three.
  EXPECT_TRUE(TextShown(amberSysFont, "Bo", 261 + 4 * pitch, 394));
  EXPECT_TRUE(TextShown(sysFont, "Nobbinthorpe", 261 + 3 * pitch, 394));
}

TEST_F(HighScoresTest, OnlyTheSecondOfTwoPlayersBeatsTheTable) {
  StartOnSelection();
  // Player 1's 50 is below the lowest row (100), so only player 2's 700 qualifies; as in the test
  // above, the pair's board 1 is stored as 2.
  EnterScores({{50, 0}, {700, 1}});
  ASSERT_EQ(highScoreScreen.scoreScreenState, kScoresNameEntry);
  EXPECT_EQ(highScoreScreen.bestPlayerScore, 700);
  EXPECT_EQ(highScoreScreen.bestPlayerBoard, 2);
  EXPECT_TRUE(TextShown(sysFont, "Sorry Player 1, you didn't get a high score.", 300));
  d.Frame();
  d.Frame();
  EXPECT_EQ(highScoreScreen.entryPlayer, 0);  // waits for the player
  ClearSounds();
  KeyFrame(plat::kKeyEnter);
  EXPECT_EQ(highScoreScreen.entryPlayer, 1);
  // The fanfare sounds once when player 2's entry opens, and a second time once the name is
  // entered.
  EXPECT_EQ(CountSound(kSoundFanfare), 1);
  EXPECT_EQ(highScoreScreen.entryPlayerScore, 700);
  EXPECT_TRUE(TextShown(sysFont, "Great Score Player 2 !  Enter your name:", 335));
  TypeEach("Cy");
  KeyFrame(plat::kKeyEnter);
  EXPECT_EQ(CountSound(kSoundFanfare), 2);
  EXPECT_EQ(highScoreScreen.highScores[8].name, "Nobbinthorpe");  // an equal score stays above
  // The score 700 ties the default row at index 8 (1500 - 800), so the new row lands at index 9.
  EXPECT_EQ(highScoreScreen.highScores[9].score, 700);
  EXPECT_EQ(highScoreScreen.highScores[9].name, "Cy");
  EXPECT_EQ(highScoreScreen.highScores[9].board, 2);
  d.Frame();
  EXPECT_EQ(highScoreScreen.scoreScreenState, kScoresAskToPost);
  d.Frame();
  EXPECT_TRUE(TextShown(sysFont, "Would you like to post the best player's score online?", 335));

  // A click moves on from a "Sorry" screen as well.
  LeaveToSelection();
  // Three players score 60, 65 and 1450; the first two each get a "Sorry" screen, and a click
  // beside the buttons moves on from each until the third player's entry with 1450.
  EnterScores({{60, 0}, {65, 0}, {1450, 0}});
  ClickAndFrame(1100, 100);
  EXPECT_EQ(highScoreScreen.entryPlayer, 1);
  ClickAndFrame(1100, 100);
  EXPECT_EQ(highScoreScreen.entryPlayer, 2);
  EXPECT_EQ(highScoreScreen.entryPlayerScore, 1450);
}

TEST_F(HighScoresTest, NoEntryInCheatModeOrAViewFromTheSelection) {
  StartOnSelection();
  settings.cheatMode = 1;
  // With cheat mode on, even 99999 goes straight to the table with no name entry, and the typing
  // and Enter that follow write no file.
  EnterScores({{99999, 3}});
  EXPECT_EQ(highScoreScreen.scoreScreenState, kScoresLocalTable);
  TypeEach("Zed");
  KeyFrame(plat::kKeyEnter);
  EXPECT_FALSE(boost::filesystem::exists(ScoreFile()));
  LeaveToSelection();
  settings.cheatMode = 0;

  // The selection's 'h' opens the table only to look at it; Esc goes back.
  optionsScreen.playerCount = 1;
  playerSlots[0].run.score = 99999;
  d.MoveMouse(640, 600);
  d.Frame();
  d.Type("h");
  d.Frame();
  // The 'h' press switches scenes within one frame; further frames follow before the view-only
  // flag and the state are checked.
  ASSERT_EQ(program.sceneNumber, kSceneHighScores);
  d.Frame();
  Settle();
  d.Frame();
  EXPECT_EQ(highScoreScreen.scoresViewOnly, 1);
  EXPECT_EQ(highScoreScreen.scoreScreenState, kScoresLocalTable);
  // Leaving a view-only visit must keep the music fade as it was and play the lock sound once; the
  // 99999 left in the player slot never reaches a file.
  const int32_t musicFadeBefore = transition.musicFade;
  ClearSounds();
  KeyFrame(plat::kKeyEscape);
  EXPECT_EQ(program.sceneNumber, kSceneBoardSetSelect);
  EXPECT_EQ(highScoreScreen.scoresViewOnly, 0);
  EXPECT_EQ(transition.musicFade, musicFadeBefore);
  EXPECT_EQ(CountSound(kSoundLock), 1);
  EXPECT_FALSE(boost::filesystem::exists(ScoreFile()));
}

TEST_F(HighScoresTest, KidModeUsesItsOwnFileAndOffersNoPosting) {
  StartOnSelection();
  HighScoreEntry normal[kHighScoreRows];
  ResetHighScoreTable(normal);
  normal[0] = {8000, "Grown", 1, 0};
  // A normal table with 8000 on top is written first, so the kid table can be told apart from it
  // and the normal file checked for being untouched afterwards.
  WriteBytes(ScoreFile(false), WriteHighScoreTable(normal));
  const std::vector<uint8_t> normalBytes = ReadBytes(ScoreFile(false));
  settings.kidMode = 1;
  EnterScores({{1450, 0}});
  EXPECT_EQ(highScoreScreen.scoreFilePath, ScoreFile(true));
  EXPECT_EQ(highScoreScreen.highScores[0].score, 1500);  // not the .hsc table
  TypeEach("Kit");
  KeyFrame(plat::kKeyEnter);
  d.Frame();
  EXPECT_EQ(highScoreScreen.scoreScreenState, kScoresLocalTable);  // no posting question
  d.Frame();
  EXPECT_TRUE(TextShown(sysFont, "(Local Scores - Kid Mode)", 200));
  HighScoreEntry kid[kHighScoreRows];
  const std::vector<uint8_t> kidBytes = ReadBytes(ScoreFile(true));
  ASSERT_TRUE(ReadHighScoreTable(kidBytes.data(), kidBytes.size(), kid));
  // The score 1450 is below the kid table's default top of 1500, so the entry lands at index 1.
  EXPECT_EQ(kid[1].name, "Kit");
  EXPECT_EQ(ReadBytes(ScoreFile(false)), normalBytes);

  // And back in normal mode the .hsc table shows, the .hsk one untouched.
  LeaveToSelection();
  settings.kidMode = 0;
  EnterScores({});
  EXPECT_EQ(highScoreScreen.highScores[0].name, "Grown");
  EXPECT_EQ(ReadBytes(ScoreFile(true)), kidBytes);
}

// A set from the player's folder or the Workshop: a name is entered, but
// nothing is posted and the online table says why it has none.
void CommunitySetScores(HighScoresTest& t, int32_t source) {
  t.StartOnSelection();
  // Only the first list entry's source changes; the assertions below show that this alone removes
  // the posting question and the online table.
  boardSetSelect.boardSetEntries[0].source = source;
  t.EnterScores({{1450, 0}});
  t.TypeEach("Al");
  t.KeyFrame(plat::kKeyEnter);
  t.d.Frame();
  // The scene goes from the name straight to the local table, with no posting question in between.
  EXPECT_EQ(highScoreScreen.scoreScreenState, kScoresLocalTable);
  t.ClickAndFrame(kOnlineX, kLowButtonsY);
  EXPECT_EQ(highScoreScreen.scoreScreenState, kScoresOnlineTable);
  t.AwayAndFrame();
  EXPECT_TRUE(t.TextShown(sysFont, "(Online Scores)", 200));
  EXPECT_TRUE(t.TextShown(sysFont, "Unable to download online scores ...", 350));
  EXPECT_TRUE(t.TextShown(sysFont, "Online leaderboards are not supported for community boardsets.", 370));
  // Local scores again, then back leaves to the menu.
  t.ClickAndFrame(kOnlineX, kLowButtonsY);
  EXPECT_EQ(highScoreScreen.scoreScreenState, kScoresLocalTable);
  t.ClickAndFrame(kBackX, kLowButtonsY);
  EXPECT_EQ(program.sceneNumber, kSceneOptions);
  // Back sets the music fade to -1, whereas the view-only Esc exit earlier left the fade
  // unchanged.
  EXPECT_EQ(transition.musicFade, -1);
}

// Both sources go through the same steps and expect the same screens.
TEST_F(HighScoresTest, UserFolderSetGetsNoPostingAndNoOnlineTable) { CommunitySetScores(*this, kBoardSourceUser); }
TEST_F(HighScoresTest, WorkshopSetGetsNoPostingAndNoOnlineTable) { CommunitySetScores(*this, kBoardSourceWorkshop); }

TEST_F(HighScoresTest, TypingOverDoneEntersTheWholeNameOnce) {
  StartOnSelection();
  EnterScores({{1550, 0}});
  // The pointer rests on Done while the name is typed, so each key must reach the name and never
  // press the hovered button.
  d.MoveMouse(kDoneX, kDoneY);
  TypeEach("Ann");
  EXPECT_EQ(menuButtons.hoveredButton, kButtonDone);
  EXPECT_EQ(highScoreScreen.entryPlayer, 0);
  EXPECT_EQ(highScoreScreen.typedName, "Ann");
  KeyFrame(plat::kKeyEnter);
  EXPECT_EQ(highScoreScreen.highScores[0].name, "Ann");
  int rows = 0;
  for (const HighScoreEntry& row : highScoreScreen.highScores) rows += row.isNew;
  // Exactly one row carries the new mark after a single entry.
  EXPECT_EQ(rows, 1);

  // Clicking "Done" enters the name too.
  LeaveToSelection();
  // The score 1560 beats Ann's 1550, so Di takes index 0 and Ann moves down to index 1.
  EnterScores({{1560, 0}});
  TypeEach("Di");
  ClickAndFrame(kDoneX, kDoneY);
  EXPECT_EQ(highScoreScreen.highScores[0].name, "Di");
  EXPECT_EQ(highScoreScreen.highScores[1].name, "Ann");
}

TEST_F(HighScoresTest, AClickOnDoneInTheFirstFrameNeverEntersAStaleScore) {
  StartOnSelection();
  highScoreScreen.entryPlayerScore = 77777;  // what an earlier visit left
  optionsScreen.playerCount = 1;
  playerSlots[0].run.score = 1550;
  playerSlots[0].board = 0;
  // The scene number is set directly, so the click is taken in the very frame the scene is first
  // entered.
  program.sceneNumber = kSceneHighScores;
  d.Click(kDoneX, kDoneY);
  d.Frame();
  ASSERT_EQ(program.previousScene, kSceneHighScores);
  for (const HighScoreEntry& row : highScoreScreen.highScores) EXPECT_NE(row.score, 77777);
  // The click entered the empty name with this player's own score.
  EXPECT_EQ(highScoreScreen.highScores[0].score, 1550);
  EXPECT_EQ(highScoreScreen.highScores[0].name, "");
}

TEST_F(HighScoresTest, LongNamesStopAtNinetyFiveBytesAndReloadIntact) {
  StartOnSelection();
  EnterScores({{1550, 0}});
  std::string typed;
  // The name is 200 letters, a to z repeated; only the first 95 bytes are kept, and a fresh visit
  // reads those same 95 back from the file.
  for (int i = 0; i < 200; ++i) typed += char('a' + i % 26);
  TypeEach(typed);
  EXPECT_EQ(highScoreScreen.typedName, typed.substr(0, 95));
  KeyFrame(plat::kKeyEnter);
  LeaveToSelection();
  EnterScores({});
  EXPECT_EQ(highScoreScreen.highScores[0].name, typed.substr(0, 95));  // the checksum held
  EXPECT_EQ(highScoreScreen.highScores[0].score, 1550);
}

TEST_F(HighScoresTest, NameCharactersAndBackspace) {
  StartOnSelection();
  EnterScores({{1550, 0}});
  KeyFrame(plat::kKeyBackspace);  // on an empty name: nothing
  EXPECT_EQ(highScoreScreen.typedName, "");
  EXPECT_EQ(highScoreScreen.scoreScreenState, kScoresNameEntry);
  TypeEach("\xC3\xA4");  // 'ä' in UTF-8
  // The two UTF-8 bytes are stored as the single byte 0xE4.
  EXPECT_EQ(highScoreScreen.typedName, "\xE4");
  TypeEach("\xC3\xA9");  // 'é': refused
  TypeEach("!?@#_/");    // refused
  // Å, Ö, space, apostrophe, hyphen, full stop, comma and digits are all accepted.
  TypeEach("\xC3\x85\xC3\x96 O'Neil-Jr.,9");
  EXPECT_EQ(highScoreScreen.typedName, "\xE4\xC5\xD6 O'Neil-Jr.,9");
  KeyFrame(plat::kKeyBackspace);
  // Each Backspace here removes one byte, dropping '9' and then ','.
  KeyFrame(plat::kKeyBackspace);
  EXPECT_EQ(highScoreScreen.typedName, "\xE4\xC5\xD6 O'Neil-Jr.");
  KeyFrame(plat::kKeyEnter);
  EXPECT_EQ(highScoreScreen.highScores[0].name, "\xE4\xC5\xD6 O'Neil-Jr.");
}

// The names in a folder.
std::set<std::string> Names(const boost::filesystem::path& folder) {
  std::set<std::string> names;
  for (boost::filesystem::directory_iterator it(folder), end; it != end; ++it)
    names.insert(it->path().filename().string());
  return names;
}

mode_t ModeOf(const boost::filesystem::path& path) {
  struct stat st;
  // Only the permission bits are kept; a failed stat gives 0, which matches neither mode checked
  // below (0600, 0444).
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The names of a table file's rows, empty when it is no table.
std::vector<std::string> StoredNames(const boost::filesystem::path& path) {
  const std::vector<uint8_t> bytes = ReadBytes(path);
  HighScoreEntry rows[kHighScoreRows];
  if (!ReadHighScoreTable(bytes.data(), bytes.size(), rows)) return {};
  std::vector<std::string> names;
  for (const HighScoreEntry& row : rows) names.push_back(row.name);
  return names;
}

TEST_F(HighScoresTest, AFolderAtTheTablesPlaceIsKeptAsideAndTheTableSaved) {
  StartOnSelection();
  // A folder with content stands where the table file goes.
  boost::filesystem::create_directories(ScoreFile() / "inside");
  EnterScores({{1550, 0}});
  TypeEach("Ed");
  KeyFrame(plat::kKeyEnter);
  EXPECT_EQ(highScoreScreen.highScores[0].name, "Ed");
  // The folder, whole, under a name of its own; the table takes its place.
  const boost::filesystem::path kept = ScoreFile().string() + ".bak";
  EXPECT_TRUE(boost::filesystem::is_directory(kept / "inside"));
  ASSERT_TRUE(boost::filesystem::is_regular_file(boost::filesystem::symlink_status(ScoreFile())));
  const std::vector<std::string> stored = StoredNames(ScoreFile());
  ASSERT_FALSE(stored.empty());
  EXPECT_EQ(stored[0], "Ed");
  // Only the table and the kept folder remain, with no temporary or other files beside them.
  EXPECT_EQ(Names(ScoreFile().parent_path()), (std::set<std::string>{"Castle.hsc", "Castle.hsc.bak"}));
  d.Frame();
  EXPECT_EQ(highScoreScreen.scoreScreenState, kScoresAskToPost);
  // No message box may appear; the first box's text is streamed only when the check fails, that
  // is, only when a box exists.
  EXPECT_TRUE(d.Boxes().empty()) << d.Boxes()[0].text;
}

TEST_F(HighScoresTest, ATableLinkedIntoAnotherFolderIsWrittenThereAndStaysALink) {
  StartOnSelection();
  // The player keeps the table in a folder of their own (synced, say), at
  // a mode of their choosing, and links it where the game looks.
  const boost::filesystem::path elsewhere = MakeTempDir("synced") / "Castle.hsc";
  HighScoreEntry sample[kHighScoreRows];
  ResetHighScoreTable(sample);
  sample[0] = {5000, "Ann", 2, 0};
  WriteBytes(elsewhere, WriteHighScoreTable(sample));
  ASSERT_EQ(::chmod(elsewhere.c_str(), 0600), 0);
  boost::filesystem::create_directories(ScoreFile().parent_path());
  // The game's path becomes a symlink to the player's own file.
  boost::filesystem::create_symlink(elsewhere, ScoreFile());

  EnterScores({{1550, 0}});
  EXPECT_EQ(highScoreScreen.highScores[0].name, "Ann");
  // Ann's 5000 stays on top; 1550 beats the default 1500 and lands at index 1.
  TypeEach("Ed");
  KeyFrame(plat::kKeyEnter);
  // After the save the link is still a link and points to the same target, so the write went
  // through it.
  EXPECT_TRUE(boost::filesystem::is_symlink(boost::filesystem::symlink_status(ScoreFile())));
  EXPECT_EQ(boost::filesystem::read_symlink(ScoreFile()), elsewhere);
  const std::vector<std::string> stored = StoredNames(elsewhere);
  ASSERT_GE(stored.size(), 2u);
  EXPECT_EQ(stored[0], "Ann");
  EXPECT_EQ(stored[1], "Ed");
  // The target keeps mode 0600, and neither folder gains a backup or temporary file.
  EXPECT_EQ(ModeOf(elsewhere), 0600u);
  EXPECT_EQ(Names(ScoreFile().parent_path()), std::set<std::string>{"Castle.hsc"});
  EXPECT_EQ(Names(elsewhere.parent_path()), std::set<std::string>{"Castle.hsc"});
}

TEST_F(HighScoresTest, ATableThePlayerMadeReadOnlyIsLeftAsItWasAndThePlayerIsTold) {
  StartOnSelection();
  HighScoreEntry sample[kHighScoreRows];
  ResetHighScoreTable(sample);
  sample[0] = {5000, "Ann", 2, 0};
  const std::vector<uint8_t> before = WriteHighScoreTable(sample);
  WriteBytes(ScoreFile(), before);
  // Mode 0444 leaves the file readable but not writable.
  ASSERT_EQ(::chmod(ScoreFile().c_str(), 0444), 0);
  // The player's own file in the player's own folder: only its mode stops
  // a save.
  const PlayerMayEnter enter;
  PlayerMayEnter::GiveAway(ScoreFile().parent_path());
  EnterScores({{1550, 0}});

  // Fixed char arrays, not strings, carry the results out of the lambda; snprintf cuts the box
  // text at 511 bytes and the name at 15.
  struct Seen {
    int boxes = 0;
    char text[512] = {};
    char name[16] = {};
    int state = -1;
  } seen;
  ASSERT_TRUE(RunAsPlayer(
      [&] {
        Seen r;
        TypeEach("Ed");
        KeyFrame(plat::kKeyEnter);
        d.Frame();
        r.boxes = static_cast<int>(d.Boxes().size());
        if (!d.Boxes().empty()) std::snprintf(r.text, sizeof r.text, "%s", d.Boxes()[0].text.c_str());
        std::snprintf(r.name, sizeof r.name, "%s", highScoreScreen.highScores[1].name.c_str());
        r.state = highScoreScreen.scoreScreenState;
        return r;
      },
      seen));
  EXPECT_EQ(seen.boxes, 1);
  // The message gives the system's reason and then, on a second line, the path.
  EXPECT_EQ(std::string(seen.text), "Could not save the high scores: Permission denied!\n" + ScoreFile().string());
  EXPECT_EQ(std::string(seen.name), "Ed") << "the table in memory has the row";
  EXPECT_EQ(seen.state, kScoresAskToPost) << "the scene goes on";
  // The file keeps its bytes and its mode 0444, stays a plain file, and gets nothing added beside
  // it.
  EXPECT_EQ(ReadBytes(ScoreFile()), before);
  EXPECT_EQ(ModeOf(ScoreFile()), 0444u);
  EXPECT_TRUE(boost::filesystem::is_regular_file(boost::filesystem::symlink_status(ScoreFile())));
  EXPECT_EQ(Names(ScoreFile().parent_path()), std::set<std::string>{"Castle.hsc"});
}

TEST_F(HighScoresTest, ScoresFolderThatCannotBeMadeIsReportedAndTheSceneGoesOn) {
  StartOnSelection();
  // A one-byte file named Scores blocks the folder; the scene reports this in the debug text,
  // still takes a name, and leaves the blocking file as it was.
  WriteBytes(savedGamesFolder / "Scores", {'x'});  // a file where the folder goes
  EnterScores({{1550, 0}});
  EXPECT_NE(d.DebugText().find("Error creating scores folder: "), std::string::npos);
  EXPECT_EQ(highScoreScreen.scoreScreenState, kScoresNameEntry);
  TypeEach("Fa");
  KeyFrame(plat::kKeyEnter);
  EXPECT_EQ(highScoreScreen.highScores[0].name, "Fa");
  EXPECT_EQ(ReadBytes(savedGamesFolder / "Scores"), std::vector<uint8_t>{'x'});
}

TEST_F(HighScoresTest, WithoutASavedGamesFolderNothingIsReadOrWritten) {
  StartOnSelection();
  const boost::filesystem::path saved = savedGamesFolder;
  // With the folder path cleared, the scene has no file path at all.
  savedGamesFolder.clear();
  EnterScores({{1550, 0}});
  EXPECT_TRUE(highScoreScreen.scoreFilePath.empty());
  TypeEach("Gus");
  KeyFrame(plat::kKeyEnter);
  EXPECT_EQ(highScoreScreen.highScores[0].name, "Gus");
  // Neither the old folder nor the working directory gets a table, so the entry stays in memory
  // only.
  EXPECT_FALSE(boost::filesystem::exists(saved / "Scores" / "Castle.hsc"));
  EXPECT_FALSE(boost::filesystem::exists("Scores"));
  EXPECT_FALSE(boost::filesystem::exists("Castle.hsc"));
}

TEST_F(HighScoresTest, ABackslashedWorkshopNameKeepsItsTableInsideScores) {
  StartOnSelection();
  // With POSIX paths the backslashes are plain name characters, so the table is one file named
  // ..\..\x.hsc inside Scores, and nothing lands one or two folders up.
  const boost::filesystem::path odd = d.Folder() / "ws" / "..\\..\\x.bdz";
  boardSetSelect.boardSetEntries[0].path = odd;
  EnterScores({{1450, 0}});
  EXPECT_EQ(highScoreScreen.scoreFilePath, savedGamesFolder / "Scores" / "..\\..\\x.hsc");
  TypeEach("Hal");
  KeyFrame(plat::kKeyEnter);
  EXPECT_TRUE(boost::filesystem::is_regular_file(savedGamesFolder / "Scores" / "..\\..\\x.hsc"));
  EXPECT_FALSE(boost::filesystem::exists(savedGamesFolder.parent_path() / "x.hsc"));
  EXPECT_FALSE(boost::filesystem::exists(savedGamesFolder / "x.hsc"));

  // An empty list: no table file at all.
  LeaveToSelection();
  // With no list entries there is no set to name a table after, so no path is made.
  boardSetSelect.boardSetEntries.clear();
  EnterScores({{1450, 0}});
  EXPECT_TRUE(highScoreScreen.scoreFilePath.empty());
}

TEST_F(HighScoresTest, BoardsBeyondTheSetShowWon) {
  StartOnSelection();
  HighScoreEntry table[kHighScoreRows];
  ResetHighScoreTable(table);
  table[0] = {9000, "Ivy", 2, 0};  // the fixture set has one board
  table[1] = {8000, "Jon", 1, 0};
  WriteBytes(ScoreFile(), WriteHighScoreTable(table));
  EnterScores({});
  const int32_t pitch = sysFont.lineHeight + 7;
  // A board number greater than the set's single board shows "Won!": Ivy's 2 in the first row at
  // 261 + pitch, while Jon's 1 in the next row shows as the number.
  EXPECT_TRUE(TextShown(sysFont, "Won!", 261 + pitch, 910));
  EXPECT_FALSE(TextShown(sysFont, "Won!", 261 + 2 * pitch, 910));
  EXPECT_TRUE(TextShown(sysFont, "1", 261 + 2 * pitch, 910));
}

TEST_F(HighScoresTest, ButtonsAndKeysOfTheLocalTable) {
  StartOnSelection();
  EnterScores({});
  ClearSounds();
  // A key other than Esc does nothing, a click beside the buttons neither.
  TypeEach("q");
  ClickAndFrame(1100, 100);
  EXPECT_EQ(program.sceneNumber, kSceneHighScores);
  EXPECT_EQ(highScoreScreen.scoreScreenState, kScoresLocalTable);
  EXPECT_EQ(CountSound(kSoundLock), 0);
  ClickAndFrame(kBackX, kLowButtonsY);
  EXPECT_EQ(program.sceneNumber, kSceneOptions);
  // Back leaves to the options scene with the music fade at -1 and a single lock sound.
  EXPECT_EQ(transition.musicFade, -1);
  EXPECT_EQ(CountSound(kSoundLock), 1);
}

}  // namespace
}  // namespace vantrel::test
