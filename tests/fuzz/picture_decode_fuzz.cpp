// Picture files (PNG, JPEG, BMP) through the picture interface. Inputs are
// a few KB at most, so headers claiming large pictures over little data
// come by often: the run stays within its memory limit only while the
// reader refuses them before it takes their pixels.
//
// Arithmetic-coded JPEG is the exception: a whole picture of the largest
// size can be a hundred bytes of it, and the reader rightly decodes it,
// taking up to 200 MB (four components, progressive) and half a second. Such
// inputs would crowd the run and take it near its memory limit, so only
// those of at most kLargestArithmeticPixels are decoded here; the reader's
// tests load the largest ones.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/picture.h"

namespace {

constexpr uint64_t kLargestArithmeticPixels = uint64_t{1} << 16;

// True for a JPEG whose frame header names arithmetic coding and a picture
// of more than kLargestArithmeticPixels. The markers are walked as the
// library walks them, stray bytes between them skipped.
bool LargeArithmeticJpeg(const uint8_t* data, size_t size) {
  if (size < 3 || data[0] != 0xFF || data[1] != 0xD8) return false;
  for (size_t i = 2; i + 1 < size;) {
    if (data[i] != 0xFF || data[i + 1] == 0xFF || data[i + 1] == 0x00) {
      ++i;
      continue;
    }
    const uint8_t code = data[i + 1];
    if (code == 0x01 || (code >= 0xD0 && code <= 0xD9)) {
      i += 2;
      continue;
    }
    if (i + 9 > size) return false;
    if (code == 0xC9 || code == 0xCA || code == 0xCB || code == 0xCD || code == 0xCE || code == 0xCF) {
      const uint64_t height = uint64_t{data[i + 5]} << 8 | data[i + 6];
      const uint64_t width = uint64_t{data[i + 7]} << 8 | data[i + 8];
      return width * height > kLargestArithmeticPixels;
    }
    if (code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC) return false;
    i += 2 + (size_t{data[i + 2]} << 8 | data[i + 3]);
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (LargeArithmeticJpeg(data, size)) return 0;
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
