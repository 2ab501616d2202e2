#pragma once
// Folder listings for indexes that are kept while the program runs: the
// listing ListFolder gives, read from the entry kinds the folder itself
// reports (no call per file), and a stamp of a folder that changes whenever
// entries are added to it, removed from it or renamed in it, or the folder
// is replaced or its permissions change.
//
// A walk can reach a folder through the open folder above it (the *At
// forms): each step then costs the same however deep the folder lies, where
// a path costs a look-up of each of its elements. What the *At forms answer
// is what the path forms answer for the path the walk formed, failures and
// error texts included: a path of PATH_MAX bytes or more, which the system
// refuses ("File name too long"), is refused here too.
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
// kinds, failures and error texts (the test failure of SetListFolderFailure
// included). In a folder that may be read but not searched (no execute
// permission) no entry's status can be read, so, as in ListFolder, no entry
// counts there as a folder or as a link.
// *stamp, when given, gets the stamp of the folder as opened, taken before
// its entries are read.
bool ScanFolder(const boost::filesystem::path& folder, std::vector<FolderEntry>& out, std::string* error,
                FolderStamp* stamp);

// The forms that reach the folder `name` (one element) of the folder open
// as `base`; `folder` is the path a walk forms for it (base's path / name),
// which the error texts name. base -1: folder is used as a path.
// *opened, when given, gets a descriptor of the folder for reaching its own
// entries (the caller closes it), -1 when it could not be opened; those of
// StampFolderAt serve only as a base, never for reading.
FolderStamp StampFolderAt(int base, const std::string& name, const boost::filesystem::path& folder, int* opened);
bool ScanFolderAt(int base, const std::string& name, const boost::filesystem::path& folder,
                  std::vector<FolderEntry>& out, std::string* error, FolderStamp* stamp, int* opened);

// The system's wall-clock time in ns since 1970, the clock the file system
// stamps with (never the tests' fake clock).
int64_t FileSystemNowNs();

}  // namespace plat
