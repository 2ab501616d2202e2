/*
 * Turns a sound library result code into a readable reason, then writes one debug line that names
 * the kind of file, the file and that reason.
 */
#include "audio/refused_file.h"

#include <string>

#include "platform/debug.h"
#include "platform/files.h"
#include "platform/seal/seal.h"

namespace audio {

void ReportRefusedFile(const FileKind& kind, const char* fileName, int result, int error) {
  namespace seal = plat::seal;
  std::string reason;
  switch (result) {
    case seal::kFileError: reason = plat::ErrorText(error); break;
    // Shifting by 20 gives whole MiB, rounded down: a bound of 3670016 bytes prints 3.
    case seal::kTooLarge: reason = "larger than " + std::to_string(kind.bound >> 20) + " MiB"; break;
    case seal::kBadFormat: reason = std::string("not ") + kind.format; break;
    case seal::kNoMemory: reason = "out of memory"; break;
    default: reason = "error " + std::to_string(result); break;
  }
  const std::string line = std::string("Could not load ") + kind.name + " " + fileName + ": " + reason + "\n";
  plat::DebugOutput(line.c_str());
}

}  // namespace audio
