#include "platform/folder_scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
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

FolderStamp Failed(int code) {
  FolderStamp s;
  s.error = code ? code : EIO;
  return s;
}

void SetError(std::string* error, const char* what, const fs::path& folder, int code) {
  if (error)
    *error =
        fs::filesystem_error(what, folder, boost::system::error_code(code, boost::system::system_category())).what();
}

// A path the system refuses is refused whichever way the folder is reached.
bool ByPath(int base, const fs::path& folder) { return base < 0 || folder.native().size() >= PATH_MAX; }

int OpenFolder(int base, const std::string& name, const fs::path& folder, int flags) {
  return ByPath(base, folder) ? ::open(folder.c_str(), flags) : ::openat(base, name.c_str(), flags);
}

int StatFolder(int base, const std::string& name, const fs::path& folder, struct stat* st) {
  return ByPath(base, folder) ? ::stat(folder.c_str(), st) : ::fstatat(base, name.c_str(), st, 0);
}

}  // namespace

FolderStamp StampFolder(const fs::path& folder) { return StampFolderAt(-1, std::string(), folder, nullptr); }

FolderStamp StampFolderAt(int base, const std::string& name, const fs::path& folder, int* opened) {
  struct stat st;
  if (opened) {
    *opened = OpenFolder(base, name, folder, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (*opened >= 0) {
      if (::fstat(*opened, &st) == 0) return StampOf(st);
      ::close(*opened);
      *opened = -1;
    }
  }
  if (StatFolder(base, name, folder, &st) != 0) return Failed(errno);
  return StampOf(st);
}

bool ScanFolder(const fs::path& folder, std::vector<FolderEntry>& out, std::string* error, FolderStamp* stamp) {
  return ScanFolderAt(-1, std::string(), folder, out, error, stamp, nullptr);
}

bool ScanFolderAt(int base, const std::string& name, const fs::path& folder, std::vector<FolderEntry>& out,
                  std::string* error, FolderStamp* stamp, int* opened) {
  out.clear();
  if (opened) *opened = -1;
  if (ListFolderFailureInjected(folder, error)) {
    if (stamp) *stamp = StampFolderAt(base, name, folder, nullptr);
    return false;
  }
  const int fd = OpenFolder(base, name, folder, O_RDONLY | O_NONBLOCK | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    const int code = errno ? errno : EIO;
    if (stamp) *stamp = StampFolderAt(base, name, folder, nullptr);
    SetError(error, "boost::filesystem::directory_iterator::construct", folder, code);
    return false;
  }
  struct stat st;
  if (stamp) *stamp = ::fstat(fd, &st) == 0 ? StampOf(st) : Failed(errno);
  // The entries as the system hands them out, with the kind it reports
  // (DT_UNKNOWN where the file system keeps none).
  std::vector<unsigned char> types;
  int readError = 0;
  alignas(8) static thread_local char buffer[32768];
  for (;;) {
    const ssize_t got = ::getdents64(fd, buffer, sizeof buffer);
    if (got < 0) {
      // A folder removed while it is read ends there, as readdir has it.
      if (errno != ENOENT) readError = errno ? errno : EIO;
      break;
    }
    if (got == 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto* d = reinterpret_cast<const struct dirent64*>(buffer + at);
      at += d->d_reclen;
      if ((d->d_name[0] == '.' && d->d_name[1] == 0) ||
          (d->d_name[0] == '.' && d->d_name[1] == '.' && d->d_name[2] == 0))
        continue;
      FolderEntry e;
      e.name = d->d_name;
      out.push_back(std::move(e));
      types.push_back(d->d_type);
    }
  }
  if (readError) {
    ::close(fd);
    SetError(error, "boost::filesystem::directory_iterator::operator++", folder, readError);
    out.clear();
    return false;
  }
  // ListFolder reads an entry's kind from its status (a link: the status of
  // the link itself; a folder: that of what it names). Where the folder
  // cannot be searched no status can be read, and it has no folders and no
  // links; the kinds the folder reports can then differ only for entries it
  // calls folders or links. One query on the first of those tells, and the
  // entries are then asked one by one, as ListFolder asks them.
  bool searchable = true;
  for (size_t i = 0; i < out.size(); ++i) {
    if (types[i] != DT_DIR && types[i] != DT_LNK) continue;
    searchable = ::fstatat(fd, out[i].name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    break;
  }
  for (size_t i = 0; i < out.size(); ++i) {
    FolderEntry& e = out[i];
    if (!searchable) {
      e.isLink = ::fstatat(fd, e.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
      e.isDirectory = ::fstatat(fd, e.name.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode);
      continue;
    }
    unsigned char type = types[i];
    if (type == DT_UNKNOWN && ::fstatat(fd, e.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
      type = S_ISLNK(st.st_mode) ? DT_LNK : S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
    if (type == DT_LNK) {
      e.isLink = true;
      e.isDirectory = ::fstatat(fd, e.name.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode);
    } else {
      e.isDirectory = type == DT_DIR;
    }
  }
  if (opened)
    *opened = fd;
  else
    ::close(fd);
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
