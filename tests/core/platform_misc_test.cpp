// Clock, debug output and the settings file format.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <fstream>
#include <sstream>

#include "platform/clock.h"
#include "platform/debug.h"
#include "platform/settings.h"

namespace {

// At 10,000,000 ticks a second, 20 ms is 200,000 ticks; the lower bounds of 190,000 ticks and 19
// ms allow for timer coarseness.
TEST(PlatformClockTest, RealClocksRunForwardAtTheirRates) {
  EXPECT_EQ(plat::PerfFrequency(), 10'000'000);
  int64_t c0 = plat::PerfCounter();
  uint32_t m0 = plat::MilliClock();
  plat::SleepMs(20);
  int64_t c1 = plat::PerfCounter();
  uint32_t m1 = plat::MilliClock();
  EXPECT_GE(c1 - c0, 190'000);
  // The subtraction is done in uint32_t, so the result is right even across a wrap of the
  // millisecond clock.
  EXPECT_GE(uint32_t(m1 - m0), 19u);
  EXPECT_GT(plat::UnixTime(), 1'600'000'000);
  plat::YieldCpu();
}

// The fake clocks start at zero. Advancing 1500 ms adds 15,000,000 ticks and takes Unix time from
// 1000 to 1001. SleepMs(500) also advances the fake clock, bringing the total to 2000 ms and Unix
// time to 1002.
TEST(PlatformClockTest, FakeClockMovesOnlyWhenTold) {
  {
    plat::FakeClockScope fake;
    EXPECT_TRUE(plat::FakeClockInstalled());
    EXPECT_EQ(plat::PerfCounter(), 0);
    EXPECT_EQ(plat::MilliClock(), 0u);
    plat::SetFakeUnixTime(1000);
    plat::AdvanceFakeClockMs(1500);
    EXPECT_EQ(plat::PerfCounter(), 15'000'000);
    EXPECT_EQ(plat::MilliClock(), 1500u);
    EXPECT_EQ(plat::UnixTime(), 1001);
    plat::SleepMs(500);
    EXPECT_EQ(plat::UnixTime(), 1002);
    plat::SetFakeCounterAvailable(false);
    EXPECT_EQ(plat::PerfFrequency(), 0);
    // The millisecond clock wraps, so 0xFFFFFFFF plus 2 gives 1.
    plat::SetFakeMilliClock(0xFFFFFFFFu);
    plat::AdvanceFakeClockMs(2);
    EXPECT_EQ(plat::MilliClock(), 1u);
  }
  // Leaving the scope puts the real clocks back.
  EXPECT_FALSE(plat::FakeClockInstalled());
  EXPECT_GT(plat::PerfCounter(), 0);
}

TEST(PlatformDebugTest, CaptureSeesEverythingAndStderrOnlyWhenAsked) {
  const char* was = std::getenv("VANTREL_DEBUG");
  const std::string before = was ? was : "";
  unsetenv("VANTREL_DEBUG");
  testing::internal::CaptureStderr();
  {
    plat::DebugCaptureScope capture;
    plat::DebugOutput("quiet\n");
    plat::DebugOutput(nullptr);
    setenv("VANTREL_DEBUG", "0", 1);
    plat::DebugOutput("still quiet\n");
    setenv("VANTREL_DEBUG", "1", 1);
    plat::DebugOutput("loud\n");
    // The capture receives every message, while stderr gets only the one written with
    // VANTREL_DEBUG set to "1"; the value "0" counts as off, and a null message adds nothing.
    EXPECT_EQ(capture.text, "quiet\nstill quiet\nloud\n");
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "loud\n");
  if (was)
    setenv("VANTREL_DEBUG", before.c_str(), 1);
  else
    unsetenv("VANTREL_DEBUG");
}

TEST(PlatformSettingsTest, FileFormatKeepsTypesAndOddBytes) {
  auto store = plat::SettingsStore::Open("Software\\Quillmark\\Format", false);
  ASSERT_TRUE(store);
  std::string odd;
  // Every byte value from 1 to 255 is stored, alongside a name holding quotes, '=' and a
  // backslash.
  for (int c = 1; c < 256; ++c) odd += char(c);
  ASSERT_TRUE(store->WriteString("name with \"quotes\" = and \\", odd.c_str()));
  ASSERT_TRUE(store->WriteDword("D", 0xDEADBEEFu));
  // A key path with forward slashes reaches the same store as one with backslashes.
  auto again = plat::SettingsStore::Open("Software/Quillmark/Format", false);
  char buf[300];
  ASSERT_TRUE(again->ReadString("name with \"quotes\" = and \\", buf, sizeof buf));
  EXPECT_EQ(std::string(buf), odd);
  uint32_t v = 0;
  ASSERT_TRUE(again->ReadDword("D", &v));
  EXPECT_EQ(v, 0xDEADBEEFu);
  std::stringstream text;
  text << std::ifstream(plat::SettingsStore::FilePath("Software\\Quillmark\\Format", false)).rdbuf();
  // The file holds only printable ASCII and newlines, so the odd bytes must be written escaped.
  for (char c : text.str()) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << int(c);
  // Dword values are written as lowercase hex after "dword:".
  EXPECT_NE(text.str().find("\"D\"=dword:deadbeef\n"), std::string::npos);
  // Value names ignore letter case and keep their first spelling.
  ASSERT_TRUE(again->WriteDword("d", 5));
  ASSERT_TRUE(again->ReadDword("D", &v));
  EXPECT_EQ(v, 5u);
  // Key paths cannot climb out of the settings folder.
  std::string path = plat::SettingsStore::FilePath("Software\\..\\..\\x", false);
  // Even a key path full of ".." parts gives a file path with no "/../" in it.
  EXPECT_EQ(path.find("/../"), std::string::npos) << path;
}

}  // namespace
