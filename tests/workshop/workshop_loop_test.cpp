// The whole Workshop loop over the local service, as a player goes through
// it: a board set uploaded through the helper's dialog, subscribed with
// VantrelSubscriptions, and found in the game's board-set list at the next
// start; after the subscription ends it is gone from the list again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>

#include "community/community_manager_steam.h"
#include "community/workshop_id.h"
#include "game/scenes/board_set_select.h"
#include "game/support/front_end_support.h"
#include "platform/headless/headless_dialog.h"
#include "platform/headless/headless_file_dialog.h"
#include "platform/steam/fake.h"
#include "platform/steam/steam.h"
#include "support/test_support.h"
#include "workshop/subscriptions.h"
#include "workshop/workshop_helper.h"

namespace fs = boost::filesystem;
namespace steam = plat::steam;

namespace {

class WorkshopLoopTest : public vantrel::test::FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    // The game driver chose the fake service; the loop runs on the local one.
    steam::UseBackend(steam::Backend::Local);
    root = vantrel::test::MakeTempDir("community-store");
    ASSERT_EQ(setenv("VANTREL_COMMUNITY_ROOT", root.c_str(), 1), 0);
  }
  void TearDown() override {
    FrontEndTest::TearDown();
    steam::fake::Reset();
    steam::UseBackend(steam::Backend::Fake);
    unsetenv("VANTREL_COMMUNITY_ROOT");
  }

  // Chooses the folder in the helper, types the title, presses Upload and
  // lets the upload end; the id the helper kept in the folder.
  static uint64_t Upload(const fs::path& folder, const std::string& title) {
    plat::headless::HeadlessDialogSystem dialogs;
    plat::headless::HeadlessFileDialogs files;
    CommunityManagerSteam manager(kVantrelAppId);
    WorkshopHelper helper(&manager);
    manager.SetMessageCallback([&](const char* text) { helper.LogAppend(text); });
    auto* dialog = static_cast<plat::headless::HeadlessDialog*>(
        dialogs.CreateModeless(helper.DialogDescription(), nullptr));
    dialogs.DispatchAll();
    files.QueueChoose(folder);
    EXPECT_TRUE(dialog->Click(workshop::kIdSelectFolder));
    dialogs.DispatchAll();
    EXPECT_TRUE(dialog->Type(workshop::kIdTitle, title));
    EXPECT_TRUE(dialog->Click(workshop::kIdUpload));
    for (int tick = 0; tick < 4; ++tick) {
      dialogs.AdvanceTime(workshop::kTimerPeriodMs);
      dialogs.DispatchAll();
    }
    EXPECT_FALSE(helper.IsUploading());
    EXPECT_NE(helper.LogText().find("Workshop upload succeeded!"), std::string::npos) << helper.LogText();
    manager.SetMessageCallback(CommunityManager::MessageCallback());
    uint64_t id = 0;
    EXPECT_EQ(ReadWorkshopIdFile(folder, id), WorkshopIdFileRead::kOk);
    return id;
  }

  static int Subscriptions(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int status = RunSubscriptions(args, out, err);
    EXPECT_EQ(err.str(), "");
    return status;
  }

  // The game started afresh, in its board-set list.
  void StartGameInTheList() {
    if (d.Running()) d.Finish();
    Prepare();
    ASSERT_EQ(d.StartUp(), std::nullopt);
    d.Frame();
    Settle();
    Enter(kSceneBoardSetSelect);
  }

  // The rows of the list that come from the Workshop.
  static std::vector<const BoardSetEntry*> WorkshopRows() {
    std::vector<const BoardSetEntry*> rows;
    for (const BoardSetEntry& e : boardSetSelect.boardSetEntries) {
      if (e.source == 2) rows.push_back(&e);
    }
    return rows;
  }

  fs::path root;
};

TEST_F(WorkshopLoopTest, AnUploadedSetIsListedOnceSubscribedAndGoneOnceTheSubscriptionEnds) {
  // The author's folder: a set made in the editor and a preview picture.
  const fs::path folder = vantrel::test::MakeTempDir("Brick Garden");
  vantrel::test::SetSpec spec;
  spec.title = "Twelve Gardens";
  vantrel::test::WriteSet(folder / "Gardens.bdz", spec);
  std::ofstream((folder / "preview.png").string(), std::ios::binary) << std::string("\x89PNG\r\n\x1a\n", 8);

  const uint64_t id = Upload(folder, "Brick Garden");
  ASSERT_NE(id, 0u);

  // Uploaded but not subscribed: the game does not list it.
  StartGameInTheList();
  EXPECT_TRUE(WorkshopRows().empty());

  ASSERT_EQ(Subscriptions({"subscribe", std::to_string(id)}), kSubscriptionsOk);
  StartGameInTheList();
  const std::vector<const BoardSetEntry*> rows = WorkshopRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]->title, "Twelve Gardens");
  EXPECT_EQ(rows[0]->pack, "Brick Garden");  // the item's title
  EXPECT_EQ(rows[0]->path.filename(), "Gardens.bdz");
  EXPECT_TRUE(fs::equivalent(rows[0]->path.parent_path(), root / "workshop" / std::to_string(id) / "content"));

  ASSERT_EQ(Subscriptions({"unsubscribe", std::to_string(id)}), kSubscriptionsOk);
  StartGameInTheList();
  EXPECT_TRUE(WorkshopRows().empty());
}

}  // namespace
