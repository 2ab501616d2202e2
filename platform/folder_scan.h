#pragma once
// Folder listings for indexes that are kept while the program runs: the
// listing ListFolder gives, read from the entry kinds the folder itself
// reports (no call per file), and a stamp of a folder that changes whenever
// entries are added to it, removed from it or renamed in it, or the folder
// is replaced or its permissions change.
#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"

namespace plat {

struct FolderStamp {
  int error = 0;  // errno of the status query; 0 when it succeeded
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t modifiedNs = 0;  // last change of the entries (ns since 1970)
  int64_t changedNs = 0;   // last change of the folder's status
  bool operator==(const FolderStamp&) const = default;
};

// The stamp of the folder a path names now (links followed).
FolderStamp StampFolder(const boost::filesystem::path& folder);

// What ListFolder (folder, out, error) gives: the same entries, order,
// failures and error texts (the test failure of SetListFolderFailure
// included). *stamp, when given, gets the stamp of the folder as opened,
// taken before its entries are read.
bool ScanFolder(const boost::filesystem::path& folder, std::vector<FolderEntry>& out, std::string* error,
                FolderStamp* stamp);

// The system's wall-clock time in ns since 1970, the clock the file system
// stamps with (never the tests' fake clock).
int64_t FileSystemNowNs();

}  // namespace plat
