#pragma once
// DataFiles: turns the bare name of a data file into a path by searching an
// ordered list of folders (the starting folder first, others appended), and
// reads the one data file that is open.
#include <boost/filesystem.hpp>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

class DataFiles {
 public:
  FILE* current = nullptr;
  std::vector<boost::filesystem::path> searchDirs;

  // searchDirs = { the current folder }.
  DataFiles();
  ~DataFiles();
  DataFiles(const DataFiles&) = delete;
  DataFiles& operator=(const DataFiles&) = delete;

  // Looks name up in the search folders (last to first with
  // lastFolderFirst). name is stored text, '\' a separator. Flat: folder /
  // name when it exists. Recursive: the first entry of a depth-first walk
  // whose file name equals name exactly (case matters). name unchanged
  // (separators made native) when nothing matches; an empty path, which
  // opens nothing, for a name that would lead out of a folder (a root or a
  // ".." in it).
  // The recursive search answers from an index of the search folders, one
  // for the whole program: each is walked once, and a folder is listed again
  // only when its stamp shows that its entries may have changed, the stamps
  // of a search folder's folders being read at most once a second (see
  // data_files.cpp). The answer is the one a walk gives once a change is
  // seen: a change is seen by every look-up made a second or more after it,
  // and one made within two seconds of the previous change of its folder
  // (which the folder's stamp may not show) by every look-up made three
  // seconds or more after it. A look-up costs the same whatever the folders
  // hold, however deep they go and whenever they were changed.
  boost::filesystem::path FindFile(const boost::filesystem::path& name, bool recursive, bool lastFolderFirst);
  // Every entry the recursive search could answer with, in its order: each
  // search folder's matches in walk order, the folders in the order
  // lastFolderFirst gives. The name alone when nothing matches; nothing for
  // a name that would lead out of a folder.
  std::vector<boost::filesystem::path> FindAllFiles(const boost::filesystem::path& name, bool lastFolderFirst);
  // Closes any open file, then opens path, as it stands, for reading
  // (plat::OpenFile: regular files only, never waiting). Null on failure,
  // errno then saying why.
  FILE* Open(const boost::filesystem::path& path);
  void Close();
  // The path given to the last successful Open (empty when none is open).
  const boost::filesystem::path& CurrentPath() const { return currentPath_; }

  uint8_t ReadByte();
  int32_t ReadInt32();  // little-endian
  size_t Read(void* destination, size_t elementSize, size_t count);
  int Seek(int32_t offset, int origin);  // origin: SEEK_SET, SEEK_CUR, SEEK_END
  int32_t Tell();
  uint32_t FileSize();  // keeps the read position

  // Entries of folder (with recursive: of its subfolders too, depth first)
  // whose extension (from the last '.', dot included) equals extension
  // exactly. A folder that cannot be read is left out after a debug line;
  // the walk goes on after it. The recursive listing reads the same index
  // as FindFile.
  std::vector<boost::filesystem::path> ListDir(const boost::filesystem::path& folder,
                                               const boost::filesystem::path& extension, bool recursive);
  // ListDir over every search folder, in list order.
  std::vector<boost::filesystem::path> ListAll(const boost::filesystem::path& extension, bool recursive);

  // Tests: the index forgets every folder, so each is walked afresh at its
  // next look-up (and its errors reported again), and the work done is
  // counted from nought.
  static void ForgetIndex();
  // Tests: the index's work since the last ForgetIndex: folders listed, and
  // stamps of folders read to see whether they changed.
  struct IndexWork {
    size_t listings = 0;
    size_t stamps = 0;
  };
  static IndexWork IndexWorkDone();
  // Tests: the wall clock (ns since 1970) that the index compares folder
  // stamps with, to tell when a folder's quiet spell has passed; null for
  // the system's. The checks' one-second pace follows the performance
  // counter, which the fake clock moves.
  static void SetIndexWallClock(std::function<int64_t()> clock);

 private:
  boost::filesystem::path currentPath_;
};

// Creates the folder, and its missing parents; true when it exists afterwards.
bool CreateDirectoryRecursive(const char* path);
