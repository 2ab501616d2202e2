#pragma once
// Picture files: PNG, JPEG and BMP decoded to 32-bit pixels, and PNG written
// from 24- or 32-bit rows. The format is found from the content, never from
// the file name. No gamma or colour management is applied: pixels come out
// as they are stored. Every call reports failure with false and a reason.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include <boost/filesystem/path.hpp>

namespace plat {

enum class PictureFormat { Unknown, Png, Jpeg, Bmp };

// Leaves new elements uninitialised. Every decoder writes each pixel of a
// picture it returns, so the buffer needs no clearing first: the pages of a
// large picture are taken only as its rows are decoded, and a file that
// breaks off early costs the rows it held, not the size its header claims.
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  UninitialisedAllocator() = default;
  template <typename U>
  UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

// A decoded picture: width * height pixels, rows top first, no row padding,
// each pixel the bytes blue, green, red, alpha (straight, not premultiplied).
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t, UninitialisedAllocator<uint8_t>> pixels;
};

// Largest picture the decoders accept, in pixels (each side at most
// kMaxPictureSide); larger ones are refused before any pixel memory is taken.
// The game draws on a 1280 x 720 screen; its largest picture is the title's
// strip of power-up frames, 1280 x 896 (1.15 million pixels), and the tools
// take pictures of that kind to cut images from. 2^24 pixels (a 4096 x 4096
// sheet, over fourteen of that strip, 64 MiB as 32-bit pixels) leaves room
// for any sheet an artist would hand the image-set tool.
constexpr int kMaxPictureSide = 16384;
constexpr int64_t kMaxPicturePixels = int64_t{1} << 24;

// Largest picture file read: a larger one is refused before any of it is
// read, as the whole file is held in memory while it is decoded. Every PNG
// and BMP of 8 bits a sample within the pixel bound fits as the common
// programs write it, even stored without compression (a 32-bit BMP, or a
// PNG of noise, is its 64 MiB of pixels plus a little for rows and chunks),
// and so does every JPEG but one of noise at quality 100 or near it. Valid
// files over it are refused: a PNG of 16 bits a sample whose data do not
// compress to about half (a 4096 x 4096 RGB picture of noise is 100.8 MB),
// a JPEG of noise at quality 100 in four components (107 MB at that size),
// and any picture padded with chunks or bytes the decoders skip. The bound
// is not raised for them: no bound holds every valid file (each format can
// be padded without end), a higher one would let every file cost that much
// more memory, and only 8 bits a sample are kept, so the same picture saved
// with 8 bits a sample (or a JPEG at a lower quality) gives the same or all
// but the same pixels and fits.
constexpr size_t kMaxPictureFileBytes = static_cast<size_t>(kMaxPicturePixels) * 4 + (size_t{1} << 20);

PictureFormat DetectPictureFormat(const uint8_t* data, size_t size);

// Decodes a whole picture file held in memory. On failure *out is left
// empty and *error (when given) says why. The memory a decode takes follows
// what the file holds, not what its header claims: a picture whose header
// promises more pixels than its data could make (a header with no or too
// little image data behind it) is refused before its pixels are allocated.
// Arithmetic-coded JPEG is the exception: a few bytes of it can be a whole
// picture of the largest size, so it is refused early only when its data
// stop before the end of the picture, and otherwise may take what a picture
// of the size it claims takes.
bool DecodePicture(const uint8_t* data, size_t size, Picture* out, std::string* error);
bool LoadPicture(const boost::filesystem::path& path, Picture* out, std::string* error);

// Reads only the start of a PNG file: true with the picture's size when the
// file opens, has the PNG signature and a header chunk of an accepted size.
// Whether the rest decodes is known only by decoding it.
bool ReadPngSize(const boost::filesystem::path& path, int* width, int* height);

// Encodes rows (top first, `stride` bytes apart) as PNG: depth 24 takes the
// bytes blue, green, red per pixel and writes RGB; depth 32 takes blue,
// green, red, alpha and writes RGBA. `unfiltered` writes every row without a
// prediction filter: for smooth artwork the file is as small or smaller and
// decodes faster (the game's own pictures); by default libpng picks a filter
// per row.
bool EncodePng(const uint8_t* rows, int width, int height, int stride, int depth, std::vector<uint8_t>* out,
               std::string* error, bool unfiltered = false);
// EncodePng, written to a temporary file beside `path` and renamed over it;
// on failure the old file is kept.
bool SavePng(const boost::filesystem::path& path, const uint8_t* rows, int width, int height, int stride, int depth,
             std::string* error, bool unfiltered = false);

}  // namespace plat
