#pragma once
// The debug line for a sound or module file the audio layer refused, shared
// by the sound library's loads and the WAVE buffer's.
#include <cstddef>

namespace audio {

// What a refused file is: "sound" or "module", what is read of that kind and
// the most of a file that is read.
struct FileKind {
  const char* name;
  const char* format;
  std::size_t bound;
};

// "Could not load KIND FILE: REASON" on the debug output. result is the
// sound library's result code: for kFileError the reason is what the system
// said of errno ("not a regular file" for a pipe, a device or a socket), for
// kTooLarge the bound, for kBadFormat the kind's format.
void ReportRefusedFile(const FileKind& kind, const char* fileName, int result, int error);

}  // namespace audio
