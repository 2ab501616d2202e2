// The community service: call-result rules, callbacks, stats, leaderboards,
// Workshop items and dumps, on the local service (a store in the test's
// temporary home) and on the scripted fake.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/debug.h"
#include "platform/steam/fake.h"
#include "platform/steam/steam.h"
#include "platform/steam/store.h"
#include "support/read_failure.h"
#include "support/test_support.h"

namespace fs = boost::filesystem;
namespace st = plat::steam;

namespace {

// The application id the tests start sessions with; kApp + 1 stands for a second application,
// whose stats, items and updates must stay apart from these.
constexpr st::AppId kApp = 4242;

// Read from the environment on each call, so a test that changes VANTREL_COMMUNITY_ROOT sees the
// new value; SetUp removes this folder before each test.
fs::path StoreRoot() { return fs::path(std::getenv("VANTREL_COMMUNITY_ROOT")); }

// The one file under the store root whose name starts with prefix.
fs::path StoreFile(const std::string& prefix) {
  // Stays empty until a match is seen. A second match fails the first expectation, names both
  // paths, and keeps the later one. With no match the second expectation fails and an empty path
  // is returned.
  fs::path found;
  // Walks the whole tree, so a match in any user's folder or any item folder counts. A short
  // prefix such as "s" matches every regular file whose name starts with it.
  for (auto& e : fs::recursive_directory_iterator(StoreRoot()))
    if (fs::is_regular_file(e.path()) && e.path().filename().string().rfind(prefix, 0) == 0) {
      EXPECT_TRUE(found.empty()) << found << " and " << e.path();
      found = e.path();
    }
  EXPECT_FALSE(found.empty()) << prefix;
  return found;
}

// Counts occurrences, overlapping ones included, because each search restarts one character after
// the last hit: Count("aaa", "aa") is 2. Tests use it to check that a message was logged once.
std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Binary mode keeps the bytes as they are, so comparisons with stored files are exact. A file that
// cannot be opened yields an empty string.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p.string(), std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Creates missing parent folders first, so it can write into a folder the service has not made
// yet, such as a new content tree. An existing file is replaced whole.
void WriteAll(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p.string(), std::ios::binary);
  out << text;
}

class SteamService : public ::testing::Test {
 protected:
  // The variables the service reads to be switched off and to locate the store. SetUp saves them
  // and TearDown puts them back, so a test may set or unset them freely.
  static constexpr const char* kEnvironment[] = {"VANTREL_COMMUNITY", "VANTREL_COMMUNITY_ROOT", "XDG_DATA_HOME"};
  // One saved value per variable, with nullopt for a variable that was unset, so TearDown unsets
  // it again instead of setting it to an empty string. It starts empty for each test because gtest
  // builds a new fixture object per test.
  std::vector<std::pair<std::string, std::optional<std::string>>> environment_;

  // Each test starts from an empty store and the test program's own
  // environment, whatever the tests before it in this process left.
  void SetUp() override {
    for (const char* name : kEnvironment) {
      const char* value = std::getenv(name);
      environment_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    // The fake's seeds, scripts, counters and call log are cleared, then the store folder is
    // removed and the local backend chosen. No test inherits another's queued results or stored
    // files.
    st::fake::Reset();
    fs::remove_all(StoreRoot());
    st::UseBackend(st::Backend::Local);
  }
  void TearDown() override {
    // The session ends before the fake is cleared and the environment restored, the reverse of
    // SetUp's order.
    st::Shutdown();
    st::fake::Reset();
    for (const auto& [name, value] : environment_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }
  // Init and the first stats delivery, as the community layer does them.
  void StartOnline(st::Backend backend = st::Backend::Local) {
    // The backend must be chosen before Init. RequestCurrentStats only asks; the stats become
    // readable once RunCallbacks delivers UserStatsReceived.
    st::UseBackend(backend);
    ASSERT_TRUE(st::Init(kApp));
    ASSERT_TRUE(st::RequestCurrentStats());
    st::RunCallbacks();
  }
  void Restart() {
    // Keeps the backend the test chose, so a fake-backed test restarts on the fake. Values that
    // were set but not stored are gone afterwards.
    st::Shutdown();
    StartOnline(st::CurrentBackend());
  }
};

// Waits for one result of type T; tells whether it came and with which flag.
template <class T>
struct Waiter {
  // Holds at most one pending call. Watching a new handle replaces the old one, and the old one's
  // result is then dropped.
  st::CallResult<T> call;
  // Number of deliveries, so tests can check that a result came exactly once or has not come yet.
  int calls = 0;
  // The handler's failed flag from the last delivery; true marks an I/O failure, which arrives
  // with a zeroed record.
  bool io = false;
  // Value-initialised, so a Waiter with nothing delivered reads as zeroes, e.g. found false and
  // leaderboard 0.
  T last{};
  bool Watch(st::CallHandle h) {
    // Set returns false for handle 0, for a handle that is unknown or already delivered, and for a
    // handle of another result type. Watch passes that on so callers can assert it.
    return call.Set(h, [this](const T& r, bool failed) {
      ++calls;
      io = failed;
      last = r;
    });
  }
};

// ------------------------------------------------------------------ offline

TEST_F(SteamService, OfflineWhenSwitchedOffEveryCallFailsCleanly) {
  // "off" switches the service off for both backends. Every call below must fail without touching
  // its out parameters.
  setenv("VANTREL_COMMUNITY", "off", 1);
  for (st::Backend b : {st::Backend::Local, st::Backend::Fake}) {
    st::UseBackend(b);
    EXPECT_FALSE(st::Init(kApp));
    EXPECT_FALSE(st::IsInitialized());
    st::RunCallbacks();
    EXPECT_FALSE(st::HasInterface(st::Interface::UserStats));
    EXPECT_FALSE(st::RequestCurrentStats());
    EXPECT_FALSE(st::StoreStats());
    EXPECT_FALSE(st::ResetAllStats(true));
    // Sentinels: a failing getter must leave them as they are, which is checked after the calls.
    std::int32_t i = 7;
    float f = 7;
    bool a = true;
    EXPECT_FALSE(st::GetStat("wins", &i));
    EXPECT_FALSE(st::GetStat("time", &f));
    EXPECT_FALSE(st::SetStat("wins", 1));
    EXPECT_FALSE(st::SetStat("time", 1.0f));
    EXPECT_FALSE(st::UpdateAvgRateStat("rate", 1.0f, 1.0));
    EXPECT_FALSE(st::GetAchievement("ach", &a));
    EXPECT_FALSE(st::SetAchievement("ach"));
    EXPECT_EQ(i, 7);
    EXPECT_TRUE(a);
    // Calls that start asynchronous work return handle 0 when offline, so nothing is queued for
    // delivery.
    EXPECT_EQ(st::FindLeaderboard("board"), 0u);
    EXPECT_EQ(st::UploadLeaderboardScore(1, st::UploadMethod::KeepBest, 5, nullptr, 0), 0u);
    EXPECT_EQ(st::DownloadLeaderboardEntries(1, st::DataRequest::Global, 0, 15), 0u);
    st::LeaderboardEntryRecord rec;
    EXPECT_FALSE(st::GetDownloadedLeaderboardEntry(1, 0, &rec, nullptr, 0));
    EXPECT_EQ(st::GetPersonaName(), "");
    // An unknown friend reads as "[unknown]" rather than an empty name, offline as well as online.
    EXPECT_EQ(st::GetFriendPersonaName(99), "[unknown]");
    EXPECT_FALSE(st::RequestUserInformation(99, true));
    EXPECT_EQ(st::GetCurrentGameLanguage(), "");
    EXPECT_EQ(st::GetNumSubscribedItems(), 0u);
    st::ItemId ids[4] = {};
    EXPECT_EQ(st::GetSubscribedItems(ids, 4), 0u);
    EXPECT_EQ(st::GetItemState(5), 0u);
    // The install-folder buffer keeps its contents when the query fails.
    char folder[64] = "x";
    EXPECT_FALSE(st::GetItemInstallInfo(5, nullptr, folder, sizeof folder, nullptr));
    EXPECT_STREQ(folder, "x");
    EXPECT_EQ(st::RequestUGCDetails(5, 60), 0u);
    EXPECT_EQ(st::CreateItem(kApp, st::ItemType::Community), 0u);
    EXPECT_EQ(st::StartItemUpdate(kApp, 5), 0u);
    EXPECT_FALSE(st::SetItemTitle(1, "t"));
    EXPECT_EQ(st::SubmitItemUpdate(1, nullptr), 0u);
    st::CallResult<st::CreateItemResult> cr;
    // Handle 0 is refused and leaves the CallResult idle.
    EXPECT_FALSE(cr.Set(0, nullptr));
    EXPECT_FALSE(cr.IsActive());
  }
  // Unset before the store check; TearDown would restore it anyway.
  unsetenv("VANTREL_COMMUNITY");
  EXPECT_FALSE(fs::exists(StoreRoot() / "users"));  // offline writes nothing
}

TEST_F(SteamService, FakeInitFailureAndMissingInterfaces) {
  st::UseBackend(st::Backend::Fake);
  // A scripted Init failure. Clearing the script lets the next Init succeed in the same process.
  st::fake::SetInitFails(true);
  EXPECT_FALSE(st::Init(kApp));
  st::fake::SetInitFails(false);
  ASSERT_TRUE(st::Init(kApp));
  EXPECT_TRUE(st::HasInterface(st::Interface::User));
  // Turning off one interface fails only the calls through it: CreateItem returns 0 while
  // UserStats stays available, and turning Ugc back on restores CreateItem.
  st::fake::SetInterfaceAvailable(st::Interface::Ugc, false);
  EXPECT_FALSE(st::HasInterface(st::Interface::Ugc));
  EXPECT_EQ(st::CreateItem(kApp, st::ItemType::Community), 0u);
  EXPECT_TRUE(st::HasInterface(st::Interface::UserStats));
  st::fake::SetInterfaceAvailable(st::Interface::Ugc, true);
  EXPECT_NE(st::CreateItem(kApp, st::ItemType::Community), 0u);
}

// ------------------------------------------------------------------ delivery rules

TEST_F(SteamService, ResultsAndCallbacksArriveOnlyInsideRunCallbacks) {
  // Init alone, without StartOnline, so stats have not arrived yet.
  ASSERT_TRUE(st::Init(kApp));
  st::Callback<st::UserStatsReceived> received;
  int got = 0;
  st::UserStatsReceived seen;
  received.Register([&](const st::UserStatsReceived& r) {
    ++got;
    seen = r;
  });
  ASSERT_TRUE(st::RequestCurrentStats());
  std::int32_t v = 0;
  EXPECT_FALSE(st::GetStat("wins", &v)) << "stats are not readable before they arrived";
  // The find result is queued at call time. Neither it nor the stats callback runs until
  // RunCallbacks.
  Waiter<st::LeaderboardFindResult> find;
  ASSERT_TRUE(find.Watch(st::FindLeaderboard("level")));
  EXPECT_EQ(got, 0);
  EXPECT_EQ(find.calls, 0);
  EXPECT_TRUE(find.call.IsActive());
  // One run delivers both the UserStatsReceived callback and the pending find result. Afterwards
  // the stats are readable and the CallResult is idle.
  st::RunCallbacks();
  EXPECT_EQ(got, 1);
  EXPECT_EQ(seen.gameId, kApp);
  EXPECT_EQ(seen.result, st::kResultOk);
  EXPECT_EQ(seen.user, st::CurrentUser());
  EXPECT_EQ(find.calls, 1);
  EXPECT_FALSE(find.io);
  EXPECT_TRUE(find.last.found);
  EXPECT_NE(find.last.leaderboard, 0u);
  EXPECT_FALSE(find.call.IsActive());
  EXPECT_TRUE(st::GetStat("wins", &v));
  // The second run finds nothing left for the find call.
  st::RunCallbacks();
  EXPECT_EQ(find.calls, 1) << "a result is delivered once";
}

TEST_F(SteamService, ANewCallReplacesThePendingOneAndItsResultIsDropped) {
  StartOnline();
  Waiter<st::LeaderboardFindResult> find;
  // Both calls are issued before either is watched, and each gets its own nonzero handle.
  st::CallHandle first = st::FindLeaderboard("a");
  st::CallHandle second = st::FindLeaderboard("b");
  ASSERT_NE(first, 0u);
  ASSERT_NE(second, first);
  ASSERT_TRUE(find.Watch(first));
  // Watching the second handle replaces the first. The first result then has no watcher when it
  // arrives and is counted as dropped, on the local backend too.
  ASSERT_TRUE(find.Watch(second));
  EXPECT_EQ(find.call.Handle(), second);
  st::RunCallbacks();
  EXPECT_EQ(find.calls, 1);
  EXPECT_EQ(st::fake::DroppedResultCount(), 1);
  // the handle of "b" (the second board opened) came back
  EXPECT_EQ(find.last.leaderboard, 2u);
}

TEST_F(SteamService, HandlersThatStartCallsSeeTheirResultsOnTheNextRun) {
  StartOnline();
  st::CallResult<st::LeaderboardFindResult> find;
  Waiter<st::LeaderboardScoreUploaded> upload;
  bool inside = true;
  // The handler starts an upload. That result is queued during this run and must not be delivered
  // in the same RunCallbacks.
  ASSERT_TRUE(find.Set(st::FindLeaderboard("chain"), [&](const st::LeaderboardFindResult& r, bool) {
    EXPECT_FALSE(find.IsActive()) << "the call is done once its handler runs";
    EXPECT_TRUE(upload.Watch(st::UploadLeaderboardScore(r.leaderboard, st::UploadMethod::KeepBest, 10, nullptr, 0)));
    inside = false;
  }));
  // After the first run the handler has run, so inside is false, but the upload result is still
  // waiting. The second run delivers it.
  st::RunCallbacks();
  EXPECT_FALSE(inside);
  EXPECT_EQ(upload.calls, 0);
  st::RunCallbacks();
  EXPECT_EQ(upload.calls, 1);
  EXPECT_TRUE(upload.last.success);

  // one object may watch its next call from inside its own handler
  st::CallResult<st::UgcDetailsResult> details;
  std::vector<st::ItemId> arrived;
  // Declared before being assigned, so the lambda can hand itself to details.Set from inside its
  // own call.
  std::function<void(const st::UgcDetailsResult&, bool)> next;
  next = [&](const st::UgcDetailsResult& r, bool) {
    arrived.push_back(r.details.publishedFileId);
    // Chains three requests: after id 1 arrives it asks for 2, after 2 it asks for 3, and after 3
    // it stops. Each result arrives on the run after it was asked, so five runs give exactly 1, 2,
    // 3.
    if (arrived.size() < 3) {
      // Allowed because the CallResult is already idle when its handler runs.
      EXPECT_TRUE(details.Set(st::RequestUGCDetails(arrived.size() + 1, 60), next));
    }
  };
  ASSERT_TRUE(details.Set(st::RequestUGCDetails(1, 60), next));
  for (int i = 0; i < 5; ++i) st::RunCallbacks();
  EXPECT_EQ(arrived, (std::vector<st::ItemId>{1, 2, 3}));
  EXPECT_FALSE(details.IsActive());
}

TEST_F(SteamService, ScriptsFailTheCallFailTheResultAnswerAndHold) {
  StartOnline(st::Backend::Fake);
  // a failed call gives handle 0 and nothing arrives
  st::fake::FailNextCall(st::CallKind::FindLeaderboard);
  // The scripted failure makes this call return 0 and queue nothing.
  EXPECT_EQ(st::FindLeaderboard("x"), 0u);
  EXPECT_EQ(st::fake::PendingResultCount(), 0);
  // an I/O failure arrives with the flag and a zeroed record
  Waiter<st::LeaderboardFindResult> find;
  // This call succeeds, but its result arrives with failed set. The Waiter sees io true and found
  // false from the zeroed record.
  st::fake::FailNextResult(st::CallKind::FindLeaderboard);
  ASSERT_TRUE(find.Watch(st::FindLeaderboard("x")));
  st::RunCallbacks();
  EXPECT_EQ(find.calls, 1);
  EXPECT_TRUE(find.io);
  EXPECT_FALSE(find.last.found);
  // a queued answer replaces the service's own
  st::fake::QueueResult(st::LeaderboardFindResult{77, true});
  ASSERT_TRUE(find.Watch(st::FindLeaderboard("x")));
  st::RunCallbacks();
  EXPECT_FALSE(find.io);
  EXPECT_EQ(find.last.leaderboard, 77u);
  // held results wait; callbacks still come
  st::fake::HoldResults(true);
  st::Callback<st::PersonaStateChange> persona;
  int names = 0;
  persona.Register([&](const st::PersonaStateChange&) { ++names; });
  ASSERT_TRUE(find.Watch(st::FindLeaderboard("late")));
  ASSERT_TRUE(st::RequestUserInformation(5, true));
  st::RunCallbacks();
  st::RunCallbacks();
  EXPECT_EQ(names, 1);
  // Two finds were delivered before the hold. The third stays pending until the hold is lifted.
  EXPECT_EQ(find.calls, 3 - 1);
  EXPECT_EQ(st::fake::PendingResultCount(), 1);
  // Releasing the hold lets the next run deliver the pending result.
  st::fake::HoldResults(false);
  st::RunCallbacks();
  EXPECT_EQ(find.calls, 3);
  EXPECT_TRUE(find.last.found);
  EXPECT_EQ(st::fake::PendingResultCount(), 0);
}

TEST_F(SteamService, CancelledCreateStillCompletesInTheService) {
  StartOnline();
  Waiter<st::CreateItemResult> create;
  st::CallHandle h = st::CreateItem(kApp, st::ItemType::Community);
  ASSERT_TRUE(create.Watch(h));
  // Cancel drops the watch, not the work: the item is still created, and its result is counted as
  // dropped.
  create.call.Cancel();
  EXPECT_FALSE(create.call.IsActive());
  st::RunCallbacks();
  EXPECT_EQ(create.calls, 0);
  EXPECT_EQ(st::fake::DroppedResultCount(), 1);
  // the item was made all the same: the next create gets the next id
  ASSERT_TRUE(create.Watch(st::CreateItem(kApp, st::ItemType::Community)));
  st::RunCallbacks();
  EXPECT_EQ(create.last.publishedFileId, (st::ItemId(1) << 32) + 2);
  EXPECT_TRUE(st::fake::PeekItem((st::ItemId(1) << 32) + 1, nullptr));
}

TEST_F(SteamService, WatchingRefusesHandlesThatAreNotPending) {
  StartOnline();
  st::CallResult<st::LeaderboardFindResult> find;
  // A handle that was never issued is refused.
  EXPECT_FALSE(find.Set(12345, nullptr));
  st::CallHandle h = st::FindLeaderboard("x");
  st::CallResult<st::CreateItemResult> wrongKind;
  // A find handle cannot be watched by a CallResult of another result type.
  EXPECT_FALSE(wrongKind.Set(h, nullptr));
  st::RunCallbacks();
  // Once RunCallbacks has delivered it, the handle is no longer pending and cannot be watched.
  EXPECT_FALSE(find.Set(h, nullptr)) << "already delivered";
}

TEST_F(SteamService, CallbacksUnregisteredByAHandlerAreNotCalled) {
  StartOnline();
  auto a = std::make_unique<st::Callback<st::PersonaStateChange>>();
  auto b = std::make_unique<st::Callback<st::PersonaStateChange>>();
  int bCalls = 0;
  // a's handler destroys b during dispatch. b is skipped even though the event was queued while b
  // was registered.
  a->Register([&](const st::PersonaStateChange&) { b.reset(); });
  b->Register([&](const st::PersonaStateChange&) { ++bCalls; });
  st::RequestUserInformation(3, true);
  st::RunCallbacks();
  EXPECT_EQ(bCalls, 0);
  // a handler may unregister itself
  a->Register([&](const st::PersonaStateChange&) { a->Unregister(); });
  st::RequestUserInformation(3, true);
  st::RequestUserInformation(3, true);
  st::RunCallbacks();
  EXPECT_FALSE(a->IsRegistered());
}

TEST_F(SteamService, ShutdownInsideAHandlerDropsTheRest) {
  StartOnline();
  int calls = 0;
  st::Callback<st::PersonaStateChange> cb;
  // The handler ends the session mid-dispatch, so the second queued event must not reach it.
  cb.Register([&](const st::PersonaStateChange&) {
    ++calls;
    st::Shutdown();
  });
  st::RequestUserInformation(1, true);
  st::RequestUserInformation(2, true);
  st::RunCallbacks();
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(st::IsInitialized());

  // a restart inside a handler: the old session's events stay dropped
  ASSERT_TRUE(st::Init(kApp));
  calls = 0;
  // The handler ends the session and starts a new one. The second event belonged to the old
  // session, so it is dropped in this run and not delivered by the next one either.
  cb.Register([&](const st::PersonaStateChange&) {
    ++calls;
    st::Shutdown();
    st::Init(kApp);
  });
  st::RequestUserInformation(1, true);
  st::RequestUserInformation(2, true);
  st::RunCallbacks();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(st::IsInitialized());
  st::RunCallbacks();
  EXPECT_EQ(calls, 1);
}

// ------------------------------------------------------------------ stats

TEST_F(SteamService, StatsKeepTheirTypeAndAreStoredPerUserAndApplication) {
  StartOnline();
  std::int32_t i = -1;
  float f = -1;
  // Once stats have arrived, a name that was never set reads as 0 in either type.
  EXPECT_TRUE(st::GetStat("never", &i));
  EXPECT_EQ(i, 0);
  EXPECT_TRUE(st::GetStat("never", &f));
  EXPECT_EQ(f, 0.0f);
  EXPECT_TRUE(st::SetStat("wins", 3));
  EXPECT_TRUE(st::SetStat("distance", 12.5f));
  // The first SetStat fixes a stat's type. wins is now int and refuses the float form; distance is
  // float and refuses the int getter.
  EXPECT_FALSE(st::SetStat("wins", 1.0f)) << "an int stat refuses the float form";
  EXPECT_FALSE(st::GetStat("distance", &i));
  // The average rate sums values and hours: (10 + 20) / (2 + 3) = 6.
  EXPECT_TRUE(st::UpdateAvgRateStat("rate", 10.0f, 2.0));
  EXPECT_TRUE(st::UpdateAvgRateStat("rate", 20.0f, 3.0));
  EXPECT_TRUE(st::GetStat("rate", &f));
  EXPECT_FLOAT_EQ(f, 6.0f);
  // Zero hours is refused, and so is an average-rate update to the int stat wins.
  EXPECT_FALSE(st::UpdateAvgRateStat("rate", 1.0f, 0.0));
  EXPECT_FALSE(st::UpdateAvgRateStat("wins", 1.0f, 1.0));
  // A name must be 1 to kMaxNameLength characters long.
  EXPECT_FALSE(st::SetStat("", 1));
  EXPECT_FALSE(st::SetStat(std::string(st::kMaxNameLength + 1, 'a').c_str(), 1));
  EXPECT_TRUE(st::SetStat(std::string(st::kMaxNameLength, 'a').c_str(), 1));

  // set values are lost without a store
  Restart();
  EXPECT_TRUE(st::GetStat("wins", &i));
  EXPECT_EQ(i, 0);

  // Set again, this time followed by StoreStats.
  EXPECT_TRUE(st::SetStat("wins", 3));
  EXPECT_TRUE(st::SetStat("distance", 12.5f));
  EXPECT_TRUE(st::UpdateAvgRateStat("rate", 10.0f, 2.0));
  EXPECT_TRUE(st::SetAchievement("first"));
  // StoreStats reports through a UserStatsStored callback, delivered in RunCallbacks and carrying
  // the application id.
  st::Callback<st::UserStatsStored> stored;
  st::UserStatsStored seen{};
  stored.Register([&](const st::UserStatsStored& r) { seen = r; });
  EXPECT_TRUE(st::StoreStats());
  st::RunCallbacks();
  EXPECT_EQ(seen.gameId, kApp);
  EXPECT_EQ(seen.result, st::kResultOk);
  // The store counter sits in the fake module but counts stores on the local backend too.
  EXPECT_EQ(st::fake::StoreCount(), 1);
  EXPECT_TRUE(fs::exists(StoreRoot() / "users"));

  // Only stored values come back. rate holds just the stored 10 over 2 hours, so it reads 5
  // instead of 6.
  Restart();
  bool a = false;
  EXPECT_TRUE(st::GetStat("wins", &i));
  EXPECT_EQ(i, 3);
  EXPECT_TRUE(st::GetStat("distance", &f));
  EXPECT_EQ(f, 12.5f);
  EXPECT_TRUE(st::GetStat("rate", &f));
  EXPECT_FLOAT_EQ(f, 5.0f);
  EXPECT_TRUE(st::GetAchievement("first", &a));
  EXPECT_TRUE(a);
  // An achievement that was never set reads as not achieved, yet the call succeeds.
  EXPECT_TRUE(st::GetAchievement("other", &a));
  EXPECT_FALSE(a);

  // another application sees its own stats
  st::Shutdown();
  // Stats are kept per application, so kApp + 1 finds none of kApp's values.
  ASSERT_TRUE(st::Init(kApp + 1));
  st::RequestCurrentStats();
  st::RunCallbacks();
  EXPECT_TRUE(st::GetStat("wins", &i));
  EXPECT_EQ(i, 0);
}

TEST_F(SteamService, ResetAllStatsKeepsOrClearsAchievements) {
  StartOnline();
  // Stored first, so the reset has something on disk to overwrite.
  st::SetStat("wins", 4);
  st::SetAchievement("first");
  st::StoreStats();
  bool a = false;
  std::int32_t i = -1;
  // false zeroes the stats and keeps achievements; true clears achievements as well.
  EXPECT_TRUE(st::ResetAllStats(false));
  EXPECT_TRUE(st::GetStat("wins", &i));
  EXPECT_EQ(i, 0);
  EXPECT_TRUE(st::GetAchievement("first", &a));
  EXPECT_TRUE(a);
  EXPECT_TRUE(st::ResetAllStats(true));
  EXPECT_TRUE(st::GetAchievement("first", &a));
  EXPECT_FALSE(a);
  Restart();  // the reset was written at once
  EXPECT_TRUE(st::GetAchievement("first", &a));
  EXPECT_FALSE(a);
}

TEST_F(SteamService, StatsReceivedForAnotherApplicationDoesNotOpenTheStats) {
  st::UseBackend(st::Backend::Fake);
  // No RequestCurrentStats here: the stats open only through the events posted below.
  ASSERT_TRUE(st::Init(kApp));
  st::Callback<st::UserStatsReceived> cb;
  std::uint64_t game = 0;
  cb.Register([&](const st::UserStatsReceived& r) { game = r.gameId; });
  // Posted for another application. The callback still fires with that game id, but this session's
  // stats stay closed.
  st::fake::PostUserStatsReceived(kApp + 1, st::kResultOk);
  st::RunCallbacks();
  EXPECT_EQ(game, kApp + 1u);
  std::int32_t i = 0;
  EXPECT_FALSE(st::GetStat("wins", &i));
  // A failed result for this application leaves them closed; only the ok result below opens them.
  st::fake::PostUserStatsReceived(kApp, st::kResultFail);
  st::RunCallbacks();
  EXPECT_FALSE(st::GetStat("wins", &i));
  st::fake::PostUserStatsReceived(kApp, st::kResultOk);
  st::RunCallbacks();
  EXPECT_TRUE(st::GetStat("wins", &i));
}

TEST_F(SteamService, FakeSeedsAndPeeksStatsAndLogsCalls) {
  StartOnline(st::Backend::Fake);
  // Seeds go straight into the fake's stats and are readable at once.
  st::fake::SeedStatInt("wins", 9);
  st::fake::SeedStatFloat("time", 1.5f);
  st::fake::SeedAchievement("a1", true);
  std::int32_t i = 0;
  EXPECT_TRUE(st::GetStat("wins", &i));
  EXPECT_EQ(i, 9);
  // Cleared so the log holds only the four calls below, each with its type and arguments; floats
  // appear as 2.5, 3 and 0.5.
  st::fake::ClearCallLog();
  st::SetStat("wins", 2);
  st::SetStat("time", 2.5f);
  st::UpdateAvgRateStat("rate", 3.0f, 0.5);
  st::SetAchievement("a2");
  EXPECT_EQ(st::fake::CallLog(), (std::vector<std::string>{"SetStat int wins 2", "SetStat float time 2.5",
                                                           "UpdateAvgRateStat rate 3 0.5", "SetAchievement a2"}));
  float f = 0;
  // A peek reads the fake's value without a session call. A peek of the wrong type fails, as
  // GetStat does.
  EXPECT_TRUE(st::fake::PeekStatInt("wins", &i));
  EXPECT_EQ(i, 2);
  EXPECT_TRUE(st::fake::PeekStatFloat("time", &f));
  EXPECT_EQ(f, 2.5f);
  EXPECT_FALSE(st::fake::PeekStatInt("time", &i));
  EXPECT_TRUE(st::fake::PeekAchievement("a1"));
  EXPECT_TRUE(st::fake::PeekAchievement("a2"));
  // Nothing stored yet: the Set calls change values but do not count as stores.
  EXPECT_EQ(st::fake::StoreCount(), 0);
  // the fake keeps what was stored across a restart, and writes no files
  st::StoreStats();
  Restart();
  EXPECT_TRUE(st::GetStat("wins", &i));
  EXPECT_EQ(i, 2);
  EXPECT_FALSE(fs::exists(StoreRoot() / "users"));
}

TEST_F(SteamService, DamagedStatsFileReadsAsEmptyAndIsKeptAside) {
  StartOnline();
  st::SetStat("wins", 5);
  st::StoreStats();
  st::Shutdown();
  fs::path file;
  // Finds the stats file under the users folder by its "stats-" prefix.
  for (auto& e : fs::recursive_directory_iterator(StoreRoot() / "users"))
    if (e.path().filename().string().rfind("stats-", 0) == 0) file = e.path();
  ASSERT_FALSE(file.empty());
  std::string good = ReadAll(file);
  std::string bad = good;
  bad[bad.size() - 3] = 'x';  // "5" becomes a bad number
  // The final newline is replaced by an escape the decoder refuses plus a newline. The file then
  // holds two faults and still ends in a line end.
  WriteAll(file, bad.substr(0, bad.size() - 1) + "\\q\n");
  // Loading sets the damaged file aside with a ".damaged" suffix and starts from empty stats.
  StartOnline();
  std::int32_t i = -1;
  EXPECT_TRUE(st::GetStat("wins", &i));
  EXPECT_EQ(i, 0);
  EXPECT_TRUE(fs::exists(file.string() + ".damaged"));
  // The next store writes a fresh file under the old name, and it reads back as 6.
  st::SetStat("wins", 6);
  st::StoreStats();
  Restart();
  EXPECT_TRUE(st::GetStat("wins", &i));
  EXPECT_EQ(i, 6);
}

// Stores "wins" 5 and ends the session; the stats file.
fs::path StoreFiveWins() {
  // Opens a session and delivers the stats as StartOnline does, but as a free function on whatever
  // backend is current (Local after SetUp).
  EXPECT_TRUE(st::Init(kApp));
  EXPECT_TRUE(st::RequestCurrentStats());
  st::RunCallbacks();
  st::SetStat("wins", 5);
  EXPECT_TRUE(st::StoreStats());
  st::Shutdown();
  return StoreFile("stats-");
}

TEST_F(SteamService, EveryDamagedStatsFileIsKeptUnderItsOwnName) {
  const fs::path file = StoreFiveWins();
  // Three different damages are written in turn. Each load sets the current file aside under the
  // next free name: ".damaged", then ".damaged.1", then ".damaged.2".
  const std::string copies[] = {"first damage\n", "second damage\n", "third damage\n"};
  for (const std::string& bytes : copies) {
    WriteAll(file, bytes);
    // Each StartOnline reads the damaged file, and the session ends before the next damage is
    // written.
    StartOnline();
    st::Shutdown();
  }
  EXPECT_EQ(ReadAll(file.string() + ".damaged"), copies[0]);
  EXPECT_EQ(ReadAll(file.string() + ".damaged.1"), copies[1]);
  EXPECT_EQ(ReadAll(file.string() + ".damaged.2"), copies[2]);
}

TEST_F(SteamService, StatsThatCannotBeReadStayWhereTheyAreAndAreNeverStoredOver) {
  StartOnline();
  st::SetStat("wins", 5);
  st::SetAchievement("first");
  ASSERT_TRUE(st::StoreStats());
  st::Shutdown();
  const fs::path file = StoreFile("stats-");
  const std::string intact = ReadAll(file);
  {
    // While in scope, files whose names start with "stats-" cannot be read. DebugCaptureScope
    // collects the debug log for the check at the end.
    vantrel::test::ReadRefusedScope refused("stats-");
    plat::DebugCaptureScope debug;
    ASSERT_TRUE(st::Init(kApp));
    st::Callback<st::UserStatsReceived> cb;
    std::vector<std::int32_t> results;
    cb.Register([&](const st::UserStatsReceived& r) { results.push_back(r.result); });
    ASSERT_TRUE(st::RequestCurrentStats());
    // Both requests answer with kResultFail, yet the read failure is logged only once.
    ASSERT_TRUE(st::RequestCurrentStats());  // asked again: still not readable
    st::RunCallbacks();
    EXPECT_EQ(results, (std::vector<std::int32_t>{st::kResultFail, st::kResultFail}));
    std::int32_t wins = -1;
    bool achieved = true;
    // Unreadable stats stay closed for reading, setting, storing and resetting, so nothing held in
    // memory can be written over the file.
    EXPECT_FALSE(st::GetStat("wins", &wins));
    EXPECT_FALSE(st::GetAchievement("first", &achieved));
    EXPECT_FALSE(st::SetStat("wins", 1));
    EXPECT_FALSE(st::SetAchievement("second"));
    EXPECT_FALSE(st::StoreStats());
    EXPECT_FALSE(st::ResetAllStats(true));
    // The seed goes to the same closed stats and has no effect; after the scope, wins still reads
    // 5, not 9.
    st::fake::SeedStatInt("wins", 9);  // a seed cannot write over it either
    // A result that says the stats arrived does not open them.
    st::fake::PostUserStatsReceived(kApp, st::kResultOk);
    st::RunCallbacks();
    EXPECT_FALSE(st::GetStat("wins", &wins));
    st::Shutdown();
    // The file is byte for byte as before and not set aside: it is whole, only unreadable.
    EXPECT_EQ(ReadAll(file), intact);
    EXPECT_FALSE(fs::exists(file.string() + ".damaged"));
    // The message names the read error and appears once across both requests and the posted
    // result.
    EXPECT_EQ(Count(debug.text, "cannot be read (Permission denied)"), 1u) << debug.text;
  }
  // Readable again: everything is there.
  StartOnline();
  std::int32_t wins = 0;
  bool achieved = false;
  EXPECT_TRUE(st::GetStat("wins", &wins));
  EXPECT_EQ(wins, 5);
  EXPECT_TRUE(st::GetAchievement("first", &achieved));
  EXPECT_TRUE(achieved);
}

TEST_F(SteamService, AnOpenedFileThatReadsBadlyIsKeptAsideOneThatCannotBeOpenedIsNot) {
  const fs::path file = StoreFiveWins();
  const std::string intact = ReadAll(file);
  // A read refused with any of these errors leaves the file as it is and makes no ".damaged" copy.
  for (int error : {EACCES, EIO, EPERM}) {
    SCOPED_TRACE(error);
    vantrel::test::ReadRefusedScope refused("stats-", error);
    StartOnline();
    st::Shutdown();
    EXPECT_EQ(ReadAll(file), intact);
    EXPECT_FALSE(fs::exists(file.string() + ".damaged"));
  }
  // Content that can be read but decodes badly, here with the last line end cut off, is set aside
  // instead.
  WriteAll(file, intact.substr(0, intact.size() - 1));  // no last line end
  StartOnline();
  EXPECT_EQ(ReadAll(file.string() + ".damaged"), intact.substr(0, intact.size() - 1));
}

// ------------------------------------------------------------------ leaderboards

struct SteamBoards : SteamService {
  // Returns 0 when the answer says found false, so callers compare with 0 for a missing board.
  st::LeaderboardHandle Find(const char* name) {
    Waiter<st::LeaderboardFindResult> w;
    EXPECT_TRUE(w.Watch(st::FindLeaderboard(name)));
    st::RunCallbacks();
    EXPECT_EQ(w.calls, 1);
    return w.last.found ? w.last.leaderboard : 0;
  }
  // Uploads a score with optional details, using KeepBest unless the caller picks another method.
  st::LeaderboardScoreUploaded Upload(st::LeaderboardHandle h, std::int32_t score,
                                      std::vector<std::int32_t> details = {},
                                      st::UploadMethod m = st::UploadMethod::KeepBest) {
    Waiter<st::LeaderboardScoreUploaded> w;
    // With an empty vector the count is 0, whatever data() returns.
    EXPECT_TRUE(w.Watch(st::UploadLeaderboardScore(h, m, score, details.data(), static_cast<int>(details.size()))));
    st::RunCallbacks();
    EXPECT_EQ(w.calls, 1);
    return w.last;
  }
  // Downloads global ranks from..to. The returned record's entries handle feeds
  // GetDownloadedLeaderboardEntry.
  st::LeaderboardScoresDownloaded Download(st::LeaderboardHandle h, int from, int to) {
    Waiter<st::LeaderboardScoresDownloaded> w;
    EXPECT_TRUE(w.Watch(st::DownloadLeaderboardEntries(h, st::DataRequest::Global, from, to)));
    st::RunCallbacks();
    EXPECT_EQ(w.calls, 1);
    return w.last;
  }
};

TEST_F(SteamBoards, UploadKeepsTheBestScoreAndReportsRanks) {
  StartOnline();
  st::LeaderboardHandle h = Find("classic_1234");
  ASSERT_NE(h, 0u);
  // Finding the same name again returns the same handle.
  EXPECT_EQ(Find("classic_1234"), h) << "the same board keeps its handle";
  // The first upload ranks 1, and globalRankPrevious 0 marks that there was no earlier entry.
  auto r = Upload(h, 500, {7});
  EXPECT_TRUE(r.success);
  EXPECT_TRUE(r.scoreChanged);
  EXPECT_EQ(r.score, 500);
  EXPECT_EQ(r.globalRankNew, 1);
  EXPECT_EQ(r.globalRankPrevious, 0);
  // KeepBest with a lower score keeps the stored 500, so scoreChanged is false. score still
  // reports the uploaded 300, and both ranks are 1.
  r = Upload(h, 300, {8});
  EXPECT_TRUE(r.success);
  EXPECT_FALSE(r.scoreChanged) << "keep best keeps 500";
  EXPECT_EQ(r.score, 300);
  EXPECT_EQ(r.globalRankNew, 1);
  EXPECT_EQ(r.globalRankPrevious, 1);
  // ForceUpdate stores 200 even though it is lower.
  r = Upload(h, 200, {9}, st::UploadMethod::ForceUpdate);
  EXPECT_TRUE(r.scoreChanged);

  // others' entries rank around ours; the names come from the board
  st::fake::SeedLeaderboardEntry("classic_1234", 11, "Ada", 900, {1});
  st::fake::SeedLeaderboardEntry("classic_1234", 12, "Bo", 100, {});
  // With Ada's 900 above our 200, our previous rank was 2. Uploading 950 moves us to rank 1.
  r = Upload(h, 950, {3});
  EXPECT_EQ(r.globalRankPrevious, 2);
  EXPECT_EQ(r.globalRankNew, 1);

  Restart();  // boards live in the store
  h = Find("classic_1234");
  // Entries come in rank order: ours at 950 with detail 3, Ada at 900 with detail 1, Bo at 100
  // with no details.
  auto d = Download(h, 0, 15);
  ASSERT_EQ(d.entryCount, 3);
  struct Row {
    std::int32_t rank, score, detail;
    std::string name;
  };
  std::vector<Row> rows;
  for (int i = 0; i < d.entryCount; ++i) {
    st::LeaderboardEntryRecord e;
    std::int32_t detail = -1;
    ASSERT_TRUE(st::GetDownloadedLeaderboardEntry(d.entries, i, &e, &detail, 1));
    // With detailCount 0 the detail buffer is untouched, so it is mapped to -1. Names are looked
    // up by the user ids stored in the board's entries.
    rows.push_back({e.globalRank, e.score, e.detailCount ? detail : -1, st::GetFriendPersonaName(e.user)});
  }
  EXPECT_EQ(rows[0].score, 950);
  EXPECT_EQ(rows[0].detail, 3);
  EXPECT_EQ(rows[0].name, st::GetPersonaName());
  EXPECT_EQ(rows[1].rank, 2);
  EXPECT_EQ(rows[1].name, "Ada");
  EXPECT_EQ(rows[1].detail, 1);
  EXPECT_EQ(rows[2].name, "Bo");
  EXPECT_EQ(rows[2].detail, -1);
  // A user id that is in no board and was never added reads "[unknown]".
  EXPECT_EQ(st::GetFriendPersonaName(4711), "[unknown]");
}

TEST_F(SteamBoards, ABoardFileNamingAnotherBoardIsKeptAsideNotWrittenOver) {
  StartOnline();
  st::fake::SeedLeaderboardEntry("Castle", 11, "Ada", 900, {});
  st::fake::SeedLeaderboardEntry("Castle", 12, "Bo", 800, {});
  st::fake::SeedLeaderboardEntry("Castle", 13, "Cy", 700, {});
  st::Shutdown();
  // Board files are named by HexName of the board name.
  const fs::path file = StoreFile(st::store::HexName("Castle"));
  std::string bytes = ReadAll(file);
  // at + 5 skips "name\t" and lands on the first letter of the board name.
  const std::size_t at = bytes.find("name\tCastle\n");
  ASSERT_NE(at, std::string::npos);
  bytes[at + 5] = 'K';  // "Kastle": a well-formed record of the wrong board
  WriteAll(file, bytes);
  StartOnline();
  // The board is still found, but a file naming another board counts as damage. The download shows
  // no entries, and the file is copied aside unchanged.
  st::LeaderboardHandle h = Find("Castle");
  ASSERT_NE(h, 0u);
  EXPECT_EQ(Download(h, 1, 15).entryCount, 0);
  EXPECT_EQ(ReadAll(file.string() + ".damaged"), bytes);
  // The upload writes a fresh Castle file holding only the new entry. The copy set aside earlier
  // is not replaced.
  EXPECT_TRUE(Upload(h, 500).success);
  EXPECT_EQ(ReadAll(file.string() + ".damaged"), bytes) << "the three entries are kept";
  st::store::Board stored;
  EXPECT_TRUE(st::store::DecodeBoard(ReadAll(file), stored));
  EXPECT_EQ(stored.name, "Castle");
  EXPECT_EQ(stored.entries.size(), 1u);
}

TEST_F(SteamBoards, ABoardThatCannotBeReadIsNotFoundAndNeverWrittenOver) {
  StartOnline();
  st::fake::SeedLeaderboardEntry("Castle", 11, "Ada", 900, {});
  st::Shutdown();
  const std::string name = st::store::HexName("Castle");
  const fs::path file = StoreFile(name);
  const std::string intact = ReadAll(file);
  {
    // Reading the Castle board file is refused for the whole scope, from the start of this
    // session.
    vantrel::test::ReadRefusedScope refused(name);
    plat::DebugCaptureScope debug;
    StartOnline();
    // Both finds fail with the I/O flag, and no fresh board is made in place of the unreadable
    // one.
    for (int i = 0; i < 2; ++i) {
      Waiter<st::LeaderboardFindResult> w;
      ASSERT_TRUE(w.Watch(st::FindLeaderboard("Castle")));
      st::RunCallbacks();
      EXPECT_TRUE(w.io);
      EXPECT_FALSE(w.last.found);
    }
    // Seeding while the file is unreadable must not write over it either.
    st::fake::SeedLeaderboardEntry("Castle", 12, "Bo", 950, {});
    st::Shutdown();
    EXPECT_EQ(ReadAll(file), intact);
    EXPECT_FALSE(fs::exists(file.string() + ".damaged"));
    // The refusal is logged once across the two finds and the seed.
    EXPECT_EQ(Count(debug.text, "cannot be read"), 1u) << debug.text;
  }
  StartOnline();
  // Readable again: only Ada's original entry is there, because Bo's seed was never stored.
  EXPECT_EQ(Download(Find("Castle"), 1, 15).entryCount, 1);
}

TEST_F(SteamBoards, DownloadRangesAndEntryBounds) {
  StartOnline();
  // Forty entries with scores 0 to 390, so rank 1 is p39 with 390.
  for (int i = 0; i < 40; ++i) st::fake::SeedLeaderboardEntry("big", 100 + i, "p" + std::to_string(i), i * 10, {i});
  st::LeaderboardHandle h = Find("big");
  struct Case {
    int from, to, count, firstRank;
  } cases[] = {{0, 15, 15, 1}, {1, 15, 15, 1}, {30, 50, 11, 30}, {50, 60, 0, 0}, {5, 4, 0, 0}, {-10, 2, 2, 1}};
  for (const Case& c : cases) {
    auto d = Download(h, c.from, c.to);
    EXPECT_EQ(d.entryCount, c.count) << c.from << ".." << c.to;
    st::LeaderboardEntryRecord e;
    if (c.count) {
      ASSERT_TRUE(st::GetDownloadedLeaderboardEntry(d.entries, 0, &e, nullptr, 0));
      EXPECT_EQ(e.globalRank, c.firstRank);
    }
    e.score = 12345;
    // Index count, one past the end, and index -1 are refused without touching e.
    EXPECT_FALSE(st::GetDownloadedLeaderboardEntry(d.entries, c.count, &e, nullptr, 0));
    EXPECT_FALSE(st::GetDownloadedLeaderboardEntry(d.entries, -1, &e, nullptr, 0));
    EXPECT_EQ(e.score, 12345) << "a refused index leaves the entry untouched";
  }
  auto d = Download(h, 0, 15);
  st::LeaderboardEntryRecord e;
  ASSERT_TRUE(st::GetDownloadedLeaderboardEntry(d.entries, 0, &e, nullptr, 0));
  EXPECT_EQ(e.score, 390);
  EXPECT_EQ(st::GetFriendPersonaName(e.user), "p39");
  // An entries handle that was never returned is refused.
  EXPECT_FALSE(st::GetDownloadedLeaderboardEntry(d.entries + 1000, 0, &e, nullptr, 0));
}

TEST_F(SteamBoards, BadArgumentsAreRefused) {
  StartOnline();
  st::LeaderboardHandle h = Find("b");
  // One detail more than kMaxLeaderboardDetails.
  std::vector<std::int32_t> many(st::kMaxLeaderboardDetails + 1, 1);
  EXPECT_EQ(st::UploadLeaderboardScore(h, st::UploadMethod::KeepBest, 1, many.data(), static_cast<int>(many.size())),
            0u);
  // A null details pointer with a nonzero count, a negative count and an unknown board handle are
  // all refused with handle 0.
  EXPECT_EQ(st::UploadLeaderboardScore(h, st::UploadMethod::KeepBest, 1, nullptr, 2), 0u);
  EXPECT_EQ(st::UploadLeaderboardScore(h, st::UploadMethod::KeepBest, 1, many.data(), -1), 0u);
  EXPECT_EQ(st::UploadLeaderboardScore(999, st::UploadMethod::KeepBest, 1, nullptr, 0), 0u);
  EXPECT_EQ(st::DownloadLeaderboardEntries(999, st::DataRequest::Global, 0, 15), 0u);
  // Null, empty and over-long board names are refused; Find returns 0 for each.
  EXPECT_EQ(st::FindLeaderboard(nullptr), 0u);
  EXPECT_EQ(Find(""), 0u);
  EXPECT_EQ(Find(std::string(st::kMaxNameLength + 1, 'n').c_str()), 0u);
  // all 64 details are kept
  many.pop_back();
  // The details are set to 0..63, so every position is checked on the way back.
  for (int i = 0; i < st::kMaxLeaderboardDetails; ++i) many[static_cast<std::size_t>(i)] = i;
  Upload(h, 5, many);
  // Range 1..1 returns only the top entry, our single score.
  auto d = Download(h, 1, 1);
  std::vector<std::int32_t> out(st::kMaxLeaderboardDetails, -1);
  st::LeaderboardEntryRecord e;
  // The buffer has room for kMaxLeaderboardDetails values, and every one comes back in order.
  ASSERT_TRUE(st::GetDownloadedLeaderboardEntry(d.entries, 0, &e, out.data(), 64));
  EXPECT_EQ(e.detailCount, 64);
  EXPECT_EQ(out, many);

  // names of the longest length are kept in the store like any other
  const std::string longest(st::kMaxNameLength, 'z');
  // Same length, differing only in the last character, so the two boards must not share a file.
  // After the restart the longest name still holds its own score, 31.
  const std::string sibling = std::string(st::kMaxNameLength - 1, 'z') + "y";
  Upload(Find(longest.c_str()), 31);
  Upload(Find(sibling.c_str()), 32);
  Restart();
  d = Download(Find(longest.c_str()), 1, 15);
  ASSERT_EQ(d.entryCount, 1);
  ASSERT_TRUE(st::GetDownloadedLeaderboardEntry(d.entries, 0, &e, nullptr, 0));
  EXPECT_EQ(e.score, 31);
}

TEST_F(SteamBoards, WithoutOnDemandBoardsOnlyExistingOnesAreFound) {
  StartOnline(st::Backend::Fake);
  // Boards are no longer made on demand, so a name is found only once an entry exists for it.
  st::fake::SetLeaderboardsOnDemand(false);
  EXPECT_EQ(Find("missing"), 0u);
  st::fake::SeedLeaderboardEntry("there", 5, "x", 1, {});
  EXPECT_NE(Find("there"), 0u);
}

TEST_F(SteamBoards, PersonaChangeFollowsUserInformationRequests) {
  StartOnline();
  st::Callback<st::PersonaStateChange> cb;
  std::vector<st::UserId> seen;
  cb.Register([&](const st::PersonaStateChange& p) { seen.push_back(p.user); });
  // The request succeeds at once, but the PersonaStateChange for user 31 arrives only in
  // RunCallbacks.
  EXPECT_TRUE(st::RequestUserInformation(31, true));
  EXPECT_TRUE(seen.empty());
  st::RunCallbacks();
  EXPECT_EQ(seen, std::vector<st::UserId>{31});
  // Names, language and persona name set through the fake take effect on the local backend too.
  // The default language is "english".
  st::fake::AddUser(31, "Cleo");
  EXPECT_EQ(st::GetFriendPersonaName(31), "Cleo");
  EXPECT_EQ(st::GetCurrentGameLanguage(), "english");
  st::fake::SetLanguage("german");
  EXPECT_EQ(st::GetCurrentGameLanguage(), "german");
  st::fake::SetPersonaName("Dee");
  EXPECT_EQ(st::GetPersonaName(), "Dee");
}

// ------------------------------------------------------------------ Workshop

// A preview picture: the service takes only what starts as a PNG, JPEG or
// GIF picture does.
const std::string kPreview = std::string("\x89PNG\r\n\x1a\n", 8) + "preview";

struct SteamItems : SteamService {
  // A content tree for uploads: a board set, an image in a subfolder and a preview. set.bdz is 11
  // bytes and brick.png 9, which the install size check adds up.
  fs::path MakeContent(const std::string& name) {
    fs::path dir = vantrel::test::MakeTempDir(name);
    WriteAll(dir / "set.bdz", "board bytes");
    WriteAll(dir / "Images" / "brick.png", "png bytes");
    WriteAll(dir / "preview.png", kPreview);
    return dir;
  }
  // Creates one community item and returns its id, expecting an ok result.
  st::ItemId Create() {
    Waiter<st::CreateItemResult> w;
    EXPECT_TRUE(w.Watch(st::CreateItem(kApp, st::ItemType::Community)));
    st::RunCallbacks();
    EXPECT_EQ(w.calls, 1);
    EXPECT_EQ(w.last.result, st::kResultOk);
    return w.last.publishedFileId;
  }
  // Submits an update and returns the result code. io must stay false, so refusals come back as
  // codes, not as I/O failures.
  std::int32_t Submit(st::UpdateHandle u) {
    Waiter<st::SubmitItemUpdateResult> w;
    EXPECT_TRUE(w.Watch(st::SubmitItemUpdate(u, nullptr)));
    st::RunCallbacks();
    EXPECT_EQ(w.calls, 1);
    EXPECT_FALSE(w.io);
    return w.last.result;
  }
};

TEST_F(SteamItems, CreateUpdateSubmitAndListAsInstalled) {
  StartOnline();
  st::ItemId id = Create();
  // Ids are wider than 32 bits, and consecutive creates give consecutive ids.
  EXPECT_GT(id, st::ItemId(0xffffffffu)) << "ids do not fit 32 bits";
  EXPECT_EQ(Create(), id + 1);

  fs::path content = MakeContent("content");
  st::UpdateHandle u = st::StartItemUpdate(kApp, id);
  ASSERT_NE(u, 0u);
  EXPECT_TRUE(st::SetItemTitle(u, "My Boards"));
  EXPECT_TRUE(st::SetItemDescription(u, "Twenty boards."));
  // A trailing slash on the content folder is accepted.
  EXPECT_TRUE(st::SetItemContent(u, (content.string() + "/").c_str()));
  EXPECT_TRUE(st::SetItemPreview(u, (content / "preview.png").c_str()));
  EXPECT_EQ(Submit(u), st::kResultOk);
  // An update handle is used up by its submit, so a second submit returns 0.
  EXPECT_EQ(st::SubmitItemUpdate(u, nullptr), 0u) << "the update handle is used up";

  // not subscribed: installed only
  EXPECT_EQ(st::GetItemState(id), st::kItemStateInstalled);
  EXPECT_EQ(st::GetNumSubscribedItems(), 0u);
  // A subscription made through the fake reaches the local store, and the restart reads it back.
  st::fake::Subscribe(id);
  Restart();
  ASSERT_EQ(st::GetNumSubscribedItems(), 1u);
  st::ItemId ids[2] = {};
  ASSERT_EQ(st::GetSubscribedItems(ids, 2), 1u);
  EXPECT_EQ(ids[0], id);
  EXPECT_EQ(st::GetItemState(id), st::kItemStateSubscribed | st::kItemStateInstalled);
  char folder[1024];
  std::uint64_t size = 0;
  std::uint32_t stamp = 0;
  ASSERT_TRUE(st::GetItemInstallInfo(id, &size, folder, sizeof folder, &stamp));
  fs::path installed(folder);
  EXPECT_TRUE(fs::exists(installed / "set.bdz"));
  EXPECT_TRUE(fs::exists(installed / "Images" / "brick.png"));
  // The size counts every content file: 11 + 9 + the preview's bytes.
  EXPECT_EQ(size, 11u + 9u + kPreview.size());
  EXPECT_NE(stamp, 0u);
  // The content is installed in a folder inside workshop/<id>, next to the stored preview.
  EXPECT_EQ(installed.parent_path(), StoreRoot() / "workshop" / std::to_string(id));
  EXPECT_TRUE(fs::exists(installed.parent_path() / "preview.png"));
  // The preview is one of the content's files: stored once, not copied twice.
  EXPECT_TRUE(fs::equivalent(installed.parent_path() / "preview.png", installed / "preview.png"));
  // A buffer too short for the folder path is refused and left as it was.
  char tiny[8] = "keep";
  EXPECT_FALSE(st::GetItemInstallInfo(id, nullptr, tiny, sizeof tiny, nullptr));
  EXPECT_STREQ(tiny, "keep");

  Waiter<st::UgcDetailsResult> details;
  ASSERT_TRUE(details.Watch(st::RequestUGCDetails(id, 60)));
  st::RunCallbacks();
  EXPECT_EQ(details.last.details.result, st::kResultOk);
  EXPECT_EQ(details.last.details.publishedFileId, id);
  EXPECT_STREQ(details.last.details.title, "My Boards");
  EXPECT_STREQ(details.last.details.description, "Twenty boards.");
  // The owner is the user who created the item.
  EXPECT_EQ(details.last.details.owner, st::CurrentUser());

  // a second update without content keeps the content and changes the title
  u = st::StartItemUpdate(kApp, id);
  st::SetItemTitle(u, "Renamed");
  EXPECT_EQ(Submit(u), st::kResultOk);
  // PeekItem reads the stored record: the title changed, while the description and content stayed.
  st::fake::ItemRecord rec;
  ASSERT_TRUE(st::fake::PeekItem(id, &rec));
  EXPECT_EQ(rec.title, "Renamed");
  EXPECT_EQ(rec.description, "Twenty boards.");
  EXPECT_TRUE(fs::exists(fs::path(rec.installFolder) / "set.bdz"));

  // a preview taken from the stored content alone is still that one copy
  u = st::StartItemUpdate(kApp, id);
  st::SetItemPreview(u, (installed / "preview.png").c_str());
  EXPECT_EQ(Submit(u), st::kResultOk);
  EXPECT_TRUE(fs::equivalent(installed.parent_path() / "preview.png", installed / "preview.png"));

  // sending the installed copy and the stored preview again keeps both whole
  fs::path storedPreview = installed.parent_path() / "preview.png";
  u = st::StartItemUpdate(kApp, id);
  // The new content is the installed folder itself and the preview is the stored file. The check
  // is that copying either onto itself leaves the bytes whole.
  st::SetItemContent(u, rec.installFolder.c_str());
  st::SetItemPreview(u, storedPreview.c_str());
  EXPECT_EQ(Submit(u), st::kResultOk);
  EXPECT_EQ(ReadAll(storedPreview), kPreview);
  EXPECT_EQ(ReadAll(installed / "set.bdz"), "board bytes");
}

TEST_F(SteamItems, SubscribedItemsThatAreNotInstalledAndUnknownDetails) {
  StartOnline();
  st::fake::ItemRecord rec;
  // A seeded item owned by user 5 with no content folder: subscribed but not installed.
  rec.id = 77;
  rec.appId = kApp;
  rec.owner = 5;
  rec.title = "Elsewhere";
  st::fake::SeedItem(rec);
  st::fake::Subscribe(77);
  st::fake::Subscribe(78);  // an item the store does not have
  EXPECT_EQ(st::GetNumSubscribedItems(), 2u);
  EXPECT_EQ(st::GetItemState(77), st::kItemStateSubscribed);
  EXPECT_EQ(st::GetItemState(78), st::kItemStateSubscribed);
  char folder[64];
  // Not installed, so there is no install info.
  EXPECT_FALSE(st::GetItemInstallInfo(77, nullptr, folder, sizeof folder, nullptr));
  Waiter<st::UgcDetailsResult> details;
  ASSERT_TRUE(details.Watch(st::RequestUGCDetails(78, 60)));
  st::RunCallbacks();
  // Details for an item the store lacks come back with kResultFileNotFound and the id that was
  // asked for.
  EXPECT_EQ(details.last.details.result, st::kResultFileNotFound);
  EXPECT_EQ(details.last.details.publishedFileId, 78u);
  EXPECT_EQ(st::StartItemUpdate(kApp, 77), 0u) << "another user's item";
  // a seeded item with content is installed from the store's copy
  rec.id = 79;
  // With an installFolder, the seeded item is installed from that content and reads as installed.
  rec.installFolder = MakeContent("seeded").string();
  st::fake::SeedItem(rec);
  st::fake::Subscribe(79);
  EXPECT_EQ(st::GetItemState(79), st::kItemStateSubscribed | st::kItemStateInstalled);
  char big[1024];
  ASSERT_TRUE(st::GetItemInstallInfo(79, nullptr, big, sizeof big, nullptr));
  EXPECT_TRUE(fs::exists(fs::path(big) / "set.bdz"));
  // SetItemState overrides the state the store would report.
  st::fake::SetItemState(79, st::kItemStateSubscribed);
  EXPECT_EQ(st::GetItemState(79), st::kItemStateSubscribed);
}

TEST_F(SteamItems, SubmitRefusals) {
  StartOnline();
  st::ItemId id = Create();
  // An update starts only for an existing item of the given application.
  EXPECT_EQ(st::StartItemUpdate(kApp + 1, id), 0u) << "another application's item";
  EXPECT_EQ(st::StartItemUpdate(kApp, id + 100), 0u);
  st::UpdateHandle u = st::StartItemUpdate(kApp, id);
  // Titles up to kMaxTitleLength are taken. A title or description over its limit and an unknown
  // update handle are refused.
  EXPECT_FALSE(st::SetItemTitle(u, std::string(st::kMaxTitleLength + 1, 't').c_str()));
  EXPECT_TRUE(st::SetItemTitle(u, std::string(st::kMaxTitleLength, 't').c_str()));
  EXPECT_FALSE(st::SetItemDescription(u, std::string(st::kMaxDescriptionLength + 1, 'd').c_str()));
  EXPECT_FALSE(st::SetItemTitle(u + 1000, "x"));
  fs::path content = MakeContent("c2");
  st::SetItemContent(u, content.c_str());
  // The preview file is missing, so the whole submit fails with kResultFileNotFound, and even the
  // title set on the handle is not kept.
  st::SetItemPreview(u, (content / "missing.png").c_str());
  EXPECT_EQ(Submit(u), st::kResultFileNotFound);
  st::fake::ItemRecord rec;
  ASSERT_TRUE(st::fake::PeekItem(id, &rec));
  EXPECT_EQ(rec.title, "") << "a refused submit changes nothing";
  EXPECT_EQ(rec.installFolder, "");

  u = st::StartItemUpdate(kApp, id);
  // A content folder that does not exist fails the same way.
  st::SetItemContent(u, (content / "nothing").c_str());
  EXPECT_EQ(Submit(u), st::kResultFileNotFound);

  // content that holds the store's own item folder is refused
  u = st::StartItemUpdate(kApp, id);
  st::SetItemContent(u, StoreRoot().c_str());
  EXPECT_EQ(Submit(u), st::kResultInvalidParam);
}

TEST_F(SteamItems, FakeSubmitRecordsTheCallsAndTheFolder) {
  StartOnline(st::Backend::Fake);
  // The fake hands out this id on the next create.
  st::fake::SetNextItemId(0x200000005ull);
  st::ItemId id = Create();
  EXPECT_EQ(id, 0x200000005ull);
  fs::path content = MakeContent("c3");
  // After the submit the log holds three entries. The second is the content call, with the path as
  // given, trailing slash included.
  st::fake::ClearCallLog();
  st::UpdateHandle u = st::StartItemUpdate(kApp, id);
  st::SetItemContent(u, (content.string() + "/").c_str());
  EXPECT_EQ(Submit(u), st::kResultOk);
  ASSERT_EQ(st::fake::CallLog().size(), 3u);
  EXPECT_EQ(st::fake::CallLog()[1], "SetItemContent " + std::to_string(u) + " " + content.string() + "/");
  st::fake::ItemRecord rec;
  // The fake records the content folder where it is, without the trailing slash, instead of
  // installing a copy.
  ASSERT_TRUE(st::fake::PeekItem(id, &rec));
  EXPECT_EQ(rec.installFolder, content.string());
  // scripted submit results
  st::fake::QueueResult(st::SubmitItemUpdateResult{36, false, id});
  u = st::StartItemUpdate(kApp, id);
  EXPECT_EQ(Submit(u), 36);
  // A queued create result with kResultTimeout reaches the Waiter in place of the fake's own
  // answer.
  st::fake::QueueResult(st::CreateItemResult{st::kResultTimeout, 0, false});
  Waiter<st::CreateItemResult> w;
  ASSERT_TRUE(w.Watch(st::CreateItem(kApp, st::ItemType::Community)));
  st::RunCallbacks();
  EXPECT_EQ(w.last.result, st::kResultTimeout);
}

TEST_F(SteamItems, DamagedItemAndSubscriptionFilesReadAsEmpty) {
  StartOnline();
  st::ItemId id = Create();
  st::fake::Subscribe(id);
  st::Shutdown();
  // Each item's record lives in workshop/<id>/item.txt.
  fs::path meta = StoreRoot() / "workshop" / std::to_string(id) / "item.txt";
  ASSERT_TRUE(fs::exists(meta));
  // A hand-written record with an id, a preview path containing "..", and nothing else. The
  // service sets it aside on load.
  WriteAll(meta, "vantrel-community\t1\titem\nid\t" + std::to_string(id) + "\npreview\t../../x\n");
  fs::path subs;
  for (auto& e : fs::recursive_directory_iterator(StoreRoot() / "users"))
    if (e.path().filename() == "subscribed.txt") subs = e.path();
  ASSERT_FALSE(subs.empty());
  // A subscription list of unreadable bytes reads as an empty list.
  WriteAll(subs, std::string("\0\0\xff", 3));
  StartOnline();
  EXPECT_EQ(st::GetNumSubscribedItems(), 0u);
  EXPECT_FALSE(st::fake::PeekItem(id, nullptr));
  EXPECT_TRUE(fs::exists(meta.string() + ".damaged"));
  // The next id does not come from the item records: with this record gone, the next create still
  // gets a larger id.
  EXPECT_GT(Create(), id) << "ids are never given out twice";
}

TEST_F(SteamItems, ItemFilesThatCannotBeReadAreNeverWrittenOver) {
  StartOnline();
  const st::ItemId id = Create();
  st::fake::Subscribe(id);
  st::Shutdown();
  // service.txt at the store root and the user's subscribed.txt, both refused below through the
  // prefix "s".
  const fs::path service = StoreRoot() / "service.txt";
  const fs::path subs = StoreFile("subscribed.txt");
  const fs::path meta = StoreRoot() / "workshop" / std::to_string(id) / "item.txt";
  const std::string intact[] = {ReadAll(service), ReadAll(subs), ReadAll(meta)};
  {
    vantrel::test::ReadRefusedScope refused("s");  // service.txt and subscribed.txt
    StartOnline();
    // The unreadable list reads as empty, and the Subscribe through the fake must not write over
    // it.
    EXPECT_EQ(st::GetNumSubscribedItems(), 0u);
    st::fake::Subscribe(id);
    Waiter<st::CreateItemResult> w;
    ASSERT_TRUE(w.Watch(st::CreateItem(kApp, st::ItemType::Community)));
    st::RunCallbacks();
    // With service.txt unreadable, the create answers kResultFail.
    EXPECT_EQ(w.last.result, st::kResultFail) << "the next id cannot be kept";
    st::Shutdown();
  }
  {
    // An item record that cannot be read leaves the item unknown for that session, but it is not
    // set aside.
    vantrel::test::ReadRefusedScope refused("item.txt");
    StartOnline();
    EXPECT_FALSE(st::fake::PeekItem(id, nullptr));
    st::Shutdown();
  }
  // All three files are unchanged, and once they are readable the subscription and the item are
  // back.
  EXPECT_EQ(ReadAll(service), intact[0]);
  EXPECT_EQ(ReadAll(subs), intact[1]);
  EXPECT_EQ(ReadAll(meta), intact[2]);
  StartOnline();
  EXPECT_EQ(st::GetNumSubscribedItems(), 1u);
  EXPECT_TRUE(st::fake::PeekItem(id, nullptr));
}

// The player's own subscriptions: only to an item of this application the
// service holds, once each, kept across sessions, ended one at a time; a
// stored list that cannot be read is never written over.
TEST_F(SteamItems, SubscribeAndUnsubscribeKeepTheStoredList) {
  StartOnline();
  const st::ItemId own = Create();
  st::fake::ItemRecord other;
  other.id = 77;
  other.appId = kApp + 1;
  other.owner = 5;
  st::fake::SeedItem(other);
  // Refusals use kResultFileNotFound for an unknown item, for another application's item and for
  // an item not subscribed to.
  EXPECT_EQ(st::SubscribeItem(own + 100), st::kResultFileNotFound) << "no such item";
  EXPECT_EQ(st::SubscribeItem(77), st::kResultFileNotFound) << "another application's item";
  EXPECT_EQ(st::UnsubscribeItem(own), st::kResultFileNotFound) << "not subscribed";
  EXPECT_EQ(st::GetNumSubscribedItems(), 0u);
  EXPECT_EQ(st::SubscribeItem(own), st::kResultOk);
  // Subscribing twice is accepted, and the item is still listed once.
  EXPECT_EQ(st::SubscribeItem(own), st::kResultOk);
  EXPECT_EQ(st::GetNumSubscribedItems(), 1u);
  EXPECT_EQ(st::GetItemState(own) & st::kItemStateSubscribed, st::kItemStateSubscribed);
  // GetAppItems lists this application's items; the seeded item of kApp + 1 is absent.
  EXPECT_EQ(st::GetAppItems(), std::vector<st::ItemId>{own});

  // Kept across sessions, and read again from the store at each change:
  // another program's subscription made meanwhile stays.
  Restart();
  ASSERT_EQ(st::GetNumSubscribedItems(), 1u);
  const st::ItemId second = Create();
  st::fake::Subscribe(second);  // as another program would, straight to the store
  // Unsubscribe reads the list again first, so the item added meanwhile is kept and only own is
  // removed.
  EXPECT_EQ(st::UnsubscribeItem(own), st::kResultOk);
  st::ItemId ids[4] = {};
  ASSERT_EQ(st::GetSubscribedItems(ids, 4), 1u);
  EXPECT_EQ(ids[0], second);
  Restart();
  ASSERT_EQ(st::GetSubscribedItems(ids, 4), 1u);
  EXPECT_EQ(ids[0], second);

  // A list that cannot be read is left as it is.
  st::Shutdown();
  const fs::path subs = StoreFile("subscribed.txt");
  const std::string intact = ReadAll(subs);
  {
    vantrel::test::ReadRefusedScope refused("subscribed.txt");
    StartOnline();
    // With the list refused, both changes fail with kResultFail, and the file is left as it was.
    EXPECT_EQ(st::SubscribeItem(own), st::kResultFail);
    EXPECT_EQ(st::UnsubscribeItem(second), st::kResultFail);
    st::Shutdown();
  }
  EXPECT_EQ(ReadAll(subs), intact);
}

// An item removed by its owner is gone with everything stored for it, and
// its id is never given out again; another user's item stays.
TEST_F(SteamItems, DeleteItemRemovesOnlyTheUsersOwnItem) {
  StartOnline();
  const st::ItemId id = Create();
  st::UpdateHandle u = st::StartItemUpdate(kApp, id);
  // Submitting content installs files under workshop/, which the delete below must remove.
  ASSERT_TRUE(st::SetItemContent(u, MakeContent("content").c_str()));
  ASSERT_EQ(Submit(u), st::kResultOk);
  st::fake::ItemRecord other;
  other.id = 77;
  other.appId = kApp;
  other.owner = 5;
  st::fake::SeedItem(other);
  // Another user's item is refused with kResultAccessDenied, and an unknown id with
  // kResultFileNotFound.
  EXPECT_EQ(st::DeleteItem(77), st::kResultAccessDenied);
  EXPECT_EQ(st::DeleteItem(id + 100), st::kResultFileNotFound);
  const auto listed = [](st::ItemId item) {
    const std::vector<st::ItemId> ids = st::GetAppItems();
    return std::find(ids.begin(), ids.end(), item) != ids.end();
  };
  EXPECT_TRUE(listed(id));
  EXPECT_TRUE(listed(77));

  EXPECT_EQ(st::DeleteItem(id), st::kResultOk);
  EXPECT_FALSE(st::fake::PeekItem(id, nullptr));
  // After the delete the item is not installed, cannot be subscribed to and is not listed, while
  // the other user's item stays listed.
  EXPECT_EQ(st::GetItemState(id) & st::kItemStateInstalled, 0u);
  EXPECT_EQ(st::SubscribeItem(id), st::kResultFileNotFound);
  EXPECT_FALSE(listed(id));
  EXPECT_TRUE(listed(77));
  // Nothing of it is left in the store.
  for (const fs::directory_entry& e : fs::directory_iterator(StoreRoot() / "workshop")) {
    EXPECT_EQ(e.path().filename().string().find(std::to_string(id)), std::string::npos) << e.path();
  }
  // The delete was written to the store: after a restart only item 77 remains.
  Restart();
  EXPECT_FALSE(st::fake::PeekItem(id, nullptr));
  EXPECT_TRUE(st::fake::PeekItem(77, nullptr));
  EXPECT_GT(Create(), id) << "ids are never given out twice";
}

TEST_F(SteamItems, AnItemFileOfAnotherFolderIsKeptAside) {
  StartOnline();
  const st::ItemId id = Create();
  st::Shutdown();
  const fs::path meta = StoreRoot() / "workshop" / std::to_string(id) / "item.txt";
  // A well-formed record claiming id + 1000, placed in the folder of id.
  const std::string other = "vantrel-community\t1\titem\nid\t" + std::to_string(id + 1000) + "\napp\t" +
                            std::to_string(kApp) + "\n";
  WriteAll(meta, other);
  StartOnline();
  // Neither id is taken from it, and the record is set aside unchanged.
  EXPECT_FALSE(st::fake::PeekItem(id, nullptr));
  EXPECT_FALSE(st::fake::PeekItem(id + 1000, nullptr));
  EXPECT_EQ(ReadAll(meta.string() + ".damaged"), other);
}

// ------------------------------------------------------------------ dumps

TEST_F(SteamService, MiniDumpWritesCommentAndCodeWithoutInit) {
  // No Init: dumps are written without a session, into crashes/ under the store root.
  st::SetMiniDumpComment("Error 'boom'\nScene: 3, Boardset: , Board: 0\n");
  ASSERT_TRUE(st::WriteMiniDump(0xC0000005u, nullptr, 0));
  std::vector<fs::path> files;
  for (auto& e : fs::directory_iterator(StoreRoot() / "crashes")) files.push_back(e.path());
  ASSERT_EQ(files.size(), 1u);
  std::string text = ReadAll(files[0]);
  // The dump text holds the code in hex and the comment verbatim.
  EXPECT_NE(text.find("0xC0000005"), std::string::npos);
  EXPECT_NE(text.find("Error 'boom'\nScene: 3, Boardset: , Board: 0\n"), std::string::npos);
  // a long comment is cut, and a second dump gets its own file
  st::SetMiniDumpComment(std::string(st::kMaxMiniDumpComment + 100, 'c').c_str());
  ASSERT_TRUE(st::WriteMiniDump(1, nullptr, 0));
  files.clear();
  for (auto& e : fs::directory_iterator(StoreRoot() / "crashes")) files.push_back(e.path());
  EXPECT_EQ(files.size(), 2u);

  // The fake keeps dumps in memory with their comment and code instead of writing files.
  st::UseBackend(st::Backend::Fake);
  st::SetMiniDumpComment("fake");
  ASSERT_TRUE(st::WriteMiniDump(7, nullptr, 0));
  ASSERT_EQ(st::fake::Dumps().size(), 1u);
  EXPECT_EQ(st::fake::Dumps()[0].comment, "fake");
  EXPECT_EQ(st::fake::Dumps()[0].code, 7u);
}

TEST_F(SteamService, WithoutARootTheStoreLivesInTheDataFolder) {
  // Without VANTREL_COMMUNITY_ROOT the store is XDG_DATA_HOME/vantrel-community. TearDown restores
  // both variables afterwards.
  unsetenv("VANTREL_COMMUNITY_ROOT");
  const fs::path data = fs::path(std::getenv("XDG_DATA_HOME")) / "vantrel-community";
  fs::remove_all(data);
  StartOnline();
  st::SetStat("wins", 1);
  st::StoreStats();
  st::SetMiniDumpComment("c");
  EXPECT_TRUE(st::WriteMiniDump(1, nullptr, 0));
  EXPECT_TRUE(fs::is_directory(data / "users"));
  EXPECT_TRUE(fs::is_directory(data / "crashes"));
  st::Shutdown();
  // With XDG_DATA_HOME unset as well, the store falls back to .local/share/vantrel-community under
  // the test's home.
  unsetenv("XDG_DATA_HOME");
  fs::remove_all(vantrel::test::TempHome() / ".local/share/vantrel-community");
  StartOnline();
  st::SetStat("wins", 1);
  st::StoreStats();
  EXPECT_TRUE(fs::is_directory(vantrel::test::TempHome() / ".local/share/vantrel-community/users"));
}

// ------------------------------------------------------------------ store format

TEST(SteamStore, RoundTripsAndRefusesDamage) {
  namespace sf = st::store;
  // Built by hand to cover each stat type, plus a name with a tab, a backslash and a newline that
  // encoding must escape and decoding restore.
  sf::Stats s;
  s.stats["tab\tname\\x\n"].intValue = -5;
  s.stats["f"].type = sf::Stat::Float;
  s.stats["f"].floatValue = 0.1f;
  s.stats["r"].type = sf::Stat::AvgRate;
  // Exact equality on 1.0 / 3 after the round trip shows that the encoding keeps the double's full
  // precision.
  s.stats["r"].count = 1.0 / 3;
  s.stats["r"].hours = 2.5;
  s.achievements["a"] = 12;
  sf::Stats back;
  ASSERT_TRUE(sf::DecodeStats(sf::EncodeStats(s), back));
  EXPECT_EQ(back.stats.at("tab\tname\\x\n").intValue, -5);
  EXPECT_EQ(back.stats.at("f").floatValue, 0.1f);
  EXPECT_EQ(back.stats.at("r").count, 1.0 / 3);
  EXPECT_EQ(back.achievements.at("a"), 12u);

  const std::string h = "vantrel-community\t1\tstats\n";
  // Each header fault on its own refuses the file.
  const char* bad[] = {
      "",                                     // no header
      "vantrel-community\t2\tstats\n",        // other version
      "vantrel-community\t1\tleaderboard\n",  // other kind
      "vantrel-community\t1\tstats",          // no line end
  };
  for (const char* b : bad) EXPECT_FALSE(sf::DecodeStats(b, back)) << b;
  // Each body line after a valid header is refused: an out-of-range or malformed int, nan, a float
  // beyond float range, a negative average-rate field, an empty name, an unknown kind, a bad
  // escape, a carriage return, and an achievement with no value.
  const std::string badBodies[] = {
      "int\twins\t99999999999\n",
      "int\twins\t1x\n",
      "float\tf\tnan\n",
      "float\tf\t1e39\n",
      "avgrate\tr\t1\t-1\n",
      "int\t\t1\n",
      "bogus\tx\t1\n",
      "int\tw\\q\t1\n",
      "int\tw\t1\r\n",
      "achievement\ta\n",
  };
  for (const auto& b : badBodies) {
    // A stale entry is planted first, so the check can see that a refused decode empties the
    // output.
    back.stats["left"] = {};
    EXPECT_FALSE(sf::DecodeStats(h + b, back)) << b;
    EXPECT_TRUE(back.stats.empty()) << "a refused file leaves nothing behind";
  }
  sf::Board board;
  // A board listing the same user twice is refused.
  EXPECT_FALSE(
      sf::DecodeBoard("vantrel-community\t1\tleaderboard\nname\tb\nentry\t1\t5\t1\t0\tx\n"
                      "entry\t1\t6\t2\t0\ty\n",
                      board))
      << "two entries of one user";
  sf::Item item;
  EXPECT_FALSE(sf::DecodeItem("vantrel-community\t1\titem\ntitle\tx\n", item)) << "no id";
  // Each byte becomes two hex digits. A long name is shortened to at most 220 characters, and two
  // names differing only in the last character still map apart.
  EXPECT_EQ(sf::HexName("A_b"), "415f62");
  EXPECT_LE(sf::HexName(std::string(200, 'a')).size(), 220u);
  EXPECT_NE(sf::HexName(std::string(200, 'a')), sf::HexName(std::string(199, 'a') + "b"));
}

}  // namespace
