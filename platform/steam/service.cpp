// The community service's calls and the model shared by the local service and
// the fake: the live session (stats, leaderboards, items, queued results) over
// a store that is either the disk (local service, disk_store.cpp) or memory
// (fake, memory_store.cpp). The test controls of fake.h are here too, as they
// reach into the model.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <variant>

#include <boost/filesystem.hpp>

#include "platform/debug.h"
#include "platform/files.h"
#include "platform/steam/fake.h"
#include "platform/steam/steam.h"
#include "platform/steam/store.h"
#include "platform/steam/stores.h"

namespace fs = boost::filesystem;

namespace plat::steam {

namespace {

constexpr UserId kLocalUser = 0x0100000100000001ull;
// This is the lowest id CreateItem hands out, 4294967297. Init raises nextItemId to at least this
// value whatever the store holds.
constexpr ItemId kFirstItemId = (ItemId(1) << 32) + 1;
// Once there are more downloaded entry sets than this, DownloadLeaderboardEntries erases the one
// with the lowest handle. Handles only grow, so the 33rd download drops the oldest set.
constexpr std::size_t kMaxEntrySnapshots = 32;

using AnyResult = std::variant<LeaderboardFindResult, LeaderboardScoreUploaded, LeaderboardScoresDownloaded,
                               UgcDetailsResult, CreateItemResult, SubmitItemUpdateResult>;
using AnyCallback = std::variant<PersonaStateChange, UserStatsReceived, UserStatsStored>;

// The variant index is cast straight to the kind. This only works while CallKind and CallbackKind
// list their values in the same order as the alternatives of AnyResult and AnyCallback.
CallKind KindOf(const AnyResult& r) { return static_cast<CallKind>(r.index()); }
CallbackKind KindOf(const AnyCallback& c) { return static_cast<CallbackKind>(c.index()); }

const char* KindName(CallKind k) {
  switch (k) {
    case CallKind::FindLeaderboard: return "FindLeaderboard";
    case CallKind::UploadScore: return "UploadLeaderboardScore";
    case CallKind::DownloadScores: return "DownloadLeaderboardEntries";
    case CallKind::RequestItemDetails: return "RequestUGCDetails";
    case CallKind::CreateItem: return "CreateItem";
    case CallKind::SubmitItemUpdate: return "SubmitItemUpdate";
  }
  return "?";
}

// This is the result a scripted FailResult delivers: default-constructed, with the item-details
// result set to 0 and the create and submit results zeroed.
AnyResult ZeroResult(CallKind k) {
  switch (k) {
    case CallKind::FindLeaderboard: return LeaderboardFindResult{};
    case CallKind::UploadScore: return LeaderboardScoreUploaded{};
    case CallKind::DownloadScores: return LeaderboardScoresDownloaded{};
    case CallKind::RequestItemDetails: {
      UgcDetailsResult r;
      r.details.result = 0;
      return r;
    }
    case CallKind::CreateItem: return CreateItemResult{0, 0, false};
    case CallKind::SubmitItemUpdate: return SubmitItemUpdateResult{0, false, 0};
  }
  return LeaderboardFindResult{};
}

// Seconds since the epoch, cut to 32 bits. Used for achievement, entry and item times.
std::uint32_t Now() { return static_cast<std::uint32_t>(std::time(nullptr)); }

std::string Fmt(const char* f, ...) __attribute__((format(printf, 1, 2)));
// Formats in two passes. The first vsnprintf only measures; the second writes into a buffer one
// byte longer for the terminating zero, which is then cut off. The va_list is copied first because
// a list already used cannot be read again. A formatting error or an empty result gives an empty
// string.
std::string Fmt(const char* f, ...) {
  va_list ap;
  va_start(ap, f);
  va_list again;
  va_copy(again, ap);
  int n = std::vsnprintf(nullptr, 0, f, ap);
  va_end(ap);
  std::string out;
  if (n > 0) {
    out.resize(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(out.data(), out.size(), f, again);
    out.resize(static_cast<std::size_t>(n));
  }
  va_end(again);
  return out;
}

// An unset variable and an empty one read alike, so every caller treats an empty value as not set.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// Null, empty and over-long names are refused. A name of exactly kMaxNameLength characters passes.
bool ValidName(const char* name) { return name && name[0] && std::strlen(name) <= kMaxNameLength; }

// ------------------------------------------------------------------ the model

struct Script {
  // One prepared answer for the next call of a kind. FailCall makes the call return handle 0.
  // FailResult gives a real handle whose result is the zero result with the I/O-failure flag set.
  // Answer delivers `answer` unchanged.
  enum Type { FailCall, FailResult, Answer } type = FailCall;
  AnyResult answer;
};

// One queued delivery. It is either a call result (handle, result, ioFailure) or, when isResult is
// false, a callback; the unused half stays default.
struct Event {
  bool isResult = false;
  CallHandle handle = 0;
  AnyResult result;
  bool ioFailure = false;
  AnyCallback callback;
};

// A caller waiting on a handle. RunCallbacks compares kind with the kind of the arriving result,
// and a mismatch is dropped rather than handed to fn.
struct Watch {
  CallKind kind;
  detail::RawCallResult fn;
};

// One registered listener, kept in Service::callbacks under its token. RunCallbacks calls fn for
// every callback whose kind matches.
struct Registration {
  CallbackKind kind;
  detail::RawCallback fn;
};

// Changes gathered between StartItemUpdate and SubmitItemUpdate. A field left empty is not touched
// by the submit; a later setter call replaces an earlier one.
struct PendingUpdate {
  ItemId item = 0;
  std::optional<std::string> title, description, content, preview;
};

// A downloaded range, copied out of the board so later uploads do not change what
// GetDownloadedLeaderboardEntry reads. details[i] belongs to entries[i].
struct Snapshot {
  std::vector<LeaderboardEntryRecord> entries;
  std::vector<std::vector<std::int32_t>> details;
};

// All of the service's state in one object. The first group lasts until fake::Reset, and callbacks
// and nextToken last even through that. Init fills the session group, and Shutdown empties most of
// it, but nextHandle, entryOrder and session keep counting.
struct Service {
  // settings that outlive a session (until fake::Reset)
  Backend backend = Backend::Local;
  // When set, Init logs the call and then fails.
  bool initFails = false;
  // Interfaces that Has reports as absent even while a session is open.
  std::set<Interface> removed;
  std::optional<std::string> personaOverride, languageOverride;
  std::optional<UserId> userOverride;
  std::map<UserId, std::string> knownUsers;
  // When true, FindLeaderboard opens a board with no stored file as a new empty board; when false,
  // such a board is not found.
  bool onDemand = true;
  // GetItemState returns these bits as they stand, ignoring subscriptions and installs.
  std::map<ItemId, std::uint32_t> stateOverride;
  // CreateItem uses this once, and only when it is above nextItemId; then it is cleared.
  std::optional<ItemId> nextIdOverride;
  // One FIFO per call kind. RunScript consumes one entry per call of that kind before the service
  // acts.
  std::map<CallKind, std::deque<Script>> scripts;
  // While set, RunCallbacks keeps results queued but still delivers callbacks.
  bool hold = false;
  // Results that arrived with no matching watch and were thrown away.
  int dropped = 0;
  // Counts successful stat saves made by StoreStats and ResetAllStats, not seeding.
  int storeCount = 0;
  std::vector<std::string> log;
  std::vector<fake::DumpRecord> dumps;
  // The fake's store, made once. It survives Shutdown, so whatever a session saved is there at the
  // next Init.
  std::unique_ptr<Store> memory = NewMemoryStore();

  // registrations (independent of sessions)
  std::map<int, Registration> callbacks;
  // Starts at 1, so a valid registration never has token 0.
  int nextToken = 1;

  // the session
  bool initialized = false;
  AppId app = 0;
  UserId user = 0;
  // Set only for the Local backend, made by Init and dropped by Shutdown. Backing prefers it over
  // memory.
  std::unique_ptr<Store> disk;
  // statsLoaded: stats holds what the store had, or is empty when nothing was stored.
  // statsReceived: a matching successful UserStatsReceived has been delivered, and only then do
  // the stat getters and setters work.
  bool statsLoaded = false;
  bool statsReceived = false;
  store::Stats stats;
  // Maps a board name to its handle. Handles are 1, 2, 3… in the order boards are first opened,
  // because OpenBoard uses the map size plus one.
  std::map<std::string, LeaderboardHandle> boardHandles;
  std::map<LeaderboardHandle, store::Board> boards;
  // Entry sets from downloads, keyed by the entries handle given in the download result.
  std::map<EntriesHandle, Snapshot> snapshots;
  std::map<ItemId, ItemData> items;
  std::vector<ItemId> subscriptions;
  ItemId nextItemId = kFirstItemId;
  std::map<UpdateHandle, PendingUpdate> updates;
  // Events wait here in order until RunCallbacks delivers them.
  std::deque<Event> queue;
  std::map<CallHandle, Watch> watches;
  // One counter for call, entries and update handles. Neither Shutdown nor Reset rewinds it, so a
  // handle kept from an earlier session never matches a new one.
  std::uint64_t nextHandle = 1;
  // The tie-break counter for equal scores. ObserveBoard raises it to the highest order seen, so
  // each new entry sorts after older entries with the same score.
  std::uint64_t entryOrder = 0;
  // Set while RunCallbacks runs, so a handler that calls RunCallbacks again returns at once.
  bool delivering = false;
  std::uint64_t session = 0;  // counts Inits, so a restart inside a handler ends the old run

  // The disk store during a local session, otherwise the memory store.
  Store& Backing() {
    if (disk) return *disk;
    return *memory;
  }
};

// The service is reached only through this function, so its first use creates it, whatever order
// static objects are built in.
Service& S() {
  static Service* s = new Service();  // never destroyed: objects with static lifetime may still unregister
  return *s;
}

// Most calls log before any check, so a refused call still shows in CallLog.
void Log(std::string line) { S().log.push_back(std::move(line)); }

// False before Init, and for any interface a test has removed.
bool Has(Interface i) { return S().initialized && !S().removed.count(i); }

// The first of these that is set wins. For example, with only HOME=/home/p set the root is
// /home/p/.local/share/vantrel-community. With none set there is no root, so Init stays offline
// and seeding outside a session does nothing.
std::optional<fs::path> StoreRoot() {
  std::string root = Env("VANTREL_COMMUNITY_ROOT");
  if (!root.empty()) return fs::path(root);
  std::string data = Env("XDG_DATA_HOME");
  if (!data.empty()) return fs::path(data) / "vantrel-community";
  std::string home = Env("HOME");
  if (!home.empty()) return fs::path(home) / ".local/share/vantrel-community";
  return std::nullopt;
}

// A store to seed through outside a session: the session's, the fake's
// memory, or the disk store under the root of the environment.
template <class F>
void WithStore(F f) {
  Service& s = S();
  if (s.initialized) {
    f(s.Backing());
    return;
  }
  if (s.backend == Backend::Fake) {
    f(*s.memory);
    return;
  }
  // Outside a session with the Local backend, a disk store is made just for this call and dropped
  // afterwards.
  auto root = StoreRoot();
  if (!root) return;
  std::unique_ptr<Store> d = NewDiskStore(*root);
  f(*d);
}

// The session's user, or else the user the next Init will take.
UserId SeedUser() {
  Service& s = S();
  if (s.initialized) return s.user;
  return s.userOverride.value_or(kLocalUser);
}

// The first handle is 1, so 0 is free to mean a failed call.
CallHandle NewHandle() { return S().nextHandle++; }

// Queues a call result; io sets the I/O-failure flag the watcher receives along with it.
void QueueResult(CallHandle h, AnyResult r, bool io) {
  Event e;
  e.isResult = true;
  e.handle = h;
  e.result = std::move(r);
  e.ioFailure = io;
  S().queue.push_back(std::move(e));
}

void QueueCallback(AnyCallback c) {
  Event e;
  e.callback = std::move(c);
  S().queue.push_back(std::move(e));
}

// Runs the call's script, if any: returns the handle (0 for a failed call)
// when the script answered the call; nullopt when the service should act.
std::optional<CallHandle> RunScript(CallKind kind) {
  // operator[] creates an empty queue for a kind never scripted.
  auto& q = S().scripts[kind];
  if (q.empty()) return std::nullopt;
  // The front is copied before pop_front destroys it.
  Script sc = q.front();
  q.pop_front();
  // A failed call uses up its script entry but no handle.
  if (sc.type == Script::FailCall) return CallHandle(0);
  CallHandle h = NewHandle();
  if (sc.type == Script::FailResult)
    QueueResult(h, ZeroResult(kind), true);
  else
    QueueResult(h, sc.answer, false);
  return h;
}

// Loads the session's stats once. Stats that are there but cannot be read
// stay unloaded (asked again at the next request) and are never received,
// so nothing is stored over them.
void EnsureStatsLoaded() {
  Service& s = S();
  if (s.statsLoaded) return;
  // kMissing also counts as loaded, so a user with no stored stats starts from empty stats. Only
  // kUnreadable leaves statsLoaded false.
  s.statsLoaded = s.Backing().LoadStats(s.user, s.app, s.stats) != LoadResult::kUnreadable;
}

// Stats can be read and changed only after UserStatsReceived has been delivered for the current
// session.
bool StatsReady() { return Has(Interface::UserStats) && S().statsReceived; }

std::string PersonaName() {
  Service& s = S();
  // The test's name wins. After it come VANTREL_COMMUNITY_NAME, then USER, then "Player".
  if (s.personaOverride) return *s.personaOverride;
  std::string n = Env("VANTREL_COMMUNITY_NAME");
  if (n.empty()) n = Env("USER");
  if (n.empty()) n = "Player";
  return n;
}

// The board behind a handle, loaded when first asked for.
store::Board* BoardOf(LeaderboardHandle h) {
  // This only finds boards that OpenBoard has already put into the session. A handle of 0 or one
  // never handed out gives null.
  auto it = S().boards.find(h);
  return it == S().boards.end() ? nullptr : &it->second;
}

void SortBoard(store::Board& b) {
  // Highest score first; among equal scores, the lower order ranks higher. For example, entries
  // (50, order 7), (80, order 3) and (50, order 2) sort as 80, then 50/2, then 50/7.
  std::stable_sort(b.entries.begin(), b.entries.end(), [](const store::Entry& a, const store::Entry& c) {
    if (a.score != c.score) return a.score > c.score;
    return a.order < c.order;
  });
}

// The 1-based position in the sorted entries, or 0 when the user has no entry.
int RankOf(const store::Board& b, UserId user) {
  for (std::size_t i = 0; i < b.entries.size(); ++i)
    if (b.entries[i].user == user) return static_cast<int>(i + 1);
  return 0;
}

void ObserveBoard(const store::Board& b) {
  // Keeps entryOrder at or above every stored order, so the next ++entryOrder is newer than any
  // entry on disk, even after a restart.
  for (const auto& e : b.entries) {
    S().entryOrder = std::max(S().entryOrder, e.order);
  }
}

// The handle of a board, 0 when there is none (and create is false) or when
// its file cannot be read (*unreadable set): such a board is not opened, so
// nothing is written over it.
LeaderboardHandle OpenBoard(const std::string& name, bool create, bool* unreadable = nullptr) {
  Service& s = S();
  if (unreadable) *unreadable = false;
  auto it = s.boardHandles.find(name);
  // A board opened before is returned as it is in the session, without reading the store again.
  if (it != s.boardHandles.end()) return it->second;
  store::Board b;
  const LoadResult r = s.Backing().LoadBoard(s.app, name, b);
  if (r == LoadResult::kUnreadable) {
    if (unreadable) *unreadable = true;
    return 0;
  }
  // With create set, a missing board opens empty; nothing is saved until a score is uploaded or
  // seeded.
  if (r == LoadResult::kMissing && !create) return 0;
  SortBoard(b);
  ObserveBoard(b);
  // For example, the third distinct name gets handle 3. Handles are not reused, because
  // boardHandles only grows until Shutdown clears it.
  LeaderboardHandle h = s.boardHandles.size() + 1;
  s.boardHandles[name] = h;
  s.boards[h] = std::move(b);
  return h;
}

ItemData* ItemOf(ItemId id) {
  auto it = S().items.find(id);
  return it == S().items.end() ? nullptr : &it->second;
}

bool Installed(const ItemData& d) {
  if (d.installFolder.empty()) return false;
  // The fake counts any non-empty folder as installed. The local service checks that it is a
  // folder right now.
  if (S().backend == Backend::Fake) return true;
  boost::system::error_code ec;
  return fs::is_directory(d.installFolder, ec);
}

void CopyText(char* dst, std::size_t cap, const std::string& src) {
  // Copies at most cap − 1 bytes and always writes the terminating zero, so cap must be at least
  // 1. Callers pass the size of a fixed array.
  std::size_t n = std::min(cap - 1, src.size());
  std::memcpy(dst, src.data(), n);
  dst[n] = 0;
}

}  // namespace

// ================================================================== library

namespace detail {
// Defined at the end of this file, below RecordFakeDump, which reads it.
extern bool g_fakeBackend;
}

void UseBackend(Backend backend) {
  // A change of backend during a session is ignored, but the flag is always refreshed from the
  // backend actually in use.
  if (!S().initialized) S().backend = backend;
  detail::g_fakeBackend = S().backend == Backend::Fake;
}

Backend CurrentBackend() { return S().backend; }

bool Init(AppId appId) {
  Service& s = S();
  // A second Init is a no-op that returns true and keeps the first app id.
  if (s.initialized) return true;
  Log(Fmt("Init %u", appId));
  // Setting VANTREL_COMMUNITY=off turns the service off for every backend.
  if (Env("VANTREL_COMMUNITY") == "off") return false;
  if (s.initFails) return false;
  if (s.backend == Backend::Local) {
    auto root = StoreRoot();
    if (!root || !plat::MakeDirs(*root)) {
      plat::DebugOutput("community: the store folder cannot be made; offline\n");
      return false;
    }
    s.disk = NewDiskStore(*root);
  }
  s.initialized = true;
  // Each successful Init counts up, which lets RunCallbacks notice that a handler restarted the
  // service.
  ++s.session;
  s.app = appId;
  s.user = s.userOverride.value_or(kLocalUser);
  s.statsLoaded = s.statsReceived = false;
  s.stats = store::Stats();
  s.items = s.Backing().LoadItems();
  // The outcome is not checked. An unreadable list leaves the session's list empty, and
  // ChangeSubscriptions reads the store again before writing.
  s.Backing().LoadSubscriptions(s.user, s.subscriptions);
  // The next id is the largest of kFirstItemId, the stored next id, and the highest loaded item id
  // plus one. For example, with 0 stored and items up to 4294967300, it is 4294967301.
  ItemId next = std::max<ItemId>(kFirstItemId, s.Backing().LoadNextItemId());
  if (!s.items.empty()) next = std::max(next, s.items.rbegin()->first + 1);
  s.nextItemId = next;
  return true;
}

void Shutdown() {
  Service& s = S();
  if (!s.initialized) return;
  Log("Shutdown");
  // Settings, registrations, the memory store, nextHandle, entryOrder and session are kept; only
  // the session's data is dropped.
  s.initialized = false;
  s.disk.reset();
  s.statsLoaded = s.statsReceived = false;
  s.stats = store::Stats();
  s.boardHandles.clear();
  s.boards.clear();
  s.snapshots.clear();
  s.items.clear();
  s.subscriptions.clear();
  s.updates.clear();
  s.queue.clear();
  s.watches.clear();
}

bool IsInitialized() { return S().initialized; }

void RunCallbacks() {
  Service& s = S();
  if (!s.initialized || s.delivering) return;
  s.delivering = true;
  const std::uint64_t session = s.session;
  std::deque<Event> batch;
  // The queue is swapped out, so events that handlers queue during this run wait for the next run
  // instead of joining this one.
  batch.swap(s.queue);
  std::deque<Event> kept;
  while (!batch.empty()) {
    if (!s.initialized || s.session != session) break;  // a handler shut the service down
    Event e = std::move(batch.front());
    batch.pop_front();
    if (e.isResult) {
      // Held results move to `kept` in their order and are delivered by a later run once hold is
      // off.
      if (s.hold) {
        kept.push_back(std::move(e));
        continue;
      }
      auto w = s.watches.find(e.handle);
      // A result with no watch, or with a watch of another kind, is counted in `dropped` and lost.
      if (w == s.watches.end() || w->second.kind != KindOf(e.result)) {
        ++s.dropped;
        plat::DebugOutput(Fmt("community: the result of %s call %" PRIu64 " arrived with nobody waiting for it\n",
                              KindName(KindOf(e.result)), e.handle)
                              .c_str());
        continue;
      }
      // The function is moved out and the watch erased before the call, so the handler may watch
      // or unwatch handles freely and the result cannot be delivered twice.
      detail::RawCallResult fn = std::move(w->second.fn);
      s.watches.erase(w);
      std::visit([&](const auto& rec) { fn(&rec, e.ioFailure); }, e.result);
    } else {
      // This is checked before the listeners run, so a handler for UserStatsReceived already sees
      // the stats as ready.
      if (const auto* rec = std::get_if<UserStatsReceived>(&e.callback)) {
        if (rec->gameId == s.app && rec->result == kResultOk && rec->user == s.user) {
          EnsureStatsLoaded();
          // A successful result for a store that cannot be read still leaves the stats unreceived,
          // so nothing can be stored over them.
          s.statsReceived = s.statsLoaded;
        }
      }
      CallbackKind kind = KindOf(e.callback);
      // Tokens are collected first because handlers may register or unregister while the loop
      // runs.
      std::vector<int> tokens;
      for (const auto& [t, r] : s.callbacks)
        if (r.kind == kind) tokens.push_back(t);
      for (int t : tokens) {
        auto it = s.callbacks.find(t);
        if (it == s.callbacks.end()) continue;   // unregistered by an earlier handler
        detail::RawCallback fn = it->second.fn;  // the handler may unregister itself
        std::visit([&](const auto& rec) { fn(&rec); }, e.callback);
        // Stops calling listeners once a handler has shut the service down or restarted it.
        if (!s.initialized || s.session != session) break;
      }
    }
  }
  // Held results go back ahead of the events queued during this run, which keeps the original
  // order. After a shutdown or restart, the rest of the old batch is dropped.
  if (s.initialized && s.session == session) {
    for (auto it = s.queue.begin(); it != s.queue.end(); ++it) kept.push_back(std::move(*it));
    s.queue.swap(kept);
  }
  s.delivering = false;
}

bool HasInterface(Interface which) { return Has(which); }

// 0 when no session is open.
UserId CurrentUser() { return S().initialized ? S().user : 0; }

namespace detail {

// Works before Init and survives Shutdown and Reset, because registrations belong to live objects.
int RegisterCallbackRaw(CallbackKind kind, RawCallback fn) {
  Service& s = S();
  int t = s.nextToken++;
  s.callbacks[t] = Registration{kind, std::move(fn)};
  return t;
}

void UnregisterCallbackRaw(int token) { S().callbacks.erase(token); }

// Accepted only while that handle's result of this kind is still queued. A handle of 0, a result
// already delivered or dropped, or no session makes it fail. A second watch on the same handle
// replaces the first.
bool WatchCallRaw(CallHandle handle, CallKind kind, RawCallResult fn) {
  Service& s = S();
  if (handle == 0 || !s.initialized) return false;
  bool pending = false;
  for (const Event& e : s.queue)
    if (e.isResult && e.handle == handle && KindOf(e.result) == kind) pending = true;
  if (!pending) return false;
  s.watches[handle] = Watch{kind, std::move(fn)};
  return true;
}

void UnwatchCallRaw(CallHandle handle) { S().watches.erase(handle); }

bool IsCallWatched(CallHandle handle) { return S().watches.count(handle) != 0; }

}  // namespace detail

// ================================================================== user stats

bool RequestCurrentStats() {
  Service& s = S();
  Log("RequestCurrentStats");
  if (!Has(Interface::UserStats)) return false;
  // When the store cannot be read, a failed UserStatsReceived is queued and the next request tries
  // to load again.
  EnsureStatsLoaded();
  // Only the delivery of this callback by RunCallbacks makes the stats usable.
  QueueCallback(UserStatsReceived{s.app, s.statsLoaded ? kResultOk : kResultFail, s.user});
  return true;
}

// Returns true when the request was accepted, even if the save failed; the real outcome arrives in
// UserStatsStored.
bool StoreStats() {
  Service& s = S();
  Log("StoreStats");
  if (!StatsReady()) return false;
  bool ok = s.Backing().SaveStats(s.user, s.app, s.stats);
  if (ok) ++s.storeCount;
  QueueCallback(UserStatsStored{s.app, ok ? kResultOk : kResultFail});
  return true;
}

// Clears stats, and achievements too when asked, then saves at once just as StoreStats does.
bool ResetAllStats(bool achievementsToo) {
  Service& s = S();
  Log(Fmt("ResetAllStats %d", achievementsToo ? 1 : 0));
  if (!StatsReady()) return false;
  s.stats.stats.clear();
  if (achievementsToo) s.stats.achievements.clear();
  bool ok = s.Backing().SaveStats(s.user, s.app, s.stats);
  if (ok) ++s.storeCount;
  QueueCallback(UserStatsStored{s.app, ok ? kResultOk : kResultFail});
  return true;
}

bool GetStat(const char* name, std::int32_t* value) {
  if (!StatsReady() || !ValidName(name) || !value) return false;
  auto it = S().stats.stats.find(name);
  if (it == S().stats.stats.end()) {
    *value = 0;
    return true;
  }
  if (it->second.type != store::Stat::Int) return false;
  *value = it->second.intValue;
  return true;
}

bool GetStat(const char* name, float* value) {
  if (!StatsReady() || !ValidName(name) || !value) return false;
  auto it = S().stats.stats.find(name);
  if (it == S().stats.stats.end()) {
    *value = 0.0f;
    return true;
  }
  const store::Stat& st = it->second;
  if (st.type == store::Stat::Float) {
    *value = st.floatValue;
    return true;
  }
  if (st.type == store::Stat::AvgRate) {
    *value = st.hours > 0 ? static_cast<float>(st.count / st.hours) : 0.0f;
    return true;
  }
  return false;
}

bool SetStat(const char* name, std::int32_t value) {
  Log(Fmt("SetStat int %s %d", name ? name : "(null)", value));
  if (!StatsReady() || !ValidName(name)) return false;
  auto& stats = S().stats.stats;
  auto it = stats.find(name);
  // A stat keeps the type it was first given, and a set of another type is refused.
  if (it != stats.end() && it->second.type != store::Stat::Int) return false;
  // operator[] creates the stat when the name is new.
  store::Stat& st = stats[name];
  st.type = store::Stat::Int;
  st.intValue = value;
  return true;
}

bool SetStat(const char* name, float value) {
  Log(Fmt("SetStat float %s %g", name ? name : "(null)", static_cast<double>(value)));
  // NaN and infinity are refused.
  if (!StatsReady() || !ValidName(name) || !std::isfinite(value)) return false;
  auto& stats = S().stats.stats;
  auto it = stats.find(name);
  if (it != stats.end() && it->second.type != store::Stat::Float) return false;
  store::Stat& st = stats[name];
  st.type = store::Stat::Float;
  st.floatValue = value;
  return true;
}

bool UpdateAvgRateStat(const char* name, float countThisSession, double sessionHours) {
  Log(Fmt("UpdateAvgRateStat %s %g %g", name ? name : "(null)", static_cast<double>(countThisSession), sessionHours));
  if (!StatsReady() || !ValidName(name)) return false;
  if (!std::isfinite(countThisSession) || !std::isfinite(sessionHours) || sessionHours <= 0) return false;
  auto& stats = S().stats.stats;
  auto it = stats.find(name);
  if (it != stats.end() && it->second.type != store::Stat::AvgRate) return false;
  store::Stat& st = stats[name];
  st.type = store::Stat::AvgRate;
  // Totals add up across sessions. For example, 10 over 1 hour plus 5 over 0.5 hours gives 15 over
  // 1.5, so GetStat reads 10.
  double count = st.count + countThisSession;
  double hours = st.hours + sessionHours;
  // Checked before anything is assigned, so an overflowing sum leaves the stored totals as they
  // were.
  if (!std::isfinite(count) || !std::isfinite(hours)) return false;
  st.count = count;
  st.hours = hours;
  return true;
}

bool GetAchievement(const char* name, bool* achieved) {
  if (!StatsReady() || !ValidName(name) || !achieved) return false;
  *achieved = S().stats.achievements.count(name) != 0;
  return true;
}

bool SetAchievement(const char* name) {
  Log(Fmt("SetAchievement %s", name ? name : "(null)"));
  if (!StatsReady() || !ValidName(name)) return false;
  // emplace leaves an existing entry alone, so a repeated unlock keeps the first unlock time.
  S().stats.achievements.emplace(name, Now());
  return true;
}

// ================================================================== leaderboards

CallHandle FindLeaderboard(const char* name) {
  Service& s = S();
  Log(Fmt("FindLeaderboard %s", name ? name : "(null)"));
  // A null name gets no handle. An invalid but non-null name still gets a handle whose result says
  // not found.
  if (!Has(Interface::UserStats) || !name) return 0;
  // A script answers before any board is opened.
  if (auto h = RunScript(CallKind::FindLeaderboard)) return *h;
  LeaderboardFindResult r;
  bool unreadable = false;
  if (ValidName(name)) {
    r.leaderboard = OpenBoard(name, s.onDemand, &unreadable);
    r.found = r.leaderboard != 0;
  }
  CallHandle h = NewHandle();
  // An unreadable board arrives with leaderboard 0 and the I/O-failure flag set.
  QueueResult(h, r, unreadable);
  return h;
}

CallHandle UploadLeaderboardScore(LeaderboardHandle leaderboard, UploadMethod method, std::int32_t score,
                                  const std::int32_t* details, int detailCount) {
  Service& s = S();
  Log(Fmt("UploadLeaderboardScore %" PRIu64 " %s %d %d", leaderboard,
          method == UploadMethod::KeepBest ? "best" : "force", score, detailCount));
  if (!Has(Interface::UserStats)) return 0;
  // A detail count outside 0..kMaxLeaderboardDetails, or details missing while the count is above
  // 0, fails the call with no handle.
  if (detailCount < 0 || detailCount > kMaxLeaderboardDetails) return 0;
  if (detailCount > 0 && !details) return 0;
  store::Board* board = BoardOf(leaderboard);
  if (!board) return 0;
  // Scripts are used only after the board handle has passed its checks.
  if (auto h = RunScript(CallKind::UploadScore)) return *h;

  LeaderboardScoreUploaded r;
  r.leaderboard = leaderboard;
  r.score = score;
  // The work is done on a copy, so a failed save leaves the session's board as it was.
  store::Board updated = *board;
  int previous = RankOf(updated, s.user);
  r.globalRankPrevious = previous;
  auto mine = std::find_if(updated.entries.begin(), updated.entries.end(),
                           [&](const store::Entry& e) { return e.user == s.user; });
  // Only a missing entry, a forced update or a strictly higher score replaces anything. For
  // example, an existing 100 and a KeepBest upload of 100 succeed without change, and scoreChanged
  // stays false.
  bool better = mine == updated.entries.end() || method == UploadMethod::ForceUpdate || score > mine->score;
  if (better) {
    store::Entry e;
    e.user = s.user;
    e.score = score;
    e.order = ++s.entryOrder;
    e.time = Now();
    e.name = PersonaName();
    e.details.assign(details, details + detailCount);
    if (mine != updated.entries.end())
      *mine = std::move(e);
    else
      updated.entries.push_back(std::move(e));
    SortBoard(updated);
    // When the save fails, success stays false and both ranks describe the unchanged board.
    if (s.Backing().SaveBoard(s.app, updated)) {
      *board = std::move(updated);
      r.success = true;
      r.scoreChanged = true;
    }
  } else {
    r.success = true;
  }
  // The new rank comes from the board as it now stands, so when nothing changed it equals the
  // previous rank.
  r.globalRankNew = RankOf(*board, s.user);
  CallHandle h = NewHandle();
  QueueResult(h, r, false);
  return h;
}

CallHandle DownloadLeaderboardEntries(LeaderboardHandle leaderboard, DataRequest request, int rangeStart,
                                      int rangeEnd) {
  Service& s = S();
  Log(Fmt("DownloadLeaderboardEntries %" PRIu64 " %d %d %d", leaderboard, static_cast<int>(request), rangeStart,
          rangeEnd));
  if (!Has(Interface::UserStats)) return 0;
  store::Board* board = BoardOf(leaderboard);
  if (!board) return 0;
  if (auto h = RunScript(CallKind::DownloadScores)) return *h;

  // ranks first..last, 1-based inclusive, in 64 bits so no range overflows
  std::int64_t first = 1, last = 0;
  const std::int64_t count = static_cast<std::int64_t>(board->entries.size());
  if (request == DataRequest::Global) {
    // Global ranks run from rangeStart to rangeEnd, with the start raised to at least 1.
    first = std::max<std::int64_t>(1, rangeStart);
    last = rangeEnd;
  } else if (request == DataRequest::GlobalAroundUser) {
    // The range is relative to the user's rank. For example, rank 5 with −2..2 gives ranks 3 to 7,
    // and rank 1 with −2..2 gives 1 to 3.
    int rank = RankOf(*board, s.user);
    if (rank > 0) {
      first = std::max<std::int64_t>(1, std::int64_t(rank) + rangeStart);
      last = std::int64_t(rank) + rangeEnd;
    }
  } else {
    // Any other request gives just the user's own entry.
    int rank = RankOf(*board, s.user);
    if (rank > 0) first = last = rank;
  }
  // For example, 3 entries asked for 1..10 give ranks 1 to 3.
  last = std::min(last, count);
  Snapshot snap;
  for (std::int64_t rank = first; rank <= last; ++rank) {
    const store::Entry& e = board->entries[static_cast<std::size_t>(rank - 1)];
    LeaderboardEntryRecord rec;
    rec.user = e.user;
    rec.globalRank = static_cast<std::int32_t>(rank);
    rec.score = e.score;
    rec.detailCount = static_cast<std::int32_t>(e.details.size());
    snap.entries.push_back(rec);
    snap.details.push_back(e.details);
  }
  // The entries handle comes from the same counter as call handles.
  EntriesHandle eh = NewHandle();
  LeaderboardScoresDownloaded r;
  r.leaderboard = leaderboard;
  r.entries = eh;
  r.entryCount = static_cast<std::int32_t>(snap.entries.size());
  s.snapshots[eh] = std::move(snap);
  while (s.snapshots.size() > kMaxEntrySnapshots) s.snapshots.erase(s.snapshots.begin());
  CallHandle h = NewHandle();
  QueueResult(h, r, false);
  return h;
}

bool GetDownloadedLeaderboardEntry(EntriesHandle entries, int index, LeaderboardEntryRecord* out, std::int32_t* details,
                                   int maxDetails) {
  if (!Has(Interface::UserStats) || !out) return false;
  auto it = S().snapshots.find(entries);
  if (it == S().snapshots.end()) return false;
  const Snapshot& snap = it->second;
  if (index < 0 || static_cast<std::size_t>(index) >= snap.entries.size()) return false;
  // maxDetails 0 allows null details. detailCount in `out` stays the full count, so the caller can
  // tell when fewer details were copied.
  if (maxDetails < 0 || (maxDetails > 0 && !details)) return false;
  *out = snap.entries[static_cast<std::size_t>(index)];
  const auto& d = snap.details[static_cast<std::size_t>(index)];
  std::size_t n = std::min(d.size(), static_cast<std::size_t>(maxDetails));
  std::copy(d.begin(), d.begin() + static_cast<std::ptrdiff_t>(n), details);
  return true;
}

// ================================================================== friends

std::string GetPersonaName() {
  if (!Has(Interface::Friends)) return "";
  return PersonaName();
}

// Looked up in order: the user's own name, names added by AddUser, names on entries of boards
// opened in this session, and then "[unknown]".
std::string GetFriendPersonaName(UserId user) {
  Service& s = S();
  if (!Has(Interface::Friends)) return "[unknown]";
  if (user == s.user) return PersonaName();
  auto k = s.knownUsers.find(user);
  if (k != s.knownUsers.end()) return k->second;
  for (const auto& [h, b] : s.boards)
    for (const auto& e : b.entries)
      if (e.user == user && !e.name.empty()) return e.name;
  return "[unknown]";
}

bool RequestUserInformation(UserId user, bool nameOnly) {
  Log(Fmt("RequestUserInformation %" PRIu64 " %d", user, nameOnly ? 1 : 0));
  if (!Has(Interface::Friends)) return false;
  // Every request is answered with the same change event, whatever the user or nameOnly.
  QueueCallback(PersonaStateChange{user, 1});
  return true;
}

// ================================================================== apps

std::string GetCurrentGameLanguage() {
  if (!Has(Interface::Apps)) return "";
  // The test's language wins, then VANTREL_COMMUNITY_LANGUAGE, then "english".
  if (S().languageOverride) return *S().languageOverride;
  std::string l = Env("VANTREL_COMMUNITY_LANGUAGE");
  return l.empty() ? "english" : l;
}

// ================================================================== UGC

std::uint32_t GetNumSubscribedItems() {
  if (!Has(Interface::Ugc)) return 0;
  // The count is capped so it fits 32 bits.
  return static_cast<std::uint32_t>(std::min<std::size_t>(S().subscriptions.size(), UINT32_MAX));
}

std::uint32_t GetSubscribedItems(ItemId* ids, std::uint32_t maxEntries) {
  if (!Has(Interface::Ugc) || !ids) return 0;
  // Copies the first entries in subscription order, at most maxEntries of them.
  std::uint32_t n = std::min<std::uint32_t>(maxEntries, GetNumSubscribedItems());
  std::copy(S().subscriptions.begin(), S().subscriptions.begin() + n, ids);
  return n;
}

std::uint32_t GetItemState(ItemId item) {
  Service& s = S();
  if (!Has(Interface::Ugc)) return kItemStateNone;
  auto o = s.stateOverride.find(item);
  // A state set by a test wins over everything.
  if (o != s.stateOverride.end()) return o->second;
  std::uint32_t state = kItemStateNone;
  if (std::find(s.subscriptions.begin(), s.subscriptions.end(), item) != s.subscriptions.end())
    state |= kItemStateSubscribed;
  if (const ItemData* d = ItemOf(item); d && Installed(*d)) state |= kItemStateInstalled;
  return state;
}

bool GetItemInstallInfo(ItemId item, std::uint64_t* sizeOnDisk, char* folder, std::uint32_t folderSize,
                        std::uint32_t* timeStamp) {
  if (!Has(Interface::Ugc) || !folder || folderSize == 0) return false;
  const ItemData* d = ItemOf(item);
  if (!d || !Installed(*d)) return false;
  // The buffer must hold the path plus its zero; when it is too small the call fails instead of
  // cutting the path.
  if (d->installFolder.size() + 1 > folderSize) return false;
  std::memcpy(folder, d->installFolder.c_str(), d->installFolder.size() + 1);
  if (sizeOnDisk) *sizeOnDisk = d->meta.contentSize;
  if (timeStamp) *timeStamp = d->meta.timeUpdated;
  return true;
}

CallHandle RequestUGCDetails(ItemId item, std::uint32_t maxAgeSeconds) {
  Log(Fmt("RequestUGCDetails %" PRIu64 " %u", item, maxAgeSeconds));
  if (!Has(Interface::Ugc)) return 0;
  if (auto h = RunScript(CallKind::RequestItemDetails)) return *h;
  UgcDetailsResult r;
  r.details.publishedFileId = item;
  if (const ItemData* d = ItemOf(item)) {
    const store::Item& m = d->meta;
    r.details.result = kResultOk;
    r.details.creatorAppId = m.appId;
    r.details.consumerAppId = m.appId;
    CopyText(r.details.title, sizeof r.details.title, m.title);
    CopyText(r.details.description, sizeof r.details.description, m.description);
    r.details.owner = m.owner;
    r.details.timeCreated = m.timeCreated;
    r.details.timeUpdated = m.timeUpdated;
    // Sizes above INT32_MAX are reported as INT32_MAX.
    r.details.fileSize = static_cast<std::int32_t>(std::min<std::uint64_t>(m.contentSize, INT32_MAX));
  } else {
    // An unknown item still gets a handle and a delivered result, marked file not found.
    r.details.result = kResultFileNotFound;
  }
  CallHandle h = NewHandle();
  QueueResult(h, r, false);
  return h;
}

CallHandle CreateItem(AppId consumerApp, ItemType type) {
  Service& s = S();
  Log(Fmt("CreateItem %u %d", consumerApp, static_cast<int>(type)));
  if (!Has(Interface::Ugc)) return 0;
  if (auto h = RunScript(CallKind::CreateItem)) return *h;
  CreateItemResult r;
  ItemId id = s.nextItemId;
  // The override is used once and only raises the id, never lowers it.
  if (s.nextIdOverride) {
    id = std::max(id, *s.nextIdOverride);
    s.nextIdOverride.reset();
  }
  ItemData d;
  d.meta.id = id;
  d.meta.appId = consumerApp;
  d.meta.owner = s.user;
  d.meta.timeCreated = d.meta.timeUpdated = Now();
  // The session takes the item only when both the item and the next id have been saved.
  if (s.Backing().SaveItem(d) && s.Backing().SaveNextItemId(id + 1)) {
    s.items[id] = d;
    s.nextItemId = id + 1;
    r.result = kResultOk;
    r.publishedFileId = id;
  } else {
    r.result = kResultFail;
  }
  CallHandle h = NewHandle();
  QueueResult(h, r, false);
  return h;
}

UpdateHandle StartItemUpdate(AppId consumerApp, ItemId item) {
  Service& s = S();
  Log(Fmt("StartItemUpdate %u %" PRIu64, consumerApp, item));
  if (!Has(Interface::Ugc)) return 0;
  const ItemData* d = ItemOf(item);
  // Only the owner, updating through the item's own app, gets an update handle.
  if (!d || d->meta.owner != s.user || d->meta.appId != consumerApp) return 0;
  UpdateHandle h = NewHandle();
  s.updates[h].item = item;
  return h;
}

namespace {
PendingUpdate* UpdateOf(UpdateHandle h) {
  // Also null after Shutdown, because the session's updates are cleared.
  if (!Has(Interface::Ugc)) return nullptr;
  auto it = S().updates.find(h);
  return it == S().updates.end() ? nullptr : &it->second;
}

// A PNG, JPEG or GIF picture, told by its first bytes.
bool IsPreviewPicture(const std::string& bytes) {
  static const std::string kSignatures[] = {
      std::string("\x89PNG\r\n\x1a\n", 8),
      std::string("\xFF\xD8\xFF", 3),
      "GIF87a",
      "GIF89a",
  };
  for (const std::string& signature : kSignatures) {
    // compare against a bytes string shorter than the signature is nonzero, so a file too short to
    // hold one is not a picture.
    if (bytes.compare(0, signature.size(), signature) == 0) return true;
  }
  return false;
}

// Reads preview.source into preview.bytes as the service takes a preview:
// one open of a regular file, never more than kMaxPreviewBytes read, so a
// pipe, a device or a huge file is refused instead of read whole.
std::int32_t ReadPreview(PreviewData& preview) {
  // A file over kMaxPreviewBytes is refused as too large. A missing or unreadable file reads as
  // file not found, and bytes that start like no known picture are refused as invalid.
  switch (plat::ReadWholeFile(preview.source, preview.bytes, kMaxPreviewBytes)) {
    case plat::ReadFileResult::kRead: break;
    case plat::ReadFileResult::kTooLarge: return kResultLimitExceeded;
    case plat::ReadFileResult::kMissing:
    case plat::ReadFileResult::kCannotRead: return kResultFileNotFound;
  }
  return IsPreviewPicture(preview.bytes) ? kResultOk : kResultInvalidFiles;
}
}  // namespace

bool SetItemTitle(UpdateHandle update, const char* title) {
  Log(Fmt("SetItemTitle %" PRIu64 " %s", update, title ? title : "(null)"));
  PendingUpdate* u = UpdateOf(update);
  if (!u || !title || std::strlen(title) > kMaxTitleLength) return false;
  u->title = title;
  return true;
}

bool SetItemDescription(UpdateHandle update, const char* description) {
  Log(Fmt("SetItemDescription %" PRIu64 " %s", update, description ? description : "(null)"));
  PendingUpdate* u = UpdateOf(update);
  if (!u || !description || std::strlen(description) > kMaxDescriptionLength) return false;
  u->description = description;
  return true;
}

bool SetItemContent(UpdateHandle update, const char* folder) {
  Log(Fmt("SetItemContent %" PRIu64 " %s", update, folder ? folder : "(null)"));
  PendingUpdate* u = UpdateOf(update);
  // The folder is only recorded here; SubmitItemUpdate's store checks it.
  if (!u || !folder || !folder[0]) return false;
  u->content = folder;
  return true;
}

bool SetItemPreview(UpdateHandle update, const char* file) {
  Log(Fmt("SetItemPreview %" PRIu64 " %s", update, file ? file : "(null)"));
  PendingUpdate* u = UpdateOf(update);
  if (!u || !file || !file[0]) return false;
  u->preview = file;
  return true;
}

CallHandle SubmitItemUpdate(UpdateHandle update, const char* changeNote) {
  Service& s = S();
  Log(Fmt("SubmitItemUpdate %" PRIu64 " %s", update, changeNote ? changeNote : "(none)"));
  PendingUpdate* u = UpdateOf(update);
  if (!u) return 0;
  // The update is copied and its handle spent before anything else, even when a script answers, so
  // the handle cannot be submitted twice.
  PendingUpdate pu = *u;
  s.updates.erase(update);
  if (auto h = RunScript(CallKind::SubmitItemUpdate)) return *h;
  SubmitItemUpdateResult r;
  r.publishedFileId = pu.item;
  ItemData* d = ItemOf(pu.item);
  if (!d) {
    r.result = kResultFileNotFound;
  } else {
    // The preview is read and checked first: a refused one stores nothing.
    std::optional<PreviewData> preview;
    r.result = kResultOk;
    if (pu.preview) {
      preview.emplace();
      preview->source = fs::path(*pu.preview);
      // A refused preview stops the submit before any content is taken.
      r.result = ReadPreview(*preview);
    }
    // Title, description and time are changed on a copy, which replaces the session's item only
    // after SaveItem succeeds.
    ItemData changed = *d;
    if (r.result == kResultOk) {
      // With no content set, an empty path goes in and setContent is false, so the store only
      // handles the preview.
      r.result = s.Backing().TakeContent(changed, pu.content ? fs::path(*pu.content) : fs::path(),
                                         preview ? &*preview : nullptr, pu.content.has_value());
    }
    if (r.result == kResultOk) {
      if (pu.title) changed.meta.title = *pu.title;
      if (pu.description) changed.meta.description = *pu.description;
      changed.meta.timeUpdated = Now();
      if (s.Backing().SaveItem(changed))
        *d = std::move(changed);
      else
        r.result = kResultFail;
    }
  }
  CallHandle h = NewHandle();
  QueueResult(h, r, false);
  return h;
}

namespace {
// The current user's subscriptions as stored now (another program may have
// changed them since Init), changed by `change` and stored; the session's
// list follows. The result of change, or kResultFail when the stored list
// cannot be read or nothing could be stored.
template <class Change>
std::int32_t ChangeSubscriptions(Change change) {
  Service& s = S();
  std::vector<ItemId> ids;
  // The subscription list is read fresh from the store. An unreadable list is never written over.
  if (s.Backing().LoadSubscriptions(s.user, ids) == LoadResult::kUnreadable) return kResultFail;
  const std::int32_t result = change(ids);
  if (result != kResultOk) return result;
  if (!s.Backing().SaveSubscriptions(s.user, ids)) return kResultFail;
  s.subscriptions = std::move(ids);
  return kResultOk;
}
}  // namespace

std::int32_t SubscribeItem(ItemId item) {
  Service& s = S();
  Log(Fmt("SubscribeItem %" PRIu64, item));
  if (!Has(Interface::Ugc)) return kResultNotLoggedOn;
  const ItemData* d = ItemOf(item);
  // Only items known to the session and belonging to the current app can be subscribed.
  if (!d || d->meta.appId != s.app) return kResultFileNotFound;
  return ChangeSubscriptions([&](std::vector<ItemId>& ids) {
    if (std::find(ids.begin(), ids.end(), item) == ids.end()) ids.push_back(item);
    return kResultOk;
  });
}

std::int32_t UnsubscribeItem(ItemId item) {
  Log(Fmt("UnsubscribeItem %" PRIu64, item));
  if (!Has(Interface::Ugc)) return kResultNotLoggedOn;
  return ChangeSubscriptions([&](std::vector<ItemId>& ids) {
    const auto it = std::find(ids.begin(), ids.end(), item);
    // Removing an item that is not in the list fails and stores nothing.
    if (it == ids.end()) return kResultFileNotFound;
    ids.erase(it);
    return kResultOk;
  });
}

std::int32_t DeleteItem(ItemId item) {
  Service& s = S();
  Log(Fmt("DeleteItem %" PRIu64, item));
  if (!Has(Interface::Ugc)) return kResultNotLoggedOn;
  const ItemData* d = ItemOf(item);
  if (!d) return kResultFileNotFound;
  // Only the owner can delete, and only from within the item's app.
  if (d->meta.owner != s.user || d->meta.appId != s.app) return kResultAccessDenied;
  if (!s.Backing().RemoveItem(item)) return kResultFail;
  s.items.erase(item);
  return kResultOk;
}

std::vector<ItemId> GetAppItems() {
  Service& s = S();
  std::vector<ItemId> ids;
  if (!Has(Interface::Ugc)) return ids;
  // Ids come out in ascending order, as the map holds them.
  for (const auto& [id, d] : s.items) {
    if (d.meta.appId == s.app) ids.push_back(id);
  }
  return ids;
}

// ================================================================== test controls

namespace fake {

void Reset() {
  Shutdown();
  Service& s = S();
  // These fields are set aside before the service is rebuilt, and everything else returns to its
  // defaults.
  auto callbacks = std::move(s.callbacks);
  int token = s.nextToken;
  Backend backend = s.backend;
  std::uint64_t session = s.session;
  std::uint64_t handle = s.nextHandle;
  // Carried over so that a RunCallbacks still on the stack is not re-entered, and so it clears the
  // flag itself when it ends.
  bool delivering = s.delivering;
  // Destroying and rebuilding in place leaves the object at the same address, which S() keeps
  // pointing at.
  s.~Service();
  new (&s) Service();
  s.callbacks = std::move(callbacks);  // registrations belong to live objects
  s.nextToken = token;
  s.backend = backend;
  s.session = session;    // an old run of RunCallbacks stops
  s.nextHandle = handle;  // handles of the old session never come back
  s.delivering = delivering;
}

void SetInitFails(bool fails) { S().initFails = fails; }

void SetInterfaceAvailable(Interface which, bool available) {
  if (available)
    S().removed.erase(which);
  else
    S().removed.insert(which);
}

void SetPersonaName(const std::string& name) { S().personaOverride = name; }
void SetCurrentUser(UserId user) { S().userOverride = user; }
void AddUser(UserId user, const std::string& name) { S().knownUsers[user] = name; }
void SetLanguage(const std::string& language) { S().languageOverride = language; }

namespace {
// Writes straight to the store, and to the session's copy when that is loaded. statsReceived is
// not changed, so seeding alone does not make the stats ready.
void SeedStat(const std::string& name, const store::Stat& st) {
  Service& s = S();
  if (!s.initialized) return;  // stats belong to an application: needs Init
  store::Stats stats;
  // A store that cannot be read is never written over by seeding.
  if (s.Backing().LoadStats(s.user, s.app, stats) == LoadResult::kUnreadable) return;
  stats.stats[name] = st;
  s.Backing().SaveStats(s.user, s.app, stats);
  if (s.statsLoaded) s.stats.stats[name] = st;
}
}  // namespace

void SeedStatInt(const std::string& name, std::int32_t value) {
  store::Stat st;
  st.type = store::Stat::Int;
  st.intValue = value;
  SeedStat(name, st);
}

void SeedStatFloat(const std::string& name, float value) {
  store::Stat st;
  st.type = store::Stat::Float;
  st.floatValue = value;
  SeedStat(name, st);
}

void SeedAchievement(const std::string& name, bool achieved) {
  Service& s = S();
  if (!s.initialized) return;
  store::Stats stats;
  if (s.Backing().LoadStats(s.user, s.app, stats) == LoadResult::kUnreadable) return;
  if (achieved)
    stats.achievements[name] = Now();
  else
    stats.achievements.erase(name);
  s.Backing().SaveStats(s.user, s.app, stats);
  if (s.statsLoaded) {
    if (achieved)
      s.stats.achievements[name] = Now();
    else
      s.stats.achievements.erase(name);
  }
}

namespace {
// Gives the session's copy when loaded, including changes not yet stored; otherwise it reads the
// store.
store::Stats StatsForPeek() {
  Service& s = S();
  if (s.statsLoaded) return s.stats;
  store::Stats stats;
  s.Backing().LoadStats(s.user, s.app, stats);
  return stats;
}

std::optional<store::Stat> PeekStat(const std::string& name) {
  Service& s = S();
  if (!s.initialized) return std::nullopt;
  const store::Stats stats = StatsForPeek();
  auto it = stats.stats.find(name);
  if (it == stats.stats.end()) return std::nullopt;
  return it->second;
}
}  // namespace

bool PeekStatInt(const std::string& name, std::int32_t* value) {
  auto st = PeekStat(name);
  if (!st || st->type != store::Stat::Int) return false;
  if (value) *value = st->intValue;
  return true;
}

bool PeekStatFloat(const std::string& name, float* value) {
  auto st = PeekStat(name);
  // Float and average-rate stats are both read; an average reads as count over hours.
  if (!st || st->type == store::Stat::Int) return false;
  if (value)
    *value = st->type == store::Stat::Float ? st->floatValue
                                            : (st->hours > 0 ? static_cast<float>(st->count / st->hours) : 0.0f);
  return true;
}

bool PeekAchievement(const std::string& name) {
  Service& s = S();
  if (!s.initialized) return false;
  const store::Stats stats = StatsForPeek();
  return stats.achievements.count(name) != 0;
}

int StoreCount() { return S().storeCount; }

void SetLeaderboardsOnDemand(bool onDemand) { S().onDemand = onDemand; }

void SeedLeaderboardEntry(const std::string& board, UserId user, const std::string& name, std::int32_t score,
                          const std::vector<std::int32_t>& details) {
  Service& s = S();
  if (!s.initialized) return;
  // Opens, and if needed creates, the board even when onDemand is off.
  LeaderboardHandle h = OpenBoard(board, true);
  store::Board* b = BoardOf(h);
  if (!b) return;  // its file cannot be read
  // Replaces the user's entry whatever its score, unlike a KeepBest upload. Extra details are cut
  // to kMaxLeaderboardDetails.
  b->entries.erase(
      std::remove_if(b->entries.begin(), b->entries.end(), [&](const store::Entry& e) { return e.user == user; }),
      b->entries.end());
  store::Entry e;
  e.user = user;
  e.score = score;
  e.order = ++s.entryOrder;
  e.time = Now();
  e.name = name;
  e.details = details;
  if (e.details.size() > static_cast<std::size_t>(kMaxLeaderboardDetails)) e.details.resize(kMaxLeaderboardDetails);
  b->entries.push_back(std::move(e));
  SortBoard(*b);
  // The result of the save is not checked.
  s.Backing().SaveBoard(s.app, *b);
}

void SeedItem(const ItemRecord& item) {
  Service& s = S();
  // Id 0 is ignored.
  if (item.id == 0) return;
  ItemData d;
  d.meta.id = item.id;
  d.meta.appId = item.appId;
  d.meta.owner = item.owner;
  d.meta.title = item.title.substr(0, kMaxTitleLength);
  d.meta.description = item.description.substr(0, kMaxDescriptionLength);
  d.meta.preview = item.previewFile;
  d.meta.timeCreated = item.timeCreated;
  d.meta.timeUpdated = item.timeUpdated;
  d.meta.contentSize = item.contentSize;
  WithStore([&](Store& st) {
    if (!st.SeedContent(d, item.installFolder)) return;
    // Done after SeedContent, so with the local store the item has no preview.
    if (s.backend == Backend::Local) d.meta.preview.clear();
    st.SaveItem(d);
    // Keeps the stored next id above every seeded id.
    if (st.LoadNextItemId() <= item.id) st.SaveNextItemId(item.id + 1);
  });
  if (s.initialized) {
    s.items[item.id] = d;
    // Once seeded, an item reaches a running session at once, and nextItemId moves past it.
    s.nextItemId = std::max(s.nextItemId, item.id + 1);
  }
}

void Subscribe(ItemId item) {
  Service& s = S();
  // Outside a session this is the user the next Init takes, so seeded subscriptions are waiting
  // for it.
  UserId user = SeedUser();
  WithStore([&](Store& st) {
    std::vector<ItemId> ids;
    st.LoadSubscriptions(user, ids);
    if (std::find(ids.begin(), ids.end(), item) == ids.end()) ids.push_back(item);
    st.SaveSubscriptions(user, ids);
  });
  if (s.initialized && std::find(s.subscriptions.begin(), s.subscriptions.end(), item) == s.subscriptions.end())
    s.subscriptions.push_back(item);
}

void SetItemState(ItemId item, std::uint32_t state) { S().stateOverride[item] = state; }

// Inside a session the session's copy is read. Outside one, every item is loaded from the store
// and the one asked for is picked out.
bool PeekItem(ItemId item, ItemRecord* out) {
  Service& s = S();
  std::optional<ItemData> d;
  if (s.initialized) {
    if (const ItemData* p = ItemOf(item)) d = *p;
  } else {
    WithStore([&](Store& st) {
      auto all = st.LoadItems();
      auto it = all.find(item);
      if (it != all.end()) d = it->second;
    });
  }
  if (!d) return false;
  if (out) {
    out->id = d->meta.id;
    out->appId = d->meta.appId;
    out->owner = d->meta.owner;
    out->title = d->meta.title;
    out->description = d->meta.description;
    out->installFolder = d->installFolder;
    out->previewFile = d->meta.preview;
    out->timeCreated = d->meta.timeCreated;
    out->timeUpdated = d->meta.timeUpdated;
    out->contentSize = d->meta.contentSize;
  }
  return true;
}

void SetNextItemId(ItemId id) { S().nextIdOverride = id; }

// Scripts queue per kind and are used one per call, in the order they were added.
void FailNextCall(CallKind kind) { S().scripts[kind].push_back(Script{Script::FailCall, {}}); }

void FailNextResult(CallKind kind) { S().scripts[kind].push_back(Script{Script::FailResult, {}}); }

namespace {
// The kind comes from the result's variant alternative, so each answer queues under its own call.
void Answer(AnyResult r) {
  CallKind k = KindOf(r);
  S().scripts[k].push_back(Script{Script::Answer, std::move(r)});
}
}  // namespace

void QueueResult(const LeaderboardFindResult& result) { Answer(result); }
void QueueResult(const LeaderboardScoreUploaded& result) { Answer(result); }
void QueueResult(const LeaderboardScoresDownloaded& result) { Answer(result); }
void QueueResult(const UgcDetailsResult& result) { Answer(result); }
void QueueResult(const CreateItemResult& result) { Answer(result); }
void QueueResult(const SubmitItemUpdateResult& result) { Answer(result); }

void HoldResults(bool hold) { S().hold = hold; }

// Counts only results; callbacks and held results still in the queue count as they stand.
int PendingResultCount() {
  int n = 0;
  for (const Event& e : S().queue) n += e.isResult ? 1 : 0;
  return n;
}

int DroppedResultCount() { return S().dropped; }

void PostPersonaStateChange(UserId user) {
  // Ignored when no session is open.
  if (S().initialized) QueueCallback(PersonaStateChange{user, 1});
}

void PostUserStatsReceived(std::uint64_t gameId, std::int32_t result) {
  // The event carries the session's user. With gameId equal to the app and a successful result,
  // delivering it makes the stats ready.
  if (S().initialized) QueueCallback(UserStatsReceived{gameId, result, S().user});
}

void PostUserStatsStored(std::uint64_t gameId, std::int32_t result) {
  if (S().initialized) QueueCallback(UserStatsStored{gameId, result});
}

const std::vector<std::string>& CallLog() { return S().log; }
void ClearCallLog() { S().log.clear(); }

const std::vector<DumpRecord>& Dumps() { return S().dumps; }

}  // namespace fake

// Used by the dump writer (dump.cpp): the fake records dumps in memory.
namespace detail {
// Set by UseBackend and read by RecordFakeDump.
bool g_fakeBackend = false;

bool RecordFakeDump(const char* comment, std::uint32_t code) {
  // Returns false for the local service, so dump.cpp goes on to write the dump itself; true means
  // the dump was recorded in memory.
  if (!g_fakeBackend) return false;
  S().dumps.push_back(fake::DumpRecord{comment ? comment : "", code});
  return true;
}
}  // namespace detail

}  // namespace plat::steam
