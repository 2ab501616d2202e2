// Sheetwright's main dialog driven through the in-memory back ends.
#include "imagetool_fixture.h"

#include "core/registry_settings.h"
#include "platform/files.h"
#include "support/odd_files.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <random>

using namespace imagetool_test;

// Fixture for the main dialog. Scripted file answers go through `files`, and the Pump, Add and
// AddPictures helpers drive the dialog.
class MainDialog : public ToolFixture {
 protected:
  // Save Set, answering the requester with `path`; false when the requester
  // was never shown (the unused answer is taken back).
  bool SaveSetTo(const fs::path& path) {
    // The final true answers yes to an overwrite question; passing false answers no, as the PNG
    // save test does.
    files.QueueChoose(path, 0, true);
    dlg->Click(kIdSaveSet);
    Pump();
    // The queued answer was used only if the requester was shown.
    if (files.AnswersLeft() == 0) return true;
    // An answer left in the queue would otherwise answer the next requester of the test.
    DropUnusedAnswers();
    return false;
  }
  // Takes back scripted answers no requester asked for.
  void DropUnusedAnswers() {
    while (files.AnswersLeft() > 0) files.Run(plat::FileDialogRequest{});
  }
};

class FontModeDialog : public ToolFixture {
 protected:
  // Passes true to the fixture, so the tool runs in font mode.
  FontModeDialog() : ToolFixture(true) {}
};

TEST_F(MainDialog, AddAppendsNamedEntriesAndMakesTheLastCurrent) {
  // AddPictures names its entries p0, p1, … in list order. Its default pictures are 2 x 3; the
  // other arguments here give 5 x 7.
  AddPictures(2);
  EXPECT_EQ(tool.current, 1u);
  // The three added entries continue the numbering as p2 to p4, and the last one added becomes
  // current.
  AddPictures(3, 5, 7);
  EXPECT_EQ(tool.current, 4u);
  EXPECT_EQ(ListLines(), (std::vector<std::string>{"0 p0", "1 p1", "2 p2", "3 p3", "4 p4"}));
  EXPECT_EQ(dlg->Control(kIdEntryList)->selection, 4);
  EXPECT_EQ(dlg->GetText(kIdName), "p4");
  EXPECT_EQ(dlg->GetText(kIdSize), "5 x 7");
  const auto& request = files.Requests().back();
  EXPECT_EQ(request.title, "Add an Image");
  EXPECT_EQ(request.filters.back().pattern, "*.bmp;*.jpg;*.png");
  EXPECT_EQ(tool.entries[4]->DisplayFrame().GetPixel(0, 0), 0xFF102032u);
}

// A cancelled requester changes nothing: not the entries, not the selection,
// so a Remove or Save that follows works on the entry the user had chosen.
TEST_F(MainDialog, CancelledAddAndReplaceLeaveEntriesAndSelectionAsTheyWere) {
  AddPictures(4);
  const uint32_t pixel = tool.entries[1]->DisplayFrame().GetPixel(0, 0);
  struct Case {
    const char* name;
    int32_t button;
    int32_t selected;
  };
  // Cancels each requester with the first and with a middle entry selected. This covers both index
  // 0 and a nonzero index, so a cancelled requester must leave the selection where it was.
  for (const Case& c : {Case{"add, first entry", kIdAdd, 0}, Case{"add, middle entry", kIdAdd, 1},
                        Case{"replace, first entry", kIdReplace, 0}, Case{"replace, middle entry", kIdReplace, 1}}) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(dlg->Select(kIdEntryList, c.selected));
    Pump();
    files.QueueCancel();
    ASSERT_TRUE(dlg->Click(c.button));
    Pump();
    EXPECT_EQ(files.AnswersLeft(), 0u);
    EXPECT_EQ(tool.current, static_cast<uint32_t>(c.selected));
    EXPECT_EQ(dlg->Control(kIdEntryList)->selection, c.selected);
    EXPECT_EQ(dlg->GetText(kIdName), "p" + std::to_string(c.selected));
    EXPECT_EQ(ListLines(), (std::vector<std::string>{"0 p0", "1 p1", "2 p2", "3 p3"}));
    EXPECT_EQ(tool.entries[1]->DisplayFrame().GetPixel(0, 0), pixel);
    EXPECT_TRUE(BoxTexts().empty());
  }
  // Save offers the chosen entry's name, and Remove takes that entry.
  files.QueueCancel();
  dlg->Click(kIdSave);
  Pump();
  // After the loop, entry 1 is still selected, so Save suggests its name.
  EXPECT_EQ(files.Requests().back().initialName, fs::path("p1.png"));
  dlg->Click(kIdRemove);
  Pump();
  EXPECT_EQ(ListLines(), (std::vector<std::string>{"0 p0", "1 p2", "2 p3"}));

  // Over an empty list a cancelled Add selects nothing.
  tool.entries.clear();
  tool.current = 0;
  // The list is cleared behind the dialog's back, so a refresh is posted to make the dialog show
  // the empty list.
  tool.PostRefresh(0);
  Pump();
  files.QueueCancel();
  dlg->Click(kIdAdd);
  Pump();
  EXPECT_FALSE(tool.Selected());
  EXPECT_EQ(dlg->GetText(kIdName), "");
  EXPECT_EQ(dlg->GetText(kIdSize), "");
}

// Counts how often one file is opened while the counter lives, by the
// system's own notices (whoever opens it, however). Opens and closes are
// both watched, so two reads one after the other never merge into one
// notice.
class OpenCounter {
 public:
  // The descriptor is non-blocking, so Opens can read until nothing is left without waiting. If
  // inotify_init1 fails, watch_ stays -1.
  explicit OpenCounter(const fs::path& path) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0) watch_ = ::inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_CLOSE_NOWRITE);
  }
  ~OpenCounter() {
    if (fd_ >= 0) ::close(fd_);
  }
  OpenCounter(const OpenCounter&) = delete;
  OpenCounter& operator=(const OpenCounter&) = delete;
  bool Watching() const { return watch_ >= 0; }
  // The opens since the last call.
  int Opens() {
    int opens = 0;
    // Aligned for inotify_event, so the cast below points at a properly aligned header.
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      // A non-blocking read with no events pending returns -1 (EAGAIN), which ends the count. The
      // same happens when the descriptor could not be made.
      if (n <= 0) return opens;
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        // Only opens are counted; close events are watched but not counted.
        if (event->mask & IN_OPEN) ++opens;
        // Each event is a header followed by `len` bytes of name, so the next event starts after
        // both.
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

 private:
  int fd_ = -1;
  int watch_ = -1;
};

// Add and Replace read each chosen picture once, whether it decodes or not.
TEST_F(MainDialog, AddAndReplaceReadEachPictureOnce) {
  const fs::path good = dir / "good.png";
  MakePng(good, 2, 2, 0xFF336699u);
  const fs::path broken = dir / "broken.png";
  WriteBytes(broken, {0x89, 'P', 'N', 'G', 1, 2, 3});
  OpenCounter goodOpens(good), brokenOpens(broken);
  ASSERT_TRUE(goodOpens.Watching());
  ASSERT_TRUE(brokenOpens.Watching());

  // The good picture adds one entry, and the broken one is refused with one box. Each file must
  // have been opened exactly once.
  Add({good, broken});
  ASSERT_EQ(tool.entries.size(), 1u);
  EXPECT_FALSE(tool.entries[0]->Empty());
  EXPECT_EQ(goodOpens.Opens(), 1);
  EXPECT_EQ(brokenOpens.Opens(), 1);
  ASSERT_EQ(BoxTexts().size(), 1u);

  // Broken first, so the good picture's replace must still work after a refused one. Opens()
  // counts since its last call, so each is expected to be 1 again.
  for (const fs::path& picture : {broken, good}) {
    files.QueueChoose(picture);
    dlg->Click(kIdReplace);
    Pump();
  }
  EXPECT_EQ(brokenOpens.Opens(), 1);
  EXPECT_EQ(goodOpens.Opens(), 1);
  EXPECT_EQ(BoxTexts().size(), 2u);
  EXPECT_EQ(tool.entries[0]->DisplayFrame().GetPixel(1, 1), 0xFF336699u);
}

// A file that gives no picture adds nothing: the list, the selection and
// the fields stay as they were, and the box says which file and why.
TEST_F(MainDialog, ARefusedPictureAddsNothingAndSaysWhy) {
  AddPictures(2);
  ASSERT_TRUE(dlg->Select(kIdEntryList, 0));
  Pump();
  fs::path bad = dir / "broken.png";
  // Three bytes that are no picture format at all.
  WriteBytes(bad, {1, 2, 3});
  Add({bad});
  EXPECT_EQ(ListLines(), (std::vector<std::string>{"0 p0", "1 p1"}));
  EXPECT_EQ(tool.current, 0u);
  EXPECT_EQ(dlg->Control(kIdEntryList)->selection, 0);
  EXPECT_EQ(dlg->GetText(kIdName), "p0");
  EXPECT_EQ(dlg->GetText(kIdSize), "2 x 3");
  ASSERT_EQ(windows.MessageBoxes().size(), 1u);
  EXPECT_EQ(windows.MessageBoxes()[0].text,
            "Could not read picture " + bad.string() + ": not a PNG, JPEG or BMP picture");
  EXPECT_EQ(windows.MessageBoxes()[0].caption, "Error");
}

// A set with "life" among its images, written by the tool itself, and
// files a user may pick that give no picture.
class UnreadablePicture : public MainDialog {
 protected:
  void SetUp() override {
    MainDialog::SetUp();
    // Three 4 x 4 pictures. Entry 1 is renamed "life" and the set is saved, then loaded back
    // through Load Set, so the list comes from the file.
    ASSERT_NO_FATAL_FAILURE(AddPictures(3, 4, 4));
    tool.entries[1]->name.Assign("life");
    set = dir / "PowerUps.img";
    ASSERT_TRUE(tool.SaveImageSetEntries(set));
    original = ReadBytes(set);
    files.QueueChoose(set);
    dlg->Click(kIdLoadSet);
    Pump();
    ASSERT_TRUE(dlg->Select(kIdEntryList, 1));
    Pump();
    ASSERT_EQ(dlg->GetText(kIdName), "life");
    lifePixel = tool.entries[1]->DisplayFrame().GetPixel(3, 3);
    // A text file named like a picture, a PNG cut in half, the header of a
    // JPEG of 4096 x 4096 with no coded data, a whole PNG padded (with a
    // hole) past the file bound.
    fake = dir / "fake.png";
    WriteBytes(fake, {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'});
    MakePng(dir / "whole.png", 16, 16, 0xFF336699u);
    std::vector<uint8_t> whole = ReadBytes(dir / "whole.png");
    half = dir / "half.png";
    WriteBytes(half, std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2)));
    headerOnly = dir / "header.jpg";
    Bytes jpeg;
    // SOI, then a quantisation table of 64 ones (segment length 67).
    jpeg.Byte(0xFF).Byte(0xD8);
    jpeg.Byte(0xFF).Byte(0xDB).Byte(0).Byte(67).Byte(0);
    for (int i = 0; i < 64; ++i) jpeg.Byte(1);
    // A baseline frame header of 8-bit precision, height 0x1000 and width 0x1000 (4096 each), one
    // component.
    jpeg.Byte(0xFF).Byte(0xC0).Byte(0).Byte(11).Byte(8).Byte(0x10).Byte(0).Byte(0x10).Byte(0).Byte(1);
    jpeg.Byte(1).Byte(0x11).Byte(0);
    // A scan header for that component. Nothing follows it: no coded data and no end marker.
    jpeg.Byte(0xFF).Byte(0xDA).Byte(0).Byte(8).Byte(1).Byte(1).Byte(0).Byte(0).Byte(63).Byte(0);
    WriteBytes(headerOnly, jpeg.b);
    padded = dir / "padded.png";
    WriteBytes(padded, whole);
    // 500 << 20 is 524288000 bytes. The PNG's bytes stay at the front and the rest is a hole.
    fs::resize_file(padded, uintmax_t{500} << 20);
  }
  // Save Set onto the loaded set's own file; true when a file was asked for.
  bool SaveSetOverTheFile() { return SaveSetTo(set); }
  // The list and entry 1 ("life", selected) as the set file gave them.
  void ExpectTheSetAsLoaded() {
    EXPECT_EQ(ListLines(), (std::vector<std::string>{"0 p0", "1 life", "2 p2"}));
    EXPECT_EQ(tool.current, 1u);
    EXPECT_EQ(dlg->GetText(kIdName), "life");
    EXPECT_EQ(dlg->GetText(kIdSize), "4 x 4");
    EXPECT_EQ(tool.entries[1]->DisplayFrame().GetPixel(3, 3), lifePixel);
    EXPECT_EQ(tool.entries[1]->surface.Width(), 4);
  }
  // The last box names the file, and the decoder's reason follows.
  void ExpectTheLastBoxNames(const fs::path& file) {
    ASSERT_FALSE(BoxTexts().empty());
    const std::string said = BoxTexts().back();
    const std::string lead = "Could not read picture " + file.string() + ": ";
    // rfind at position 0 returns 0 only when the text starts with lead.
    EXPECT_EQ(said.rfind(lead, 0), 0u) << said;
    EXPECT_GT(said.size(), lead.size()) << "the reason follows";
  }
  fs::path set, fake, half, headerOnly, padded;
  std::vector<uint8_t> original;
  uint32_t lifePixel = 0;
};

// A refused Replace leaves the chosen entry as it was, picture and all, so
// the set still saves, byte for byte as it was read.
TEST_F(UnreadablePicture, ARefusedReplaceKeepsTheEntryAndSaysWhy) {
  const auto replaceWith = [&](const fs::path& bad) {
    SCOPED_TRACE(bad.string());
    const size_t shown = BoxTexts().size();
    files.QueueChoose(bad);
    dlg->Click(kIdReplace);
    Pump();
    ExpectTheSetAsLoaded();
    ASSERT_EQ(BoxTexts().size(), shown + 1);
    ExpectTheLastBoxNames(bad);
  };
  // The four unreadable files are made in SetUp.
  for (const fs::path& bad : {fake, half, headerOnly, padded}) replaceWith(bad);
  for (const vantrel::test::OddFileCase& odd : vantrel::test::OddFileCases()) {
    // Each odd file is planted at the same path, one per pass. The replace must neither open the
    // pipe nor alter the planted object.
    const vantrel::test::OddFile planted(odd.kind, dir / "odd" / "picture.png");
    replaceWith(planted.Path());
    EXPECT_EQ(planted.PipeOpens(), 0);
    EXPECT_TRUE(planted.Intact());
  }
  const size_t shown = BoxTexts().size();
  EXPECT_TRUE(SaveSetOverTheFile());
  EXPECT_EQ(BoxTexts().size(), shown);
  // Every replace was refused, so the entries still hold what was read, and saving writes the same
  // bytes.
  EXPECT_EQ(ReadBytes(set), original);
  // A readable picture still replaces it.
  files.QueueChoose(dir / "whole.png");
  dlg->Click(kIdReplace);
  Pump();
  EXPECT_EQ(dlg->GetText(kIdSize), "16 x 16");
  EXPECT_STREQ(tool.entries[1]->name.Text(), "life");
  EXPECT_TRUE(SaveSetOverTheFile());
  ImageSet game;
  // ImageSet is the second reader; it must open the set the tool wrote.
  ASSERT_TRUE(game.Load(set.string().c_str()));
  EXPECT_EQ(game.count, 3);
  EXPECT_EQ(game.GetImage(1)->width, 16);
}

// A refused Add adds nothing and leaves the selection: among several files
// only those that give a picture are added, each refused one is named.
TEST_F(UnreadablePicture, ARefusedAddAddsNothingAndSaysWhy) {
  for (const fs::path& bad : {fake, half, headerOnly, padded}) {
    SCOPED_TRACE(bad.string());
    const size_t shown = BoxTexts().size();
    Add({bad});
    ExpectTheSetAsLoaded();
    ASSERT_EQ(BoxTexts().size(), shown + 1);
    ExpectTheLastBoxNames(bad);
  }
  for (const vantrel::test::OddFileCase& odd : vantrel::test::OddFileCases()) {
    SCOPED_TRACE(odd.name);
    const vantrel::test::OddFile planted(odd.kind, dir / "odd" / "picture.png");
    const size_t shown = BoxTexts().size();
    Add({planted.Path()});
    ExpectTheSetAsLoaded();
    ASSERT_EQ(BoxTexts().size(), shown + 1);
    ExpectTheLastBoxNames(planted.Path());
    EXPECT_EQ(planted.PipeOpens(), 0);
    EXPECT_TRUE(planted.Intact());
  }
  const size_t shown = BoxTexts().size();
  fs::path good = dir / "good.png";
  MakePng(good, 2, 2, 0xFF000000u);
  // The good file sits between two bad ones. Only it is added, named from its stem, and the boxes
  // follow the order of the files.
  Add({fake, good, half});
  EXPECT_EQ(ListLines(), (std::vector<std::string>{"0 p0", "1 life", "2 p2", "3 good"}));
  EXPECT_EQ(tool.current, 3u);
  EXPECT_EQ(dlg->GetText(kIdSize), "2 x 2");
  ASSERT_EQ(BoxTexts().size(), shown + 2);
  EXPECT_EQ(BoxTexts()[shown].rfind("Could not read picture " + fake.string(), 0), 0u);
  EXPECT_EQ(BoxTexts()[shown + 1].rfind("Could not read picture " + half.string(), 0), 0u);
  EXPECT_TRUE(SaveSetOverTheFile());
  EXPECT_EQ(BoxTexts().size(), shown + 2);
  ImageSet game;
  ASSERT_TRUE(game.Load(set.string().c_str()));
  EXPECT_EQ(game.count, 4);
}

// An entry without a picture (none of the commands makes one) is never
// written: Save Set names every such entry and asks for no file.
TEST_F(UnreadablePicture, SaveSetNamesEveryEntryWithoutAPicture) {
  // Freeing entry 1's picture and adding a bare entry at index 3 gives two entries without a
  // picture, which none of the commands can make.
  tool.entries[1]->image.Free();
  tool.entries.push_back(std::make_unique<ImageEntry>());
  tool.entries.back()->name.Assign("blank");
  tool.PostRefresh(0);
  Pump();
  // The refusal comes before the requester, so no file is asked for.
  EXPECT_FALSE(SaveSetOverTheFile()) << "no file is asked for";
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(BoxTexts()[0],
            "These images have no picture, so the set could not be opened again:\n1 life\n3 blank\n"
            "Replace or remove them, then save the set.");
  EXPECT_EQ(ReadBytes(set), original);
  // The direct save refuses too, so the file stays as it was read.
  EXPECT_FALSE(tool.SaveImageSetEntries(set));
  EXPECT_EQ(ReadBytes(set), original);
}

// Whatever a user does with Add, Replace, Remove and the arrows, Save Set
// either writes a set both readers open with every entry, or nothing.
TEST_F(MainDialog, EverySavedSetOpensInBothReaders) {
  fs::path good[3] = {dir / "a.png", dir / "b.png", dir / "c.png"};
  MakePng(good[0], 1, 1, 0xFF010203u);
  MakePng(good[1], 7, 3, 0x80FFFFFFu);
  MakePng(good[2], 2, 9, 0xFF000000u);
  fs::path bad[2] = {dir / "text.png", dir / "cut.png"};
  WriteBytes(bad[0], {'h', 'i'});
  std::vector<uint8_t> cut = ReadBytes(good[1]);
  cut.resize(cut.size() / 2);
  WriteBytes(bad[1], cut);
  const fs::path target = dir / "random.img";

  // A fixed seed makes every run take the same sequence of actions.
  std::mt19937 rng(20240611u);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  // One pick in eight is an unreadable file, so refused Adds and Replaces are mixed in.
  auto anyPicture = [&]() { return pick(8) == 0 ? bad[pick(2)] : good[pick(3)]; };
  int saved = 0, refused = 0;
  for (int round = 0; round < 80; ++round) {
    // About one round in three starts from an empty list, answering OK to the clear question.
    if (pick(3) == 0) {
      windows.ScriptAnswer(plat::kIdOk);
      dlg->Click(kIdClearSet);
      Pump();
    }
    for (int step = 0; step < 5; ++step) {
      switch (pick(8)) {
        case 0: Add({anyPicture()}); break;
        case 1: Add({anyPicture(), anyPicture()}); break;
        case 2:
        case 3:
          files.QueueChoose(anyPicture());
          dlg->Click(kIdReplace);
          break;
        case 4:
        case 5: dlg->Click(kIdRemove); break;
        default: dlg->Click(pick(2) ? kIdUp : kIdDown); break;
      }
      Pump();
      DropUnusedAnswers();  // Replace with nothing selected asks for nothing
      // A file that gives no picture never leaves an entry without one.
      EXPECT_TRUE(tool.EntriesWithoutPicture().empty());
      if (!tool.entries.empty()) dlg->Select(kIdEntryList, pick(static_cast<int>(tool.entries.size())));
      Pump();
    }
    const std::vector<uint8_t> before = ReadBytes(target);
    const bool asked = SaveSetTo(target);
    const std::vector<uint8_t> after = ReadBytes(target);
    SCOPED_TRACE("round " + std::to_string(round));
    // A save is refused when no file was asked for (some entry lacks a picture) or when the list
    // is empty, where the requester is answered but nothing is written.
    if (!asked || tool.entries.empty()) {
      ++refused;
      EXPECT_EQ(after, before) << "a refused save leaves the file as it was";
      EXPECT_TRUE(tool.entries.empty() || !tool.EntriesWithoutPicture().empty());
      continue;
    }
    ++saved;
    ImageSetContents contents;
    std::string error;
    // Both readers must take the saved file and agree with the tool on each entry's size.
    ASSERT_TRUE(ParseImageSetEntries(after.data(), after.size(), &contents, &error)) << error;
    ASSERT_EQ(contents.entries.size(), tool.entries.size());
    ImageSet game;
    ASSERT_TRUE(game.Load(target.string().c_str()));
    ASSERT_EQ(game.count, static_cast<int32_t>(tool.entries.size()));
    for (size_t i = 0; i < tool.entries.size(); ++i) {
      EXPECT_EQ(contents.entries[i]->image.width, tool.entries[i]->image.width);
      EXPECT_EQ(game.GetImage(static_cast<int32_t>(i))->height, tool.entries[i]->image.height);
    }
  }
  // Both outcomes happened along the way.
  EXPECT_GT(saved, 10) << refused;
  EXPECT_GT(refused, 10) << saved;
}

TEST_F(MainDialog, UpDownAndRemoveMoveTheCurrentEntry) {
  // Nothing happens with an empty list.
  for (int32_t id : {kIdUp, kIdDown, kIdRemove, kIdReplace, kIdSave}) {
    dlg->Click(id);
    Pump();
  }
  EXPECT_TRUE(tool.entries.empty());
  EXPECT_TRUE(files.Requests().empty());

  AddPictures(3);
  dlg->Select(kIdEntryList, 0);
  Pump();
  EXPECT_EQ(dlg->GetText(kIdName), "p0");
  // Up on the first entry leaves it first.
  dlg->Click(kIdUp);
  Pump();
  EXPECT_EQ(tool.current, 0u);
  // Down swaps p0 with p1, and the current index follows p0 to 1.
  dlg->Click(kIdDown);
  Pump();
  EXPECT_EQ(tool.current, 1u);
  EXPECT_EQ(ListLines(), (std::vector<std::string>{"0 p1", "1 p0", "2 p2"}));
  dlg->DoubleClick(kIdEntryList, 2);
  Pump();
  // Double-clicking selects p2, the last entry, so Down leaves it in place.
  dlg->Click(kIdDown);
  Pump();
  EXPECT_EQ(tool.current, 2u);
  // Up swaps p2 with p0, which leaves p2 current at index 1.
  dlg->Click(kIdUp);
  Pump();
  EXPECT_EQ(ListLines(), (std::vector<std::string>{"0 p1", "1 p2", "2 p0"}));
  EXPECT_EQ(dlg->Control(kIdEntryList)->selection, 1);

  dlg->Click(kIdRemove);  // the next entry moves into the current place
  Pump();
  EXPECT_EQ(ListLines(), (std::vector<std::string>{"0 p1", "1 p0"}));
  EXPECT_EQ(dlg->GetText(kIdName), "p0");
  dlg->Click(kIdRemove);  // the last one: nothing is selected then
  Pump();
  EXPECT_FALSE(tool.Selected());
  EXPECT_EQ(dlg->Control(kIdEntryList)->selection, -1);
  EXPECT_EQ(dlg->GetText(kIdName), "");
}

TEST_F(MainDialog, TypingANameRenamesTheEntryAndLeavingUpdatesItsLine) {
  AddPictures(2);
  // Typing renames the entry at once, but the list line keeps the old name until the field is
  // left.
  ASSERT_TRUE(dlg->Type(kIdName, "ball"));
  EXPECT_STREQ(tool.entries[1]->name.Text(), "ball");
  EXPECT_EQ(ListLines()[1], "1 p1");
  ASSERT_TRUE(dlg->Leave(kIdName));
  EXPECT_EQ(ListLines(), (std::vector<std::string>{"0 p0", "1 ball"}));
  EXPECT_EQ(dlg->Control(kIdEntryList)->selection, 1);
  // A text set from outside the typing limit is still cut to 255 bytes.
  dlg->SetText(kIdName, std::string(300, 'z'));
  // 300 characters are cut to their first 255.
  EXPECT_EQ(std::string(tool.entries[1]->name.Text()), std::string(255, 'z'));
}

TEST_F(MainDialog, ReplaceKeepsTheNameAndTakesTheNewPicture) {
  AddPictures(1);
  fs::path other = dir / "other.png";
  MakePng(other, 4, 1, 0xFFABCDEFu);
  files.QueueChoose(other);
  dlg->Click(kIdReplace);
  Pump();
  EXPECT_EQ(files.Requests().back().title, "Replace an Image");
  EXPECT_STREQ(tool.entries[0]->name.Text(), "p0");
  EXPECT_EQ(dlg->GetText(kIdSize), "4 x 1");
  EXPECT_EQ(tool.entries[0]->surface.Width(), 4);
}

TEST_F(MainDialog, SaveSuggestsTheNameAsksBeforeOverwritingAndWritesThePng) {
  AddPictures(1, 3, 2);
  fs::path target = dir / "out.png";
  MakePng(target, 1, 1, 0xFF000000u);
  // The target exists. The first answer says no to replacing it, and the requester shown again is
  // cancelled, so the 1 x 1 file stays.
  files.QueueChoose(target, 0, false);  // "no" to the overwrite question
  files.QueueCancel();
  dlg->Click(kIdSave);
  Pump();
  ASSERT_EQ(files.OverwriteQuestions().size(), 1u);
  // Request 0 came from AddPictures, so Save's first requester is at index 1.
  EXPECT_EQ(files.Requests()[1].initialName, fs::path("p0.png"));
  EXPECT_EQ(files.Requests()[1].title, "Save Image");
  Bitmap back;
  back.LoadWithGdiplus(target);
  EXPECT_EQ(back.width, 1);

  // This time yes is answered, so the 3 x 2 picture replaces the file.
  files.QueueChoose(target, 0, true);
  dlg->Click(kIdSave);
  Pump();
  back.LoadWithGdiplus(target);
  ASSERT_EQ(back.width, 3);
  EXPECT_EQ(back.GetPixel(0, 0), 0xFF102030u);
  EXPECT_TRUE(windows.MessageBoxes().empty());
}

TEST_F(MainDialog, SaveReportsAPngThatCouldNotBeWritten) {
  AddPictures(1);
  fs::path blocked = dir / "blocked.png";
  // A folder sits where the PNG would go, so the write fails.
  fs::create_directory(blocked);
  files.QueueChoose(blocked, 0, true);
  dlg->Click(kIdSave);
  Pump();
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Couldn't save image!"});
}

TEST_F(MainDialog, SuggestedNamesFallBackToTheIndex) {
  // Names that cannot serve as a file name fall back to "image" plus the entry index, which is 0
  // here. The Windows-1252 é comes back as its UTF-8 bytes in the suggested name.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"ball", "ball.png"},       {"shot.bmp", "shot.png"}, {"", "image0.png"},
      {"bad:name", "image0.png"}, {" lead", "image0.png"},  {"dot.", "image0.png"},
      {"a/b", "image0.png"},      {"..", "image0.png"},     {"caf\xE9", "caf\xC3\xA9.png"},
  };
  tool.entries.push_back(std::make_unique<ImageEntry>());
  for (const auto& [name, want] : cases) {
    tool.entries[0]->name.Assign(name.c_str());
    EXPECT_EQ(tool.SuggestedName(0), want) << name;
  }
}

TEST_F(MainDialog, SaveAllWritesEveryEntryIntoTheFolderOverwriting) {
  AddPictures(6, 1, 1);
  tool.entries[3]->name.Assign("");
  tool.entries[5]->name.Assign("bad:name");
  fs::path out = vantrel::test::MakeTempDir("all");
  // p0.png already exists as a 2 x 2 picture; Save All overwrites it without asking, leaving it 1
  // x 1.
  MakePng(out / "p0.png", 2, 2, 0xFF000000u);
  files.QueueChoose(out);
  dlg->Click(kIdSaveAll);
  Pump();
  EXPECT_EQ(files.Requests().back().kind, plat::FileDialogKind::kPickFolder);
  for (const char* name : {"p0.png", "p1.png", "p2.png", "image3.png", "p4.png", "image5.png"})
    EXPECT_TRUE(fs::exists(out / name)) << name;
  Bitmap back;
  back.LoadWithGdiplus(out / "p0.png");
  EXPECT_EQ(back.width, 1);
  EXPECT_TRUE(windows.MessageBoxes().empty());
}

TEST_F(MainDialog, SaveAllReportsTheEntriesItCouldNotWrite) {
  AddPictures(2, 1, 1);
  // The third entry has no picture, so one of the three images fails. The other two are still
  // written.
  tool.entries.push_back(std::make_unique<ImageEntry>());  // an entry without a picture
  fs::path out = vantrel::test::MakeTempDir("all");
  files.QueueChoose(out);
  dlg->Click(kIdSaveAll);
  Pump();
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(BoxTexts()[0], "Couldn't save 1 of 3 images!");
  EXPECT_TRUE(fs::exists(out / "p1.png"));
}

TEST_F(MainDialog, PngExportOfAFrameWithoutAlphaIsOpaqueWhileTheSetKeepsItsBytes) {
  Bytes f;
  // Version 1 with one global palette entry (9,8,7) and pad 0, then a 2 x 1 image whose index
  // bytes are both 0.
  f.Str("IMST").Int(1).Int(1).Int(1).Byte(9).Byte(8).Byte(7).Byte(0);
  f.Name("v1").Int(2).Int(1).Int(0).Int(0).Int(0).Byte(0).Byte(0);
  fs::path in = dir / "v1.img";
  WriteBytes(in, f.b);
  ASSERT_TRUE(tool.LoadImageSetEntries(in, false));
  fs::path png = dir / "v1.png";
  ASSERT_TRUE(tool.ExportPng(0, png));
  Bitmap back;
  back.LoadWithGdiplus(png);
  ASSERT_EQ(back.width, 2);
  // The exported PNG is opaque even though the frame's alpha is 0.
  EXPECT_EQ(back.GetPixel(1, 0), 0xFF090807u);
  fs::path out = dir / "v2.img";
  ASSERT_TRUE(tool.SaveImageSetEntries(out));
  std::vector<uint8_t> bytes = ReadBytes(out);
  // 12 header bytes + 4 + 3 for "v1" and its NUL + 16 for the four words + two pixels of 4.
  ASSERT_EQ(bytes.size(), 12u + 4 + 3 + 16 + 8);
  EXPECT_EQ(bytes[bytes.size() - 1], 0);  // alpha 0 kept
  // The last pixel 0x00090807 is stored little-endian as 07 08 09 00, so the last byte is alpha 0
  // and the one before it is 9.
  EXPECT_EQ(bytes[bytes.size() - 2], 9);
}

TEST_F(MainDialog, LoadAndAppendSetGoThroughTheRequester) {
  AddPictures(1);
  fs::path p = dir / "set.img";
  ASSERT_TRUE(tool.SaveImageSetEntries(p));
  files.QueueChoose(p);
  dlg->Click(kIdAppendSet);
  Pump();
  EXPECT_EQ(files.Requests().back().title, "Append ImageSet");
  EXPECT_EQ(files.Requests().back().defaultExtension, "img");
  // Appending the one-entry set to a list of one gives two.
  EXPECT_EQ(ListLines(), (std::vector<std::string>{"0 p0", "1 p0"}));
  files.QueueChoose(p);
  dlg->Click(kIdLoadSet);
  Pump();
  EXPECT_EQ(files.Requests().back().title, "Load ImageSet");
  // Loading replaces the list instead of adding to it.
  EXPECT_EQ(ListLines(), (std::vector<std::string>{"0 p0"}));

  fs::path bad = dir / "bad.img";
  WriteBytes(bad, {'I', 'M', 'S', 'T', 9, 0, 0, 0});
  files.QueueChoose(bad);
  dlg->Click(kIdLoadSet);
  Pump();
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Wrong version!"}));
  EXPECT_EQ(ListLines(), (std::vector<std::string>{"0 p0"}));
}

// Load Set and Append Set that fail show one box, which says why; the list
// stays as it was.
TEST_F(MainDialog, AFailedLoadOrAppendShowsOneBoxWithTheReason) {
  AddPictures(1);
  const fs::path folder = dir / "folder.img";
  fs::create_directories(folder);
  const fs::path large = dir / "large.img";
  WriteBytes(large, {'I', 'M', 'S', 'T', 2, 0, 0, 0, 0, 0, 0, 0});
  // One byte over the bound that the file-size check refuses.
  fs::resize_file(large, kMaxSetFileBytes + 1);
  const fs::path notSet = dir / "picture.img";
  // A PNG with the set extension fails on its magic.
  MakePng(notSet, 1, 1, 0xFF000000u);
  const fs::path newer = dir / "newer.img";
  WriteBytes(newer, {'I', 'M', 'S', 'T', 3, 0, 0, 0, 0, 0, 0, 0});
  struct Case {
    fs::path path;
    std::string box;
  };
  const Case cases[] = {
      {folder, "Error opening file: " + folder.string() + " (Is a directory)"},
      {large, "Error opening file: " + large.string() + " (too large)"},
      {notSet, "Not an Image Set!"},
      {newer, "Wrong version!"},
  };
  for (const Case& c : cases) {
    for (int32_t button : {kIdLoadSet, kIdAppendSet}) {
      SCOPED_TRACE(c.path.string() + (button == kIdLoadSet ? " load" : " append"));
      const size_t shown = BoxTexts().size();
      files.QueueChoose(c.path);
      dlg->Click(button);
      Pump();
      ASSERT_EQ(BoxTexts().size(), shown + 1);
      EXPECT_EQ(BoxTexts().back(), c.box);
      EXPECT_EQ(windows.MessageBoxes().back().caption, "Error");
      EXPECT_EQ(ListLines(), (std::vector<std::string>{"0 p0"}));
    }
  }
}

TEST_F(MainDialog, SaveSetAddsTheExtensionAndRefusesAnEmptyList) {
  AddPictures(2);
  // Chosen without an extension; the set is written as sheet.img.
  files.QueueChoose(dir / "sheet");
  dlg->Click(kIdSaveSet);
  Pump();
  EXPECT_EQ(files.Requests().back().title, "Save ImageSet");
  EXPECT_TRUE(files.Requests().back().overwritePrompt);
  ASSERT_TRUE(fs::exists(dir / "sheet.img"));
  ImageSetContents c;
  std::vector<uint8_t> bytes = ReadBytes(dir / "sheet.img");
  std::string error;
  ASSERT_TRUE(ParseImageSetEntries(bytes.data(), bytes.size(), &c, &error));
  EXPECT_EQ(c.entries.size(), 2u);

  // A set of no images can never be opened again: nothing is written.
  tool.entries.clear();
  // The requester is answered, but an empty list writes nothing and shows "Can't open file.".
  files.QueueChoose(dir / "sheet.img", 0, true);
  dlg->Click(kIdSaveSet);
  Pump();
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Can't open file."});
  EXPECT_EQ(ReadBytes(dir / "sheet.img"), bytes);
}

TEST_F(MainDialog, SaveSetThatCannotBeWrittenSaysSoAndKeepsTheOldSet) {
  AddPictures(2);
  ASSERT_TRUE(SaveSetTo(dir / "sheet.img"));
  const std::vector<uint8_t> before = ReadBytes(dir / "sheet.img");
  AddPictures(1);
  // The file is made, but the disk fills while it is written.
  plat::FailNextAtomicWrites(1, ENOSPC);
  // True only means the requester was shown; the write itself fails.
  ASSERT_TRUE(SaveSetTo(dir / "sheet.img"));
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Couldn't save image set: No space left on device!"});
  EXPECT_EQ(ReadBytes(dir / "sheet.img"), before);
  // A file that cannot be made at all (no right to write in its folder)
  // is "Can't open file.".
  plat::FailNextAtomicWrites(1, EACCES, true);
  ASSERT_TRUE(SaveSetTo(dir / "sheet.img"));
  EXPECT_EQ(BoxTexts(),
            (std::vector<std::string>{"Couldn't save image set: No space left on device!", "Can't open file."}));
  ASSERT_TRUE(SaveSetTo(dir / "sheet.img"));
  EXPECT_EQ(BoxTexts().size(), 2u);
  // With no failure queued, the three-entry set replaces the two-entry one.
  EXPECT_NE(ReadBytes(dir / "sheet.img"), before);
}

TEST_F(MainDialog, ClearSetAsksFirst) {
  AddPictures(2);
  windows.ScriptAnswer(plat::kIdCancel);
  dlg->Click(kIdClearSet);
  Pump();
  EXPECT_EQ(tool.entries.size(), 2u);
  ASSERT_EQ(windows.MessageBoxes().size(), 1u);
  EXPECT_EQ(windows.MessageBoxes()[0].text, "Really clear all images?");
  EXPECT_EQ(windows.MessageBoxes()[0].caption, "Confirm");
  EXPECT_EQ(windows.MessageBoxes()[0].flags & plat::kMbOkCancel, plat::kMbOkCancel);
  windows.ScriptAnswer(plat::kIdOk);
  dlg->Click(kIdClearSet);
  Pump();
  EXPECT_TRUE(tool.entries.empty());
  // Clearing also resets the current index to 0.
  EXPECT_EQ(tool.current, 0u);
  EXPECT_TRUE(ListLines().empty());
}

TEST_F(FontModeDialog, GlyphNamesComeFromTheCharacterCodes) {
  // The stems are 65 in decimal, 0x61 in hex and 0101 in octal (65); "x" is no number.
  fs::path a = dir / "65.png", b = dir / "0x61.bmp", c = dir / "0101.png", d = dir / "x.png";
  MakePng(a, 1, 1, 0xFF000000u);
  MakePng(b, 1, 1, 0xFF000000u);
  MakePng(c, 1, 1, 0xFF000000u);
  MakePng(d, 1, 1, 0xFF000000u);
  Add({a, b, c, d});
  ASSERT_EQ(tool.entries.size(), 3u);
  EXPECT_STREQ(tool.entries[0]->name.Text(), "A");
  EXPECT_STREQ(tool.entries[1]->name.Text(), "a");
  EXPECT_STREQ(tool.entries[2]->name.Text(), "A");
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Not a character code: x.png"});
  // The glyph's code (65) is given as a hex name.
  EXPECT_EQ(tool.SuggestedName(0), "0X0041.png");
  tool.entries[0]->name.Assign("");
  EXPECT_EQ(tool.SuggestedName(0), "image0.png");
}

TEST(GlyphCode, ReadsBasePrefixesModulo256) {
  const std::vector<std::pair<std::string, int>> ok = {
      {"65", 65}, {"0x41", 65}, {"0101", 65}, {"321", 65}, {"-1", 255}};
  for (const auto& [stem, code] : ok) {
    int got = -1;
    EXPECT_TRUE(GlyphCodeFromStem(stem, &got)) << stem;
    EXPECT_EQ(got, code) << stem;
  }
  int got = 0;
  // Rejected: an empty stem, a letter, a number with a trailing letter, and a number too long to
  // hold.
  for (const char* bad : {"", "A", "65a", "99999999999999999999999"}) EXPECT_FALSE(GlyphCodeFromStem(bad, &got)) << bad;
}

TEST(CommandLine, FontSwitchAndTrimmedSetPath) {
  ImageTool tool;
  // The second path replaces "first.img". Spaces and the quotes around it are removed.
  tool.ParseCommandLine({"first.img", "-font", " \"/a b/set.img\" "});
  EXPECT_TRUE(tool.fontMode);
  EXPECT_EQ(tool.setPath, fs::path("/a b/set.img"));
  ImageTool plain;
  // The switch is matched case by case, so "-Font" is taken as a set path.
  plain.ParseCommandLine({"-Font"});
  EXPECT_FALSE(plain.fontMode);
  EXPECT_EQ(plain.setPath, fs::path("-Font"));
}

TEST(Run, OpensTheSetFromTheCommandLineInFontModeAndSavesPlacementsOnClose) {
  plat::headless::HeadlessWindowSystem windows;
  plat::headless::HeadlessDialogSystem dialogs;
  fs::path dir = vantrel::test::MakeTempDir("run");
  Bytes f;
  f.Str("IMST").Int(2).Int(1).Name("A").Int(1).Int(1).Int(0).Int(0).Int(-1);
  WriteBytes(dir / "font.img", f.b);
  ImageTool tool;
  tool.ParseCommandLine({"-font", (dir / "font.img").string()});
  plat::headless::HeadlessDialog* seen = nullptr;
  std::string title;
  std::vector<std::string> lines;
  plat::headless::HeadlessWindow* previewWindow = nullptr;
  bool previewShown = false;
  // Runs while the modal dialog is up. It records the preview and the dialog's state, moves the
  // dialog to 300, 200 and closes it.
  dialogs.AddStep([&] {
    previewWindow = static_cast<plat::headless::HeadlessWindow*>(tool.preview);
    previewShown = previewWindow && previewWindow->Shown();
    seen = dialogs.ActiveModal();
    title = seen->Title();
    lines = seen->Control(kIdEntryList)->items;
    seen->MoveOuter(300, 200, 400, 300, false);
    seen->UserClose();
  });
  EXPECT_EQ(tool.Run(), 0);
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(title, "Sheetwright 2.0f (Font Mode)");
  EXPECT_EQ(lines, std::vector<std::string>{"0 A"});
  EXPECT_TRUE(seen->Ended());
  // After Run, the preview window is gone and the pointer to it is cleared.
  EXPECT_EQ(tool.preview, nullptr);
  ASSERT_NE(previewWindow, nullptr);
  EXPECT_TRUE(previewShown);
  EXPECT_EQ(previewWindow->Title(), "Sheetwright (Font) ");
  EXPECT_FALSE(previewWindow->IsAlive());
  RegistrySettings settings("Quillmark", "Sheetwright", 0);
  int32_t x = 0, y = 0;
  // Closing saved the dialog's placement, so the position set in the step is read back.
  EXPECT_TRUE(settings.ReadInt("MainDlgWndX", &x));
  EXPECT_TRUE(settings.ReadInt("MainDlgWndY", &y));
  EXPECT_EQ(x, 300);
  EXPECT_EQ(y, 200);
  EXPECT_TRUE(settings.ReadInt("PreviewWndX", &x));
}

TEST(Run, ASetOnTheCommandLineThatFailsShowsOnlyTheReadersMessage) {
  plat::headless::HeadlessWindowSystem windows;
  plat::headless::HeadlessDialogSystem dialogs;
  fs::path dir = vantrel::test::MakeTempDir("run");
  WriteBytes(dir / "bad.img", {'N', 'O', 'P', 'E'});
  ImageTool tool;
  tool.ParseCommandLine({(dir / "bad.img").string()});
  size_t lines = 99;
  dialogs.AddStep([&] {
    // The list is read while the dialog is open; the failed set left it empty.
    lines = dialogs.ActiveModal()->Control(kIdEntryList)->items.size();
    dialogs.ActiveModal()->UserClose();
  });
  EXPECT_EQ(tool.Run(), 0);
  EXPECT_EQ(lines, 0u);
  // Only the reader's message is shown, with no second box about the open.
  ASSERT_EQ(windows.MessageBoxes().size(), 1u);
  EXPECT_EQ(windows.MessageBoxes()[0].text, "Not an Image Set!");
  EXPECT_EQ(windows.MessageBoxes()[0].caption, "Error");
}
