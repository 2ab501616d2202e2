/*
 * Tests DataFiles' look-ups (FindFile, FindAllFiles, ListAll, ListDir) over its searchDirs by
 * checking them against a plain walk built on plat::ListFolder, which is listed in full for every
 * question. The look-ups answer from an index that the whole program shares. Each test therefore
 * starts and ends with ForgetIndex, and the fake clock's seconds decide when the index checks the
 * folders again. A hook can make chosen folders fail to list, and a wall-clock hook lets a test
 * judge folder stamps at any chosen time. Later tests cover reading through the open file and
 * CreateDirectoryRecursive.
 */
#include "core/data_files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include <ctime>
#include <fstream>
#include <string>
#include <utility>

#include "platform/clock.h"
#include "platform/debug.h"
#include "platform/folder_scan.h"
#include "platform/files.h"
#include "support/test_support.h"

namespace fs = boost::filesystem;

namespace {

// Makes any missing parent folders first, then writes the bytes in binary, replacing whatever the
// file held.
void Write(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p.string(), std::ios::binary) << bytes;
}

// Switches the current folder for the life of the object and switches back when it is destroyed;
// old_ is read before the switch, so the destructor restores the folder that was current before.
class InFolder {
 public:
  explicit InFolder(const fs::path& dir) : old_(fs::current_path()) { fs::current_path(dir); }
  ~InFolder() { fs::current_path(old_); }

 private:
  fs::path old_;
};

// The walk the look-ups stand for, done in full for every question: depth
// first in listing order, links not entered, unreadable folders left out.
void PlainWalk(const fs::path& folder, std::vector<std::pair<fs::path, std::string>>& out) {
  std::vector<plat::FolderEntry> entries;
  // A folder that cannot be listed adds nothing, so neither it nor anything below it is searched.
  if (!plat::ListFolder(folder, entries)) return;
  for (const plat::FolderEntry& e : entries) {
    // Each entry is added before the walk goes into it, so a folder comes before its own contents:
    // depth first, in the order the listing gives.
    out.emplace_back(folder / e.name, e.name);
    // Links to folders appear as entries but are not entered, so files reachable only through one
    // are never found.
    if (e.isDirectory && !e.isLink) PlainWalk(folder / e.name, out);
  }
}

// Every match of name in the search order the look-ups use.
std::vector<fs::path> WalkMatches(const std::vector<fs::path>& dirs, const std::string& name, bool lastFolderFirst) {
  std::vector<fs::path> found;
  // Listing entries are single names, so a name holding '/' can never match and gives an empty
  // result.
  if (name.find('/') != std::string::npos) return found;
  for (size_t step = 0; step < dirs.size(); ++step) {
    std::vector<std::pair<fs::path, std::string>> all;
    // With three folders and lastFolderFirst, step 0 walks dirs[2], step 1 dirs[1] and step 2
    // dirs[0]; the order inside each folder stays the listing order.
    PlainWalk(dirs[lastFolderFirst ? dirs.size() - 1 - step : step], all);
    for (const auto& [path, entryName] : all)
      if (entryName == name) found.push_back(path);
  }
  return found;
}

fs::path WalkFind(const std::vector<fs::path>& dirs, const std::string& name, bool lastFolderFirst) {
  const std::vector<fs::path> found = WalkMatches(dirs, name, lastFolderFirst);
  // With no match, the name itself comes back as a relative path, as the look-ups answer then.
  return found.empty() ? fs::path(name) : found.front();
}

// Every folder of the tree last changed an hour ago, as a player's folders
// are: a change now then shows in the stamp of the folder it is made in.
void AgeFolders(const fs::path& root) {
  // One hour before the real time; the test clock plays no part here.
  const std::time_t old = std::time(nullptr) - 3600;
  fs::last_write_time(root, old);
  // symlink_status does not follow links, so a link to a folder is not re-dated and neither is its
  // target outside the tree.
  for (fs::recursive_directory_iterator it(root), end; it != end; ++it)
    if (fs::is_directory(it->symlink_status())) fs::last_write_time(it->path(), old);
}

// Each test starts from an empty index (the index is the whole program's)
// on the fake clock, whose seconds pace the index's checks of the folders.
class DataFilesTest : public ::testing::Test {
 protected:
  // The index is program-wide, so answers left over from an earlier test's folders would otherwise
  // leak in.
  void SetUp() override { DataFiles::ForgetIndex(); }
  // Both hooks are program-wide too; they are cleared before the index is forgotten so the next
  // test begins with real listings and the real wall clock.
  void TearDown() override {
    plat::SetListFolderFailure(nullptr);
    DataFiles::SetIndexWallClock(nullptr);
    DataFiles::ForgetIndex();
  }
  // Lets a second pass, so the next look-up checks the folders.
  static void NextSecond() { plat::AdvanceFakeClockMs(1000); }

  // Held for the whole test, so NextSecond's advances act on the clock the index reads.
  plat::FakeClockScope clock_;
};

// Three search folders with names shadowed across them and within them.
struct Tree {
  fs::path base, game, player, item, outside;
  // The order is game, player, item, so a last-folder-first search tries item first and game last.
  std::vector<fs::path> dirs() const { return {game, player, item}; }
};

Tree MakeTree(const std::string& tag) {
  Tree t;
  t.base = vantrel::test::MakeTempDir(tag);
  t.game = t.base / "game";
  t.player = t.base / "player";
  t.item = t.base / "item";
  t.outside = t.base / "outside";
  Write(t.game / "Graphics" / "Paddle.img", "game");
  Write(t.game / "Pictures" / "splash.png", "game");
  Write(t.game / "Boards" / "Castle.bdz", "game");
  Write(t.game / "dup.img", "game root");
  Write(t.game / "aaa" / "dup.img", "game aaa");
  Write(t.player / "Zeta" / "Paddle.img", "player Zeta");
  Write(t.player / "alpha" / "deep" / "Paddle.img", "player alpha");
  Write(t.player / "Beta" / "Castle.bdz", "player");
  Write(t.player / "paddle.IMG", "case");
  Write(t.player / "Closed" / "splash.png", "unreadable");
  Write(t.player / "Closed" / "hidden.img", "unreadable");
  Write(t.item / "content" / "Castle.bdz", "item");
  Write(t.outside / "Linked" / "splash.png", "through a link");
  Write(t.outside / "Linked" / "onlylinked.img", "through a link");
  Write(t.outside / "target.img", "link target");
  // A link to a folder outside the tree: the walk does not enter it, so onlylinked.img is
  // reachable only through the link and is never found.
  fs::create_directory_symlink(t.outside / "Linked", t.item / "LinkToFolder");
  // A link to a file is an entry like any file, so fileLink.img is found under its own name, while
  // target.img lies only outside the search folders.
  fs::create_symlink(t.outside / "target.img", t.item / "fileLink.img");
  return t;
}

// Exact names, case variants, a name of two elements, a name found nowhere, and names of links and
// of folders.
const std::vector<std::string> kNames = {"Paddle.img",          "paddle.img",   "PADDLE.IMG",   "paddle.IMG",
                                         "splash.png",          "Castle.bdz",   "dup.img",      "hidden.img",
                                         "onlylinked.img",      "fileLink.img", "LinkToFolder", "deep",
                                         "Graphics/Paddle.img", "nowhere.img",  "target.img"};

// For every name, compares FindFile in both orders and FindAllFiles in last-folder-first order;
// for every extension, compares ListAll with the walk in first-folder order.
void ExpectAnswersOfTheWalk(DataFiles& files, const std::vector<fs::path>& dirs, const std::string& when) {
  for (const std::string& name : kNames) {
    for (bool lastFirst : {true, false}) {
      SCOPED_TRACE(when + ": " + name + (lastFirst ? " last folder first" : " first folder first"));
      EXPECT_EQ(files.FindFile(name, true, lastFirst), WalkFind(dirs, name, lastFirst));
    }
    // FindAllFiles is checked only in last-folder-first order, as it gives no choice of order.
    std::vector<fs::path> all = WalkMatches(dirs, name, true);
    // With no match, FindAllFiles gives a one-element list holding the name.
    if (all.empty()) all.push_back(fs::path(name));
    EXPECT_EQ(files.FindAllFiles(name, true), all) << when << ": " << name;
  }
  for (const char* ext : {".img", ".bdz", ".png"}) {
    std::vector<fs::path> listed;
    for (const fs::path& dir : dirs) {
      std::vector<std::pair<fs::path, std::string>> walk;
      PlainWalk(dir, walk);
      for (const auto& [path, entryName] : walk)
        if (entryName.size() > 4 && entryName.substr(entryName.size() - 4) == ext) listed.push_back(path);
    }
    EXPECT_EQ(files.ListAll(ext, true), listed) << when << ": " << ext;
  }
}

TEST_F(DataFilesTest, IndexedLookUpsAnswerAsAPlainWalk) {
  const Tree t = MakeTree("index");
  // Folders named Closed fail to list, as unreadable folders do.
  plat::SetListFolderFailure([](const fs::path& folder) { return folder.filename() == "Closed"; });
  plat::DebugCaptureScope capture;
  DataFiles files;
  files.searchDirs = t.dirs();
  ExpectAnswersOfTheWalk(files, t.dirs(), "first look-ups");
  // Spot checks of what the walk gives, so that the table cannot agree on
  // a wrong answer.
  EXPECT_EQ(files.FindFile("Paddle.img", true, true), t.player / "alpha" / "deep" / "Paddle.img");
  EXPECT_EQ(files.FindFile("Paddle.img", true, false), t.game / "Graphics" / "Paddle.img");
  // Within game, the walk reaches the folder aaa before the root's dup.img in the listing order.
  EXPECT_EQ(files.FindFile("dup.img", true, true), t.game / "aaa" / "dup.img");
  // player's copy lies in the unreadable Closed and item's only behind the folder link, so game's
  // copy is the only one left.
  EXPECT_EQ(files.FindFile("splash.png", true, true), t.game / "Pictures" / "splash.png");
  // Found only through the folder link, so the answer is the bare name.
  EXPECT_EQ(files.FindFile("onlylinked.img", true, true), fs::path("onlylinked.img"));
  EXPECT_EQ(files.FindFile("fileLink.img", true, true), t.item / "fileLink.img");
  EXPECT_EQ(files.FindFile("Castle.bdz", true, true), t.item / "content" / "Castle.bdz");
  EXPECT_EQ(files.FindAllFiles("Castle.bdz", true),
            (std::vector<fs::path>{t.item / "content" / "Castle.bdz", t.player / "Beta" / "Castle.bdz",
                                   t.game / "Boards" / "Castle.bdz"}));
  EXPECT_EQ(files.FindAllFiles("Graphics/Paddle.img", true), (std::vector<fs::path>{"Graphics/Paddle.img"}));
  // A name leading up out of the folders gives an empty list, not even the name itself.
  EXPECT_TRUE(files.FindAllFiles("../dup.img", true).empty());
  // The unreadable folder was reported when it was walked, once, not at
  // every look-up after.
  const std::string closed = (t.player / "Closed").string();
  size_t reports = 0;
  // Counts each place where the folder's path appears in the captured debug output.
  for (size_t at = capture.text.find(closed); at != std::string::npos; at = capture.text.find(closed, at + 1))
    ++reports;
  EXPECT_EQ(reports, 1u) << capture.text;
  // Once it can be read, it is searched like any other folder, from the
  // next check on.
  plat::SetListFolderFailure(nullptr);
  // Without a full second passing, the next look-ups would keep answering from the index and still
  // leave Closed out.
  NextSecond();
  ExpectAnswersOfTheWalk(files, t.dirs(), "the folder readable");
  EXPECT_EQ(files.FindFile("hidden.img", true, true), t.player / "Closed" / "hidden.img");
}

// Files added, removed and renamed while the program runs, in a search
// folder or deep below one, are found or not found as a walk at that moment
// finds them.
TEST_F(DataFilesTest, LookUpsFollowChangesWhileRunning) {
  // A description for the trace and the change it makes to a freshly built tree.
  struct Change {
    const char* what;
    std::function<void(const Tree&)> apply;
  };
  const std::vector<Change> changes = {
      {"a copy added in a search folder", [](const Tree& t) { Write(t.item / "Paddle.img", "new"); }},
      {"a copy added deep in a subfolder that comes first",
       [](const Tree& t) { Write(t.player / "alpha" / "deep" / "dup.img", "new"); }},
      {"a file added in a new subfolder",
       [](const Tree& t) { Write(t.player / "Added" / "Sub" / "nowhere.img", "new"); }},
      {"the match removed", [](const Tree& t) { fs::remove(t.player / "alpha" / "deep" / "Paddle.img"); }},
      {"the match renamed in its subfolder",
       [](const Tree& t) {
         fs::rename(t.player / "alpha" / "deep" / "Paddle.img", t.player / "alpha" / "deep" / "dup.img");
       }},
      {"a file renamed into another subfolder",
       [](const Tree& t) { fs::rename(t.game / "Pictures" / "splash.png", t.player / "Beta" / "splash.png"); }},
      {"a subfolder replaced wholesale",
       [](const Tree& t) {
         // The replacement is built outside the search folders and renamed into place, and the old
         // folder is moved outside them.
         Write(t.base / "new-alpha" / "target.img", "new");
         fs::rename(t.player / "alpha", t.base / "old-alpha");
         fs::rename(t.base / "new-alpha", t.player / "alpha");
       }},
      {"a search folder replaced wholesale",
       [](const Tree& t) {
         Write(t.base / "new-item" / "x" / "Castle.bdz", "new");
         fs::rename(t.item, t.base / "old-item");
         fs::rename(t.base / "new-item", t.item);
       }},
      {"a search folder removed", [](const Tree& t) { fs::remove_all(t.player); }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    // Every round builds a new tree in a new temporary folder, so the index from the round before
    // must not be reused.
    DataFiles::ForgetIndex();
    const Tree t = MakeTree("changes");
    // Dates every folder an hour back, so a change made now stands out in the stamp of the folder
    // it is made in.
    AgeFolders(t.base);
    DataFiles files;
    files.searchDirs = t.dirs();
    ExpectAnswersOfTheWalk(files, t.dirs(), "before");
    change.apply(t);
    // Without this, look-ups within the same second would answer from the index and miss the
    // change.
    NextSecond();
    ExpectAnswersOfTheWalk(files, t.dirs(), "after");
  }
}

// Look-ups within a second answer from the index without reading a
// folder; the first a second after the last check reads each folder's stamp
// once and lists again only the folder that changed.
TEST_F(DataFilesTest, FoldersAreCheckedAtMostOnceASecond) {
  const Tree t = MakeTree("pace");
  AgeFolders(t.base);
  DataFiles files;
  files.searchDirs = t.dirs();
  const fs::path before = t.player / "alpha" / "deep" / "Paddle.img";
  EXPECT_EQ(files.FindFile("Paddle.img", true, true), before);
  files.ListAll(".img", true);
  const DataFiles::IndexWork walked = DataFiles::IndexWorkDone();
  // 13 folders: game, Graphics, Pictures, Boards and aaa; player, Zeta, alpha, deep, Beta and
  // Closed (readable here); item and content. LinkToFolder is not entered.
  EXPECT_EQ(walked.listings, 13u) << "each folder the walk enters, once";
  // A hundred rounds of look-ups within the same second read no folder at all.
  for (int i = 0; i < 100; ++i) {
    files.FindFile("nowhere.img", true, true);
    files.FindAllFiles("dup.img", false);
    files.ListAll(".bdz", true);
  }
  // 999 ms is short of a second, so the file written next is not yet seen.
  plat::AdvanceFakeClockMs(999);
  Write(t.item / "Paddle.img", "new");
  EXPECT_EQ(files.FindFile("Paddle.img", true, true), before) << "not seen before the second has passed";
  EXPECT_EQ(DataFiles::IndexWorkDone().listings, walked.listings);
  EXPECT_EQ(DataFiles::IndexWorkDone().stamps, walked.stamps);
  // The last millisecond completes the second, so the next look-up checks the folders.
  plat::AdvanceFakeClockMs(1);
  files.ListAll(".img", true);
  EXPECT_EQ(files.FindFile("Paddle.img", true, true), t.item / "Paddle.img");
  // Writing Paddle.img into item changed only item's stamp, so item is the only folder listed
  // again.
  EXPECT_EQ(DataFiles::IndexWorkDone().listings, walked.listings + 1) << "only the folder that changed";
  // Each of the 13 indexed folders has its stamp read exactly once at this check.
  EXPECT_EQ(DataFiles::IndexWorkDone().stamps, walked.stamps + 13) << "each folder's stamp once";
  ExpectAnswersOfTheWalk(files, t.dirs(), "after the check");
}

// A folder whose stamp could hide a change made in the same tick as its
// last one (changed just now, or dated ahead as unpacked archives are) is
// listed once more when its quiet spell has passed, not at every check; a
// folder dated back never is.
TEST_F(DataFilesTest, AFolderChangedLatelyIsListedOnceMoreAfterItsQuietSpell) {
  // dateBySeconds shifts the stamps of d and its three subfolders; relisted is how many listings
  // the second loop adds.
  struct Case {
    const char* what;
    int64_t dateBySeconds;  // 0: as the file system dated it
    size_t relisted;
  } cases[] = {{"changed just now", 0, 4}, {"dated an hour back", -3600, 0}, {"dated an hour ahead", 3600, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DataFiles::ForgetIndex();
    const fs::path d = vantrel::test::MakeTempDir("quiet");
    for (const char* sub : {"a", "b", "c"}) Write(d / sub / (std::string(sub) + ".img"), sub);
    if (c.dateBySeconds != 0) {
      // The empty name stands for d itself, so all four folders get the new date.
      for (const char* sub : {"a", "b", "c", ""})
        fs::last_write_time(sub[0] ? d / sub : d, std::time(nullptr) + c.dateBySeconds);
    }
    // The wall clock starts at the file system's present time, so stamps written just now count as
    // fresh.
    const int64_t now = plat::FileSystemNowNs();
    int64_t wall = now;
    // The lambda reads wall by reference, so each later change to wall moves the clock the index
    // judges stamps by.
    DataFiles::SetIndexWallClock([&wall] { return wall; });
    DataFiles files;
    files.searchDirs = {d};
    EXPECT_EQ(files.FindFile("b.img", true, true), d / "b" / "b.img");
    const size_t walked = DataFiles::IndexWorkDone().listings;
    // d and its subfolders a, b and c: four listings.
    EXPECT_EQ(walked, 4u);
    for (int second = 0; second < 5; ++second) {
      NextSecond();
      // Checks at 0 to 1.2 seconds past now fall within the quiet spell, so no folder is listed
      // again.
      wall = now + second * 300'000'000LL;
      EXPECT_EQ(files.FindFile("c.img", true, true), d / "c" / "c.img");
    }
    EXPECT_EQ(DataFiles::IndexWorkDone().listings, walked) << "not listed again within its quiet spell";
    for (int second = 0; second < 5; ++second) {
      NextSecond();
      // Checks at 3 to 7 seconds past now: in the first two cases each of the four folders is
      // listed once more across all five checks, not once per check; folders dated back are never
      // listed again.
      wall = now + 3'000'000'000LL + second * 1'000'000'000LL;
      EXPECT_EQ(files.FindFile("a.img", true, true), d / "a" / "a.img");
    }
    EXPECT_EQ(DataFiles::IndexWorkDone().listings, walked + c.relisted) << "listed once more after it";
  }
}

// Makes a chain of folders named "d", depth deep below folder, with a file
// named "at<level>.img" at each of levels. Made through open folders, since
// a path to the deepest is longer than the system takes.
void MakeChain(const fs::path& folder, int depth, const std::vector<int>& levels) {
  fs::create_directories(folder);
  // Works through open folder descriptors and creates each level by the single name "d", so no
  // call is ever given the full long path.
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  for (int level = 1; level <= depth; ++level) {
    ASSERT_EQ(::mkdirat(fd, "d", 0755), 0) << level;
    // The next level is opened before the current one is closed, so exactly one descriptor stays
    // open.
    const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    ASSERT_GE(next, 0) << level;
    fd = next;
    if (std::find(levels.begin(), levels.end(), level) != levels.end()) {
      const int file = ::openat(fd, ("at" + std::to_string(level) + ".img").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC,
                                0644);
      // ASSERT in a void function only returns from it, so the caller checks HasFatalFailure
      // afterwards.
      ASSERT_GE(file, 0);
      ::close(file);
    }
  }
  ::close(fd);
}

// Removes what MakeChain made (and a file added to it), from the bottom up.
void RemoveChain(const fs::path& folder, const std::vector<std::string>& files) {
  // Nothing to remove when the folder cannot be opened.
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  int depth = 0;
  // Goes down "d" by "d" without following links, counting the levels, until none is left.
  for (int next; (next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)) >= 0; ++depth) {
    ::close(fd);
    fd = next;
  }
  for (; depth >= 0; --depth) {
    // Names missing at a level fail to unlink and are skipped.
    for (const std::string& name : files) ::unlinkat(fd, name.c_str(), 0);
    if (depth == 0) break;
    // Goes up through "..", then removes the emptied "d" it has just left.
    const int up = ::openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    fd = up;
    ::unlinkat(fd, "d", AT_REMOVEDIR);
  }
  ::close(fd);
  // The chain below is gone by now, so this removes what is left at the top.
  fs::remove_all(folder);
}

size_t OpenDescriptors() {
  size_t n = 0;
  // The iterator's own descriptor is counted in both readings, so the comparison still balances.
  for (fs::directory_iterator it("/proc/self/fd"), end; it != end; ++it) ++n;
  return n;
}

// A chain of 3,000 folders in a search folder: answered as the walk
// answers (which meets a path longer than the system takes, reports it
// once and leaves it out), a change deep in it seen at the next check, and
// no folder left open.
TEST_F(DataFilesTest, AFolderChainDeeperThanAPathCanNameIsWalkedAsTheWalkDoes) {
  const fs::path base = vantrel::test::MakeTempDir("chain");
  const fs::path item = base / "item";
  // at1900.img is expected to be found and at2500.img not, so the walk's limit lies between those
  // levels.
  const std::vector<int> levels = {1, 500, 1500, 1900, 2500, 3000};
  std::vector<std::string> names;
  for (int level : levels) names.push_back("at" + std::to_string(level) + ".img");
  names.push_back("added.img");
  MakeChain(item, 3000, levels);
  ASSERT_FALSE(HasFatalFailure());
  // The destructor removes the chain however the test ends, including after a failed assertion.
  struct Cleanup {
    fs::path item;
    std::vector<std::string> names;
    ~Cleanup() { RemoveChain(item, names); }
  } cleanup{item, names};
  // Taken before DataFiles opens anything, as the baseline for the last check.
  const size_t descriptors = OpenDescriptors();
  plat::DebugCaptureScope capture;
  DataFiles files;
  files.searchDirs = {item};
  // The walk, once (by paths it costs a look-up of every element of each):
  // where it stops, at the first folder of the chain whose path is too long,
  // with the error it reports there.
  std::vector<std::pair<fs::path, std::string>> walk;
  PlainWalk(item, walk);
  fs::path tooLong;
  // The walk records the entries of folders it could list, so the last "d" it recorded is the
  // first folder it failed to list.
  for (const auto& [path, entryName] : walk)
    if (entryName == "d") tooLong = path;
  std::vector<plat::FolderEntry> entries;
  std::string walkError;
  // Listing that folder by its path fails, and the error text gives what a report of it contains.
  EXPECT_FALSE(plat::ListFolder(tooLong, entries, &walkError));
  ASSERT_NE(walkError.find("File name too long"), std::string::npos) << walkError;
  auto walkFind = [&](const std::string& name) {
    for (const auto& [path, entryName] : walk)
      if (entryName == name) return path;
    return fs::path(name);
  };
  // Three rounds, the later ones each after a full second, so the chain is looked up again at two
  // checks.
  for (int round = 0; round < 3; ++round) {
    for (const std::string& name : names) EXPECT_EQ(files.FindFile(name, true, true), walkFind(name)) << name;
    NextSecond();
  }
  fs::path at1900 = item;
  // 1,900 levels of "d" below item, the folder holding at1900.img.
  for (int level = 0; level < 1900; ++level) at1900 /= "d";
  EXPECT_EQ(files.FindFile("at1900.img", true, true), at1900 / "at1900.img");
  EXPECT_EQ(files.FindFile("at2500.img", true, true), fs::path("at2500.img"));
  size_t reports = 0;
  // Counts the reports of the too-long path over all rounds and checks.
  for (size_t at = capture.text.find(walkError); at != std::string::npos; at = capture.text.find(walkError, at + 1))
    ++reports;
  EXPECT_EQ(reports, 1u) << "reported once, not at every check";
  // A file added deep in the chain.
  Write(at1900.parent_path() / "added.img", "deep");
  NextSecond();
  EXPECT_EQ(files.FindFile("added.img", true, true), at1900.parent_path() / "added.img");
  // Every folder the index opened while walking the chain has been closed again.
  EXPECT_EQ(OpenDescriptors(), descriptors) << "every folder opened is closed again";
}

// Without a change, the only search folder is the current folder.
TEST_F(DataFilesTest, StartsWithTheCurrentFolderAndSearchesFlat) {
  fs::path start = vantrel::test::MakeTempDir("start");
  Write(start / "Paddle.img", "p");
  InFolder in(start);
  DataFiles files;
  ASSERT_EQ(files.searchDirs.size(), 1u);
  EXPECT_TRUE(fs::equivalent(files.searchDirs[0], start));
  // A flat search joins the name to each folder without a walk.
  EXPECT_EQ(files.FindFile("Paddle.img", false, false), files.searchDirs[0] / "Paddle.img");
  // Not found, flat or recursive, the answer is the name itself.
  EXPECT_EQ(files.FindFile("Nowhere.img", false, true), fs::path("Nowhere.img"));
  EXPECT_EQ(files.FindFile("Nowhere.img", true, true), fs::path("Nowhere.img"));
}

TEST_F(DataFilesTest, LastFolderFirstPrefersFoldersAppendedLater) {
  fs::path a = vantrel::test::MakeTempDir("a"), b = vantrel::test::MakeTempDir("b");
  Write(a / "Gfx/ball.img", "a");
  Write(b / "More/ball.img", "b");
  Write(a / "only_a.img", "a");
  DataFiles files;
  files.searchDirs = {a, b};
  // Last first: b is searched before a.
  EXPECT_EQ(files.FindFile("ball.img", true, true), b / "More" / "ball.img");
  EXPECT_EQ(files.FindFile("ball.img", true, false), a / "Gfx" / "ball.img");
  // Flat search: b has no only_a.img, so a's copy is found.
  EXPECT_EQ(files.FindFile("only_a.img", false, true), a / "only_a.img");
  // Flat searches join the name unchanged, '\' read as a separator.
  EXPECT_EQ(files.FindFile("Gfx\\ball.img", false, true), a / "Gfx" / "ball.img");
  // A folder of that name counts in a flat search.
  EXPECT_EQ(files.FindFile("More", false, false), b / "More");
}

TEST_F(DataFilesTest, RecursiveSearchIsCaseSensitiveAndFindsDeepFiles) {
  fs::path a = vantrel::test::MakeTempDir("deep");
  Write(a / "One/Two/Paddle.img", "x");
  Write(a / "paddle.img", "lower");
  DataFiles files;
  files.searchDirs = {a};
  EXPECT_EQ(files.FindFile("Paddle.img", true, true), a / "One" / "Two" / "Paddle.img");
  // Matching is case-sensitive, so only the exact spelling Paddle.img is found.
  EXPECT_EQ(files.FindFile("PADDLE.IMG", true, true), fs::path("PADDLE.IMG"));
  // A name of two elements never matches in a recursive search.
  EXPECT_EQ(files.FindFile("Two/Paddle.img", true, true), fs::path("Two/Paddle.img"));
}

TEST_F(DataFilesTest, MissingFolderIsSkippedAfterADebugLine) {
  fs::path good = vantrel::test::MakeTempDir("good");
  Write(good / "x.img", "x");
  DataFiles files;
  // The missing folder is listed last, so a last-folder-first search tries it first.
  files.searchDirs = {good, good / "does-not-exist"};
  plat::DebugCaptureScope capture;
  // The recursive search reports the missing folder and still finds x.img in good.
  EXPECT_EQ(files.FindFile("x.img", true, true), good / "x.img");
  EXPECT_NE(capture.text.find("does-not-exist"), std::string::npos) << capture.text;
  std::string before = capture.text;
  // A flat search also tries the missing folder first but reports nothing.
  EXPECT_EQ(files.FindFile("x.img", false, true), good / "x.img");
  EXPECT_EQ(capture.text, before) << "a flat search writes nothing";
}

TEST_F(DataFilesTest, ListDirComparesExtensionsExactly) {
  fs::path d = vantrel::test::MakeTempDir("charms");
  // Only an exact, case-sensitive ".charms" ending counts, and ".charms" alone counts too.
  for (const char* n : {"a.charms", "b.charms.bak", "c.CHARMS", "charms", ".charms"}) Write(d / n, "c");
  Write(d / "Sub/d.charms", "d");
  DataFiles files;
  std::vector<fs::path> flat = files.ListDir(d, ".charms", false);
  // The listing order puts ".charms" before "a.charms".
  EXPECT_EQ(flat, (std::vector<fs::path>{d / ".charms", d / "a.charms"}));
  std::vector<fs::path> deep = files.ListDir(d, ".charms", true);
  EXPECT_EQ(deep, (std::vector<fs::path>{d / ".charms", d / "a.charms", d / "Sub" / "d.charms"}));
  plat::DebugCaptureScope capture;
  // A missing folder gives an empty list and a debug line.
  EXPECT_TRUE(files.ListDir(d / "missing", ".charms", true).empty());
  EXPECT_FALSE(capture.text.empty());
  fs::path e = vantrel::test::MakeTempDir("charms2");
  Write(e / "z.charms", "z");
  files.searchDirs = {e, d};
  // A flat ListAll goes through searchDirs in order: e first, then d.
  std::vector<fs::path> all = files.ListAll(".charms", false);
  EXPECT_EQ(all, (std::vector<fs::path>{e / "z.charms", d / ".charms", d / "a.charms"}));
}

TEST_F(DataFilesTest, AnUnreadableFolderHidesNothingElse) {
  fs::path d = vantrel::test::MakeTempDir("unreadable");
  Write(d / "A" / "Closed" / "in.charms", "c");
  Write(d / "A" / "Later" / "x.charms", "x");
  Write(d / "B.charms", "b");
  plat::SetListFolderFailure([](const fs::path& folder) { return folder.filename() == "Closed"; });
  plat::DebugCaptureScope capture;
  DataFiles files;
  files.searchDirs = {d};
  // Closed is left out, but its sibling Later and the later B.charms are still listed.
  EXPECT_EQ(files.ListDir(d, ".charms", true), (std::vector<fs::path>{d / "A" / "Later" / "x.charms", d / "B.charms"}));
  EXPECT_NE(capture.text.find("Closed"), std::string::npos) << capture.text;
  EXPECT_EQ(files.FindFile("x.charms", true, true), d / "A" / "Later" / "x.charms");
  EXPECT_EQ(files.FindFile("B.charms", true, true), d / "B.charms");
  // in.charms sits only under Closed, so the bare name comes back.
  EXPECT_EQ(files.FindFile("in.charms", true, true), fs::path("in.charms"));
  plat::SetListFolderFailure(nullptr);
  NextSecond();
  // Once Closed is readable and a second has passed, it is searched like any other folder.
  EXPECT_EQ(files.FindFile("in.charms", true, true), d / "A" / "Closed" / "in.charms");
}

// Names that lead up or are absolute, in both separator styles, are never joined or found.
TEST_F(DataFilesTest, StoredNamesNeverLeadOutOfTheFolders) {
  fs::path d = vantrel::test::MakeTempDir("escape");
  const fs::path start = d / "game" / "run";
  Write(start / "Sub" / "y.img", "inside");
  Write(d / "game" / "x.img", "outside");
  Write(d / "secret.img", "outside");
  InFolder in(start);
  DataFiles files;
  files.searchDirs = {start};
  for (const std::string& name :
       std::vector<std::string>{"..\\x.img", "../x.img", "..\\..\\secret.img", "Sub\\..\\..\\x.img", "..",
                                (d / "secret.img").string(), "\\" + (d / "secret.img").string().substr(1)}) {
    for (bool recursive : {false, true}) {
      const fs::path found = files.FindFile(name, recursive, true);
      // Such a name gives an empty path, flat or recursive, and opening that empty path fails.
      EXPECT_EQ(found, fs::path()) << name << " recursive " << recursive;
      EXPECT_EQ(files.Open(found), nullptr) << name;
    }
  }
  // A stored name inside the folders still reads '\' as a separator.
  EXPECT_EQ(files.FindFile("Sub\\y.img", false, true), start / "Sub" / "y.img");
  // Two elements never match recursively, so the name comes back with '\' turned into '/'.
  EXPECT_EQ(files.FindFile("Sub\\y.img", true, true), fs::path("Sub/y.img"));
  // That relative path opens because the current folder is start.
  EXPECT_NE(files.Open(files.FindFile("Sub\\y.img", true, true)), nullptr);
}

TEST_F(DataFilesTest, NamesFromAListingOpenAsTheyStand) {
  fs::path d = vantrel::test::MakeTempDir("asis");
  const fs::path folder = d / "item" / "content";
  // On this system "..\\..\\Secret.bdz" is one file name inside content, not a path.
  Write(folder / "..\\..\\Secret.bdz", "inside");
  Write(d / "Secret.bdz", "outside");
  Write(folder / "..\\up" / "Paddle.img", "inside too");
  Write(d / "item" / "up" / "Paddle.img", "outside");
  DataFiles files;
  files.searchDirs = {folder};
  const std::vector<fs::path> listed = files.ListDir(folder, ".bdz", true);
  // The listing gives the name exactly as it is stored on disk.
  ASSERT_EQ(listed, (std::vector<fs::path>{folder / "..\\..\\Secret.bdz"}));
  auto contents = [&](const fs::path& path) {
    // Reads at most 15 bytes into a zero-filled buffer, so the text always ends with a terminator.
    if (!files.Open(path)) return std::string("not opened");
    char c[16] = {};
    files.Read(c, 1, sizeof c - 1);
    files.Close();
    return std::string(c);
  };
  EXPECT_EQ(contents(listed[0]), "inside");
  const fs::path paddle = files.FindFile("Paddle.img", true, true);
  EXPECT_EQ(paddle, folder / "..\\up" / "Paddle.img");
  EXPECT_EQ(contents(paddle), "inside too");
}

TEST_F(DataFilesTest, ReadsFromTheOpenFile) {
  fs::path d = vantrel::test::MakeTempDir("read");
  Write(d / "data.bin", std::string("\x01\x02\x03\x04\xFF\x10\x20", 7));
  DataFiles files;
  // With no file open, every read, seek, position and size call gives 0.
  EXPECT_EQ(files.ReadByte(), 0);
  EXPECT_EQ(files.ReadInt32(), 0);
  char buf[8];
  EXPECT_EQ(files.Read(buf, 1, 8), 0u);
  EXPECT_EQ(files.Seek(2, SEEK_SET), 0);
  EXPECT_EQ(files.Tell(), 0);
  EXPECT_EQ(files.FileSize(), 0u);

  ASSERT_NE(files.Open(d / "data.bin"), nullptr);
  EXPECT_EQ(files.CurrentPath(), d / "data.bin");
  // Bytes 01 02 03 04 read low byte first give 0x04030201.
  EXPECT_EQ(files.ReadInt32(), 0x04030201);
  // The byte 0xFF reads as 255, not as -1.
  EXPECT_EQ(files.ReadByte(), 0xFF);
  EXPECT_EQ(files.Tell(), 5);
  // Asking for the size leaves the position at 5.
  EXPECT_EQ(files.FileSize(), 7u);
  EXPECT_EQ(files.Tell(), 5);
  // Only 0x10 and 0x20 remain, so the value is 0x2010.
  EXPECT_EQ(files.ReadInt32(), 0x2010) << "a short read leaves the missing bytes 0";
  EXPECT_EQ(files.ReadByte(), 0);
  // Seven bytes minus three puts the position at 4, leaving FF 10 20 to read.
  EXPECT_EQ(files.Seek(-3, SEEK_END), 0);
  EXPECT_EQ(files.Read(buf, 1, 8), 3u);
  // A null buffer reads nothing.
  EXPECT_EQ(files.Read(nullptr, 1, 8), 0u);
  // A failed Open leaves no file open.
  EXPECT_EQ(files.Open(d / "missing.bin"), nullptr);
  EXPECT_EQ(files.current, nullptr);
  EXPECT_EQ(files.ReadByte(), 0);
  ASSERT_NE(files.Open(d / "data.bin"), nullptr);
  files.Close();
  EXPECT_EQ(files.current, nullptr);
}

TEST_F(DataFilesTest, CreateDirectoryRecursiveMakesMissingParents) {
  fs::path d = vantrel::test::MakeTempDir("mk");
  // The path mixes '\' and '/', and both are taken as separators.
  std::string deep = (d / "a").string() + "\\b/c";
  EXPECT_TRUE(CreateDirectoryRecursive(deep.c_str()));
  EXPECT_TRUE(fs::is_directory(d / "a" / "b" / "c"));
  // A folder that is already there counts as made.
  EXPECT_TRUE(CreateDirectoryRecursive(deep.c_str()));  // already there
  Write(d / "file", "f");
  // A file in the way of a folder, or of a folder below it, fails.
  EXPECT_FALSE(CreateDirectoryRecursive((d / "file").string().c_str()));
  EXPECT_FALSE(CreateDirectoryRecursive((d / "file" / "sub").string().c_str()));
  // A null path fails.
  EXPECT_FALSE(CreateDirectoryRecursive(nullptr));
}

}  // namespace
