/*
 * Reads, writes and removes an item folder's id file, and turns its text into an id and back.
 * ReadWorkshopIdFile maps the platform read result to its own outcomes and parses the text only
 * after a full read. WriteWorkshopIdFile formats the text and hands it to an atomic write.
 * RemoveWorkshopIdFile reads the file first, so it deletes only a file that names the given id.
 */
#include "community/workshop_id.h"

#include <cstdio>

#include <boost/filesystem/operations.hpp>

#include "platform/files.h"

namespace {
bool IsScanSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
}  // namespace

bool ParseWorkshopIdText(const char* data, size_t size, uint64_t& id) {
  if (data == nullptr) return false;
  size_t at = 0;
  while (at < size && IsScanSpace(data[at])) ++at;
  // A minus sign would wrap around to a huge id: refused.
  if (at < size && data[at] == '+') ++at;
  uint64_t value = 0;
  size_t digits = 0;
  for (; at < size && data[at] >= '0' && data[at] <= '9'; ++at, ++digits) {
    const uint64_t digit = static_cast<uint64_t>(data[at] - '0');
    // Overflow is caught before the multiply: with value 1844674407370955161, digit 6 gives a
    // bound of 1844674407370955160, so the text is refused, while digit 5 passes and makes
    // UINT64_MAX.
    if (value > (UINT64_MAX - digit) / 10) return false;  // does not fit 64 bits
    value = value * 10 + digit;
  }
  // Text with no leading digits (empty, or "-5") and a parsed 0 both fail, leaving id untouched.
  if (digits == 0 || value == 0) return false;
  id = value;
  return true;
}

std::string FormatWorkshopIdText(uint64_t id) {
  // 24 bytes fit the 20 digits of UINT64_MAX plus the terminator.
  char number[24];
  std::snprintf(number, sizeof number, "%llu", static_cast<unsigned long long>(id));
  // CR LF written out, as the file has always had it on disk.
  return std::string(number) + "\r\nDo not modify or delete this file.";
}

WorkshopIdFileRead ReadWorkshopIdFile(const boost::filesystem::path& folder, uint64_t& id, int* error) {
  if (error) *error = 0;
  std::string text;
  int failure = 0;
  switch (plat::ReadWholeFile(folder / kWorkshopIdFileName, text, kWorkshopIdFileMaxSize, &failure)) {
    case plat::ReadFileResult::kRead: break;
    case plat::ReadFileResult::kMissing: return WorkshopIdFileRead::kMissing;
    // An oversized file is reported as damaged, not unreadable.
    case plat::ReadFileResult::kTooLarge: return WorkshopIdFileRead::kCorrupted;
    case plat::ReadFileResult::kCannotRead:
      if (error) *error = failure;
      return WorkshopIdFileRead::kCannotRead;
  }
  if (!ParseWorkshopIdText(text.data(), text.size(), id)) return WorkshopIdFileRead::kCorrupted;
  return WorkshopIdFileRead::kOk;
}

bool WriteWorkshopIdFile(const boost::filesystem::path& folder, uint64_t id) {
  const std::string text = FormatWorkshopIdText(id);
  return plat::WriteFileAtomic(folder / kWorkshopIdFileName, text.data(), text.size());
}

bool RemoveWorkshopIdFile(const boost::filesystem::path& folder, uint64_t id) {
  uint64_t named = 0;
  // A missing, damaged or unreadable file, or one naming another id, is left in place and the call
  // gives true.
  if (ReadWorkshopIdFile(folder, named) != WorkshopIdFileRead::kOk || named != id) return true;
  boost::system::error_code error;
  boost::filesystem::remove(folder / kWorkshopIdFileName, error);
  return !error;
}
