#include "platform/folder_scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include <boost/filesystem/exception.hpp>

namespace fs = boost::filesystem;

namespace plat {
namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

int64_t Ns(const timespec& t) { return int64_t(t.tv_sec) * 1000000000LL + t.tv_nsec; }

FolderStamp StampOf(const struct stat& st) {
  FolderStamp s;
  s.device = uint64_t(st.st_dev);
  s.inode = uint64_t(st.st_ino);
  s.modifiedNs = Ns(st.st_mtim);
  s.changedNs = Ns(st.st_ctim);
  return s;
}

void SetError(std::string* error, const char* what, const fs::path& folder, int code) {
  if (error)
    *error =
        fs::filesystem_error(what, folder, boost::system::error_code(code, boost::system::system_category())).what();
}

}  // namespace

FolderStamp StampFolder(const fs::path& folder) {
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0) {
    FolderStamp s;
    s.error = errno ? errno : EIO;
    return s;
  }
  return StampOf(st);
}

bool ScanFolder(const fs::path& folder, std::vector<FolderEntry>& out, std::string* error, FolderStamp* stamp) {
  out.clear();
  if (stamp) *stamp = StampFolder(folder);
  if (ListFolderFailureInjected(folder, error)) return false;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) {
    SetError(error, "boost::filesystem::directory_iterator::construct", folder, errno ? errno : EIO);
    return false;
  }
  const int fd = ::dirfd(dir);
  struct stat st;
  if (stamp && fd >= 0 && ::fstat(fd, &st) == 0) *stamp = StampOf(st);
  for (;;) {
    errno = 0;
    const dirent* d = ::readdir(dir);
    if (!d) break;
    FolderEntry e;
    e.name = d->d_name;
    if (e.name == "." || e.name == "..") continue;
    unsigned char type = d->d_type;
    if (type == DT_UNKNOWN) {
      if (::fstatat(fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
        type = S_ISLNK(st.st_mode) ? DT_LNK : S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
    }
    if (type == DT_LNK) {
      e.isLink = true;
      e.isDirectory = ::fstatat(fd, d->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
    } else {
      e.isDirectory = type == DT_DIR;
    }
    out.push_back(std::move(e));
  }
  const int readError = errno;
  ::closedir(dir);
  if (readError) {
    SetError(error, "boost::filesystem::directory_iterator::operator++", folder, readError);
    out.clear();
    return false;
  }
  // ListFolder's order (letters without regard to case, then the shorter
  // name, then the bytes), each name lowered once rather than at every
  // comparison.
  std::vector<std::pair<std::string, FolderEntry>> keyed;
  keyed.reserve(out.size());
  for (FolderEntry& e : out) {
    std::string lower = e.name;
    for (char& ch : lower) ch = Lower(ch);
    keyed.emplace_back(std::move(lower), std::move(e));
  }
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    const int order = a.first.compare(b.first);
    return order != 0 ? order < 0 : a.second.name < b.second.name;
  });
  for (size_t i = 0; i < keyed.size(); ++i) out[i] = std::move(keyed[i].second);
  return true;
}

int64_t FileSystemNowNs() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return Ns(now);
}

}  // namespace plat
