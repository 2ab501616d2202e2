// Picture files (PNG, JPEG, BMP) through the picture interface. Inputs are
// a few KB at most, so headers claiming large pictures over little data
// come by often: the run stays within its memory limit only while the
// reader refuses them before it takes their pixels.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  plat::Picture picture;
  std::string error;
  bool ok = plat::DecodePicture(data, size, &picture, &error);
  if (ok) {
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.pixels.size() != static_cast<size_t>(picture.width) * picture.height * 4)
      std::abort();
    // No picture past the bound, whatever its header says.
    if (picture.width > plat::kMaxPictureSide || picture.height > plat::kMaxPictureSide ||
        int64_t{picture.width} * picture.height > plat::kMaxPicturePixels)
      std::abort();
  } else if (!picture.pixels.empty() || error.empty()) {
    std::abort();
  }
  return 0;
}
