/*
 * Tests for the platform file layer: wildcard matching, sorted listings and searches, backslash
 * paths, atomic writes, which files a read will open, path containment, injected listing failures,
 * directory creation, XDG folder lookup, executable names, whole-file reads and keeping damaged
 * files aside. Each test works in its own folder from MakeTempDir, so no test sees another's
 * files. The XDG tests read XDG_DATA_HOME and XDG_CONFIG_HOME from the environment. The tests that
 * change them put back what they changed, so later tests and repeated runs start from the same
 * state.
 */
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/folder_scan.h"
#include "support/as_player.h"
#include "support/odd_files.h"
#include "support/read_failure.h"
#include "support/test_support.h"

namespace fs = boost::filesystem;

namespace {

// Parent folders are made first so nested paths work, and the single 'x' lets later tests check
// the first byte read.
void Touch(const fs::path& p) {
  fs::create_directories(p.parent_path());
  std::ofstream(p.string()) << "x";
}

// The cases show that matching ignores letter case, that "*.*" also matches names with no dot,
// that "*." matches only names without an extension, and that "?" stands for exactly one
// character.
TEST(PlatformFilesTest, WindowsPatterns) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "README", true},
      {"*.*", "a.b.c", true},
      {"*.*", ".hidden", true},
      {"*", "anything", true},
      {"*.bdz", "Castle.BDZ", true},
      {"*.bdz", "Castle.bdz.bak", false},
      {"*.bdz", "bdz", false},
      {"?.txt", "a.txt", true},
      {"?.txt", "ab.txt", false},
      {"readme.*", "README", true},
      {"readme.*", "readme.md", true},
      {"*.", "noext", true},
      {"*.", "has.ext", false},
      {"a*b*c", "aXXbYYc", true},
      {"a*b*c", "aXXbYY", false},
      {"Mods\\x", "x", false},
      {"*.mod", "Beat Wave.MOD", true},
      {"exact.img", "Exact.IMG", true},
      {"**a", "bba", true},
      {"", "", true},
      {"", "a", false},
  };
  // The pattern and name are streamed so a failing row can be told apart from the others.
  for (const auto& c : cases) EXPECT_EQ(plat::MatchPattern(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
  // Long hostile patterns stay fast.
  std::string name(5000, 'a');
  // The name holds no 'b', so every way of sharing the 5000 letters among the 50 stars fails; the
  // test ends quickly only if the matcher does not try each of those ways.
  EXPECT_FALSE(plat::MatchPattern(std::string(50, '*') + "b", name));
}

// "_x" sorting before "a.txt" shows that names are folded to lower case ('_' is 0x5F, 'a' 0x61).
// Equal folded names such as B.txt and b.txt keep byte order, and folders are sorted in among the
// files by name.
TEST(PlatformFilesTest, ListingsAreSortedWithoutRegardToCase) {
  fs::path d = vantrel::test::MakeTempDir("sorted");
  for (const char* n : {"b.txt", "C.txt", "a.txt", "B.txt", "_x", "Z"}) Touch(d / n);
  fs::create_directories(d / "dir");
  std::vector<plat::FolderEntry> out;
  ASSERT_TRUE(plat::ListFolder(d, out));
  std::vector<std::string> names;
  for (auto& e : out) names.push_back(e.name + (e.isDirectory ? "/" : ""));
  EXPECT_EQ(names, (std::vector<std::string>{"_x", "a.txt", "B.txt", "b.txt", "C.txt", "dir/", "Z"}));
  std::string error;
  // A failed listing returns false, and the error text names the folder it could not read.
  EXPECT_FALSE(plat::ListFolder(d / "missing", out, &error));
  EXPECT_NE(error.find("missing"), std::string::npos);

  // "*.TXT" matches all four .txt names whatever their case, and leaves out _x, Z and dir.
  ASSERT_TRUE(plat::FindFiles((d / "*.TXT").string(), out));
  EXPECT_EQ(out.size(), 4u);
  // The backslash acts as a separator, so "b*" matches b.txt and B.txt, giving 2.
  std::string backslashed = d.string() + "\\b*";
  ASSERT_TRUE(plat::FindFiles(backslashed, out));
  EXPECT_EQ(out.size(), 2u);
  // A search with no match fails, and so does a path ending in a separator, which has an empty
  // pattern.
  EXPECT_FALSE(plat::FindFiles((d / "*.none").string(), out));
  EXPECT_FALSE(plat::FindFiles(d.string() + "/", out));
}

TEST(PlatformFilesTest, OpenAndAtomicWritesReadBackslashesAsSeparators) {
  fs::path d = vantrel::test::MakeTempDir("open");
  Touch(d / "Scores" / "Castle.hsc");
  // In a string path, each backslash is read as a folder separator.
  FILE* f = plat::OpenFile(d.string() + "\\Scores\\Castle.hsc", "rb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_EQ(plat::ToPath("a\\b\\c"), fs::path("a/b/c"));
  ASSERT_TRUE(plat::WriteFileAtomic(d / "out.bin", "new", 3));
  // The second write replaces the whole file, so nothing of the shorter first content survives.
  ASSERT_TRUE(plat::WriteFileAtomic(d / "out.bin", "newer", 5));
  std::stringstream s;
  s << std::ifstream((d / "out.bin").string()).rdbuf();
  EXPECT_EQ(s.str(), "newer");
  // A missing parent folder makes the write fail; no folders are created.
  EXPECT_FALSE(plat::WriteFileAtomic(d / "no" / "such" / "out.bin", "x", 1));
  int count = 0;
  // Only names starting with a dot are counted, so a leftover temporary would have to be a hidden
  // name to be caught here.
  for (auto& e : fs::directory_iterator(d)) count += e.path().filename().string()[0] == '.';
  EXPECT_EQ(count, 0) << "no temporary file is left behind";
}

TEST(PlatformFilesTest, ReadingOpensOnlyRegularFilesAndNeverWaits) {
  fs::path d = vantrel::test::MakeTempDir("regular");
  Touch(d / "plain.bin");
  fs::create_directories(d / "folder");
  ASSERT_EQ(::mkfifo((d / "pipe").c_str(), 0644), 0);
  fs::create_symlink(d / "plain.bin", d / "link");
  // The link to /dev/null leads to a character device rather than a regular file.
  fs::create_symlink("/dev/null", d / "device");
  // A writer is kept on the pipe, so an open that waited for one returns
  // here instead of hanging the test.
  const int reader = ::open((d / "pipe").c_str(), O_RDONLY | O_NONBLOCK);
  const int writer = ::open((d / "pipe").c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_GE(writer, 0);
  struct Case {
    const char* name;
    bool opens;
  } cases[] = {{"plain.bin", true}, {"link", true},    {"folder", false},
               {"pipe", false},     {"device", false}, {"missing", false}};
  for (const Case& c : cases) {
    // Both binary and text read modes are checked.
    for (const char* mode : {"rb", "r"}) {
      FILE* f = plat::OpenFile(d / c.name, mode);
      EXPECT_EQ(f != nullptr, c.opens) << c.name << " " << mode;
      if (f && c.opens) {
        EXPECT_EQ(std::fgetc(f), 'x') << "the stream reads, blocking as usual";
      }
      // Every stream that opened is closed, even one that opened when it should not have.
      if (f) std::fclose(f);
    }
  }
  ::close(writer);
  ::close(reader);
  // Writing modes are left as they are.
  FILE* out = plat::OpenFile(d / "new.bin", "wb");
  ASSERT_NE(out, nullptr);
  std::fclose(out);
}

// The fs::path overload takes a backslash literally and opens the file named "a\b.txt" ('l'). The
// string overload reads the backslash as a separator and opens a/b.txt ('n').
TEST(PlatformFilesTest, PathsOpenAsTheyStandAndStoredTextReadsBackslashes) {
  fs::path d = vantrel::test::MakeTempDir("asis");
  std::ofstream((d / "a\\b.txt").string()) << "literal";
  fs::create_directories(d / "a");
  std::ofstream((d / "a" / "b.txt").string()) << "nested";
  // A null stream gives 0, which differs from both expected letters, so a failed open fails the
  // check.
  auto first = [](FILE* f) {
    if (!f) return 0;
    const int c = std::fgetc(f);
    std::fclose(f);
    return c;
  };
  EXPECT_EQ(first(plat::OpenFile(d / "a\\b.txt", "rb")), 'l');
  EXPECT_EQ(first(plat::OpenFile((d / "a\\b.txt").string(), "rb")), 'n');
}

// Only relative paths with no ".." component count as inside. "a..b" passes because only whole
// components are compared, and "a/../b" is refused even though it ends inside.
TEST(PlatformFilesTest, StaysInsideRefusesRootsAndParents) {
  struct Case {
    const char* path;
    bool inside;
  } cases[] = {{"x.img", true}, {"Sub/x.img", true}, {"./x.img", true},     {"a..b", true},
               {"", false},     {"..", false},       {"../x.img", false},   {"a/../b", false},
               {"a/..", false}, {"/etc/x", false},   {"Sub/../../x", false}};
  for (const Case& c : cases) EXPECT_EQ(plat::StaysInside(c.path), c.inside) << c.path;
}

// The predicate is given each folder to be listed; a folder for which it returns true is reported
// as unreadable.
TEST(PlatformFilesTest, AnInjectedListingFailureActsLikeAnUnreadableFolder) {
  fs::path d = vantrel::test::MakeTempDir("inject");
  Touch(d / "Closed" / "a.txt");
  plat::SetListFolderFailure([](const fs::path& folder) { return folder.filename() == "Closed"; });
  std::vector<plat::FolderEntry> out;
  std::string error;
  // The parent folder does not match the predicate, so it still lists.
  EXPECT_TRUE(plat::ListFolder(d, out));
  EXPECT_FALSE(plat::ListFolder(d / "Closed", out, &error));
  // A failed listing leaves the output empty.
  EXPECT_TRUE(out.empty());
  EXPECT_NE(error.find("Closed"), std::string::npos) << error;
  // Passing null removes the hook, and the same folder then lists its one entry.
  plat::SetListFolderFailure(nullptr);
  EXPECT_TRUE(plat::ListFolder(d / "Closed", out));
  EXPECT_EQ(out.size(), 1u);
}

// The index's listing (ScanFolder) reads entry kinds from the folder where
// ListFolder asks each entry's status; both must give the same listing, in a
// folder the player may search and in one they may read but not search,
// where no entry's status can be read. Permission bits do not bind root, so
// the listings are made as the player.
TEST(PlatformFilesTest, ScanFolderListsAsListFolderDoes) {
  vantrel::test::PlayerMayEnter enter;
  const fs::path d = vantrel::test::MakeTempDir("scan");
  const fs::path folders[] = {d / "searchable", d / "unsearchable"};
  for (const fs::path& f : folders) {
    Touch(f / "file.txt");
    Touch(f / "Sub" / "inner.txt");
    // Each folder holds six entries: file.txt, Sub, LinkToSub, LinkToFile, Broken and pipe.
    fs::create_directory_symlink("Sub", f / "LinkToSub");
    fs::create_symlink("file.txt", f / "LinkToFile");
    fs::create_symlink("missing", f / "Broken");
    ASSERT_EQ(::mkfifo((f / "pipe").c_str(), 0644), 0);
  }
  vantrel::test::PlayerMayEnter::GiveAway(d);
  ::chmod(d.c_str(), 0755);
  // Mode 0444 lets the folder's names be read but not searched, so no entry's status can be read.
  ASSERT_EQ(::chmod(folders[1].c_str(), 0444), 0);
  struct Listing {
    bool listed, scanned, same;
    int entries, folders, links;
    int listedFolders, listedLinks;  // ListFolder's, to show where they differ
  };
  struct Result {
    Listing of[2];
  } result{};
  // It returns false when the listings could not be made as another user, and the test then skips.
  const bool ran = vantrel::test::RunAsPlayer(
      [&] {
        Result r{};
        for (int i = 0; i < 2; ++i) {
          std::vector<plat::FolderEntry> listed, scanned;
          Listing& l = r.of[i];
          l.listed = plat::ListFolder(folders[i], listed);
          l.scanned = plat::ScanFolder(folders[i], scanned, nullptr, nullptr);
          l.same = listed.size() == scanned.size();
          // Entries are compared pairwise in order, so both listings must also sort the same way.
          for (size_t k = 0; l.same && k < listed.size(); ++k)
            l.same = listed[k].name == scanned[k].name && listed[k].isDirectory == scanned[k].isDirectory &&
                     listed[k].isLink == scanned[k].isLink;
          l.entries = int(scanned.size());
          for (const plat::FolderEntry& e : listed) {
            l.listedFolders += e.isDirectory;
            l.listedLinks += e.isLink;
          }
          for (const plat::FolderEntry& e : scanned) {
            l.folders += e.isDirectory;
            l.links += e.isLink;
          }
        }
        return r;
      },
      result);
  ::chmod(folders[1].c_str(), 0755);
  if (!ran) GTEST_SKIP() << "the listings could not be made as a user other than root";
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(folders[i].filename().string());
    const Listing& l = result.of[i];
    EXPECT_TRUE(l.listed);
    EXPECT_TRUE(l.scanned);
    EXPECT_TRUE(l.same) << "ListFolder: " << l.listedFolders << " folders, " << l.listedLinks
                        << " links; ScanFolder: " << l.folders << " folders, " << l.links << " links";
    EXPECT_EQ(l.entries, 6);
  }
  // In the searchable folder links are followed for the folder check, so LinkToSub counts as a
  // folder. LinkToSub, LinkToFile and Broken make the three links.
  EXPECT_EQ(result.of[0].folders, 2) << "Sub and the link to it";
  EXPECT_EQ(result.of[0].links, 3);
  // No entry's status can be read where the folder cannot be searched.
  EXPECT_EQ(result.of[1].folders, 0);
  EXPECT_EQ(result.of[1].links, 0);
}

// MakeDirectory creates one level only and reports a missing parent as PathNotFound. MakeDirs
// creates the whole chain, but fails on an empty path.
TEST(PlatformFilesTest, MakeDirectoryResults) {
  fs::path d = vantrel::test::MakeTempDir("mkdir");
  EXPECT_EQ(plat::MakeDirectory((d / "a").string()), plat::MakeDirResult::Created);
  EXPECT_EQ(plat::MakeDirectory((d / "a").string()), plat::MakeDirResult::AlreadyExists);
  EXPECT_EQ(plat::MakeDirectory((d / "x" / "y").string()), plat::MakeDirResult::PathNotFound);
  EXPECT_TRUE(plat::MakeDirs(d / "x" / "y" / "z"));
  EXPECT_TRUE(fs::is_directory(d / "x" / "y" / "z"));
  EXPECT_FALSE(plat::MakeDirs(fs::path()));
}

TEST(PlatformFilesTest, KnownFoldersFollowTheXdgRules) {
  const fs::path& home = vantrel::test::TempHome();
  // What the test changes is put back, so the tests after it (and this one
  // when run again) start from the same folders.
  struct Restore {
    std::string dataHome = std::getenv("XDG_DATA_HOME");
    fs::path userDirs = fs::path(std::getenv("XDG_CONFIG_HOME")) / "user-dirs.dirs";
    // Restores XDG_DATA_HOME and removes the files and folders the test made under the home.
    ~Restore() {
      setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
      boost::system::error_code ec;
      fs::remove(userDirs, ec);
      fs::remove_all(vantrel::test::TempHome() / "Dokumente", ec);
      fs::remove(vantrel::test::TempHome() / "plainfile", ec);
    }
  } restore;
  // SavedGames is XDG_DATA_HOME itself when that variable is set.
  EXPECT_EQ(plat::GetKnownFolder(plat::KnownFolder::SavedGames, false), fs::path(std::getenv("XDG_DATA_HOME")));
  EXPECT_EQ(plat::GetKnownFolder(plat::KnownFolder::Documents, false), home / "Documents");
  unsetenv("XDG_DATA_HOME");
  // With the variable unset, it falls back to the home followed by "/.local/share".
  EXPECT_EQ(plat::GetKnownFolder(plat::KnownFolder::SavedGames, false), fs::path(home.string() + "/.local/share"));

  // The file holds a comment line, an unrelated key and leading spaces before the wanted key, and
  // its "$HOME" is expanded to the home path.
  std::ofstream(std::string(std::getenv("XDG_CONFIG_HOME")) + "/user-dirs.dirs")
      << "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n  XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
  // Passing true asks for the folder to be created, which the following check confirms.
  fs::path docs = plat::GetKnownFolder(plat::KnownFolder::Documents, true);
  EXPECT_EQ(docs, fs::path(home.string() + "/Dokumente"));
  EXPECT_TRUE(fs::is_directory(docs));
  // This path lies under a regular file, so it can be returned but never created.
  std::string blocked = (home / "plainfile" / "docs").string();
  std::ofstream((home / "plainfile").string()) << "x";
  std::ofstream(std::string(std::getenv("XDG_CONFIG_HOME")) + "/user-dirs.dirs")
      << "XDG_DOCUMENTS_DIR=\"" << blocked << "\"\n";
  EXPECT_EQ(plat::GetKnownFolder(plat::KnownFolder::Documents, false), fs::path(blocked));
  EXPECT_TRUE(plat::GetKnownFolder(plat::KnownFolder::Documents, true).empty()) << "cannot be made";
  // An unquoted relative value is ignored, so the Documents folder falls back to the one in the
  // home.
  std::ofstream(std::string(std::getenv("XDG_CONFIG_HOME")) + "/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=relative\n";
  EXPECT_EQ(plat::GetKnownFolder(plat::KnownFolder::Documents, false), home / "Documents");
}

// A ".exe" extension is dropped in any letter case and backslashes become slashes; ".exe" alone is
// kept because nothing comes before it.
TEST(PlatformFilesTest, ExecutableNames) {
  EXPECT_EQ(plat::ExecutableName("Tools/Sheetwright.exe"), "Tools/Sheetwright");
  EXPECT_EQ(plat::ExecutableName("Tools\\VantrelWorkshop.EXE"), "Tools/VantrelWorkshop");
  EXPECT_EQ(plat::ExecutableName("plain"), "plain");
  EXPECT_EQ(plat::ExecutableName(".exe"), ".exe");
}

TEST(PlatformFilesTest, WholeFileReadsTellMissingFromUnreadableFromTooLarge) {
  const fs::path dir = vantrel::test::MakeTempDir("read-whole");
  std::ofstream(dir / "five.txt", std::ios::binary) << "12345";
  std::ofstream(dir / "empty.txt", std::ios::binary);
  fs::create_directories(dir / "folder");
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);  // no writer: an open for reading would wait
  fs::create_symlink(dir / "five.txt", dir / "link");
  using R = plat::ReadFileResult;
  // A limit equal to the file size reads it, while a limit of 4 against 5 bytes is kTooLarge with
  // EFBIG. A path under a file (ENOTDIR) counts as missing, and a folder or pipe counts as
  // unreadable.
  struct Case {
    const char* name;
    size_t limit;
    R result;
    const char* bytes;
    int error;
  } cases[] = {
      {"five.txt", 5, R::kRead, "12345", 0},     {"link", 5, R::kRead, "12345", 0},
      {"empty.txt", 0, R::kRead, "", 0},         {"five.txt", 4, R::kTooLarge, "", EFBIG},
      {"none.txt", 5, R::kMissing, "", ENOENT},  {"five.txt/below", 5, R::kMissing, "", ENOTDIR},
      {"folder", 5, R::kCannotRead, "", EISDIR}, {"pipe", 5, R::kCannotRead, "", plat::kNotRegularFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both start as non-empty values, so each case checks that the output is emptied on failure
    // and that the error is set to 0 on success.
    std::string out = "left over";
    int error = -1;
    EXPECT_EQ(plat::ReadWholeFile(dir / c.name, out, c.limit, &error), c.result);
    EXPECT_EQ(out, c.bytes);
    EXPECT_EQ(error, c.error);
  }
  {
    // Refused as the system refuses a file the user may not read; a missing
    // file is still missing.
    vantrel::test::ReadRefusedScope refused("five", EACCES);
    std::string out;
    int error = 0;
    EXPECT_EQ(plat::ReadWholeFile(dir / "five.txt", out, 5, &error), R::kCannotRead);
    EXPECT_EQ(error, EACCES);
    EXPECT_EQ(plat::ReadWholeFile(dir / "fives.txt", out, 5, &error), R::kMissing);
    // The other file still reads, so only the named file is refused.
    EXPECT_EQ(plat::ReadWholeFile(dir / "empty.txt", out, 5, &error), R::kRead);
  }
  std::string out;
  // The error pointer may be left out.
  EXPECT_EQ(plat::ReadWholeFile(dir / "five.txt", out, 5), R::kRead);
}

TEST(PlatformFilesTest, KeptCopiesNeverReplaceAnEarlierOne) {
  const fs::path dir = vantrel::test::MakeTempDir("keep-aside");
  const fs::path file = dir / "stats.txt";
  auto read = [](const fs::path& p) {
    std::ifstream in(p.string(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  };
  // A folder in the way of a name is skipped like a file.
  fs::create_directories(dir / "stats.txt.damaged.2");
  // The first copy takes the bare suffix, then ".1" follows. ".2" is taken by the folder, so the
  // third copy goes to ".3".
  const char* const expect[] = {"stats.txt.damaged", "stats.txt.damaged.1", "stats.txt.damaged.3"};
  for (int i = 0; i < 3; ++i) {
    std::ofstream(file.string(), std::ios::binary) << "copy " << i;
    int error = -1;
    // Each call returns the new name and sets the error to 0, and the original file is gone
    // afterwards.
    EXPECT_EQ(plat::KeepAside(file, ".damaged", &error), dir / expect[i]);
    EXPECT_EQ(error, 0);
    EXPECT_FALSE(fs::exists(file));
  }
  // Each kept copy still holds its own content, so no later copy replaced an earlier one.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(read(dir / expect[i]), "copy " + std::to_string(i));
  int error = 0;
  // A missing file gives an empty path and ENOENT.
  EXPECT_TRUE(plat::KeepAside(file, ".damaged", &error).empty());
  EXPECT_EQ(error, ENOENT);
}

// user-dirs.dirs is read at every start to find the Documents folder. Any
// odd file there reads as no entry: the start never waits on a pipe nor
// takes the device or the hole into memory, and the Documents folder is the
// one of the home, as without the file.
class UserDirsOddFile : public ::testing::TestWithParam<vantrel::test::OddFileCase> {};

TEST_P(UserDirsOddFile, ReadsAsNoEntry) {
  const fs::path file = fs::path(std::getenv("XDG_CONFIG_HOME")) / "user-dirs.dirs";
  boost::system::error_code ec;
  // Anything an earlier case left at the name, including a folder, is removed first.
  fs::remove_all(file, ec);
  {
    const vantrel::test::OddFile odd(GetParam().kind, file);
    EXPECT_EQ(plat::GetKnownFolder(plat::KnownFolder::Documents, false), vantrel::test::TempHome() / "Documents");
    EXPECT_EQ(odd.PipeOpens(), 0) << "opened, which waits for a writer";
    EXPECT_TRUE(odd.Intact());
  }
  fs::remove_all(file, ec);
  // A real file, however long its comments, is still read.
  std::ofstream out(file.string(), std::ios::binary);
  // The entry comes after about 102,000 bytes of comment lines, so any limit on how much is read
  // must be above that.
  for (int i = 0; i < 1000; ++i) out << "# " << std::string(100, 'c') << "\n";
  out << "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n";
  out.close();
  EXPECT_EQ(plat::GetKnownFolder(plat::KnownFolder::Documents, false),
            fs::path(vantrel::test::TempHome().string() + "/Papers"));
  fs::remove(file, ec);
}

// Each instance is named by OddFileCaseId.
INSTANTIATE_TEST_SUITE_P(OddFiles, UserDirsOddFile, ::testing::ValuesIn(vantrel::test::OddFileCases()),
                         [](const auto& info) { return vantrel::test::OddFileCaseId(info.param); });

}  // namespace
