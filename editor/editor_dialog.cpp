// The editor's control dialog: the set's files, texts and settings, moving
// between boards, the board clipboard, shifting, the icon export and
// starting the two companion tools.
#include <algorithm>
#include <cerrno>
#include <exception>

#include <boost/filesystem.hpp>

#include "editor/editor.h"
#include "graphics/display.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/shell.h"

namespace editor {

namespace {

using plat::ControlDesc;
using plat::ControlKind;

// Upper bound on the bytes that TextOf copies from an edit into the set's title, author or notes;
// those edits are also limited to 32 characters when the dialog starts.
constexpr size_t kMaxTextBytes = 1000;

// Posts the refresh instead of calling Refresh directly, so the dialog is rebuilt only after the
// current command has returned; with no dialog open, nothing happens.
void PostRefresh() {
  EditorState& ed = TheEditor();
  if (ed.dialog) ed.dialog->PostMessage(kMsgRefresh, 0, 0);
}

void RepaintMain() {
  EditorState& ed = TheEditor();
  if (ed.mainWindow) ed.mainWindow->Invalidate();
}

// The parent for file requesters: the dialog while it exists, otherwise the main window.
plat::WindowPlacement* Owner() {
  EditorState& ed = TheEditor();
  if (ed.dialog) return ed.dialog;
  return ed.mainWindow;
}

// Errors always go to the main window, even when the dialog is open.
void ShowError(const std::string& text) { plat::ShowMessageBox(TheEditor().mainWindow, text, "Error", plat::kMbOk); }

// Opens a board-set file chosen for Open or Append. One that cannot be
// opened (a folder, a pipe, a device, no right to read it) is told in the
// box a damaged set gets, with the reason; the set being edited stays.
bool OpenBoardSetFile(const boost::filesystem::path& path) {
  // Open closes any file that is already open. errno is saved at once, before the string building
  // and the message box can change it.
  if (TheEditor().dataFiles.Open(path)) return true;
  const int error = errno;
  ShowError("Error loading boardset: " + plat::ErrorText(error) + " ");
  return false;
}

// A loaded image set is one whose names are non-null; the stored path is shown either way.
std::string SetStateText(const std::string& path, const ImageSet& set) {
  return path + " (" + (set.names ? "File Loaded" : "File Not Found") + ")";
}

void Refresh(plat::Dialog* dialog) {
  EditorState& ed = TheEditor();
  BoardSet& set = *ed.boardSet;
  // Clamping keeps the read inside the board array even if currentBoard is out of range; for
  // example, -1 reads board 0.
  const BoardRecord& board = set.boards[std::clamp(set.currentBoard, 0, BoardSet::kMaxBoards - 1)];

  // The list is rebuilt on every refresh and is filled only while a background set is loaded, each
  // item reading "index name", so a list position equals a background number.
  dialog->ResetItems(kIdBackground);
  if (set.backgrounds.names) {
    for (int32_t i = 0; i < set.backgrounds.count; ++i)
      dialog->AddItem(kIdBackground, std::to_string(i) + " " + set.backgrounds.GetName(i).Text());
  }
  dialog->SetSelection(kIdBackground, static_cast<int32_t>(board.background));

  dialog->SetNumber(kIdBoardNumber, set.currentBoard + 1);
  dialog->SetNumber(kIdBoardCount, set.boardCount);
  dialog->SetText(kIdBrickSet, SetStateText(set.brickSetPath, set.bricks));
  dialog->SetText(kIdBackgroundSet, SetStateText(set.backgroundSetPath, set.backgrounds));
  // The box is ticked for any column count of at least BoardRecord::kColumns.
  dialog->Check(kIdWidescreen, set.columns >= BoardRecord::kColumns);
  dialog->SetText(kIdChecksum, set.checksumText);
  dialog->SetNumber(kIdSortOrder, set.sortOrder);
  // Copies: setting an edit's text reports a change, which writes the
  // field back into the set.
  const std::string title = set.title, author = set.author, notes = set.notes;
  dialog->SetText(kIdTitle, title);
  dialog->SetText(kIdAuthor, author);
  dialog->SetText(kIdNotes, notes);
  dialog->SetNumber(kIdOffsetValue, ed.offsetValue);
  RepaintMain();
}

// Returns 0 unless GetNumber writes a value.
int32_t NumberOf(plat::Dialog* dialog, int32_t id) {
  int32_t value = 0;
  dialog->GetNumber(id, &value);
  return value;
}

std::string TextOf(plat::Dialog* dialog, int32_t id) {
  std::string text = dialog->GetText(id);
  if (text.size() > kMaxTextBytes) text.resize(kMaxTextBytes);
  return text;
}

// Routes both control ids and menu ids. Edits and the list act only on the notify codes they test
// for, while buttons act on any notify code.
void Command(plat::Dialog* dialog, int32_t id, uint32_t notify) {
  EditorState& ed = TheEditor();
  BoardSet& set = *ed.boardSet;
  switch (id) {
    case kIdPrevBoard:
    case kIdNextBoard:
      // Moves by one board; SetCurrentBoard decides what happens at either end.
      set.SetCurrentBoard(set.currentBoard + (id == kIdPrevBoard ? -1 : 1));
      PostRefresh();
      break;
    case kIdFirstBoard:
      // Assigned directly, without going through SetCurrentBoard.
      set.currentBoard = 0;
      PostRefresh();
      break;
    case kIdLastBoard:
      set.SetCurrentBoard(set.boardCount - 1);
      PostRefresh();
      break;
    case kIdBoardNumber:
      // While the user types, only the board and the main window change. A refresh at this point
      // would overwrite the board number being typed, so it waits until the edit loses focus.
      if (notify == plat::kNotifyEditChange) {
        set.SetCurrentBoard(NumberOf(dialog, id) - 1);
        RepaintMain();
      } else if (notify == plat::kNotifyEditKillFocus) {
        PostRefresh();
      }
      break;
    case kIdBoardCount:
      // The count is applied on every keystroke, so typing "12" first sets the count to 1 and then
      // to 12.
      if (notify == plat::kNotifyEditChange) set.SetBoardCount(NumberOf(dialog, id));
      break;
    case kIdTitle:
      // Refresh's own SetText calls on these edits also arrive here as changes, which is why it
      // passes copies of the fields.
      if (notify == plat::kNotifyEditChange) set.title = TextOf(dialog, id);
      break;
    case kIdAuthor:
      if (notify == plat::kNotifyEditChange) set.author = TextOf(dialog, id);
      break;
    case kIdNotes:
      if (notify == plat::kNotifyEditChange) set.notes = TextOf(dialog, id);
      break;
    case kIdOffsetValue:
      // The offset lives in the editor state, not in the set, until the Add button applies it to
      // the current board.
      if (notify == plat::kNotifyEditChange) ed.offsetValue = NumberOf(dialog, id);
      break;
    case kIdSortOrder:
      if (notify == plat::kNotifyEditChange) set.sortOrder = NumberOf(dialog, id);
      break;
    case kIdApplyOffset:
      set.OffsetBricks(set.currentBoard, ed.offsetValue);
      PostRefresh();
      break;
    case kIdWidescreen:
      // Toggles between the two widths. Any count below kColumns becomes kColumns, and any count
      // at or above it becomes 20.
      set.columns = set.columns < BoardRecord::kColumns ? BoardRecord::kColumns : 20;
      dialog->Check(kIdWidescreen, set.columns >= BoardRecord::kColumns);
      PostRefresh();
      break;
    case kIdBackground:
      if (notify == plat::kNotifyListSelChange) {
        const int32_t selection = dialog->Selection(id);
        // A negative selection (nothing chosen) and an out-of-range current board leave the
        // background unchanged; the dialog is refreshed either way.
        if (selection >= 0 && set.currentBoard >= 0 && set.currentBoard < BoardSet::kMaxBoards)
          set.boards[set.currentBoard].background = static_cast<uint32_t>(selection);
        PostRefresh();
      }
      break;
    case kIdCopy:
    case kMenuCopy:
      // Copy, Paste and Clear share the spare board with Cut; the button and menu ids run the same
      // code.
      set.CopyToSpareBoard();
      PostRefresh();
      break;
    case kIdPaste:
    case kMenuPaste:
      set.CopyFromSpareBoard();
      PostRefresh();
      break;
    case kIdClear:
    case kMenuClear:
      set.ClearBoard();
      PostRefresh();
      break;
    // Cut copies the board to the spare board before deleting it, so Paste can bring it back. It
    // only repaints the main window and posts no dialog refresh.
    case kMenuCut:
      set.CopyToSpareBoard();
      set.DeleteBoard(set.currentBoard);
      RepaintMain();
      break;
    case kMenuInsert:
      set.InsertBoard(set.currentBoard);
      RepaintMain();
      break;
    case kIdShiftUp:
      // ShiftBoard takes a horizontal step and then a vertical step; "up" is -1 on the second
      // argument.
      set.ShiftBoard(0, -1);
      PostRefresh();
      break;
    case kIdShiftDown:
      set.ShiftBoard(0, 1);
      PostRefresh();
      break;
    case kIdShiftLeft:
      set.ShiftBoard(-1, 0);
      PostRefresh();
      break;
    case kIdShiftRight:
      set.ShiftBoard(1, 0);
      PostRefresh();
      break;
    case kMenuShowGrid:
      // The menu check mark is set from the new state, so the two cannot drift apart.
      ed.showGrid = !ed.showGrid;
      dialog->CheckMenuItem(kMenuShowGrid, ed.showGrid);
      RepaintMain();
      break;
    case kIdNew:
    case kMenuNew: CommandNew(); break;
    case kIdOpen:
    case kMenuOpen: CommandOpen(); break;
    case kIdAppend:
    case kMenuAppend: CommandAppend(); break;
    case kIdSave:
    case kMenuSave: CommandSave(); break;
    case kIdSaveIcon: CommandSaveIcon(); break;
    case kIdSelectBrickSet:
    case kIdSelectBackgroundSet: CommandChooseImageSet(id == kIdSelectBrickSet); break;
    case kIdSheetwright:
    case kIdWorkshopHelper: CommandStartTool(id); break;
    case kMenuExit:
      // Quits only after OK is chosen and only if a main window exists to destroy.
      if (plat::ShowMessageBox(ed.mainWindow, "Really quit?", "Confirm", plat::kMbOkCancel) == plat::kIdOk &&
          ed.mainWindow)
        ed.mainWindow->Destroy();
      break;
    default: break;
  }
}

// Builds one control description with the rectangle given as x, y, width and height; flags and the
// text limit default to 0.
ControlDesc Ctl(int32_t id, ControlKind kind, const std::string& text, int32_t x, int32_t y, int32_t w, int32_t h,
                uint32_t flags = 0, int32_t limit = 0) {
  ControlDesc desc;
  desc.id = id;
  desc.kind = kind;
  desc.text = text;
  desc.rect = {x, y, w, h};
  desc.flags = flags;
  desc.limit = limit;
  return desc;
}

}  // namespace

// Both counts are clamped to the range 0 to kMaxBoards, and boards that do not fit are dropped.
// For example, with kMaxBoards - 2 existing boards and 5 loaded, only 2 are copied and the count
// becomes kMaxBoards.
void AppendBoards(BoardSet& set, const BoardSet& loaded) {
  const int32_t existing = std::clamp(set.boardCount, 0, BoardSet::kMaxBoards);
  const int32_t added = std::clamp(loaded.boardCount, 0, BoardSet::kMaxBoards);
  for (int32_t i = 0; i < added && existing + i < BoardSet::kMaxBoards; ++i)
    set.boards[existing + i] = loaded.boards[i];
  set.boardCount = std::min(existing + added, BoardSet::kMaxBoards);
}

// Nothing is reset unless the user confirms with OK.
void CommandNew() {
  EditorState& ed = TheEditor();
  if (plat::ShowMessageBox(ed.mainWindow, "Discard current boardset?", "Confirm", plat::kMbOkCancel) != plat::kIdOk)
    return;
  ed.boardSet->Reset();
  PostRefresh();
}

void CommandOpen() {
  EditorState& ed = TheEditor();
  // Cancelling the requester leaves everything as it was.
  if (!ed.boardReq.Open(Owner(), "Load Board Set")) return;
  const boost::filesystem::path path = ed.boardReq.GetPath();
  // An open failure has already been reported by OpenBoardSetFile; the current set is untouched.
  if (!OpenBoardSetFile(path)) return;
  // Loaded into a set of its own: a wrong, corrupt or locked file leaves
  // the set being edited as it was.
  auto loaded = std::make_unique<BoardSet>();
  bool ok = false;
  try {
    // If the image sets cannot be loaded the normal way, each one still missing is looked for in
    // the board-set file's own folder under its stored file name. Each of those Opens closes the
    // board-set file first.
    ok = loaded->Load(ed.dataFiles, true, ed.password);
    if (ok) {
      if (!loaded->LoadImageSets(ed.dataFiles, false)) {
        const boost::filesystem::path folder = path.parent_path();
        if (!loaded->bricks.names) {
          if (FILE* f = ed.dataFiles.Open(folder / loaded->brickSetPath)) loaded->LoadBrickSet(f, false);
        }
        if (!loaded->backgrounds.names) {
          if (FILE* f = ed.dataFiles.Open(folder / loaded->backgroundSetPath)) loaded->LoadBackgroundSet(f);
        }
      }
      // Uploads even when an image set is still missing, using the display's current format.
      loaded->UploadImageSets(TheDisplay().format);
    }
  } catch (const std::exception& e) {
    // An exception drops the new set, so the set being edited stays.
    ok = false;
    ShowError(std::string("Error loading boardset: ") + e.what() + " ");
  }
  // The old set is released only here, once the new one has loaded completely.
  if (ok) ed.boardSet = std::move(loaded);
  // Closes whichever file the last Open left open, whether the load succeeded or not.
  ed.dataFiles.Close();
  UpdateWindowTitles();
  PostRefresh();
}

void CommandAppend() {
  EditorState& ed = TheEditor();
  // Append reads only the boards: no image sets are loaded, and the title and other fields of the
  // appended file are ignored.
  BoardSet loaded;
  if (!ed.boardReq.Open(Owner(), "Append Board Set")) return;
  if (!OpenBoardSetFile(ed.boardReq.GetPath())) return;
  try {
    if (loaded.Load(ed.dataFiles, true, ed.password)) AppendBoards(*ed.boardSet, loaded);
  } catch (const std::exception& e) {
    ShowError(std::string("Error loading boardset: ") + e.what() + " ");
  }
  ed.dataFiles.Close();
  PostRefresh();
}

void CommandSave() {
  EditorState& ed = TheEditor();
  BoardSet& set = *ed.boardSet;
  if (!ed.boardReq.Save(Owner(), "Save Board Set", true)) return;
  // With a password set, an unlocked set is locked before saving. If locking throws, the message
  // is shown and nothing is written.
  if (!ed.password.empty() && !set.IsLocked()) {
    try {
      set.Lock(ed.password);
    } catch (const std::exception& e) {
      ShowError(e.what());
      return;
    }
  }
  boost::filesystem::path path = ed.boardReq.GetPath();
  // A chosen name without an extension gets ".bdz".
  if (!HasExtension(path)) path.replace_extension("bdz");
  if (!set.Save(path)) ShowError("Couldn't save boards!");
  UpdateWindowTitles();
  PostRefresh();
}

void CommandSaveIcon() {
  EditorState& ed = TheEditor();
  // A requester of its own, so the board requester's folder and filter are left unchanged.
  FileRequester requester;
  requester.AddFilter("PNG", "*.png");
  requester.SetDefaultExtension("png");
  if (!requester.Save(Owner(), "Save Icon", true)) return;
  boost::filesystem::path path = requester.GetPath();
  if (!HasExtension(path)) path.replace_extension("png");
  // Saves the icon of the current board only.
  if (!ed.boardSet->SaveIcon(ed.boardSet->currentBoard, path)) ShowError("Couldn't save icon!");
}

void CommandChooseImageSet(bool bricks) {
  EditorState& ed = TheEditor();
  BoardSet& set = *ed.boardSet;
  if (!ed.imgReq.Open(Owner(), bricks ? "Choose Brick Image Set" : "Choose Background Image Set")) return;
  const boost::filesystem::path path = ed.imgReq.GetPath();
  (bricks ? set.brickSetPath : set.backgroundSetPath) = path.filename().string();
  if (FILE* f = ed.dataFiles.Open(path)) {
    try {
      if (bricks)
        set.LoadBrickSet(f, false);
      else
        set.LoadBackgroundSet(f);
    } catch (const std::exception& e) {
      // A failed image-set load is reported, and the upload and refresh below still run.
      ShowError(e.what());
    }
  }
  ed.dataFiles.Close();
  set.UploadImageSets(TheDisplay().format);
  PostRefresh();
}

void CommandStartTool(int32_t id) {
  // The tools are found relative to the folder the editor started in, not the current folder.
  const char* tool = id == kIdSheetwright ? "Tools/Sheetwright" : "Tools/VantrelWorkshop";
  plat::StartProgram((TheEditor().startFolder / tool).string());
}

intptr_t MainDlgProc(plat::Dialog* dialog, uint32_t message, uintptr_t wParam, intptr_t /*lParam*/) {
  EditorState& ed = TheEditor();
  switch (message) {
    case plat::kMsgInitDialog:
      // Window placement is restored under the "MainDlg" key, which the destroy handler saves back
      // to.
      ed.settings.RestoreWindow(dialog, "MainDlg", false, false);
      for (int32_t id : {kIdSortOrder, kIdTitle, kIdAuthor, kIdNotes}) dialog->LimitText(id, 32);
      Refresh(dialog);
      return 1;
    // Handles the message that PostRefresh posts.
    case kMsgRefresh: Refresh(dialog); return 1;
    case plat::kMsgCommand:
      // The low word of wParam holds the control or menu id, and the high word holds the notify
      // code.
      Command(dialog, static_cast<int32_t>(plat::LowWord(wParam)), plat::HighWord(wParam));
      return 1;
    case plat::kMsgClose:
      // Closing the dialog asks the main window to close by posting it a message; the dialog
      // itself is not destroyed here.
      if (ed.mainWindow && plat::GetWindowSystem())
        plat::GetWindowSystem()->PostMessage(ed.mainWindow, plat::kMsgClose, 0, 0);
      return 1;
    case plat::kMsgDestroy:
      ed.settings.SaveWindow(dialog, "MainDlg", false, false);
      // Clearing the pointer stops PostRefresh, Owner and the other helpers from using a destroyed
      // dialog. The check leaves the pointer alone if it already refers to another dialog.
      if (ed.dialog == dialog) ed.dialog = nullptr;
      return 1;
    default: return 0;
  }
}

// Controls given kNoControlId are labels and frames that send no commands. Every other id must
// have a case in Command, or clicking it does nothing.
plat::DialogDesc MainDialogDesc() {
  using K = ControlKind;
  plat::DialogDesc d;
  d.title = kProgramTitle;
  d.width = 435;
  d.height = 201;
  d.proc = MainDlgProc;
  const int32_t none = plat::kNoControlId;
  d.controls = {
      Ctl(none, K::kGroupBox, "Board Set", 4, 2, 306, 196),
      Ctl(kIdNew, K::kButton, "New", 10, 14, 71, 14),
      Ctl(kIdOpen, K::kButton, "Open", 84, 14, 71, 14),
      Ctl(kIdSave, K::kButton, "Save", 158, 14, 71, 14),
      Ctl(kIdAppend, K::kButton, "Append", 232, 14, 71, 14),
      Ctl(none, K::kLabel, "Total Boards:", 10, 36, 50, 8),
      Ctl(kIdBoardCount, K::kEdit, "", 68, 34, 32, 12, plat::kCtlNumber),
      Ctl(kIdWidescreen, K::kCheckBox, "Widescreen:   ", 110, 34, 80, 12),
      Ctl(none, K::kLabel, "Brick Set:", 10, 54, 50, 8),
      Ctl(kIdBrickSet, K::kEdit, "", 68, 52, 200, 12, plat::kCtlReadOnly),
      Ctl(kIdSelectBrickSet, K::kButton, "Select", 271, 51, 35, 14),
      Ctl(none, K::kLabel, "Background Set:", 10, 72, 56, 8),
      Ctl(kIdBackgroundSet, K::kEdit, "", 68, 70, 200, 12, plat::kCtlReadOnly),
      Ctl(kIdSelectBackgroundSet, K::kButton, "Select", 271, 69, 35, 14),
      Ctl(none, K::kLabel, "Sort Order:", 10, 90, 50, 8),
      Ctl(kIdSortOrder, K::kEdit, "", 68, 88, 50, 12, plat::kCtlNumber, 32),
      Ctl(none, K::kLabel, "Title:", 10, 108, 50, 8),
      Ctl(kIdTitle, K::kEdit, "", 68, 106, 238, 12, 0, 32),
      Ctl(none, K::kLabel, "Author:", 10, 126, 50, 8),
      Ctl(kIdAuthor, K::kEdit, "", 68, 124, 238, 12, 0, 32),
      Ctl(none, K::kLabel, "Notes:", 10, 144, 50, 8),
      Ctl(kIdNotes, K::kEdit, "", 68, 142, 238, 12, 0, 32),
      Ctl(none, K::kLabel, "Checksum:", 10, 162, 50, 8),
      Ctl(kIdChecksum, K::kEdit, "", 68, 160, 238, 12, plat::kCtlReadOnly),

      Ctl(none, K::kGroupBox, "Current Board", 314, 2, 117, 124),
      Ctl(kIdFirstBoard, K::kButton, "<<", 319, 14, 20, 14),
      Ctl(kIdPrevBoard, K::kButton, "<", 341, 14, 20, 14),
      Ctl(kIdBoardNumber, K::kEdit, "", 363, 15, 22, 12, plat::kCtlNumber),
      Ctl(kIdNextBoard, K::kButton, ">", 387, 14, 20, 14),
      Ctl(kIdLastBoard, K::kButton, ">>", 409, 14, 20, 14),
      Ctl(none, K::kLabel, "Background", 319, 34, 60, 8),
      Ctl(kIdBackground, K::kDropDown, "", 319, 44, 110, 80),
      Ctl(kIdCopy, K::kButton, "Copy", 319, 62, 35, 14),
      Ctl(kIdPaste, K::kButton, "Paste", 356, 62, 35, 14),
      Ctl(kIdClear, K::kButton, "Clear", 393, 62, 35, 14),
      Ctl(kIdShiftUp, K::kButton, "Up", 319, 80, 26, 14),
      Ctl(kIdShiftDown, K::kButton, "Down", 347, 80, 26, 14),
      Ctl(kIdShiftLeft, K::kButton, "Left", 375, 80, 26, 14),
      Ctl(kIdShiftRight, K::kButton, "Right", 403, 80, 26, 14),
      Ctl(none, K::kLabel, "Offset:", 319, 102, 28, 8),
      Ctl(kIdOffsetValue, K::kEdit, "", 349, 100, 48, 12, plat::kCtlNumber),
      Ctl(kIdApplyOffset, K::kButton, "Add", 401, 99, 28, 14),

      Ctl(none, K::kGroupBox, "Tools", 314, 128, 117, 70),
      Ctl(kIdSheetwright, K::kButton, "Sheetwright", 319, 140, 110, 14),
      Ctl(kIdWorkshopHelper, K::kButton, "Workshop Helper", 319, 158, 110, 14),
      Ctl(kIdSaveIcon, K::kButton, "Save Icon", 319, 176, 110, 14),
  };
  // Menu ids go through the same Command switch as the buttons, so New, Open, Append, Save, Copy,
  // Paste and Clear act the same from either place.
  d.menus = {
      {"File",
       {{"&New", kMenuNew},
        {"&Open", kMenuOpen},
        {"&Append", kMenuAppend},
        {"&Save", kMenuSave},
        {"", 0},
        {"E&xit", kMenuExit}}},
      {"Edit",
       {{"Cut", kMenuCut},
        {"&Copy", kMenuCopy},
        {"&Paste", kMenuPaste},
        {"&Insert", kMenuInsert},
        {"Clear", kMenuClear}}},
      {"View", {{"Show &Grid", kMenuShowGrid, true}}},
  };
  return d;
}

}  // namespace editor
