/*
 * Keeps the list of deferred pictures, found by the Image's address, and decodes or frees them as
 * scenes use them. DeferPicture adds or replaces an entry. UsePicture decodes an entry once, until
 * ReleaseDeferredPicture clears its decoded flag. ForgetDeferredPictures drops every entry.
 */
#include "game/scenes/deferred_pictures.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "core/log.h"
#include "game/game_globals.h"
#include "platform/message_box.h"

namespace {

struct DeferredPicture {
  Image* image;
  // The copies to read, in order; the first that decodes is kept.
  std::vector<boost::filesystem::path> paths;
  std::string name;
  bool needed;
  bool decoded;
};

std::vector<DeferredPicture>& Deferred() {
  // A function-local static is built at its first use, so DeferPicture works even when called
  // before other globals are set up.
  static std::vector<DeferredPicture> list;
  return list;
}

DeferredPicture* Find(const Image& image) {
  std::vector<DeferredPicture>& list = Deferred();
  // A linear search by address; an Image that has moved to another address is not found.
  const auto it = std::find_if(list.begin(), list.end(), [&](const DeferredPicture& d) { return d.image == &image; });
  return it == list.end() ? nullptr : &*it;
}

}  // namespace

void ReportPassedOverGraphic(const boost::filesystem::path& path, const std::string& reason) {
  DebugPrint("Graphic file passed over: " + path.string() + ": " + reason + "\n");
}

void DeferPicture(Image& image, const std::vector<boost::filesystem::path>& paths, const char* name, bool needed) {
  // A null name becomes an empty one. Deferring the same image again replaces its entry and resets
  // decoded, so the next use reads the new paths.
  DeferredPicture picture{&image, paths, name ? name : "", needed, false};
  if (DeferredPicture* d = Find(image)) {
    *d = std::move(picture);
    return;
  }
  Deferred().push_back(std::move(picture));
}

void DeferPicture(Image& image, const boost::filesystem::path& path, const char* name, bool needed) {
  DeferPicture(image, std::vector<boost::filesystem::path>{path}, name, needed);
}

void UsePicture(Image& image) {
  DeferredPicture* d = Find(image);
  if (!d || d->decoded) return;
  // Marked before any attempt, so a picture whose copies all fail is not tried again, nor reported
  // again, until it is released.
  d->decoded = true;
  bool loaded = false;
  for (size_t i = 0; i < d->paths.size() && !loaded; ++i) {
    // Each attempt starts from an empty image.
    image.Free();
    std::string error;
    loaded = image.LoadPictureFile(d->paths[i], &error);
    if (!loaded) ReportPassedOverGraphic(d->paths[i], error);
    // The next decoding (after a change of display) starts at the copy that
    // decoded.
    if (loaded) d->paths.erase(d->paths.begin(), d->paths.begin() + std::ptrdiff_t(i));
  }
  if (!loaded) {
    if (d->needed) {
      plat::ShowMessageBox(nullptr, FormatString("Could not find needed graphic file: %s!", d->name.c_str()),
                           "Fatal Error", plat::kMbOk);
    }
    return;
  }
  // Without a display yet the decoded pixels stay until the first frame's
  // upload, which releases them.
  if (program.screenFormat.bpp <= 0 || !image.Upload(&program.screenFormat)) return;
  image.Bitmap::Destroy();
}

bool IsDeferredPicture(const Image& image) { return Find(image) != nullptr; }

void ReleaseDeferredPicture(Image& image) {
  DeferredPicture* d = Find(image);
  // An entry that is not decoded is left as it is.
  if (!d || !d->decoded) return;
  image.Free();
  d->decoded = false;
}

bool PictureShowable(const Image& image) {
  // Frame 1 is also the frame the high-score scene blits.
  const Bitmap* shown = image.GetFrame(1);
  return shown && shown->pixels;
}

void ForgetDeferredPictures() { Deferred().clear(); }
