/*
 * Tests RegistrySettings, which stores named integer and string values under a key path and keeps
 * them in a registry.ini file below XDG_CONFIG_HOME. It also saves and restores a window's
 * position, size and show state through plat::WindowPlacement. FakeWindow plays that window and
 * counts every move and show call, so each test can check exactly what RestoreWindow and
 * SaveWindow did. Most tests write with one object and read back through the same or another
 * object on the same key, and one test writes raw file bytes to check how damaged files are
 * parsed. All tests share the config folder taken from the environment: the unwritable-store test
 * swaps XDG_CONFIG_HOME and puts it back at its end.
 */
#include "core/registry_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "core/cstr.h"
#include "support/test_support.h"

namespace fs = boost::filesystem;

namespace {

// A window double: an outer rectangle, a screen size and a show state.
class FakeWindow : public plat::WindowPlacement {
 public:
  // The default rectangle is 640 x 480 (740 - 100, 530 - 50), which the clamping cases below rely
  // on.
  plat::WindowRect rect{100, 50, 740, 530};
  int32_t screenW = 1920, screenH = 1080;
  bool maximised = false;
  // These counters let tests assert how many times a restore moved the window or changed its show
  // state.
  int moves = 0, normals = 0, maximises = 0;
  bool lastRepaint = false;

  plat::WindowRect OuterRect() const override { return rect; }
  // Width and height become right and bottom, so rect keeps left/top/right/bottom; for example,
  // (10, 20, 301, 201) gives right 311 and bottom 221.
  void MoveOuter(int32_t x, int32_t y, int32_t w, int32_t h, bool repaint) override {
    rect = {x, y, x + w, y + h};
    lastRepaint = repaint;
    ++moves;
  }
  int32_t ScreenWidth() const override { return screenW; }
  int32_t ScreenHeight() const override { return screenH; }
  bool IsMaximised() const override { return maximised; }
  void ShowNormal() override {
    ++normals;
    maximised = false;
  }
  void ShowMaximised() override {
    ++maximises;
    maximised = true;
  }
};

// Reads in binary so a test can search the exact bytes the store wrote.
std::string ReadAll(const std::string& path) {
  std::stringstream s;
  s << std::ifstream(path, std::ios::binary).rdbuf();
  return s.str();
}

// The key path is "Software" followed by each non-null part, joined with backslashes; on disk the
// maker and product become folders and "Software" does not appear.
TEST(RegistrySettingsTest, KeyPathAndWhereItLives) {
  EXPECT_STREQ(RegistrySettings("Quillmark", "Vantrel - Orvesse", 0).keyPath, "Software\\Quillmark\\Vantrel - Orvesse");
  EXPECT_STREQ(RegistrySettings(nullptr, "P", 0).keyPath, "Software\\P");
  EXPECT_STREQ(RegistrySettings("M", nullptr, 0).keyPath, "Software\\M");
  EXPECT_STREQ(RegistrySettings(nullptr, nullptr, 0).keyPath, "Software");
  RegistrySettings reg("Quillmark", "Vantrel - Orvesse", 0);
  ASSERT_EQ(reg.WriteInt("FullScreen", 1), 1);
  // Each operation opens and closes the key itself, so no handle is left between calls.
  EXPECT_EQ(reg.key, nullptr) << "no key stays open between operations";
  std::string file = std::string(std::getenv("XDG_CONFIG_HOME")) + "/Quillmark/Vantrel - Orvesse/registry.ini";
  EXPECT_EQ(plat::SettingsStore::FilePath(reg.keyPath, false), file);
  EXPECT_TRUE(fs::exists(file));
}

// A failing read returns 0 and leaves the caller's default untouched.
TEST(RegistrySettingsTest, ValuesRoundTripAndFailuresKeepDefaults) {
  RegistrySettings reg("Quillmark", "Test", 0);
  int32_t v = 77;
  EXPECT_EQ(reg.ReadInt("Missing", &v), 0);
  EXPECT_EQ(v, 77);
  EXPECT_EQ(reg.WriteInt("Neg", -5), 1);
  EXPECT_EQ(reg.ReadInt("Neg", &v), 1);
  EXPECT_EQ(v, -5);
  EXPECT_EQ(reg.WriteString("Empty", ""), 1);
  EXPECT_EQ(reg.WriteString("Text", "a \"quoted\"\\ line\nwith \xE5\xC4 bytes"), 1);
  char buf[64];
  std::strcpy(buf, "unchanged");
  EXPECT_EQ(reg.ReadString("Empty", buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(reg.ReadString("Text", buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "a \"quoted\"\\ line\nwith \xE5\xC4 bytes");
  CStr s("default");
  EXPECT_EQ(reg.ReadString("Missing", s), 0);
  EXPECT_STREQ(s.Text(), "default");
  EXPECT_EQ(reg.ReadString("Text", s), 1);
  // 30 is the byte count of the text written above, with each escape and each of the two high
  // bytes counted as one byte.
  EXPECT_EQ(s.length, 30);
  // A string that does not fit fails and leaves the buffer alone; one that
  // fits exactly (terminator included) is read.
  std::strcpy(buf, "keep");
  EXPECT_EQ(reg.WriteString("Five", "12345"), 1);
  // "12345" needs 6 bytes with its terminator, so a size of 5 fails.
  EXPECT_EQ(reg.ReadString("Five", buf, 5), 0);
  EXPECT_STREQ(buf, "keep");
  EXPECT_EQ(reg.ReadString("Five", buf, 6), 1);
  EXPECT_STREQ(buf, "12345");
  // Reads look at the size only: a string of 3 characters is 4 bytes.
  EXPECT_EQ(reg.WriteString("Abc", "abc"), 1);
  EXPECT_EQ(reg.ReadInt("Abc", &v), 1);
  // "abc" is stored as the 4 bytes a, b, c, 0, and reading them as a little-endian integer gives
  // 0x00636261.
  EXPECT_EQ(v, int32_t(uint32_t('a') | uint32_t('b') << 8 | uint32_t('c') << 16));
  // "Text" is 31 bytes, not 4, so reading it as an integer fails.
  EXPECT_EQ(reg.ReadInt("Text", &v), 0);
  // Null arguments fail at once.
  EXPECT_EQ(reg.ReadInt(nullptr, &v), 0);
  EXPECT_EQ(reg.ReadInt("Neg", nullptr), 0);
  EXPECT_EQ(reg.ReadString("Text", nullptr, 5), 0);
  EXPECT_EQ(reg.ReadString("Text", buf, 0), 0);
  EXPECT_EQ(reg.WriteString("X", nullptr), 0);
  EXPECT_EQ(reg.WriteInt(nullptr, 1), 0);
  // Another object on the same key sees the values.
  RegistrySettings again("Quillmark", "Test", 0);
  EXPECT_EQ(again.ReadInt("Neg", &v), 1);
  EXPECT_EQ(v, -5);
  // A third argument of 1 selects a different store, which does not see the values written with 0.
  RegistrySettings machine("Quillmark", "Test", 1);
  EXPECT_EQ(machine.ReadInt("Neg", &v), 0);
}

TEST(RegistrySettingsTest, ValuePrefix) {
  RegistrySettings reg("Quillmark", "Prefix", 0);
  EXPECT_EQ(reg.SetValuePrefix("Opt"), 1);
  EXPECT_EQ(reg.WriteInt("FullScreen", 3), 1);
  // A null prefix clears the prefix and reports 0, so the read below uses "FullScreen" as given
  // and finds nothing.
  EXPECT_EQ(reg.SetValuePrefix(nullptr), 0);
  int32_t v = 0;
  EXPECT_EQ(reg.ReadInt("FullScreen", &v), 0);
  EXPECT_EQ(reg.ReadInt("OptFullScreen", &v), 1);
  EXPECT_EQ(v, 3);
  EXPECT_EQ(reg.SetValuePrefix(std::string(999, 'p').c_str()), 1);
  // A 999-character prefix is accepted, but 1000 is refused, and the refusal leaves the prefix
  // empty rather than keeping the earlier one.
  EXPECT_EQ(reg.SetValuePrefix(std::string(1000, 'p').c_str()), 0);
  EXPECT_STREQ(reg.valuePrefix, "");
}

TEST(RegistrySettingsTest, DamagedOrForeignFilesReadAsMissingValues) {
  RegistrySettings reg("Quillmark", "Damaged", 0);
  std::string file = plat::SettingsStore::FilePath(reg.keyPath, false);
  fs::create_directories(fs::path(file).parent_path());
  // Each line tests one rule: A has non-hex digits, B is a valid dword, C has no closing quote, D
  // ends in CR LF, E has a single digit and F contains an unknown escape. The leading bytes and
  // the section line are junk that parsing must skip.
  std::string garbage = std::string(1, '\0') +
                        "\xFF\"A\"=dword:zz\n\"B\"=dword:0000000a\n\"C\"=sz:\"unterminated\n[x]\n" +
                        "\"D\"=sz:\"ok\"\r\n\"E\"=dword:1\n\"F\"=sz:\"bad\\q\"\n";
  std::ofstream(file, std::ios::binary) << garbage;
  int32_t v = -1;
  char buf[16];
  EXPECT_EQ(reg.ReadInt("A", &v), 0);
  EXPECT_EQ(reg.ReadInt("B", &v), 1);
  // dword:0000000a is hexadecimal, giving 10.
  EXPECT_EQ(v, 10);
  EXPECT_EQ(reg.ReadString("C", buf, sizeof buf), 0);
  EXPECT_EQ(reg.ReadString("D", buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "ok");
  EXPECT_EQ(reg.ReadInt("E", &v), 0);
  EXPECT_EQ(reg.ReadString("F", buf, sizeof buf), 0);
  // A write replaces the file atomically and leaves no temporary behind.
  EXPECT_EQ(reg.WriteInt("G", 7), 1);
  // Exactly one entry in the folder shows that the write left no temporary file beside
  // registry.ini.
  int files = 0;
  for (auto& e : fs::directory_iterator(fs::path(file).parent_path())) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 1);
  // Integers are written as eight hexadecimal digits.
  EXPECT_NE(ReadAll(file).find("\"G\"=dword:00000007"), std::string::npos);
}

TEST(RegistrySettingsTest, UnwritableStoreFailsSilently) {
  std::string root = (vantrel::test::MakeTempDir("ro") / "blocked").string();
  // A plain file where the config folder should be makes every open fail.
  std::ofstream(root) << "a file where the folder should be";
  std::string saved = std::getenv("XDG_CONFIG_HOME");
  setenv("XDG_CONFIG_HOME", root.c_str(), 1);
  RegistrySettings reg("Quillmark", "Nowhere", 0);
  int32_t v = 5;
  EXPECT_EQ(reg.OpenKey(), 0);
  EXPECT_EQ(reg.WriteInt("A", 1), 0);
  EXPECT_EQ(reg.ReadInt("A", &v), 0);
  EXPECT_EQ(v, 5);
  EXPECT_EQ(reg.CloseKey(), 0);
  FakeWindow w;
  EXPECT_EQ(reg.RestoreWindow(&w, "MainWnd", true, true), 0);
  EXPECT_EQ(reg.SaveWindow(&w, "MainWnd", true, true), 0);
  // Neither restore nor save may touch the window when the store cannot be opened.
  EXPECT_EQ(w.moves + w.normals, 0);
  // Restoring the variable keeps later tests on the shared folder.
  setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
}

// A restored position is clamped to at least -8 and at most the screen size minus half the window;
// for x that limit is 1920 - 320 = 1600, so 5000 becomes 1600, while 1599 is kept.
TEST(RegistrySettingsTest, RestoreClampsToTheScreen) {
  // Window 640 x 480 on a 1920 x 1080 screen: half 320 x 240.
  struct Case {
    int32_t x, y, wantX, wantY;
  } cases[] = {
      {-32000, -32000, -8, -8},  // saved while minimised
      {-9, -8, -8, -8},
      {100, 200, 100, 200},
      {5000, 5000, 1920 - 320, 1080 - 240},
      {1600, 840, 1920 - 320, 1080 - 240},  // exactly at the limit
      {1599, 839, 1599, 839},
  };
  for (const auto& c : cases) {
    // Every case reuses the same key and overwrites X and Y before restoring.
    RegistrySettings reg("Quillmark", "Place", 0);
    reg.WriteInt("MainWndX", c.x);
    reg.WriteInt("MainWndY", c.y);
    FakeWindow w;
    EXPECT_EQ(reg.RestoreWindow(&w, "MainWnd", false, false), 1);
    EXPECT_EQ(w.rect.left, c.wantX) << c.x;
    EXPECT_EQ(w.rect.top, c.wantY) << c.y;
    EXPECT_EQ(w.rect.right - w.rect.left, 640);
    EXPECT_EQ(w.rect.bottom - w.rect.top, 480);
    // Restore asks for a repaint, and with both flags false it leaves the show state alone.
    EXPECT_TRUE(w.lastRepaint);
    EXPECT_EQ(w.normals + w.maximises, 0);
  }
}

// Restoring needs both X and Y. Size and show state are applied only when their flags are set and
// the values exist, and an S value of 1 maximises the window.
TEST(RegistrySettingsTest, RestoreNeedsBothCoordinatesAndHandlesSizeAndShowState) {
  // No value of an earlier run of the test (under --gtest_repeat) is kept.
  boost::filesystem::remove_all(boost::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "Quillmark" / "Partial");
  RegistrySettings reg("Quillmark", "Partial", 0);
  reg.WriteInt("DlgX", 10);
  FakeWindow w;
  EXPECT_EQ(reg.RestoreWindow(&w, "Dlg", false, false), 0);
  EXPECT_EQ(w.moves, 0);
  // Show state asked for but missing: shown normally, though nothing was
  // known.
  EXPECT_EQ(reg.RestoreWindow(&w, "Dlg", false, true), 0);
  EXPECT_EQ(w.moves, 0);
  EXPECT_EQ(w.normals, 1);
  reg.WriteInt("DlgY", 20);
  reg.WriteInt("DlgW", 301);
  reg.WriteInt("DlgH", 201);
  reg.WriteInt("DlgS", 1);
  EXPECT_EQ(reg.RestoreWindow(&w, "Dlg", true, true), 1);
  EXPECT_EQ(w.rect.left, 10);
  EXPECT_EQ(w.rect.right - w.rect.left, 301);
  EXPECT_EQ(w.rect.bottom - w.rect.top, 201);
  EXPECT_EQ(w.maximises, 1);
  // An S value other than 0 or 1 leads to no show call at all, though the restore still succeeds.
  reg.WriteInt("DlgS", 7);  // other values change nothing
  int shows = w.normals + w.maximises;
  EXPECT_EQ(reg.RestoreWindow(&w, "Dlg", false, true), 1);
  EXPECT_EQ(w.normals + w.maximises, shows);
  // A null window or a null prefix fails before anything is read.
  EXPECT_EQ(reg.RestoreWindow(nullptr, "Dlg", false, false), 0);
  EXPECT_EQ(reg.RestoreWindow(&w, nullptr, false, false), 0);
}

TEST(RegistrySettingsTest, SaveThenRestore) {
  RegistrySettings reg("Quillmark", "Sheetwright", 0);
  FakeWindow a;
  // SaveWindow stores the raw rectangle, even the -32000 position of a minimised window; the width
  // is -31840 - (-32000) = 160, and S is 1 because the window is maximised.
  a.rect = {-32000, -32000, -31840, -31973};  // minimised
  a.maximised = true;
  EXPECT_EQ(reg.SaveWindow(&a, "PreviewWnd", true, true), 1);
  int32_t v = 0;
  EXPECT_EQ(reg.ReadInt("PreviewWndX", &v), 1);
  EXPECT_EQ(v, -32000);
  EXPECT_EQ(reg.ReadInt("PreviewWndW", &v), 1);
  EXPECT_EQ(v, 160);
  EXPECT_EQ(reg.ReadInt("PreviewWndS", &v), 1);
  EXPECT_EQ(v, 1);
  FakeWindow b;
  // Restoring that raw position clamps it to -8, -8.
  EXPECT_EQ(reg.RestoreWindow(&b, "PreviewWnd", false, false), 1);
  EXPECT_EQ(b.rect.left, -8);
  EXPECT_EQ(b.rect.top, -8);
  // Only position by default: no size values are written.
  RegistrySettings other("Quillmark", "Other", 0);
  // With both flags false, only X and Y are written.
  EXPECT_EQ(other.SaveWindow(&b, "MainDlgWnd", false, false), 1);
  EXPECT_EQ(other.ReadInt("MainDlgWndW", &v), 0);
  EXPECT_EQ(other.ReadInt("MainDlgWndY", &v), 1);
  EXPECT_EQ(v, -8);
  // A prefix longer than 254 characters is cut there.
  std::string longPrefix(300, 'p');
  // The 300-character prefix is cut to 254 characters, so the stored name is 254 p's followed by
  // "X".
  EXPECT_EQ(other.SaveWindow(&b, longPrefix.c_str(), false, false), 1);
  EXPECT_EQ(other.ReadInt((std::string(254, 'p') + "X").c_str(), &v), 1);
}

}  // namespace
