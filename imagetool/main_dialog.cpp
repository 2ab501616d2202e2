// Sheetwright's main dialog: the entry list and its commands.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "imagetool/imagetool.h"
#include "platform/cp1252.h"
#include "platform/debug.h"
#include "platform/files.h"
#include "platform/message_box.h"

namespace fs = boost::filesystem;

namespace {

// Converts UTF-8 text such as paths to Windows-1252 for entry names and message boxes.
std::string Narrow(const std::string& utf8) { return plat::Utf8ToCp1252Text(utf8); }

// The name is cut at kMaxEntryName bytes, the same limit the name field has, so typed and loaded
// names follow one bound.
void SetName(ImageEntry* entry, const std::string& text) { entry->name.Assign(text.substr(0, kMaxEntryName).c_str()); }

// Reads a picture file, once, into a new entry. Null when the file gives no
// picture; *error then says which file and why, for the caller to show.
std::unique_ptr<ImageEntry> LoadEntryPicture(const fs::path& path, std::string* error) {
  auto entry = std::make_unique<ImageEntry>();
  std::string reason;
  // On failure the reason goes to debug output with the UTF-8 path, and into *error with the path
  // in Windows-1252 for the box. The new entry is dropped.
  if (!entry->image.LoadPictureFile(path, &reason)) {
    plat::DebugOutput(("Could not read picture " + path.string() + ": " + reason + "\n").c_str());
    *error = "Could not read picture " + Narrow(path.string()) + ": " + reason;
    return nullptr;
  }
  // The display frame and preview surface are built here, so the caller gets an entry ready to
  // list, preview and save.
  entry->BuildDisplayFrame();
  entry->RefreshSurface();
  return entry;
}

}  // namespace

ImageTool::ImageTool(bool font) : fontMode(font), registry("Quillmark", "Sheetwright", 0) {
  // The set requester is kept as a member and used for saving sets. Loading a set makes its own
  // requester.
  setRequester.AddFilter("ImageSet", "*.img");
}

ImageTool::~ImageTool() = default;

void ImageTool::ParseCommandLine(const std::vector<std::string>& args) {
  // "-font" anywhere turns font mode on. Any other argument is trimmed of blanks and double quotes
  // at both ends, so ` "a b.img" ` gives a b.img, and the last such argument wins.
  for (const std::string& arg : args) {
    if (arg == "-font") {
      fontMode = true;
      continue;
    }
    size_t first = arg.find_first_not_of(" \"");
    // An argument made only of blanks and quotes is skipped.
    if (first == std::string::npos) continue;
    size_t last = arg.find_last_not_of(" \"");
    setPath = arg.substr(first, last - first + 1);
  }
}

std::string ImageTool::ListLine(size_t index) const {
  // Entry 3 named arrow gives "3 arrow".
  return std::to_string(index) + " " + entries[index]->name.Text();
}

void ImageTool::PostRefresh(intptr_t fieldsOnly) {
  // The message is posted, so the refresh runs after the current one is handled. Before the dialog
  // exists, or after it has gone, nothing is sent.
  if (dialog && dialog->IsAlive()) dialog->PostMessage(kMsgRefresh, 0, fieldsOnly);
}

plat::DialogDesc ImageTool::MainDialogDesc() {
  using plat::ControlKind;
  plat::DialogDesc desc;
  desc.title = "Sheetwright 2.0";
  desc.width = 262;
  desc.height = 186;
  // The name field is held to kMaxEntryName, and the list box notifies so that selection changes
  // reach the procedure.
  desc.controls = {
      {kIdEntryList, ControlKind::kListBox, "", {7, 7, 150, 142}, plat::kCtlNotify},
      {plat::kNoControlId, ControlKind::kLabel, "Name:", {7, 154, 24, 10}},
      {kIdName, ControlKind::kEdit, "", {33, 152, 124, 13}, 0, kMaxEntryName},
      {kIdSize, ControlKind::kEdit, "", {33, 168, 124, 13}, plat::kCtlDisabled},
      {plat::kNoControlId, ControlKind::kGroupBox, "Images", {164, 3, 91, 100}},
      {kIdAdd, ControlKind::kButton, "Add", {170, 15, 38, 14}},
      {kIdReplace, ControlKind::kButton, "Replace", {211, 15, 38, 14}},
      {kIdUp, ControlKind::kButton, "Up", {170, 33, 38, 14}},
      {kIdDown, ControlKind::kButton, "Down", {211, 33, 38, 14}},
      {kIdRemove, ControlKind::kButton, "Remove", {170, 51, 79, 14}},
      {kIdSave, ControlKind::kButton, "Save", {170, 69, 38, 14}},
      {kIdSaveAll, ControlKind::kButton, "Save All", {211, 69, 38, 14}},
      {plat::kNoControlId, ControlKind::kGroupBox, "Sets", {164, 106, 91, 75}},
      {kIdLoadSet, ControlKind::kButton, "Load Set", {170, 118, 79, 14}},
      {kIdAppendSet, ControlKind::kButton, "Append Set", {170, 134, 79, 14}},
      {kIdSaveSet, ControlKind::kButton, "Save Set", {170, 150, 79, 14}},
      {kIdClearSet, ControlKind::kButton, "Clear Set", {170, 166, 79, 12}},
  };
  // The procedure captures this, so the tool must outlive the dialog.
  desc.proc = [this](plat::Dialog* d, uint32_t m, uintptr_t wp, intptr_t lp) { return MainDlgProc(d, m, wp, lp); };
  return desc;
}

intptr_t ImageTool::MainDlgProc(plat::Dialog* d, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  switch (message) {
    case plat::kMsgInitDialog:
      // The dialog is stored first, so that PostRefresh and the requesters have it during a load
      // from the command line.
      dialog = d;
      registry.RestoreWindow(d, "MainDlgWnd", false, false);
      if (fontMode) d->SetTitle("Sheetwright 2.0f (Font Mode)");
      // A set named on the command line is loaded before the first refresh. If it fails, its box
      // is shown and the list stays empty.
      if (!setPath.empty()) LoadImageSetEntries(setPath, false);
      PostRefresh(0);
      return 1;

    case kMsgRefresh: {
      // The settings have no controls of their own; these calls keep them
      // written where a dialog that has them would show them.
      d->SetNumber(kIdColourCount, colourCount);
      d->SetNumber(kIdCellWidth, cellWidth);
      d->SetNumber(kIdCellHeight, cellHeight);
      d->SetNumber(kIdGapAcross, gapAcross);
      d->SetNumber(kIdGapDown, gapDown);
      d->SetNumber(kIdSetting1024, setting1024);
      d->Check(kIdMode0, mode == 0);
      d->Check(kIdMode1, mode == 1);
      d->Check(kIdMode2, mode == 2);
      // Only lParam 0 rebuilds the list. The fields and the preview refresh either way.
      if (lParam == 0) {
        d->ResetItems(kIdEntryList);
        for (size_t i = 0; i < entries.size(); ++i) d->AddItem(kIdEntryList, ListLine(i));
        // When current is past the end, as after the last entry is removed, -1 clears the
        // selection.
        d->SetSelection(kIdEntryList, Selected() ? static_cast<int32_t>(current) : -1);
      }
      // The field is filled from the name here, so the change it reports
      // is not taken back as a rename (a toolkit may not hold every byte).
      settingFields_ = true;
      // The guard is on while the fields are filled, so the edit-change notification raised by
      // SetText is not applied as a rename.
      if (const ImageEntry* entry = CurrentEntry()) {
        d->SetText(kIdName, entry->name.Text());
        char size[64];
        std::snprintf(size, sizeof(size), "%d x %d", entry->image.width, entry->image.height);
        d->SetText(kIdSize, size);
      } else {
        d->SetText(kIdName, "");
        d->SetText(kIdSize, "");
      }
      settingFields_ = false;
      // The preview gets its own refresh only while its window is alive.
      if (preview && preview->IsAlive()) plat::GetWindowSystem()->PostMessage(preview, kMsgRefresh, 0, 0);
      return 1;
    }

    case plat::kMsgCommand: {
      // The low word of wParam is the control id and the high word is the notification.
      const int32_t id = static_cast<int32_t>(plat::LowWord(wParam));
      const uint32_t notify = plat::HighWord(wParam);
      switch (id) {
        case kIdEntryList:
          if (notify == plat::kNotifyListSelChange || notify == plat::kNotifyListDoubleClick) {
            int32_t selection = d->Selection(kIdEntryList);
            // A negative selection, meaning none, leaves current as it was. Only the fields
            // refresh, since the list itself is unchanged.
            if (selection >= 0) current = static_cast<uint32_t>(selection);
            PostRefresh(1);
          }
          return 1;
        case kIdName:
          if (ImageEntry* entry = CurrentEntry()) {
            if (notify == plat::kNotifyEditChange) {
              if (settingFields_) return 1;
              // Each keystroke renames the entry at once, cut to kMaxEntryName.
              SetName(entry, d->GetText(kIdName));
            } else if (notify == plat::kNotifyEditKillFocus) {
              // When the field loses focus, the entry's line is replaced in place, because
              // ListLine shows the name. It is then selected again so the selection is kept.
              d->DeleteItem(kIdEntryList, static_cast<int32_t>(current));
              d->InsertItem(kIdEntryList, static_cast<int32_t>(current), ListLine(current));
              d->SetSelection(kIdEntryList, static_cast<int32_t>(current));
            }
          }
          return 1;
        case kIdAdd: OnAdd(); return 1;
        case kIdReplace: OnReplace(); return 1;
        case kIdUp: OnUp(); return 1;
        case kIdDown: OnDown(); return 1;
        case kIdRemove: OnRemove(); return 1;
        case kIdSave: OnSave(); return 1;
        case kIdSaveAll: OnSaveAll(); return 1;
        case kIdLoadSet: OnLoadSet(false); return 1;
        case kIdAppendSet: OnLoadSet(true); return 1;
        case kIdSaveSet: OnSaveSet(); return 1;
        case kIdClearSet: OnClearSet(); return 1;
        // Ids not handled here return 0 and are left to the toolkit.
        default: return 0;
      }
    }

    case plat::kMsgClose: OnClose(); return 1;

    case plat::kMsgDestroy:
      // Only the dialog this tool holds is forgotten, after which PostRefresh sends nothing.
      if (dialog == d) dialog = nullptr;
      return 1;

    default: return 0;
  }
}

// ------------------------------------------------------------ commands

void ImageTool::OnAdd() {
  FileRequester requester;
  requester.AddFilter("Images", "*.bmp;*.jpg;*.png");
  requester.SetDefaultExtension("png");
  const size_t before = entries.size();
  // Several files can be chosen, and each is handled on its own.
  for (const fs::path& path : requester.OpenMany(dialog, "Add an Image")) {
    // The stem drops the extension, so "65.png" gives "65".
    const std::string stem = path.stem().string();
    std::string name = Narrow(stem);
    if (fontMode) {
      int code = 0;
      // In font mode the stem must be a character code: "65" and "0x41" both name the entry with
      // the single byte 65. A stem that is not a code skips that file with a box.
      if (!GlyphCodeFromStem(stem, &code)) {
        ShowError("Not a character code: " + Narrow(path.filename().string()));
        continue;
      }
      name = std::string(1, static_cast<char>(code));
    }
    // A file that gives no picture adds nothing; the box says which and why.
    std::string error;
    // The picture is read once. A failed file shows its box, and the remaining chosen files are
    // still added.
    std::unique_ptr<ImageEntry> entry = LoadEntryPicture(path, &error);
    if (!entry) {
      ShowError(error);
      continue;
    }
    SetName(entry.get(), name);
    entries.push_back(std::move(entry));
  }
  // Only an entry that was added moves the selection: a cancelled requester
  // (or a choice that added nothing) leaves the list and its selection as
  // they were.
  if (entries.size() == before) return;
  // The last added entry becomes the selection, and the list is rebuilt.
  current = static_cast<uint32_t>(entries.size() - 1);
  PostRefresh(0);
}

void ImageTool::OnReplace() {
  ImageEntry* entry = CurrentEntry();
  // With no entry selected, nothing is asked.
  if (!entry) return;
  FileRequester requester;
  requester.AddFilter("Images", "*.bmp;*.jpg;*.png");
  requester.SetDefaultExtension("png");
  if (!requester.Open(dialog, "Replace an Image")) return;
  // The picture is read into an entry of its own, which takes the place of
  // the chosen one only once it holds the picture: a file that gives none
  // leaves the entry as it was.
  std::string error;
  std::unique_ptr<ImageEntry> replacement = LoadEntryPicture(requester.GetPath(), &error);
  if (!replacement) {
    ShowError(error);
    return;
  }
  // The new entry keeps the old name. Assigning into entries[current] destroys the old entry and
  // its surface.
  replacement->name = entry->name;
  entries[current] = std::move(replacement);
  PostRefresh(0);
}

void ImageTool::OnUp() {
  // The first entry cannot move up, and Selected() also rules out a current past the end. The
  // refresh is posted either way.
  if (current >= 1 && Selected()) {
    std::swap(entries[current], entries[current - 1]);
    --current;
  }
  PostRefresh(0);
}

void ImageTool::OnDown() {
  // current + 1 is taken in size_t. Being below the size also means current is a selected entry.
  if (static_cast<size_t>(current) + 1 < entries.size()) {
    std::swap(entries[current], entries[current + 1]);
    ++current;
  }
  PostRefresh(0);
}

void ImageTool::OnRemove() {
  // current is kept. Removing index 1 of 3 selects the entry that followed, while removing the
  // last leaves current equal to the size, so nothing is selected.
  if (Selected()) entries.erase(entries.begin() + current);
  PostRefresh(0);
}

std::string ImageTool::SuggestedName(size_t index) const {
  const std::string name = entries[index]->name.Text();
  std::string base;
  // In font mode the name's first byte is written as four hex digits with a prefix: byte 65 gives
  // "0X0041", and the file is suggested as "0X0041.png".
  if (fontMode && !name.empty()) {
    char code[16];
    std::snprintf(code, sizeof(code), "%#06X", static_cast<unsigned>(static_cast<unsigned char>(name[0])));
    base = code;
  } else if (IsWindowsName(name) && name != "." && name != "..") {
    base = plat::Cp1252ToUtf8(name);
  } else {
    base = "image" + std::to_string(index);
  }
  // replace_extension swaps out an existing extension, so a name "icon.bmp" is suggested as
  // "icon.png".
  return fs::path(base).replace_extension("png").string();
}

bool ImageTool::ExportPng(size_t index, const fs::path& path) const {
  const Bitmap& frame = entries[index]->DisplayFrame();
  // Only a 32-bit frame with pixels is written. Anything else returns false.
  if (frame.bpp != 32 || !frame.pixels) return false;
  bool anyAlpha = false;
  // The alpha byte, the fourth of each pixel, is scanned, and the scan stops at the first nonzero
  // one.
  for (int32_t y = 0; y < frame.height && !anyAlpha; ++y) {
    const uint8_t* row = frame.pixels + static_cast<size_t>(frame.stride) * y;
    for (int32_t x = 0; x < frame.width; ++x) {
      if (row[4 * x + 3] != 0) {
        anyAlpha = true;
        break;
      }
    }
  }
  // A frame with alpha anywhere is written as it is.
  if (anyAlpha) return frame.SavePng(path);
  // A frame with no alpha at all (a version-1 entry) would come out fully
  // transparent: the PNG gets it opaque instead.
  Bitmap opaque(frame);
  // Only the copy is made opaque. The stored frame keeps its zero alpha.
  for (int32_t y = 0; y < opaque.height; ++y) {
    uint8_t* row = opaque.pixels + static_cast<size_t>(opaque.stride) * y;
    for (int32_t x = 0; x < opaque.width; ++x) row[4 * x + 3] = 0xFF;
  }
  return opaque.SavePng(path);
}

void ImageTool::OnSave() {
  if (!Selected()) return;
  FileRequester requester;
  requester.AddFilter("PNG (*.png)", "*.png");
  requester.SetDefaultExtension("png");
  // The save requester starts on the suggested name.
  requester.file = SuggestedName(current);
  if (requester.Save(dialog, "Save Image", true)) {
    if (!ExportPng(current, requester.GetPath())) ShowError("Couldn't save image!");
  }
  PostRefresh(0);
}

void ImageTool::OnSaveAll() {
  // A cancelled folder choice writes nothing.
  if (!folderRequester.PickFolder(dialog)) return;
  const fs::path folder = folderRequester.GetPath();
  int failed = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    // Every entry is tried even after a failure. Failures are counted for one box, such as
    // "Couldn't save 2 of 10 images!".
    if (!ExportPng(i, folder / SuggestedName(i))) ++failed;
  }
  if (failed > 0) {
    ShowError("Couldn't save " + std::to_string(failed) + " of " + std::to_string(entries.size()) + " images!");
  }
}

void ImageTool::OnLoadSet(bool append) {
  FileRequester requester;
  requester.AddFilter("Image Sets (*.img)", "*.img");
  requester.SetDefaultExtension("img");
  // Cancelling the requester leaves the list as it was.
  if (!requester.Open(dialog, append ? "Append ImageSet" : "Load ImageSet")) return;
  // The reader shows why a set could not be read, in one box.
  LoadImageSetEntries(requester.GetPath(), append);
}

std::vector<size_t> ImageTool::EntriesWithoutPicture() const {
  std::vector<size_t> out;
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i]->Empty()) out.push_back(i);
  return out;
}

void ImageTool::OnSaveSet() {
  // No reader opens a set with an image of no pixels: such entries are named
  // and nothing is asked or written.
  const std::vector<size_t> missing = EntriesWithoutPicture();
  if (!missing.empty()) {
    std::string text = "These images have no picture, so the set could not be opened again:\n";
    constexpr size_t kListed = 20;
    // At most 20 entries are listed. With 25 entries missing a picture, 20 lines are followed by
    // "and 5 more".
    for (size_t k = 0; k < missing.size() && k < kListed; ++k) text += ListLine(missing[k]) + "\n";
    if (missing.size() > kListed) text += "and " + std::to_string(missing.size() - kListed) + " more\n";
    text += "Replace or remove them, then save the set.";
    ShowError(text);
    return;
  }
  if (!setRequester.Save(dialog, "Save ImageSet", true)) return;
  fs::path path = setRequester.GetPath();
  // A name without an extension gets ".img". A name with any other extension keeps it.
  if (!path.has_extension()) path.replace_extension("img");
  plat::WriteFailure failure;
  if (SaveImageSetEntries(path, &failure)) return;
  // A file that was made but not written whole says so; the old set stays.
  if (failure.created) {
    ShowError(std::string("Couldn't save image set: ") + plat::ErrorText(failure.error) + "!");
  } else {
    ShowError("Can't open file.");
  }
}

void ImageTool::OnClearSet() {
  // Any answer but OK leaves everything as it was.
  if (plat::ShowMessageBox(nullptr, "Really clear all images?", "Confirm", plat::kMbOkCancel) != plat::kIdOk) return;
  entries.clear();
  // The global palette is zeroed and the selection goes back to the first slot along with the
  // list.
  std::memset(globalPalette, 0, sizeof(globalPalette));
  current = 0;
  PostRefresh(0);
}

void ImageTool::OnClose() {
  // The placement is saved while the dialog still exists, and the preview is destroyed and
  // forgotten before the dialog ends.
  if (dialog) registry.SaveWindow(dialog, "MainDlgWnd", false, false);
  if (preview) preview->Destroy();
  preview = nullptr;
  // Ending the dialog lets RunModal in Run return.
  if (dialog) dialog->End(0);
}

// ------------------------------------------------------------ start

int ImageTool::Run() {
  title = "Sheetwright";
  if (fontMode) title += " (Font) ";
  // The preview is made before the dialog, so it already exists when the first refresh is sent on.
  plat::Window* window = CreatePreviewWindow();
  if (window) window->Show(false);
  plat::DialogSystem* dialogs = plat::GetDialogSystem();
  // Returns 1 when no dialog system is installed.
  if (!dialogs) return 1;
  // Blocks until the dialog ends.
  dialogs->RunModal(MainDialogDesc(), nullptr);
  // The preview is destroyed here if OnClose has not already done so.
  if (preview) preview->Destroy();
  preview = nullptr;
  return 0;
}

int SheetwrightMain(const std::vector<std::string>& args) {
  ImageTool tool;
  // Arguments are read before Run, so the set path and font mode are in place when the dialog
  // starts.
  tool.ParseCommandLine(args);
  return tool.Run();
}
