#pragma once
// A folder of this process under the temporary folder (TMPDIR when set), for
// the files one input needs. Made empty when the input starts and removed,
// with everything in it, when the input ends, so a run leaves nothing
// behind however it finishes between inputs.
#include <unistd.h>

#include <boost/filesystem.hpp>

#include <string>

namespace fuzz {

class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& name) : path_(Base() / (name + "." + std::to_string(getpid()))) {
    boost::system::error_code ec;
    boost::filesystem::remove_all(path_, ec);
    boost::filesystem::create_directories(path_, ec);
  }
  ~ScratchFolder() {
    boost::system::error_code ec;
    boost::filesystem::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const boost::filesystem::path& Path() const { return path_; }

 private:
  // Absolute, so it can stand for a folder variable that must be.
  static boost::filesystem::path Base() {
    boost::system::error_code ec;
    boost::filesystem::path base = boost::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    return boost::filesystem::absolute(base);
  }

  boost::filesystem::path path_;
};

}  // namespace fuzz
