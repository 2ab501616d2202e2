// Board-set reader: any bytes either load or raise the reader's error; no
// crash, no read outside the buffer, no leak of the file.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/data_files.h"
#include "boardset/boardset.h"
#include "scratch_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The input as a file of its own, gone again when the input is done.
  const fuzz::ScratchFolder scratch("boardset_load_fuzz");
  const std::string path = (scratch.Path() / "set.bdz").string();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);

  static DataFiles files;
  static auto set = std::make_unique<BoardSet>();
  static auto header = std::make_unique<BoardSet>();
  if (!files.Open(path)) return 0;
  bool checkPassword = size > 0 && (data[size - 1] & 1);
  std::string loadError = "none";
  try {
    if (set->Load(files, checkPassword, "pw")) {
      loadError.clear();
      // Whatever loaded must be usable.
      set->SetCurrentBoard(set->boardCount - 1);
      set->CountBreakableBricks();
      set->ShiftBoard(1, -1);
      (void)set->GetAchievementName();
      (void)set->IsLocked();
    }
  } catch (const std::runtime_error& e) {
    loadError = e.what();
  }
  // The list's header read answers as Load does without a password.
  if (!checkPassword) {
    std::string headerError = "none";
    try {
      if (header->LoadHeader(files)) headerError.clear();
    } catch (const std::runtime_error& e) {
      headerError = e.what();
    }
    if (headerError != loadError) std::abort();
    if (loadError.empty() && (header->title != set->title || header->notes != set->notes ||
                              header->boardCount != set->boardCount || header->checksumText != set->checksumText))
      std::abort();
  }
  files.Close();
  return 0;
}
