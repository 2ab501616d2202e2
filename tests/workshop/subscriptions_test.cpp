// VantrelSubscriptions over the local service in a store folder of the
// test's: what each command line does to the stored subscriptions, and what
// it says, for good and bad ids, missing items and a service that is off.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>

#include "community/app_id.h"
#include "platform/steam/fake.h"
#include "platform/steam/steam.h"
#include "support/test_support.h"
#include "workshop/subscriptions.h"

namespace fs = boost::filesystem;
namespace steam = plat::steam;

namespace {

// Ids of the seeded items: one with content, one without, one of another
// application.
constexpr steam::ItemId kWithContent = 4294967297ull;
// Each seeded id is 2^32 plus a small count (4294967297 = 4294967296 + 1), so none fits 32 bits
// and every listing and message must show the whole 64-bit number.
constexpr steam::ItemId kEmpty = 4294967298ull;
// Seeded under kVantrelAppId + 1, so the listing leaves it out and subscribing to it is refused
// like an item that does not exist.
constexpr steam::ItemId kOtherGame = 4294967299ull;

// Each test gets a fresh fake, the local backend and a store folder of its own; TearDown puts the
// fake backend back and clears both variables, so a later test does not inherit this store.
class SubscriptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    steam::fake::Reset();
    steam::UseBackend(steam::Backend::Local);
    root = vantrel::test::MakeTempDir("community-store");
    ASSERT_EQ(setenv("VANTREL_COMMUNITY_ROOT", root.c_str(), 1), 0);
    // A value of "off" left in the environment would make every command fail, as the last test
    // shows.
    unsetenv("VANTREL_COMMUNITY");
    const fs::path content = vantrel::test::MakeTempDir("content");
    std::ofstream((content / "Garden.bdz").string()) << "boards";
    Seed(kWithContent, kVantrelAppId, "Brick Garden", content);
    // An empty path gives the item no install folder, which the listing marks "(no content yet)".
    Seed(kEmpty, kVantrelAppId, "Not yet", fs::path());
    Seed(kOtherGame, kVantrelAppId + 1, "Elsewhere", content);
  }
  void TearDown() override {
    steam::fake::Reset();
    steam::UseBackend(steam::Backend::Fake);
    unsetenv("VANTREL_COMMUNITY_ROOT");
    unsetenv("VANTREL_COMMUNITY");
  }
  static void Seed(steam::ItemId id, steam::AppId app, const std::string& title, const fs::path& content) {
    steam::fake::ItemRecord item;
    item.id = id;
    item.appId = app;
    item.owner = 7;
    item.title = title;
    item.installFolder = content.string();
    steam::fake::SeedItem(item);
  }

  // Clears both streams first, so each check sees only the output of this one command; returns the
  // command's exit status.
  int Run(const std::vector<std::string>& args) {
    out.str("");
    err.str("");
    return RunSubscriptions(args, out, err);
  }
  // The stored subscriptions, as the game reads them at its start.
  static std::vector<steam::ItemId> Subscribed() {
    EXPECT_TRUE(steam::Init(kVantrelAppId));
    // The count sizes the buffer; the resize then keeps only as many ids as GetSubscribedItems
    // filled, should it fill fewer.
    std::vector<steam::ItemId> ids(steam::GetNumSubscribedItems());
    ids.resize(steam::GetSubscribedItems(ids.data(), static_cast<uint32_t>(ids.size())));
    steam::Shutdown();
    return ids;
  }

  fs::path root;
  std::ostringstream out;
  std::ostringstream err;
};

TEST_F(SubscriptionsTest, SubscribeListAndUnsubscribe) {
  // With nothing subscribed, only the game's two items are listed: the id column is padded to 22
  // characters and the SUBSCRIBED column to 12.
  EXPECT_EQ(Run({"list"}), kSubscriptionsOk);
  EXPECT_EQ(out.str(),
            "ID                    SUBSCRIBED  TITLE\n"
            "4294967297            no          \"Brick Garden\"\n"
            "4294967298            no          \"Not yet\" (no content yet)\n");

  EXPECT_EQ(Run({"subscribe", "4294967297"}), kSubscriptionsOk);
  EXPECT_EQ(out.str(),
            "Subscribed to item 4294967297 \"Brick Garden\". The game lists its board sets from its next start, "
            "with \"Community Boardsets\" on.\n");
  EXPECT_EQ(err.str(), "");
  // A repeated subscribe still succeeds, and the check below shows the id stored only once, in
  // subscribe order.
  EXPECT_EQ(Run({"subscribe", "4294967297"}), kSubscriptionsOk);  // once is enough
  EXPECT_EQ(Run({"subscribe", "4294967298"}), kSubscriptionsOk);
  EXPECT_EQ(out.str(),
            "Subscribed to item 4294967298 \"Not yet\". It has no content yet: the game lists it once an upload "
            "gives it some.\n");
  EXPECT_EQ(Subscribed(), (std::vector<steam::ItemId>{kWithContent, kEmpty}));
  EXPECT_FALSE(steam::IsInitialized()) << "the command ends the service";

  EXPECT_EQ(Run({"list"}), kSubscriptionsOk);
  EXPECT_EQ(out.str(),
            "ID                    SUBSCRIBED  TITLE\n"
            "4294967297            yes         \"Brick Garden\"\n"
            "4294967298            yes         \"Not yet\" (no content yet)\n");

  EXPECT_EQ(Run({"unsubscribe", "4294967297"}), kSubscriptionsOk);
  EXPECT_EQ(out.str(), "The subscription to item 4294967297 has ended.\n");
  EXPECT_EQ(Subscribed(), std::vector<steam::ItemId>{kEmpty});
  // A well-formed line the service refuses gives kSubscriptionsFailed, not the usage status.
  EXPECT_EQ(Run({"unsubscribe", "4294967297"}), kSubscriptionsFailed);
  EXPECT_EQ(err.str(),
            "VantrelSubscriptions: item 4294967297 is not subscribed (VantrelSubscriptions list shows "
            "the subscriptions).\n");

  // A subscription to an item gone from the Workshop is listed and can end.
  steam::fake::Subscribe(4294967400ull);
  // Item 4294967400 was never seeded, so its line has no title, only the note that it has left the
  // Workshop.
  EXPECT_EQ(Run({"list"}), kSubscriptionsOk);
  EXPECT_NE(out.str().find("4294967400            yes         (no longer in the local Workshop)\n"), std::string::npos)
      << out.str();
  EXPECT_EQ(Run({"unsubscribe", "4294967400"}), kSubscriptionsOk);
  EXPECT_EQ(Subscribed(), std::vector<steam::ItemId>{kEmpty});
}

// The status is kSubscriptionsUsage for lines that cannot be parsed and kSubscriptionsFailed for
// parsed lines the service refuses.
struct BadLine {
  const char* name;
  std::vector<std::string> args;
  int status;
  std::string error;  // the first line on the error stream
};

void PrintTo(const BadLine& c, std::ostream* os) { *os << c.name; }

class SubscriptionsBadLine : public SubscriptionsTest, public ::testing::WithParamInterface<BadLine> {};

// Every refused command line says why and changes nothing.
TEST_P(SubscriptionsBadLine, IsRefusedWithItsReasonAndChangesNothing) {
  const BadLine& row = GetParam();
  EXPECT_EQ(Run(row.args), row.status);
  EXPECT_EQ(out.str(), "");
  const std::string text = err.str();
  // Only the first line is compared, since the usage text may run on over more lines.
  EXPECT_EQ(text.substr(0, text.find('\n')), row.error) << text;
  // The fixture starts with no subscriptions, so an empty list shows the refused line stored
  // nothing.
  EXPECT_EQ(Subscribed(), std::vector<steam::ItemId>{});
}

// Each row puts the quote and the offending text before this, so the empty id gives "''" in the
// message.
const std::string kNotAnId =
    "' is not an item id: the id is a whole number above 0, as VantrelSubscriptions list "
    "shows it.";

// "beyond64Bits" is 2^64, one more than the largest 64-bit id, and must be refused rather than
// wrapped; "0" is refused because ids start above 0; 4294967301 was never seeded.
INSTANTIATE_TEST_SUITE_P(
    Lines, SubscriptionsBadLine,
    ::testing::Values(
        BadLine{"nothing", {}, kSubscriptionsUsage, "Usage: VantrelSubscriptions list"},
        BadLine{"unknownCommand",
                {"add", "4294967297"},
                kSubscriptionsUsage,
                "VantrelSubscriptions: unknown command line."},
        BadLine{"noId", {"subscribe"}, kSubscriptionsUsage, "VantrelSubscriptions: unknown command line."},
        BadLine{"twoIds", {"subscribe", "1", "2"}, kSubscriptionsUsage, "VantrelSubscriptions: unknown command line."},
        BadLine{"letters", {"subscribe", "abc"}, kSubscriptionsUsage, "VantrelSubscriptions: 'abc" + kNotAnId},
        BadLine{"trailing",
                {"subscribe", "4294967297x"},
                kSubscriptionsUsage,
                "VantrelSubscriptions: '4294967297x" + kNotAnId},
        BadLine{"negative", {"unsubscribe", "-5"}, kSubscriptionsUsage, "VantrelSubscriptions: '-5" + kNotAnId},
        BadLine{"zero", {"subscribe", "0"}, kSubscriptionsUsage, "VantrelSubscriptions: '0" + kNotAnId},
        BadLine{"empty", {"subscribe", ""}, kSubscriptionsUsage, "VantrelSubscriptions: '" + kNotAnId},
        BadLine{"beyond64Bits",
                {"subscribe", "18446744073709551616"},
                kSubscriptionsUsage,
                "VantrelSubscriptions: '18446744073709551616" + kNotAnId},
        BadLine{"missingItem",
                {"subscribe", "4294967301"},
                kSubscriptionsFailed,
                "VantrelSubscriptions: the local Workshop holds no item 4294967301 of the game (VantrelSubscriptions "
                "list shows its items)."},
        BadLine{"otherGamesItem",
                {"subscribe", "4294967299"},
                kSubscriptionsFailed,
                "VantrelSubscriptions: the local Workshop holds no item 4294967299 of the game (VantrelSubscriptions "
                "list shows its items)."},
        BadLine{"notSubscribed",
                {"unsubscribe", "4294967297"},
                kSubscriptionsFailed,
                "VantrelSubscriptions: item 4294967297 is not subscribed (VantrelSubscriptions list shows the "
                "subscriptions)."}),
    [](const ::testing::TestParamInfo<BadLine>& info) { return std::string(info.param.name); });

TEST_F(SubscriptionsTest, AServiceThatIsOffOrCannotStartIsSaid) {
  // The switch is checked before the id is looked up, so even an existing item's subscribe fails
  // here.
  ASSERT_EQ(setenv("VANTREL_COMMUNITY", "off", 1), 0);
  EXPECT_EQ(Run({"subscribe", "4294967297"}), kSubscriptionsFailed);
  EXPECT_EQ(err.str(), "VantrelSubscriptions: the community service is switched off (VANTREL_COMMUNITY=off).\n");
  // Cleared so that the second half fails on the store folder, not on the switch.
  unsetenv("VANTREL_COMMUNITY");
  // The store folder cannot be made: a file stands where it would go.
  std::ofstream((root / "file").string()) << "x";
  // A regular file stands at root/file, so the folder root/file/store cannot be created beneath
  // it.
  ASSERT_EQ(setenv("VANTREL_COMMUNITY_ROOT", (root / "file" / "store").c_str(), 1), 0);
  EXPECT_EQ(Run({"list"}), kSubscriptionsFailed);
  EXPECT_EQ(err.str(),
            "VantrelSubscriptions: the local community service cannot start: its store folder cannot be "
            "made.\n");
}

}  // namespace
