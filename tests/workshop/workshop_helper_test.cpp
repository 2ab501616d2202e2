// The Workshop upload helper's dialog, driven through the in-memory dialogs,
// file requester and message boxes over the scripted community service.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <boost/filesystem.hpp>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "community/community_manager_steam.h"
#include "community/workshop_id.h"
#include "core/registry_settings.h"
#include "platform/clock.h"
#include "platform/headless/headless_dialog.h"
#include "platform/headless/headless_file_dialog.h"
#include "platform/headless/headless_window.h"
#include "platform/message_box.h"
#include "platform/shell.h"
#include "platform/steam/fake.h"
#include "platform/steam/steam.h"
#include "support/odd_files.h"
#include "support/read_failure.h"
#include "support/steam_calls.h"
#include "support/test_support.h"
#include "workshop/workshop_helper.h"

namespace fs = boost::filesystem;
namespace steam = plat::steam;
using namespace workshop;

namespace {

constexpr uint64_t kBigId = (uint64_t{1} << 32) + 17;  // does not fit 32 bits
constexpr steam::UserId kAuthor = 76500000000001234ull;
// The first bytes of a PNG and of a JPEG picture: the service takes no
// other preview.
const std::string kPngStart("\x89PNG\r\n\x1a\n", 8);
const std::string kJpegStart("\xFF\xD8\xFF\xE0", 4);

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path.string(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The log's lines (the log ends every line with CR LF).
std::vector<std::string> Lines(const std::string& log) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = log.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(log.substr(start, end - start));
  }
  return lines;
}

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

using vantrel::test::CountCalls;

class WorkshopHelperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    steam::fake::Reset();
    steam::UseBackend(steam::Backend::Fake);
    steam::fake::SetCurrentUser(kAuthor);
  }
  void TearDown() override {
    helper.reset();
    manager.reset();
    steam::fake::Reset();
  }

  // The manager, the helper and its dialog, as the program makes them.
  void Open() {
    manager = std::make_unique<CommunityManagerSteam>(kVantrelAppId);
    helper = std::make_unique<WorkshopHelper>(manager.get());
    manager->SetMessageCallback([this](const char* text) { helper->LogAppend(text); });
    dialog = static_cast<plat::headless::HeadlessDialog*>(dialogs.CreateModeless(helper->DialogDescription(), nullptr));
    ASSERT_NE(dialog, nullptr);
    dialogs.DispatchAll();
  }

  // One tick of the dialog's one-second timer, and what it posts.
  void Tick(int count = 1) {
    for (int i = 0; i < count; ++i) {
      dialogs.AdvanceTime(kTimerPeriodMs);
      dialogs.DispatchAll();
    }
  }

  void ChooseFolder(const fs::path& folder) {
    files.QueueChoose(folder);
    ASSERT_TRUE(dialog->Click(kIdSelectFolder));
    dialogs.DispatchAll();
  }

  void ClickUpload() {
    ASSERT_TRUE(dialog->Click(kIdUpload));
    dialogs.DispatchAll();
  }

  // An item folder with content and a preview picture.
  static fs::path ItemFolder(const std::string& name) {
    const fs::path dir = vantrel::test::MakeTempDir(name);
    std::ofstream((dir / "garden.bdz").string()) << "boards";
    std::ofstream((dir / "preview.png").string(), std::ios::binary) << kPngStart;
    return dir;
  }

  // An item of the current user on the service, and its id in the folder.
  static void SeedOwnItem(uint64_t id, const fs::path& folder, const std::string& title,
                          const std::string& description) {
    steam::fake::ItemRecord record;
    record.id = id;
    record.appId = kVantrelAppId;
    record.owner = kAuthor;
    record.title = title;
    record.description = description;
    steam::fake::SeedItem(record);
    ASSERT_TRUE(WriteWorkshopIdFile(folder, id));
  }

  std::string Text(int32_t id) const { return dialog->GetText(id); }
  bool Enabled(int32_t id) const { return dialog->IsEnabled(id); }
  std::vector<std::string> Log() const { return Lines(helper->LogText()); }

  plat::headless::HeadlessWindowSystem windows;
  plat::headless::HeadlessDialogSystem dialogs;
  plat::headless::HeadlessFileDialogs files;
  plat::RecordingShell shell;
  std::unique_ptr<CommunityManagerSteam> manager;
  std::unique_ptr<WorkshopHelper> helper;
  plat::headless::HeadlessDialog* dialog = nullptr;
};

TEST_F(WorkshopHelperTest, StartsIdleWithTheTimerRunning) {
  Open();
  steam::fake::ClearCallLog();
  EXPECT_EQ(dialog->Title(), "Vantrel - Steam Workshop Helper");
  EXPECT_TRUE(dialog->HasTimer(kTimerId));
  EXPECT_EQ(Text(kIdUpload), "Upload");
  EXPECT_FALSE(Enabled(kIdUpload));  // no folder yet
  EXPECT_FALSE(Enabled(kIdItemPage));
  EXPECT_TRUE(Enabled(kIdSelectFolder));
  EXPECT_TRUE(Enabled(kIdSelectPreview));
  EXPECT_EQ(Text(kIdItemId), "0");
  // The timer runs the service's callbacks.
  steam::fake::PostUserStatsReceived(kVantrelAppId, steam::kResultOk);
  Tick();
  EXPECT_TRUE(manager->IsStoreTimerRunning());
}

TEST_F(WorkshopHelperTest, FolderWithoutIdFileTakesItsNameAndPreview) {
  Open();
  const fs::path folder = vantrel::test::MakeTempDir("Brick Garden");
  dialog->Type(kIdDescription, "left from before");
  ChooseFolder(folder);

  ASSERT_EQ(files.Requests().size(), 1u);
  EXPECT_EQ(files.Requests()[0].kind, plat::FileDialogKind::kPickFolder);
  EXPECT_EQ(files.Requests()[0].title, "Select Workshop Item Folder");
  EXPECT_EQ(Text(kIdFolder), folder.string());
  EXPECT_EQ(Text(kIdTitle), "Brick Garden");
  EXPECT_EQ(Text(kIdDescription), "");
  // The preview is named whether or not the file is there.
  EXPECT_EQ(Text(kIdPreview), (folder / "preview.png").string());
  EXPECT_EQ(Text(kIdItemId), "0");
  EXPECT_TRUE(Enabled(kIdUpload));
  EXPECT_FALSE(Enabled(kIdItemPage));
  EXPECT_TRUE(helper->LogText().empty());

  // Cancelling the requester changes nothing.
  files.QueueCancel();
  ASSERT_TRUE(dialog->Click(kIdSelectFolder));
  dialogs.DispatchAll();
  EXPECT_EQ(Text(kIdFolder), folder.string());
}

TEST_F(WorkshopHelperTest, FolderWithIdFileShowsTheItemOnceItsDetailsArrive) {
  const fs::path folder = ItemFolder("known");
  SeedOwnItem(kBigId, folder, "Served title", "Served description");
  Open();
  ChooseFolder(folder);

  EXPECT_TRUE(Contains(Log(), "'steamid.txt' found. Downloading details for item 4294967313 ..."));
  // The whole 64-bit id, not its low 32 bits.
  EXPECT_EQ(Text(kIdItemId), "4294967313");
  EXPECT_TRUE(Enabled(kIdItemPage));
  EXPECT_EQ(Text(kIdTitle), "");  // until the details come
  // The preview is the folder's own from the start, as for a new item, and
  // the details leave it.
  EXPECT_EQ(Text(kIdPreview), (folder / "preview.png").string());

  Tick();
  EXPECT_EQ(Text(kIdTitle), "Served title");
  EXPECT_EQ(Text(kIdDescription), "Served description");
  EXPECT_EQ(Text(kIdPreview), (folder / "preview.png").string());
  EXPECT_TRUE(Contains(Log(), "Workshop item details downloaded successfully."));

  ASSERT_TRUE(dialog->Click(kIdItemPage));
  ASSERT_EQ(shell.urls.size(), 1u);
  EXPECT_EQ(shell.urls[0], FormatItemPageUrl(kBigId));
  EXPECT_NE(shell.urls[0].find("/sharedfiles/filedetails/?id=4294967313"), std::string::npos);
  EXPECT_EQ(shell.urls[0].rfind("https://", 0), 0u);
}

TEST_F(WorkshopHelperTest, DetailsOfAFolderNoLongerChosenAreIgnored) {
  const fs::path known = ItemFolder("known");
  SeedOwnItem(kBigId, known, "Served title", "Served description");
  const fs::path fresh = vantrel::test::MakeTempDir("Fresh Set");
  Open();
  ChooseFolder(known);
  ChooseFolder(fresh);
  Tick();
  EXPECT_EQ(Text(kIdTitle), "Fresh Set");
  EXPECT_EQ(Text(kIdDescription), "");
  EXPECT_FALSE(Contains(Log(), "Workshop item details downloaded successfully."));
}

TEST_F(WorkshopHelperTest, DamagedIdFileIsReportedAndTreatedAsNoItem) {
  const fs::path folder = vantrel::test::MakeTempDir("Damaged");
  std::ofstream((folder / "steamid.txt").string()) << "0\r\nDo not modify or delete this file.";
  Open();
  ChooseFolder(folder);
  EXPECT_TRUE(Contains(Log(), "Error loading workshop id. 'steamid.txt' file is corrupted."));
  EXPECT_EQ(Text(kIdItemId), "0");
  EXPECT_EQ(Text(kIdTitle), "Damaged");
}

TEST_F(WorkshopHelperTest, UploadOfANewFolderCreatesTheItemSavesItsIdAndSubmits) {
  const fs::path folder = ItemFolder("garden");
  steam::fake::SetNextItemId(kBigId);
  Open();
  ChooseFolder(folder);
  ASSERT_TRUE(dialog->Type(kIdTitle, "Brick Garden"));
  ASSERT_TRUE(dialog->Type(kIdDescription, "Twelve boards\r\nof flowers."));
  ClickUpload();

  EXPECT_TRUE(helper->IsUploading());
  EXPECT_EQ(Text(kIdUpload), "Cancel");
  EXPECT_FALSE(Enabled(kIdSelectFolder));
  EXPECT_FALSE(Enabled(kIdSelectPreview));
  EXPECT_TRUE(Contains(Log(), "Defining new mod..."));

  Tick();  // created; the content goes up
  EXPECT_TRUE(Contains(Log(), "New mod created: #4294967313"));
  EXPECT_EQ(ReadFile(folder / "steamid.txt"), std::string("4294967313\r\nDo not modify or delete this file."));
  EXPECT_EQ(Text(kIdItemId), "4294967313");
  EXPECT_TRUE(helper->IsUploading());
  EXPECT_EQ(Log().back(), "1");

  Tick();  // submitted
  EXPECT_TRUE(Contains(Log(), "Workshop upload succeeded!"));
  Tick();  // nothing pending any more: the upload ends
  EXPECT_FALSE(helper->IsUploading());
  EXPECT_EQ(Text(kIdUpload), "Upload");
  EXPECT_TRUE(Enabled(kIdSelectFolder));
  EXPECT_TRUE(Enabled(kIdSelectPreview));
  // The typed texts survive every refresh of the upload.
  EXPECT_EQ(Text(kIdTitle), "Brick Garden");

  steam::fake::ItemRecord stored;
  ASSERT_TRUE(steam::fake::PeekItem(kBigId, &stored));
  EXPECT_EQ(stored.title, "Brick Garden");
  EXPECT_EQ(stored.description, "Twelve boards\r\nof flowers.");
  EXPECT_EQ(CountCalls("CreateItem"), 1);
  EXPECT_EQ(CountCalls("SubmitItemUpdate"), 1);
}

TEST_F(WorkshopHelperTest, UploadOfAFolderWithAnIdUpdatesThatItem) {
  const fs::path folder = ItemFolder("known");
  SeedOwnItem(kBigId, folder, "Old title", "Old description");
  Open();
  ChooseFolder(folder);
  Tick();
  ASSERT_TRUE(dialog->Type(kIdTitle, "New title"));
  ClickUpload();
  Tick();
  EXPECT_TRUE(Contains(Log(), "Workshop upload succeeded!"));
  EXPECT_FALSE(helper->IsUploading());  // the submit handler ends it
  EXPECT_EQ(Text(kIdUpload), "Upload");
  EXPECT_EQ(CountCalls("CreateItem"), 0);
  steam::fake::ItemRecord stored;
  ASSERT_TRUE(steam::fake::PeekItem(kBigId, &stored));
  EXPECT_EQ(stored.title, "New title");
  EXPECT_EQ(stored.description, "Old description");
  // The item takes the folder's picture instead of keeping its old one.
  EXPECT_EQ(stored.previewFile, (folder / "preview.png").string());
}

TEST_F(WorkshopHelperTest, UploadBeforeTheDetailsArriveKeepsTheItemsTexts) {
  const fs::path first = ItemFolder("Other Set");  // with a preview picture of its own
  const fs::path known = ItemFolder("known");
  SeedOwnItem(kBigId, known, "Served title", "Served description");
  steam::fake::HoldResults(true);
  Open();
  ChooseFolder(first);
  ChooseFolder(known);
  ClickUpload();
  steam::fake::HoldResults(false);
  Tick(2);
  steam::fake::ItemRecord stored;
  ASSERT_TRUE(steam::fake::PeekItem(kBigId, &stored));
  EXPECT_EQ(stored.title, "Served title");  // not "Other Set"
  EXPECT_EQ(stored.description, "Served description");
  // The preview sent is the chosen folder's own, not the other folder's.
  EXPECT_EQ(Text(kIdPreview), (known / "preview.png").string());
  EXPECT_EQ(stored.previewFile, (known / "preview.png").string());
}

TEST_F(WorkshopHelperTest, UploadOfAFolderDeletedMeanwhileSaysPathNotFound) {
  const fs::path folder = ItemFolder("gone");
  Open();
  ChooseFolder(folder);
  fs::remove_all(folder);
  steam::fake::ClearCallLog();
  ClickUpload();
  ASSERT_EQ(windows.MessageBoxes().size(), 1u);
  EXPECT_EQ(windows.MessageBoxes()[0].text, "Workshop path not found.");
  EXPECT_EQ(windows.MessageBoxes()[0].caption, "Error");
  EXPECT_FALSE(helper->IsUploading());
  EXPECT_EQ(Text(kIdUpload), "Upload");
  EXPECT_TRUE(steam::fake::CallLog().empty());
}

TEST_F(WorkshopHelperTest, EveryTickWithACallPendingCountsAndCancelForgetsIt) {
  const fs::path folder = ItemFolder("slow");
  steam::fake::HoldResults(true);
  Open();
  ChooseFolder(folder);
  ClickUpload();
  Tick(3);
  const std::vector<std::string> log = Log();
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(helper->ProgressCount(), 3);

  ClickUpload();  // Cancel
  EXPECT_FALSE(helper->IsUploading());
  EXPECT_EQ(helper->ProgressCount(), 0);
  EXPECT_EQ(Text(kIdUpload), "Upload");
  EXPECT_TRUE(Enabled(kIdSelectFolder));
  EXPECT_TRUE(Enabled(kIdSelectPreview));
  // The forgotten creation is reported: the service may still make it.
  EXPECT_TRUE(Contains(Log(), "Cancelled: the Workshop may still create the item, but its id will not be saved."));

  steam::fake::HoldResults(false);
  Tick(2);
  for (const std::string& line : Log()) EXPECT_EQ(line.rfind("New mod created", 0), std::string::npos);
  EXPECT_FALSE(fs::exists(folder / "steamid.txt"));
  EXPECT_FALSE(helper->IsUploading());
}

TEST_F(WorkshopHelperTest, CancelDuringTheSubmitReportsIt) {
  const fs::path folder = ItemFolder("known");
  SeedOwnItem(kBigId, folder, "Title", "Description");
  Open();
  ChooseFolder(folder);
  Tick();
  steam::fake::HoldResults(true);
  ClickUpload();
  Tick();
  ClickUpload();
  EXPECT_TRUE(Contains(Log(), "Cancelled: the Workshop may still complete the upload."));
  steam::fake::HoldResults(false);
  Tick();
  EXPECT_FALSE(Contains(Log(), "Workshop upload succeeded!"));
  EXPECT_TRUE(Enabled(kIdSelectFolder));
}

TEST_F(WorkshopHelperTest, FailedCreationEndsTheUploadWithoutAnIdFile) {
  const fs::path folder = ItemFolder("refused");
  steam::CreateItemResult refused;
  refused.result = steam::kResultTimeout;
  steam::fake::QueueResult(refused);
  Open();
  ChooseFolder(folder);
  ClickUpload();
  Tick();
  EXPECT_TRUE(Contains(Log(), "Error creating new mod: Timeout. Please try again."));
  EXPECT_FALSE(helper->IsUploading());
  EXPECT_EQ(Text(kIdUpload), "Upload");
  EXPECT_TRUE(Enabled(kIdSelectFolder));
  EXPECT_FALSE(fs::exists(folder / "steamid.txt"));
  EXPECT_EQ(CountCalls("SubmitItemUpdate"), 0);
}

TEST_F(WorkshopHelperTest, LegalAgreementWarningStillKeepsTheNewId) {
  const fs::path folder = ItemFolder("legal");
  steam::CreateItemResult created;
  created.result = steam::kResultOk;
  created.publishedFileId = kBigId;
  created.userNeedsToAcceptLegalAgreement = true;
  steam::fake::QueueResult(created);
  // The scripted answer makes no item: the one it names is the service's.
  steam::fake::ItemRecord record;
  record.id = kBigId;
  record.appId = kVantrelAppId;
  record.owner = kAuthor;
  steam::fake::SeedItem(record);
  Open();
  ChooseFolder(folder);
  ClickUpload();
  Tick();
  ASSERT_EQ(windows.MessageBoxes().size(), 1u);
  EXPECT_EQ(windows.MessageBoxes()[0].text,
            "You need to accept the Legal Agreement on the workshop page to make this mode "
            "public.");
  EXPECT_EQ(windows.MessageBoxes()[0].caption, "Warning");
  uint64_t saved = 0;
  EXPECT_EQ(ReadWorkshopIdFile(folder, saved), WorkshopIdFileRead::kOk);
  EXPECT_EQ(saved, kBigId);
}

// A message box whose own message loop lets the dialog's timer fire, as a
// real one does.
class TickingMessageBoxes : public plat::MessageBoxHandler {
 public:
  explicit TickingMessageBoxes(std::function<void()> whileShown)
      : whileShown(std::move(whileShown)), previous(plat::GetMessageBoxHandler()) {
    plat::SetMessageBoxHandler(this);
  }
  ~TickingMessageBoxes() override { plat::SetMessageBoxHandler(previous); }
  int32_t ShowMessageBox(plat::Window*, const std::string& text, const std::string&, uint32_t) override {
    texts.push_back(text);
    whileShown();
    return plat::kIdOk;
  }
  std::vector<std::string> texts;

 private:
  std::function<void()> whileShown;
  plat::MessageBoxHandler* previous;
};

TEST_F(WorkshopHelperTest, TicksWhileTheWarningIsShownDoNotEndTheUpload) {
  const fs::path folder = ItemFolder("legal");
  steam::CreateItemResult created;
  created.result = steam::kResultOk;
  created.publishedFileId = kBigId;
  created.userNeedsToAcceptLegalAgreement = true;
  steam::fake::QueueResult(created);
  steam::fake::ItemRecord record;  // the item the scripted creation names
  record.id = kBigId;
  record.appId = kVantrelAppId;
  record.owner = kAuthor;
  steam::fake::SeedItem(record);
  Open();
  ChooseFolder(folder);
  ClickUpload();
  bool uploadingDuringBox = false;
  TickingMessageBoxes boxes([&] {
    Tick(2);
    uploadingDuringBox = helper->IsUploading();
  });
  Tick();
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_TRUE(uploadingDuringBox);
  // The content goes up after the box; the upload is still on meanwhile.
  EXPECT_TRUE(helper->IsUploading());
  EXPECT_EQ(Text(kIdUpload), "Cancel");
  EXPECT_FALSE(Enabled(kIdSelectFolder));
  EXPECT_TRUE(manager->IsSubmittingItem());
  Tick(2);
  EXPECT_TRUE(Contains(Log(), "Workshop upload succeeded!"));
  EXPECT_FALSE(helper->IsUploading());
  EXPECT_EQ(CountCalls("SubmitItemUpdate"), 1);
}

TEST_F(WorkshopHelperTest, TitleAndDescriptionGoUpToTheServiceLimits) {
  const fs::path folder = ItemFolder("long");
  const std::string longTitle(steam::kMaxTitleLength, 'T');
  std::string longDescription;
  while (longDescription.size() < steam::kMaxDescriptionLength) longDescription += "Board 7. ";
  longDescription.resize(steam::kMaxDescriptionLength);
  SeedOwnItem(kBigId, folder, longTitle, longDescription);
  Open();
  ChooseFolder(folder);
  Tick();
  EXPECT_EQ(Text(kIdTitle), longTitle);
  EXPECT_EQ(Text(kIdDescription), longDescription);
  // Typing stops at the limits.
  EXPECT_FALSE(dialog->Type(kIdTitle, longTitle + "X"));
  EXPECT_FALSE(dialog->Type(kIdDescription, longDescription + "X"));

  const std::string newDescription = longDescription.substr(1) + "!";
  ASSERT_TRUE(dialog->Type(kIdDescription, newDescription));
  ClickUpload();
  Tick();
  EXPECT_TRUE(Contains(Log(), "Workshop upload succeeded!"));
  steam::fake::ItemRecord stored;
  ASSERT_TRUE(steam::fake::PeekItem(kBigId, &stored));
  EXPECT_EQ(stored.title, longTitle);
  EXPECT_EQ(stored.description, newDescription);
}

TEST_F(WorkshopHelperTest, ChosenPreviewIsUploadedAndTypedTextsStay) {
  const fs::path folder = ItemFolder("garden");
  const fs::path picture = vantrel::test::MakeTempDir("pictures") / "cover.jpg";
  std::ofstream(picture.string(), std::ios::binary) << kJpegStart << "jpeg";
  steam::fake::SetNextItemId(kBigId);
  Open();
  ChooseFolder(folder);
  ASSERT_TRUE(dialog->Type(kIdTitle, "Typed title"));
  ASSERT_TRUE(dialog->Type(kIdDescription, "Typed description"));
  files.QueueChoose(picture);
  ASSERT_TRUE(dialog->Click(kIdSelectPreview));
  dialogs.DispatchAll();

  const plat::FileDialogRequest& asked = files.Requests().back();
  EXPECT_EQ(asked.kind, plat::FileDialogKind::kOpen);
  EXPECT_EQ(asked.title, "Select Preview Image");
  ASSERT_FALSE(asked.filters.empty());
  // The pictures' filter is the one preselected.
  ASSERT_EQ(asked.filterIndex, static_cast<int32_t>(asked.filters.size()));
  EXPECT_EQ(asked.filters.back().name, "Images");
  EXPECT_EQ(asked.filters.back().pattern, "*.bmp;*.jpg;*.png");
  EXPECT_EQ(Text(kIdPreview), picture.string());
  EXPECT_EQ(Text(kIdTitle), "Typed title");
  EXPECT_EQ(Text(kIdDescription), "Typed description");

  ClickUpload();
  Tick(2);
  steam::fake::ItemRecord stored;
  ASSERT_TRUE(steam::fake::PeekItem(kBigId, &stored));
  EXPECT_EQ(ReadFile(stored.previewFile), kJpegStart + "jpeg");
  EXPECT_EQ(stored.title, "Typed title");
}

TEST_F(WorkshopHelperTest, OfflineUploadIsReportedAndEndsAtTheNextTick) {
  steam::fake::SetInitFails(true);
  const fs::path folder = ItemFolder("offline");
  Open();
  ChooseFolder(folder);
  ClickUpload();
  EXPECT_TRUE(Contains(Log(),
                       "Action impossible: Steam not running. To do this, you must log into "
                       "Steam and re-launch the game."));
  EXPECT_TRUE(helper->IsUploading());
  Tick();
  EXPECT_FALSE(helper->IsUploading());
  EXPECT_EQ(Text(kIdUpload), "Upload");
}

TEST_F(WorkshopHelperTest, LogShowsEveryLineAndItsEnd) {
  Open();
  helper->LogAppend("first");
  helper->LogAppend("second");
  EXPECT_EQ(Text(kIdLog), "first\r\nsecond\r\n");
  EXPECT_EQ(dialog->Control(kIdLog)->scrolledToEnd, 2);
}

TEST_F(WorkshopHelperTest, RunEndsOnCloseAndTheDialogComesBackWhereItWas) {
  manager = std::make_unique<CommunityManagerSteam>(kVantrelAppId);
  helper = std::make_unique<WorkshopHelper>(manager.get());
  dialogs.AddStep([this] {
    plat::headless::HeadlessDialog* d = dialogs.ActiveModal();
    d->MoveOuter(300, 200, 0, 0, false);
    d->UserClose();
  });
  EXPECT_EQ(helper->Run(), 1);
  ASSERT_TRUE(dialogs.Last()->Ended());
  EXPECT_EQ(dialogs.Last()->Result(), 0);
  EXPECT_EQ(helper->DialogWindow(), nullptr);

  RegistrySettings settings("Quillmark", "Vantrel Workshop Helper", 0);
  int32_t x = 0, y = 0;
  ASSERT_TRUE(settings.ReadInt("MainDlgWndX", &x));
  ASSERT_TRUE(settings.ReadInt("MainDlgWndY", &y));
  EXPECT_EQ(x, 300);
  EXPECT_EQ(y, 200);

  plat::WindowRect restored;
  dialogs.AddStep([&] {
    restored = dialogs.ActiveModal()->OuterRect();
    dialogs.ActiveModal()->UserClose();
  });
  EXPECT_EQ(helper->Run(), 1);
  EXPECT_EQ(restored.left, 300);
  EXPECT_EQ(restored.top, 200);
}

TEST_F(WorkshopHelperTest, ServiceWithoutAUserIsShownAndNoDialogRuns) {
  steam::fake::SetInterfaceAvailable(steam::Interface::User, false);
  EXPECT_EQ(WorkshopHelperMain(), kWorkshopHelperStartFailed);
  ASSERT_EQ(windows.MessageBoxes().size(), 1u);
  EXPECT_EQ(windows.MessageBoxes()[0].text, "Error: program attempts to connect to Steam when Steam not initialized.");
  EXPECT_EQ(windows.MessageBoxes()[0].caption, "Error");
  EXPECT_EQ(dialogs.Last(), nullptr);
  EXPECT_FALSE(steam::IsInitialized());
}

TEST(WorkshopHelperText, FormatsAndPathConversion) {
  EXPECT_EQ(FormatProgressCount(7), "7");
  // The whole unsigned id, on a host that no public site answers for: the
  // ids are the local service's own.
  EXPECT_EQ(FormatItemPageUrl(UINT64_MAX),
            "https://community.vantrel.invalid/sharedfiles/filedetails/?id=18446744073709551615");
  EXPECT_EQ(FormatItemPageUrl(1), "https://community.vantrel.invalid/sharedfiles/filedetails/?id=1");
  // A path in the program's Windows-1252 text.
  EXPECT_EQ(WideToNarrow(fs::path("/home/author/Caf\xC3\xA9")), "/home/author/Caf\xE9");
}

TEST_F(WorkshopHelperTest, GotoItemPageSaysWhenNoBrowserCouldBeStarted) {
  const fs::path folder = ItemFolder("known");
  SeedOwnItem(kBigId, folder, "Title", "Description");
  Open();
  ChooseFolder(folder);
  shell.urlFailure = "xdg-open: No such file or directory";
  ASSERT_TRUE(dialog->Click(kIdItemPage));
  EXPECT_EQ(shell.urls, std::vector<std::string>{FormatItemPageUrl(kBigId)});
  ASSERT_EQ(windows.MessageBoxes().size(), 1u);
  EXPECT_EQ(windows.MessageBoxes()[0].text,
            "The item page could not be opened: no web browser could be started (xdg-open: No such file or "
            "directory).");
  EXPECT_EQ(windows.MessageBoxes()[0].caption, "Error");

  // Where a browser starts, nothing more is said.
  shell.urlFailure.clear();
  ASSERT_TRUE(dialog->Click(kIdItemPage));
  EXPECT_EQ(windows.MessageBoxes().size(), 1u);
}

// The real opener: a desktop without xdg-open on its PATH, one whose
// xdg-open finds no browser, one whose xdg-open works, and one whose
// xdg-open runs on (a browser in the foreground): the dialog is never held
// up by it, and what it says comes from the opener's own timer.
TEST_F(WorkshopHelperTest, GotoItemPageOnTheDesktopSaysWhyNoBrowserStartedWithoutWaitingForIt) {
  plat::FakeClockScope clock;
  const fs::path folder = ItemFolder("known");
  SeedOwnItem(kBigId, folder, "Title", "Description");
  Open();
  ChooseFolder(folder);
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  const fs::path bin = vantrel::test::MakeTempDir("bin");
  ASSERT_EQ(setenv("PATH", bin.c_str(), 1), 0);
  plat::SetShellHandler(nullptr);
  const auto opener = [&](const std::string& body) {
    std::ofstream((bin / "xdg-open").string()) << "#!/bin/sh\nPATH=/usr/bin:/bin\n" << body << "\n";
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  };
  // Waits until the opener's word has come, then lets its timer look.
  const auto wordComes = [&] {
    if (const plat::UrlOpening* pending = helper->PendingItemPage()) {
      pollfd watch{pending->Descriptor(), POLLIN, 0};
      while (poll(&watch, 1, -1) < 0 && errno == EINTR) {
      }
    }
    dialogs.AdvanceTime(kOpenerTimerPeriodMs);
    dialogs.DispatchAll();
  };
  const std::string start = "The item page could not be opened: no web browser could be started (";

  ASSERT_TRUE(dialog->Click(kIdItemPage));
  wordComes();
  ASSERT_EQ(windows.MessageBoxes().size(), 1u);
  EXPECT_EQ(windows.MessageBoxes()[0].text, start + "xdg-open: No such file or directory).");
  EXPECT_EQ(windows.MessageBoxes()[0].caption, "Error");

  opener("exit 3");  // as xdg-open ends where it finds no browser
  ASSERT_TRUE(dialog->Click(kIdItemPage));
  wordComes();
  ASSERT_EQ(windows.MessageBoxes().size(), 2u);
  EXPECT_EQ(windows.MessageBoxes()[1].text, start + "xdg-open: a required tool could not be found, status 3).");
  EXPECT_EQ(helper->PendingItemPage(), nullptr);
  Tick();  // the opener's timer stops at the service timer's next tick
  EXPECT_FALSE(dialog->HasTimer(kOpenerTimerId));

  opener("exit 0");  // a browser took the address: nothing more is said
  ASSERT_TRUE(dialog->Click(kIdItemPage));
  wordComes();
  EXPECT_EQ(windows.MessageBoxes().size(), 2u);
  Tick();
  EXPECT_FALSE(dialog->HasTimer(kOpenerTimerId));

  // Runs on until the test lets it end with a failure.
  const fs::path go = bin / "go";
  ASSERT_EQ(mkfifo(go.c_str(), 0600), 0);
  opener("read line < '" + go.string() + "'; exit 4");
  ASSERT_TRUE(dialog->Click(kIdItemPage));
  ASSERT_NE(helper->PendingItemPage(), nullptr);
  EXPECT_TRUE(dialog->HasTimer(kOpenerTimerId));
  // The dialog goes on answering: a preview is chosen meanwhile.
  const fs::path other = ItemFolder("other") / "preview.png";
  files.QueueChoose(other);
  ASSERT_TRUE(dialog->Click(kIdSelectPreview));
  dialogs.DispatchAll();
  EXPECT_EQ(Text(kIdPreview), other.string());
  dialogs.AdvanceTime(kOpenerTimerPeriodMs);
  dialogs.DispatchAll();
  EXPECT_NE(helper->PendingItemPage(), nullptr);
  // Once it has run its time it counts as opened; its later end says nothing.
  plat::AdvanceFakeClockMs(plat::UrlOpening::kWaitMs);
  dialogs.AdvanceTime(kOpenerTimerPeriodMs);
  dialogs.DispatchAll();
  EXPECT_EQ(helper->PendingItemPage(), nullptr);
  Tick();
  EXPECT_FALSE(dialog->HasTimer(kOpenerTimerId));
  std::ofstream(go.string()) << "4\n";
  dialogs.AdvanceTime(kOpenerTimerPeriodMs);
  dialogs.DispatchAll();
  EXPECT_EQ(windows.MessageBoxes().size(), 2u);

  plat::SetShellHandler(&shell);
  ASSERT_EQ(setenv("PATH", oldPath.c_str(), 1), 0);
}

// ------------------------------------------------------------------ the helper over the local service

// The helper over the local service, whose store is a folder of the test's.
class WorkshopHelperLocalTest : public WorkshopHelperTest {
 protected:
  void SetUp() override {
    WorkshopHelperTest::SetUp();
    steam::UseBackend(steam::Backend::Local);
    root = vantrel::test::MakeTempDir("community-store");
    ASSERT_EQ(setenv("VANTREL_COMMUNITY_ROOT", root.c_str(), 1), 0);
  }
  void TearDown() override {
    WorkshopHelperTest::TearDown();
    steam::UseBackend(steam::Backend::Fake);
    unsetenv("VANTREL_COMMUNITY_ROOT");
  }

  // The ids of the items in the store.
  std::vector<std::string> StoredItems() const {
    std::vector<std::string> ids;
    const fs::path workshop = root / "workshop";
    if (!fs::is_directory(workshop)) return ids;
    for (const fs::directory_entry& entry : fs::directory_iterator(workshop)) {
      if (fs::exists(entry.path() / "item.txt")) ids.push_back(entry.path().filename().string());
    }
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  fs::path ItemDir(uint64_t id) const { return root / "workshop" / std::to_string(id); }

  // Upload as the author does it: choose the folder, press Upload, wait.
  void UploadFolder(const fs::path& folder, const std::string& title) {
    Open();
    ChooseFolder(folder);
    Tick();
    ASSERT_TRUE(dialog->Type(kIdTitle, title));
    ClickUpload();
    Tick(3);
    EXPECT_FALSE(helper->IsUploading());
  }

  fs::path root;
};

// A first upload that fails leaves no item and no id file behind: the item
// made for it is removed again, and the folder's next upload makes a new
// one. Refused at once (no result will come) or with its result, alike.
TEST_F(WorkshopHelperLocalTest, AFailedFirstUploadLeavesNoItemAndTheNextOneStartsAfresh) {
  for (const bool refusedAtOnce : {false, true}) {
    SCOPED_TRACE(refusedAtOnce ? "refused at once" : "failed with its result");
    const fs::path folder = ItemFolder("Brick Garden");
    std::ofstream((folder / "preview.png").string(), std::ios::binary) << "BM not a picture the service takes";
    if (refusedAtOnce) steam::fake::FailNextCall(steam::CallKind::SubmitItemUpdate);
    const std::vector<std::string> before = StoredItems();

    UploadFolder(folder, "Typed title");
    if (!refusedAtOnce) {
      EXPECT_TRUE(Contains(Log(), "Workshop upload failed! Invalid files submitted."));
    }
    EXPECT_EQ(Log().back(), "The new item was removed again: nothing of the failed upload is stored.")
        << helper->LogText();
    EXPECT_EQ(StoredItems(), before);
    EXPECT_FALSE(fs::exists(folder / "steamid.txt"));
    EXPECT_EQ(Text(kIdItemId), "0");
    EXPECT_FALSE(Enabled(kIdItemPage));

    // With a picture the service takes, the next upload makes a new item.
    std::ofstream((folder / "preview.png").string(), std::ios::binary) << kPngStart;
    ClickUpload();
    Tick(3);
    EXPECT_EQ(Log().back(), "Workshop upload succeeded!") << helper->LogText();
    const std::vector<std::string> after = StoredItems();
    ASSERT_EQ(after.size(), before.size() + 1);
    uint64_t saved = 0;
    ASSERT_EQ(ReadWorkshopIdFile(folder, saved), WorkshopIdFileRead::kOk);
    EXPECT_TRUE(std::find(after.begin(), after.end(), std::to_string(saved)) != after.end());
    EXPECT_TRUE(fs::exists(ItemDir(saved) / "content" / "garden.bdz"));
    // Closed as the author closes it, so its timer stops with the helper.
    dialog->UserClose();
    dialogs.DispatchAll();
    helper.reset();
    manager.reset();
  }
}

enum class IdFile { kMissing, kRegular, kNoRightToRead, kPipe, kDeviceLink, kFolder, kCorrupted };

struct IdFileCase {
  const char* name;
  IdFile kind;
  // The reason the log gives for a file that cannot be read; empty where
  // the file is read.
  const char* reason;
};

void PrintTo(const IdFileCase& c, std::ostream* os) { *os << c.name; }

class WorkshopIdFileUpload : public WorkshopHelperLocalTest, public ::testing::WithParamInterface<IdFileCase> {};

// Only a folder without "steamid.txt" gets a new item. One whose file is
// there but cannot be read keeps its file and the item it names: nothing is
// created, and the log says why.
TEST_P(WorkshopIdFileUpload, OnlyAMissingOrDamagedFileMakesANewItem) {
  const IdFileCase& row = GetParam();
  const fs::path folder = ItemFolder("Brick Garden");
  const fs::path idFile = folder / "steamid.txt";
  std::unique_ptr<vantrel::test::OddFile> odd;
  std::unique_ptr<vantrel::test::ReadRefusedScope> refused;
  switch (row.kind) {
    case IdFile::kMissing: break;
    case IdFile::kRegular: SeedOwnItem(kBigId, folder, "Served title", "Served description"); break;
    case IdFile::kNoRightToRead:
      SeedOwnItem(kBigId, folder, "Served title", "Served description");
      ASSERT_EQ(::chmod(idFile.c_str(), 0), 0);
      // Root may read any file: the read is refused as it is for a user.
      if (::geteuid() == 0) refused = std::make_unique<vantrel::test::ReadRefusedScope>("steamid.txt");
      break;
    case IdFile::kPipe: odd = std::make_unique<vantrel::test::OddFile>(vantrel::test::OddKind::kPipe, idFile); break;
    case IdFile::kDeviceLink:
      odd = std::make_unique<vantrel::test::OddFile>(vantrel::test::OddKind::kZeroDevice, idFile);
      break;
    case IdFile::kFolder:
      odd = std::make_unique<vantrel::test::OddFile>(vantrel::test::OddKind::kFolder, idFile);
      break;
    case IdFile::kCorrupted: std::ofstream(idFile.string()) << "none\r\nDo not modify or delete this file."; break;
  }
  const bool seeded = row.kind == IdFile::kRegular || row.kind == IdFile::kNoRightToRead;
  const std::string bytesBefore = row.kind == IdFile::kRegular ? ReadFile(idFile) : std::string();
  struct stat before {};
  const bool statted = ::lstat(idFile.c_str(), &before) == 0;

  UploadFolder(folder, "Typed title");

  const std::vector<std::string> log = Log();
  const std::string unreadable = std::string("Error loading workshop id. 'steamid.txt' could not be read (") +
                                 (row.reason ? row.reason : "") + ").";
  if (row.reason != nullptr) {
    EXPECT_TRUE(Contains(log, unreadable)) << helper->LogText();
    EXPECT_TRUE(Contains(
        log, "Upload stopped: no new item is made while 'steamid.txt' cannot be read; the file is left as it is."))
        << helper->LogText();
    EXPECT_EQ(CountCalls("CreateItem"), 0);
    EXPECT_EQ(CountCalls("SubmitItemUpdate"), 0);
    // The store holds what it held: the author's item (where there is one),
    // untouched, and no other.
    EXPECT_EQ(StoredItems(), seeded ? std::vector<std::string>{std::to_string(kBigId)} : std::vector<std::string>{});
    if (seeded) {
      steam::fake::ItemRecord stored;
      ASSERT_TRUE(steam::fake::PeekItem(kBigId, &stored));
      EXPECT_EQ(stored.title, "Served title");
    }
    // The file is left as it was.
    if (odd) {
      EXPECT_TRUE(odd->Intact());
    } else {
      struct stat after {};
      ASSERT_EQ(::lstat(idFile.c_str(), &after), 0);
      EXPECT_TRUE(statted);
      EXPECT_EQ(after.st_ino, before.st_ino);
      EXPECT_EQ(after.st_mode, before.st_mode);
      EXPECT_EQ(after.st_mtime, before.st_mtime);
      refused.reset();
      ASSERT_EQ(::chmod(idFile.c_str(), 0644), 0);
      EXPECT_EQ(ReadFile(idFile), FormatWorkshopIdText(kBigId));
    }
    return;
  }

  for (const std::string& line : log) EXPECT_EQ(line.find("could not be read"), std::string::npos) << line;
  EXPECT_TRUE(Contains(log, "Workshop upload succeeded!")) << helper->LogText();
  if (row.kind == IdFile::kRegular) {
    // The item the file names is updated; no other is made.
    EXPECT_EQ(CountCalls("CreateItem"), 0);
    EXPECT_EQ(StoredItems(), std::vector<std::string>{std::to_string(kBigId)});
    EXPECT_EQ(ReadFile(idFile), bytesBefore);
    steam::fake::ItemRecord stored;
    ASSERT_TRUE(steam::fake::PeekItem(kBigId, &stored));
    EXPECT_EQ(stored.title, "Typed title");
    return;
  }
  // Missing or damaged: a new item, whose id the file now holds.
  if (row.kind == IdFile::kCorrupted) {
    EXPECT_TRUE(Contains(log, "Error loading workshop id. 'steamid.txt' file is corrupted."));
  }
  EXPECT_EQ(CountCalls("CreateItem"), 1);
  const std::vector<std::string> items = StoredItems();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(ReadFile(idFile), FormatWorkshopIdText(std::stoull(items[0])));
}

INSTANTIATE_TEST_SUITE_P(IdFiles, WorkshopIdFileUpload,
                         ::testing::Values(IdFileCase{"missing", IdFile::kMissing, nullptr},
                                           IdFileCase{"regular", IdFile::kRegular, nullptr},
                                           IdFileCase{"noRightToRead", IdFile::kNoRightToRead, "Permission denied"},
                                           IdFileCase{"pipe", IdFile::kPipe, "not a regular file"},
                                           IdFileCase{"linkToDevZero", IdFile::kDeviceLink, "not a regular file"},
                                           IdFileCase{"folder", IdFile::kFolder, "Is a directory"},
                                           IdFileCase{"corrupted", IdFile::kCorrupted, nullptr}),
                         [](const ::testing::TestParamInfo<IdFileCase>& info) { return std::string(info.param.name); });

enum class Preview { kMissing, kPng, kJpeg, kGif, kNotAPicture, kOverTheLimit, kDeviceLink };

struct PreviewCase {
  const char* name;
  Preview kind;
  // The upload's last word in the log.
  const char* result;
};

void PrintTo(const PreviewCase& c, std::ostream* os) { *os << c.name; }

class WorkshopPreviewUpload : public WorkshopHelperLocalTest, public ::testing::WithParamInterface<PreviewCase> {};

// The service takes a PNG, JPEG or GIF picture of at most its limit as the
// preview and stores it once; anything else fails the upload with its
// result, and nothing of the upload is stored.
TEST_P(WorkshopPreviewUpload, OnlyAPictureWithinTheLimitIsTaken) {
  const PreviewCase& row = GetParam();
  const fs::path folder = ItemFolder("Brick Garden");
  const fs::path preview = folder / "preview.png";
  fs::remove(preview);
  std::string bytes;
  std::unique_ptr<vantrel::test::OddFile> odd;
  switch (row.kind) {
    case Preview::kMissing: break;
    case Preview::kPng:  // as large as the service takes
      bytes = kPngStart + std::string(steam::kMaxPreviewBytes - kPngStart.size(), '\0');
      break;
    case Preview::kJpeg: bytes = kJpegStart + "jpeg"; break;
    case Preview::kGif: bytes = "GIF89a picture"; break;
    case Preview::kNotAPicture: bytes = "BM a Windows bitmap"; break;
    case Preview::kOverTheLimit:
      bytes = kPngStart + std::string(steam::kMaxPreviewBytes + 1 - kPngStart.size(), '\0');
      break;
    case Preview::kDeviceLink:
      odd = std::make_unique<vantrel::test::OddFile>(vantrel::test::OddKind::kZeroDevice, preview);
      break;
  }
  if (!bytes.empty()) std::ofstream(preview.string(), std::ios::binary) << bytes;
  SeedOwnItem(kBigId, folder, "Served title", "Served description");

  UploadFolder(folder, "Typed title");

  EXPECT_EQ(Log().back(), row.result) << helper->LogText();
  EXPECT_EQ(CountCalls("CreateItem"), 0);
  steam::fake::ItemRecord stored;
  ASSERT_TRUE(steam::fake::PeekItem(kBigId, &stored));
  const fs::path item = ItemDir(kBigId);
  if (std::string(row.result) != "Workshop upload succeeded!") {
    // Nothing of the refused upload is kept: no content, no preview, the
    // texts as they were.
    EXPECT_EQ(stored.title, "Served title");
    EXPECT_EQ(stored.previewFile, "");
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(item)) {
      names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"item.txt"});
    if (odd) {
      EXPECT_TRUE(odd->Intact());
    }
    return;
  }
  EXPECT_EQ(stored.title, "Typed title");
  EXPECT_EQ(stored.previewFile, "preview.png");
  EXPECT_EQ(ReadFile(item / "preview.png"), bytes);
  EXPECT_EQ(ReadFile(item / "content" / "preview.png"), bytes);
  // Stored once: the preview is the content's own copy, not a second one.
  EXPECT_TRUE(fs::equivalent(item / "preview.png", item / "content" / "preview.png"));
}

INSTANTIATE_TEST_SUITE_P(
    Previews, WorkshopPreviewUpload,
    ::testing::Values(
        PreviewCase{"missing", Preview::kMissing,
                    "Workshop upload failed! File not found. Make sure the selected preview file is accessible."},
        PreviewCase{"pngAtTheLimit", Preview::kPng, "Workshop upload succeeded!"},
        PreviewCase{"jpeg", Preview::kJpeg, "Workshop upload succeeded!"},
        PreviewCase{"gif", Preview::kGif, "Workshop upload succeeded!"},
        PreviewCase{"notAPicture", Preview::kNotAPicture, "Workshop upload failed! Invalid files submitted."},
        PreviewCase{"overTheLimit", Preview::kOverTheLimit, "Workshop upload failed! Limit exceeded."},
        PreviewCase{"linkToDevZero", Preview::kDeviceLink,
                    "Workshop upload failed! File not found. Make sure the selected preview file is accessible."}),
    [](const ::testing::TestParamInfo<PreviewCase>& info) { return std::string(info.param.name); });

}  // namespace
