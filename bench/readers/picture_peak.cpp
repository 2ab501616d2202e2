// picture_peak FILE...: loads each picture file through the picture reader
// and prints what came of it (the size, or the reason it was refused) and
// the time the load took. Run it under /usr/bin/time -v for the peak memory
// the reader takes for a file: one file a run gives that file's peak.
#include <chrono>
#include <cstdio>
#include <string>

#include "platform/picture.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: picture_peak FILE...\n");
    return 2;
  }
  int loaded = 0;
  for (int i = 1; i < argc; ++i) {
    plat::Picture picture;
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    const bool ok = plat::LoadPicture(argv[i], &picture, &error);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (ok) {
      ++loaded;
      std::printf("%s: loaded %dx%d in %.3f s\n", argv[i], picture.width, picture.height, seconds);
    } else {
      std::printf("%s: refused in %.3f s: %s\n", argv[i], seconds, error.c_str());
    }
  }
  return loaded == argc - 1 ? 0 : 1;
}
