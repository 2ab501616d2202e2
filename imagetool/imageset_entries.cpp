// Image entries, and the tool's reader and writer of image-set files.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <cstdio>
#include <limits>
#include <new>

#include "graphics/imageset_writer.h"
#include "imagetool/imagetool.h"
#include "platform/cp1252.h"
#include "platform/message_box.h"

namespace fs = boost::filesystem;

// ------------------------------------------------------------ ImageEntry

bool ImageEntry::BuildDisplayFrame() {
  // An image with no pixels or no positive size is cut back to frame 0 alone, so no display frame
  // from an earlier picture survives, and false is returned.
  if (Empty()) {
    image.SetFrameCount(1);
    return false;
  }
  // Frame 1 is made at the picture's size and 32 bits. If adding or creating it fails, false is
  // returned before any pixel is written.
  if (!image.SetFrameCount(2)) return false;
  Bitmap* frame = image.GetFrame(1);
  if (!frame->Create(image.width, image.height, 32)) return false;
  for (int32_t y = 0; y < image.height; ++y) {
    // Rows are stepped through each bitmap's own stride, so any padding at a row's end is neither
    // read as pixels nor written over.
    const uint8_t* src = image.pixels + static_cast<size_t>(image.stride) * y;
    auto* dst = reinterpret_cast<uint32_t*>(frame->pixels + static_cast<size_t>(frame->stride) * y);
    if (image.bpp == 32) {
      // 32-bit pixels go across byte for byte, alpha included.
      std::memcpy(dst, src, static_cast<size_t>(image.width) * 4);
    } else if (image.bpp == 8) {
      // Palette colours in the 32-bit layout, alpha 0 as the set stored them.
      for (int32_t x = 0; x < image.width; ++x) {
        // Each pixel's index picks a palette entry {R, G, B, x} and R lands in bits 16 to 23: the
        // entry {0x12, 0x34, 0x56} gives 0x00123456, with alpha left at 0.
        const uint8_t* c = image.palette[src[x]];
        dst[x] = static_cast<uint32_t>(c[0]) << 16 | static_cast<uint32_t>(c[1]) << 8 | c[2];
      }
    } else {
      // Any other depth is read pixel by pixel through GetPixelRGB and made fully opaque. Only the
      // low byte of each channel is kept.
      for (int32_t x = 0; x < image.width; ++x) {
        int r = 0, g = 0, b = 0;
        image.GetPixelRGB(x, y, &r, &g, &b);
        dst[x] = 0xFF000000u | static_cast<uint32_t>(r & 0xFF) << 16 | static_cast<uint32_t>(g & 0xFF) << 8 |
                 static_cast<uint32_t>(b & 0xFF);
      }
    }
  }
  // The hot spot is carried over so that a written display frame keeps it.
  frame->hotX = image.hotX;
  frame->hotY = image.hotY;
  return true;
}

const Bitmap& ImageEntry::DisplayFrame() const { return *image.GetFrame(1); }

void ImageEntry::RefreshSurface() {
  const Bitmap& frame = DisplayFrame();
  // On an empty image, on a frame that is not 32-bit or has no pixels, or when the buffers cannot
  // be made, the surface is left with no buffers, so the preview has nothing stale to draw.
  if (Empty() || frame.bpp != 32 || !frame.pixels || !surface.CreateBuffers(nullptr, frame.width, frame.height, 32)) {
    surface.FreeBuffers();
    return;
  }
  // The copy goes row by row because the surface pitch and the frame stride need not match. Only
  // width times four bytes of each row hold pixels.
  for (int32_t y = 0; y < frame.height; ++y)
    std::memcpy(surface.Bits() + static_cast<size_t>(surface.Pitch()) * y,
                frame.pixels + static_cast<size_t>(frame.stride) * y, static_cast<size_t>(frame.width) * 4);
}

// ------------------------------------------------------------ helpers

bool IsWindowsName(const std::string& name) {
  static const char kInvalid[] = "<>:\"/\\|?*";
  // Empty names fail first, as do names with a blank at either end.
  if (name.empty() || name.front() == ' ' || name.back() == ' ') return false;
  for (char c : name) {
    // Control characters below 32 fail, as do any of the characters in kInvalid.
    if (static_cast<unsigned char>(c) < 32 || std::strchr(kInvalid, c)) return false;
  }
  // A trailing dot is refused except in "." and "..": "a." fails, while "a" and ".." pass.
  return name.back() != '.' || name == "." || name == "..";
}

bool GlyphCodeFromStem(const std::string& stem, int* code) {
  if (stem.empty()) return false;
  // errno is cleared so that an ERANGE left by an earlier call is not taken for this one.
  errno = 0;
  char* end = nullptr;
  // Base 0 lets strtol read the prefix, so "65", "0x41" and "0101" all give 65.
  long value = std::strtol(stem.c_str(), &end, 0);
  // The stem fails when no digits were read or when anything follows the number, as in "12a".
  if (errno == ERANGE || end == stem.c_str() || *end != '\0') return false;
  // Where long is wider than int, values outside int's range are refused here. An accepted value
  // is folded into 0..255 with a non-negative remainder: -1 gives 255 and 321 gives 65.
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return false;
  *code = static_cast<int>(((value % 256) + 256) % 256);
  return true;
}

// ------------------------------------------------------------ reader

namespace {

// Reads little-endian 32-bit integers and raw byte runs from a buffer it does not own. Each read
// checks Remaining first, so pos_ never passes size_, and a read that does not fit fails with
// nothing consumed.
class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  size_t Remaining() const { return size_ - pos_; }
  // Byte 0 is the lowest: 01 00 00 00 reads as 1, and FF FF FF FF reads as -1.
  bool Int(int32_t* v) {
    if (Remaining() < 4) return false;
    const uint8_t* p = data_ + pos_;
    *v = static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
    pos_ += 4;
    return true;
  }
  // The returned pointer points into the caller's buffer and is valid only while that buffer
  // lives.
  const uint8_t* Take(size_t n) {
    if (Remaining() < n) return nullptr;
    const uint8_t* p = data_ + pos_;
    pos_ += n;
    return p;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

constexpr char kNotImageSet[] = "Not an Image Set!";
constexpr char kWrongVersion[] = "Wrong version!";
constexpr char kNoRam[] = "Couldn't allocate ram!";
constexpr char kBad8[] = "Error initializing 8-bit bitmap!";
constexpr char kBad32[] = "Error initializing 32-bit bitmap!";

// Palette entries {R, G, B, x}: the first 256 are kept, the rest dropped.
bool ReadPalette(ByteReader& in, int32_t count, uint8_t palette[256][4], uint8_t* indexMap) {
  // A count of zero or below reads nothing and succeeds, leaving the palette as it was.
  if (count <= 0) return true;
  // All count entries are consumed even past 256, so the next field is read from the right place.
  const uint8_t* p = in.Take(static_cast<size_t>(count) * 4);
  if (!p) return false;
  for (int32_t i = 0; i < count && i < 256; ++i) {
    palette[i][0] = p[4 * i];
    palette[i][1] = p[4 * i + 1];
    palette[i][2] = p[4 * i + 2];
    // The fourth byte never goes into the palette, whose fourth slot stays 0. It is kept in
    // indexMap only when one is given.
    palette[i][3] = 0;
    if (indexMap) indexMap[i] = p[4 * i + 3];
  }
  return true;
}

}  // namespace

bool ParseImageSetEntries(const uint8_t* data, size_t size, ImageSetContents* out, std::string* error) {
  ByteReader in(data, size);
  // Stores the message when error is given and returns false, so each check can return fail(...)
  // directly.
  auto fail = [error](const char* text) {
    if (error) *error = text;
    return false;
  };
  const uint8_t* magic = in.Take(4);
  // Four magic bytes come first, then the version and the entry count as little-endian int32s. A
  // file too short for them is reported as not an image set.
  if (!magic || std::memcmp(magic, "IMST", 4) != 0) return fail(kNotImageSet);
  int32_t version = 0;
  if (!in.Int(&version)) return fail(kNotImageSet);
  // Version 3 and above is refused. Any lower version other than 0 and 1, version 2 included, is
  // read with the 32-bit layout.
  if (version >= 3) return fail(kWrongVersion);
  int32_t count = 0;
  if (!in.Int(&count)) return fail(kNotImageSet);
  // Version 0 has the layout of version 1 (8-bit images, global palette).
  const bool paletted = version == 0 || version == 1;

  // Entries are built in a local result, so a failure at any record leaves *out untouched.
  ImageSetContents result;
  result.version = version;
  if (paletted) {
    int32_t globalCount = 0;
    // The global palette's count and entries come before the records. A file too short for them is
    // reported with the no-RAM message.
    if (!in.Int(&globalCount) || !ReadPalette(in, globalCount, result.globalPalette, nullptr)) return fail(kNoRam);
    result.hasGlobalPalette = true;
    result.globalPaletteCount = globalCount;
  }
  // Every record takes at least five integers and one pixel: a count the
  // rest of the file cannot hold is refused before any entry is made.
  // Each entry also costs a few kilobytes of its own, so the count is held
  // to a bound far above any real set as well.
  const size_t minRecord = paletted ? 25 : 24;
  // A paletted record needs at least name length, width, height and two more integers (20 bytes),
  // a palette count and one pixel byte, which makes 25. A 32-bit record has no palette count and
  // needs four pixel bytes, which makes 24. A 32-bit file with 1000 bytes left can therefore claim
  // at most 41 entries.
  if (count > kMaxSetEntries || (count > 0 && static_cast<size_t>(count) > in.Remaining() / minRecord))
    return fail(kNoRam);

  // Failures inside a record are reported with the message for the set's pixel depth.
  const char* frameError = paletted ? kBad8 : kBad32;
  for (int32_t i = 0; i < count; ++i) {
    std::unique_ptr<ImageEntry> entry;
    try {
      entry = std::make_unique<ImageEntry>();
    } catch (const std::bad_alloc&) {
      return fail(kNoRam);
    }
    int32_t nameLength = 0;
    if (!in.Int(&nameLength)) return fail(frameError);
    // The whole name field is consumed, so the next record stays in step.
    const uint8_t* nameBytes = in.Take(static_cast<uint32_t>(nameLength));
    // The length goes through uint32_t, so a negative one becomes a size Take refuses: -1 asks for
    // 4294967295 bytes.
    if (!nameBytes) return fail(frameError);
    // The text ends at the first NUL within the first 1023 bytes and is then capped at
    // kMaxSetName. A 2000-byte field without a NUL keeps 1022 bytes, yet all 2000 are consumed.
    size_t kept = std::min<size_t>(static_cast<uint32_t>(nameLength), 1023);
    size_t textLength = 0;
    while (textLength < kept && nameBytes[textLength] != 0) ++textLength;
    textLength = std::min<size_t>(textLength, kMaxSetName);
    entry->name.Assign(std::string(reinterpret_cast<const char*>(nameBytes), textLength).c_str());

    int32_t width = 0, height = 0, reserved = 0;
    // Width and height come after the name, then two integers that are read into reserved and
    // discarded.
    if (!in.Int(&width) || !in.Int(&height) || !in.Int(&reserved) || !in.Int(&reserved)) return fail(frameError);
    Image& image = entry->image;
    if (paletted) {
      int32_t paletteCount = 0;
      if (!in.Int(&paletteCount)) return fail(kBad8);
      if (width <= 0 || height <= 0) return fail(kBad8);
      // The palette is checked against the bytes that remain before the pixels are, so
      // afterPalette cannot wrap below zero.
      if (paletteCount >= 1 && static_cast<size_t>(paletteCount) > in.Remaining() / 4) return fail(kBad8);
      const size_t afterPalette = in.Remaining() - (paletteCount >= 1 ? static_cast<size_t>(paletteCount) * 4 : 0);
      // A 16 by 16 entry with 256 palette entries needs 1024 + 256 bytes. Once this passes, every
      // Take in the row loop below has bytes to return.
      if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > afterPalette) return fail(kBad8);
      if (!image.Create(width, height, 8)) return fail(kBad8);
      if (paletteCount < 1) {
        // An entry without a palette of its own takes the set's global one.
        image.SetPalette(result.globalPalette);
      } else {
        // Its bytes were counted above, so this read cannot run short.
        ReadPalette(in, paletteCount, image.palette, image.indexMap);
      }
      // Rows are stored packed, width bytes each, and are copied into the image at its own stride.
      for (int32_t y = 0; y < height; ++y)
        std::memcpy(image.pixels + static_cast<size_t>(image.stride) * y, in.Take(static_cast<size_t>(width)),
                    static_cast<size_t>(width));
    } else {
      if (width <= 0 || height <= 0) return fail(kBad32);
      // Four bytes per pixel: a 100 by 100 entry needs 40000 bytes left.
      if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > in.Remaining() / 4) return fail(kBad32);
      if (!image.Create(width, height, 32)) return fail(kBad32);
      const size_t rowBytes = static_cast<size_t>(width) * 4;
      for (int32_t y = 0; y < height; ++y)
        std::memcpy(image.pixels + static_cast<size_t>(image.stride) * y, in.Take(rowBytes), rowBytes);
    }
    // The display frame and preview copy are built here, so a set that reads is ready to show and
    // to write again.
    if (!entry->BuildDisplayFrame()) return fail(frameError);
    entry->RefreshSurface();
    try {
      result.entries.push_back(std::move(entry));
    } catch (const std::bad_alloc&) {
      return fail(kNoRam);
    }
  }
  *out = std::move(result);
  return true;
}

// ------------------------------------------------------------ tool side

void ImageTool::ShowError(const std::string& text) const { plat::ShowMessageBox(nullptr, text, "Error", plat::kMbOk); }

bool ImageTool::LoadImageSetEntries(const fs::path& path, bool append) {
  // A pipe, a device or a folder is refused without being opened for
  // reading, and a file larger than any set before it is read.
  std::string bytes;
  plat::ReadFileResult read = plat::ReadFileResult::kCannotRead;
  int readError = 0;
  try {
    // The read is bounded by kMaxSetFileBytes. An allocation failure while reading shows the
    // no-RAM message.
    read = plat::ReadWholeFile(path, bytes, kMaxSetFileBytes, &readError);
  } catch (const std::bad_alloc&) {
    ShowError("Couldn't allocate ram!");
    return false;
  }
  if (read != plat::ReadFileResult::kRead) {
    // The one box says which file and why. Message boxes take Windows-1252
    // text; the path is UTF-8.
    const std::string reason = read == plat::ReadFileResult::kTooLarge ? "too large" : plat::ErrorText(readError);
    ShowError("Error opening file: " + plat::Utf8ToCp1252Text(path.string()) + " (" + reason + ")");
    return false;
  }
  ImageSetContents contents;
  std::string error;
  // Parsing fills a local contents object, so on failure the list, palette and colour count keep
  // their values.
  if (!ParseImageSetEntries(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &contents, &error)) {
    ShowError(error);
    return false;
  }
  // PostRefresh(0) has the dialog rebuild its list to show the new entries.
  Commit(std::move(contents), append);
  PostRefresh(0);
  return true;
}

void ImageTool::Commit(ImageSetContents&& contents, bool append) {
  if (contents.hasGlobalPalette) {
    // The palette count is held to 2..256, so a global count of 0 gives 2 and one of 300 gives
    // 256.
    colourCount = std::clamp(contents.globalPaletteCount, 2, 256);
    std::memcpy(globalPalette, contents.globalPalette, sizeof(globalPalette));
  }
  // Without append, the old entries are destroyed first. Entries move as pointers, so their
  // pictures are not copied.
  if (!append) entries.clear();
  for (auto& entry : contents.entries) entries.push_back(std::move(entry));
}

bool ImageTool::SaveImageSetEntries(const fs::path& path, plat::WriteFailure* failure) const {
  // When any entry has no pixels, this returns before anything is written.
  if (!EntriesWithoutPicture().empty()) return false;
  std::vector<ImageSetWriterEntry> list;
  list.reserve(entries.size());
  // Each writer entry points at the entry's own display frame, so the list must stay unchanged
  // while WriteImageSet runs.
  for (const auto& entry : entries) list.push_back({entry->name.Text(), &entry->DisplayFrame()});
  return WriteImageSet(path, list, failure);
}
