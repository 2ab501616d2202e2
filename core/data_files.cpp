#include "core/data_files.h"

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/log.h"
#include "platform/files.h"
#include "platform/folder_scan.h"

namespace fs = boost::filesystem;

// The index behind the recursive look-ups and listings. Each search folder
// (and each folder listed recursively) is walked once into a tree of its
// folders, each holding its entries as the walk lists them; a look-up then
// costs one status query per folder of the search folders it goes through,
// up to the one where the name is found, and a hash look-up: nothing per
// file. (Any folder passed before the match could have gained a file of
// that name, and only its own stamp tells, so fewer queries could miss a
// change; a player with thousands of folders pays a few microseconds each.)
//
// A folder's stamp (device, inode, modification and status-change times to
// the nanosecond) changes whenever an entry is added to it, removed from it
// or renamed in it, and when the folder is replaced or its permissions
// change; a changed folder is listed again, and only that folder (with what
// appeared below it). Changes in a subfolder touch only the subfolder's
// stamp, which is why every folder is checked, not only the search folders.
// File systems stamp with a coarse clock (a tick, or one or two seconds on
// some), so a change made in the same tick as the listing can leave the
// stamp as it was: a folder whose last change is that close to its listing
// is listed again at every check until a listing comes after a quiet spell.
// A folder that cannot be read is tried again at every check; its error is
// written to the debug output once, not at every look-up.

namespace {

// How close to its last change a listing must be to be taken again: two
// seconds, the coarsest stamp of the file systems in use (FAT), which also
// covers a tick and a little clock skew on a shared folder.
constexpr int64_t kRacyNs = 2'000'000'000;

struct Node {
  fs::path path;  // as the walk forms it: the search folder / subfolder / ...
  plat::FolderStamp stamp;
  bool listed = false;
  bool racy = false;
  std::string error;  // the text of the failed listing last reported
  std::vector<plat::FolderEntry> entries;
  // For each entry, the folder the walk enters there (a folder that is not
  // a link), else null.
  std::vector<std::unique_ptr<Node>> children;
};

bool SameEntries(const std::vector<plat::FolderEntry>& a, const std::vector<plat::FolderEntry>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].name != b[i].name || a[i].isDirectory != b[i].isDirectory || a[i].isLink != b[i].isLink) return false;
  }
  return true;
}

bool Entered(const plat::FolderEntry& e) { return e.isDirectory && !e.isLink; }

// Lists a folder again. True when what a walk finds there may have changed.
bool Relist(Node& n) {
  const int64_t now = plat::FileSystemNowNs();
  std::vector<plat::FolderEntry> entries;
  std::string error;
  plat::FolderStamp stamp;
  if (!plat::ScanFolder(n.path, entries, &error, &stamp)) {
    if (n.listed || error != n.error) DebugPrint(error);
    const bool changed = n.listed && !n.entries.empty();
    n.listed = false;
    n.error = error;
    n.stamp = stamp;
    n.entries.clear();
    n.children.clear();
    return changed;
  }
  n.error.clear();
  n.stamp = stamp;
  n.racy = stamp.error != 0 || stamp.modifiedNs >= now - kRacyNs;
  if (n.listed && SameEntries(entries, n.entries)) return false;
  // Subfolders still there keep what they hold; their own stamps tell
  // whether that is still so.
  std::unordered_map<std::string, std::unique_ptr<Node>> kept;
  for (size_t i = 0; i < n.entries.size(); ++i)
    if (n.children[i]) kept.emplace(n.entries[i].name, std::move(n.children[i]));
  n.children.clear();
  n.children.resize(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    if (!Entered(entries[i])) continue;
    auto old = kept.find(entries[i].name);
    if (old != kept.end()) {
      n.children[i] = std::move(old->second);
    } else {
      n.children[i] = std::make_unique<Node>();
      n.children[i]->path = n.path / entries[i].name;
    }
  }
  n.entries = std::move(entries);
  n.listed = true;
  return true;
}

// Brings a folder and everything below it up to date, in walk order (so
// errors are reported in the order the walk meets them). True when
// anything may have changed.
bool Refresh(Node& n) {
  bool changed = false;
  if (!n.listed || n.racy || plat::StampFolder(n.path) != n.stamp) changed = Relist(n);
  for (const auto& child : n.children)
    if (child) changed = Refresh(*child) || changed;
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
    bool byNameValid = false;
    // Every entry in walk order, those of one name chained; by name the
    // first and the last of the chain. The names are those the tree holds.
    std::vector<Place> places;
    std::unordered_map<std::string_view, std::pair<size_t, size_t>> byName;
  };
  std::unordered_map<std::string, Root> roots;

  // The folder's tree, up to date.
  Root& Fresh(const fs::path& folder) {
    Root& r = roots[folder.native()];
    if (!r.walked) {
      r.top.path = folder;
      r.walked = true;
    }
    if (Refresh(r.top)) r.byNameValid = false;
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
