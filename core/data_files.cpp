#include "core/data_files.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/log.h"
#include "platform/files.h"
#include "platform/clock.h"
#include "platform/folder_scan.h"

namespace fs = boost::filesystem;

// The index behind the recursive look-ups and listings. Each search folder
// (and each folder listed recursively) is walked once into a tree of its
// folders, each holding its entries as the walk lists them, and a map from
// each name to its places in walk order: a look-up costs a hash look-up per
// search folder, nothing per file or subfolder.
//
// Changes are seen by checking stamps. A folder's stamp (device, inode,
// modification and status-change times to the nanosecond) changes whenever
// an entry is added to it, removed from it or renamed in it, and when the
// folder is replaced or its permissions change; a changed folder is listed
// again, and only that folder (with what appeared below it). Changes in a
// subfolder touch only the subfolder's stamp, so a check reads the stamp of
// every folder of the tree; a search folder is checked at most once a
// second (the performance counter's second, which the tests' fake clock
// moves), by the first look-up in it that comes a second or more after its
// last check. The check goes from each folder to its subfolders through the
// open folder above them, so a folder costs the same however deep it lies.
//
// File systems stamp with a coarse clock (a tick, or two seconds on some),
// so a change made in the same tick as the folder's last change can leave
// the stamp as it was. Both times of the stamp take the time of such a
// change, so only a folder whose two times are within that much of each
// other and of its listing can hide one: it is listed once more at the
// first check after its quiet spell (two seconds after the earlier of its
// two times) has passed, which then shows whatever such a change did. A
// folder dated ahead (archives set folder times from their makers' clocks)
// keeps the status-change time of its unpacking, so it waits no longer.
//
// So a change is seen by every look-up made a second or more after it; one
// made within two seconds of the folder's previous change, by every
// look-up made three seconds or more after it. Until then look-ups answer
// as the walk did at the last check. A folder that cannot be read is tried
// again at every check; its error is written to the debug output once, not
// at every look-up.

namespace {

// How close to the earlier of its two times a listing must be to be taken
// again: two seconds, the coarsest stamp of the file systems in use (FAT),
// which also covers a tick and a little clock skew on a shared folder.
constexpr int64_t kRacyNs = 2'000'000'000;

// How often a search folder's stamps are read: once a second.
constexpr int64_t kCheckTicks = plat::kPerfFrequency;

struct Work {
  size_t listings = 0;
  size_t stamps = 0;
};

struct Clocks {
  std::function<int64_t()> wall;  // null: the file system's clock
  Work work;
};

Clocks& IndexClocks() {
  static Clocks clocks;
  return clocks;
}

int64_t WallNow() {
  const Clocks& c = IndexClocks();
  return c.wall ? c.wall() : plat::FileSystemNowNs();
}

struct Node {
  fs::path path;     // as the walk forms it: the search folder / subfolder / ...
  std::string name;  // its name in the folder above (empty for a search folder)
  plat::FolderStamp stamp;
  bool listed = false;
  // When the stamp may hide a change: the wall-clock time after which the
  // folder is listed once more; 0 when the stamp shows every change.
  int64_t quietAfterNs = 0;
  std::string error;  // the text of the failed listing last reported
  std::vector<plat::FolderEntry> entries;
  // For each entry, the folder the walk enters there (a folder that is not
  // a link), else null.
  std::vector<std::unique_ptr<Node>> children;
  size_t subfolders = 0;
};

bool SameEntries(const std::vector<plat::FolderEntry>& a, const std::vector<plat::FolderEntry>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].name != b[i].name || a[i].isDirectory != b[i].isDirectory || a[i].isLink != b[i].isLink) return false;
  }
  return true;
}

bool Entered(const plat::FolderEntry& e) { return e.isDirectory && !e.isLink; }

// Lists a folder again, reached from the open folder base (-1: by its
// path). *opened gets a descriptor of it when it could be listed. True when
// what a walk finds there may have changed.
bool Relist(Node& n, int base, int* opened) {
  ++IndexClocks().work.listings;
  const int64_t now = WallNow();
  std::vector<plat::FolderEntry> entries;
  std::string error;
  plat::FolderStamp stamp;
  if (!plat::ScanFolderAt(base, n.name, n.path, entries, &error, &stamp, opened)) {
    if (n.listed || error != n.error) DebugPrint(error);
    const bool changed = n.listed && !n.entries.empty();
    n.listed = false;
    n.error = error;
    n.stamp = stamp;
    n.quietAfterNs = 0;
    n.entries.clear();
    n.children.clear();
    n.subfolders = 0;
    return changed;
  }
  n.error.clear();
  n.stamp = stamp;
  const int64_t hazard = stamp.error != 0 ? now : std::min(stamp.modifiedNs, stamp.changedNs);
  n.quietAfterNs = hazard + kRacyNs >= now ? hazard + kRacyNs + 1 : 0;
  if (n.listed && SameEntries(entries, n.entries)) return false;
  // Subfolders still there keep what they hold; their own stamps tell
  // whether that is still so.
  std::unordered_map<std::string, std::unique_ptr<Node>> kept;
  for (size_t i = 0; i < n.entries.size(); ++i)
    if (n.children[i]) kept.emplace(n.entries[i].name, std::move(n.children[i]));
  n.children.clear();
  n.children.resize(entries.size());
  n.subfolders = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (!Entered(entries[i])) continue;
    ++n.subfolders;
    auto old = kept.find(entries[i].name);
    if (old != kept.end()) {
      n.children[i] = std::move(old->second);
    } else {
      n.children[i] = std::make_unique<Node>();
      n.children[i]->path = n.path / entries[i].name;
      n.children[i]->name = entries[i].name;
    }
  }
  n.entries = std::move(entries);
  n.listed = true;
  return true;
}

// Brings a folder and everything below it up to date, in walk order (so
// errors are reported in the order the walk meets them), reaching it from
// the open folder base (-1: by its path); closes base when it owns it, once
// it is done with it. Only the folders above that still have subfolders to
// check are held open, so a chain of folders holds one or two however deep
// it goes. True when anything may have changed.
bool Refresh(Node& n, int base, bool ownsBase) {
  bool changed = false;
  int fd = -1;
  if (!n.listed) {
    changed = Relist(n, base, &fd);
  } else {
    ++IndexClocks().work.stamps;
    const plat::FolderStamp now = plat::StampFolderAt(base, n.name, n.path, n.subfolders ? &fd : nullptr);
    if (now != n.stamp || (n.quietAfterNs != 0 && WallNow() >= n.quietAfterNs)) {
      if (fd >= 0) ::close(fd);
      fd = -1;
      changed = Relist(n, base, &fd);
    }
  }
  if (ownsBase && base >= 0) ::close(base);
  size_t left = n.subfolders;
  for (const auto& child : n.children) {
    if (!child) continue;
    --left;
    changed = Refresh(*child, fd, left == 0) || changed;
  }
  if (n.subfolders == 0 && fd >= 0) ::close(fd);
  return changed;
}

// Every entry below n in walk order.
template <class Visit>
void EachEntry(const Node& n, Visit&& visit) {
  for (size_t i = 0; i < n.entries.size(); ++i) {
    visit(n, i);
    if (n.children[i]) EachEntry(*n.children[i], visit);
  }
}

fs::path PathOf(const Node& n, size_t i) { return n.path / n.entries[i].name; }

// The extension as the lists compare it: from the last '.' on, dot included.
std::string_view ExtensionOf(std::string_view name) {
  if (name == "." || name == "..") return std::string_view();
  const size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

// The trees of the folders walked so far, shared by every DataFiles of the
// program (the game's, the charm loader's, ...): a folder is walked once
// whichever asks.
struct Index {
  struct Place {
    const Node* node;
    size_t entry;
    size_t next;  // the next entry of that name in walk order, or kNone
  };
  static constexpr size_t kNone = ~size_t(0);
  struct Root {
    Node top;
    bool walked = false;
    int64_t checkedAt = 0;  // performance counter at the last check
    bool byNameValid = false;
    // Every entry in walk order, those of one name chained; by name the
    // first and the last of the chain. The names are those the tree holds.
    std::vector<Place> places;
    std::unordered_map<std::string_view, std::pair<size_t, size_t>> byName;
  };
  std::unordered_map<std::string, Root> roots;

  // The folder's tree, checked when its last check is a second old.
  Root& Fresh(const fs::path& folder) {
    Root& r = roots[folder.native()];
    const int64_t now = plat::PerfCounter();
    if (r.walked && now >= r.checkedAt && now - r.checkedAt < kCheckTicks) return r;
    if (!r.walked) {
      r.top.path = folder;
      r.walked = true;
    }
    r.checkedAt = now;
    if (Refresh(r.top, -1, false)) r.byNameValid = false;
    return r;
  }

  // The places of the entries named name below folder, in walk order.
  template <class Visit>
  void Matches(const fs::path& folder, const std::string& name, Visit&& visit) {
    Root& r = Fresh(folder);
    if (!r.byNameValid) {
      r.byName.clear();
      r.places.clear();
      EachEntry(r.top, [&](const Node& n, size_t i) {
        const size_t at = r.places.size();
        r.places.push_back({&n, i, kNone});
        auto [it, first] = r.byName.try_emplace(n.entries[i].name, at, at);
        if (!first) {
          r.places[it->second.second].next = at;
          it->second.second = at;
        }
      });
      r.byNameValid = true;
    }
    auto it = r.byName.find(name);
    if (it == r.byName.end()) return;
    for (size_t at = it->second.first; at != kNone; at = r.places[at].next)
      if (!visit(*r.places[at].node, r.places[at].entry)) return;
  }
};

Index& SharedIndex() {
  static Index index;
  return index;
}

}  // namespace

DataFiles::DataFiles() { searchDirs.push_back(plat::CurrentFolder()); }

DataFiles::~DataFiles() {
  Close();
  searchDirs.clear();
}

fs::path DataFiles::FindFile(const fs::path& name, bool recursive, bool lastFolderFirst) {
  // The name comes from stored text ('\' a separator); the folders and what
  // the walks find are used as they stand. A name that would lead out of the
  // folder it is joined to (a root, or "..") names nothing.
  const fs::path local = plat::ToPath(name.string());
  if (!plat::StaysInside(local)) return fs::path();
  const size_t n = searchDirs.size();
  // A name of several elements is never a file name.
  const bool single = std::distance(local.begin(), local.end()) == 1;
  for (size_t step = 0; step < n; ++step) {
    const fs::path& folder = searchDirs[lastFolderFirst ? n - 1 - step : step];
    if (!recursive) {
      fs::path candidate = folder / local;
      boost::system::error_code ec;
      fs::file_status st = fs::status(candidate, ec);
      if (!ec && fs::exists(st)) return candidate;
      continue;
    }
    if (!single) continue;
    fs::path found;
    bool matched = false;
    SharedIndex().Matches(folder, local.string(), [&](const Node& node, size_t entry) {
      found = PathOf(node, entry);
      matched = true;
      return false;
    });
    if (matched) return found;
  }
  return local;
}

std::vector<fs::path> DataFiles::FindAllFiles(const fs::path& name, bool lastFolderFirst) {
  const fs::path local = plat::ToPath(name.string());
  if (!plat::StaysInside(local)) return {};
  std::vector<fs::path> result;
  if (std::distance(local.begin(), local.end()) == 1) {
    const size_t n = searchDirs.size();
    for (size_t step = 0; step < n; ++step) {
      const fs::path& folder = searchDirs[lastFolderFirst ? n - 1 - step : step];
      SharedIndex().Matches(folder, local.string(), [&](const Node& node, size_t entry) {
        result.push_back(PathOf(node, entry));
        return true;
      });
    }
  }
  if (result.empty()) result.push_back(local);
  return result;
}

FILE* DataFiles::Open(const fs::path& path) {
  Close();
  current = plat::OpenFile(path, "rb");
  if (current) currentPath_ = path;
  return current;
}

void DataFiles::Close() {
  if (current) std::fclose(current);
  current = nullptr;
  currentPath_.clear();
}

uint8_t DataFiles::ReadByte() {
  if (!current) return 0;
  int c = std::fgetc(current);
  return c == EOF ? 0 : uint8_t(c);
}

int32_t DataFiles::ReadInt32() {
  if (!current) return 0;
  uint8_t b[4] = {0, 0, 0, 0};
  if (std::fread(b, 1, 4, current) == 0) return 0;
  return int32_t(uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24));
}

size_t DataFiles::Read(void* destination, size_t elementSize, size_t count) {
  if (!current || !destination) return 0;
  return std::fread(destination, elementSize, count, current);
}

int DataFiles::Seek(int32_t offset, int origin) {
  if (!current) return 0;
  return std::fseek(current, long(offset), origin);
}

int32_t DataFiles::Tell() {
  if (!current) return 0;
  return int32_t(std::ftell(current));
}

uint32_t DataFiles::FileSize() {
  if (!current) return 0;
  long pos = std::ftell(current);
  if (pos < 0 || std::fseek(current, 0, SEEK_END) != 0) return 0;
  long size = std::ftell(current);
  std::fseek(current, pos, SEEK_SET);
  return size < 0 ? 0 : uint32_t(size);
}

std::vector<fs::path> DataFiles::ListDir(const fs::path& folder, const fs::path& extension, bool recursive) {
  std::vector<fs::path> result;
  const std::string wanted = extension.string();
  if (recursive) {
    EachEntry(SharedIndex().Fresh(folder).top, [&](const Node& n, size_t i) {
      if (ExtensionOf(n.entries[i].name) == wanted) result.push_back(PathOf(n, i));
    });
    return result;
  }
  std::vector<plat::FolderEntry> entries;
  std::string error;
  if (!plat::ScanFolder(folder, entries, &error, nullptr)) {
    DebugPrint(error);
    return result;
  }
  for (const auto& e : entries)
    if (ExtensionOf(e.name) == wanted) result.push_back(folder / e.name);
  return result;
}

std::vector<fs::path> DataFiles::ListAll(const fs::path& extension, bool recursive) {
  std::vector<fs::path> result;
  for (const auto& folder : searchDirs) {
    std::vector<fs::path> part = ListDir(folder, extension, recursive);
    result.insert(result.end(), part.begin(), part.end());
  }
  return result;
}

void DataFiles::ForgetIndex() {
  SharedIndex().roots.clear();
  IndexClocks().work = Work();
}

DataFiles::IndexWork DataFiles::IndexWorkDone() {
  const Work& w = IndexClocks().work;
  return IndexWork{w.listings, w.stamps};
}

void DataFiles::SetIndexWallClock(std::function<int64_t()> clock) { IndexClocks().wall = std::move(clock); }

bool CreateDirectoryRecursive(const char* path) {
  if (!path || !*path) return false;
  auto exists = [](const std::string& p) {
    boost::system::error_code ec;
    return fs::is_directory(plat::ToPath(p), ec);
  };
  std::string p = path;
  switch (plat::MakeDirectory(p)) {
    case plat::MakeDirResult::Created: return true;
    case plat::MakeDirResult::AlreadyExists: return exists(p);
    case plat::MakeDirResult::Failed: return false;
    case plat::MakeDirResult::PathNotFound: break;
  }
  size_t cut = p.find_last_of("\\/");
  if (cut == std::string::npos || cut == 0) return false;
  if (!CreateDirectoryRecursive(p.substr(0, cut).c_str())) return false;
  plat::MakeDirResult r = plat::MakeDirectory(p);
  return r == plat::MakeDirResult::Created || (r == plat::MakeDirResult::AlreadyExists && exists(p));
}
