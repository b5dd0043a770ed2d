#include "cli/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string_view>
#include <system_error>

namespace firtree::cli {

namespace {

namespace fs = std::filesystem;

std::string Reason(int error) { return std::strerror(error); }

// Writes all of text to fd; errno tells why not.
bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// The permissions of a new file: 0666 less the umask (which can only be read
// by setting it).
mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// The temporary file beside the target, open for writing; removed again
// unless Keep() is called.
class TemporaryFile {
 public:
  explicit TemporaryFile(const fs::path& folder) : name_((folder / ".firtree-XXXXXX").string()) {
    fd_ = ::mkostemp(name_.data(), O_CLOEXEC);
    if (fd_ < 0) name_.clear();
  }
  ~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!name_.empty()) ::unlink(name_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  int Fd() const { return fd_; }
  const std::string& Name() const { return name_; }
  // Closes the file; false (with errno) when the data did not get out whole.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }
  void Keep() { name_.clear(); }

 private:
  std::string name_;
  int fd_ = -1;
};

}  // namespace

std::string WriteWholeFile(const std::string& path,
                           const std::function<void(std::ostream&)>& write) {
  // A device, a pipe or a socket (/dev/stdout) holds no file to keep whole:
  // the text goes straight into it.
  struct stat given {};
  if (::stat(path.c_str(), &given) == 0 && !S_ISREG(given.st_mode) && !S_ISDIR(given.st_mode)) {
    std::ostringstream text;
    write(text);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return Reason(errno);
    const bool written = WriteAll(fd, text.view());
    const int writeError = errno;
    if (::close(fd) != 0 && written) return Reason(errno);
    return written ? std::string() : Reason(writeError);
  }

  fs::path target = path;
  std::error_code error;
  if (fs::is_symlink(fs::symlink_status(target, error))) {
    target = fs::weakly_canonical(target, error);
    if (error) return error.message();
  }
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";

  // The new text first, in memory: nothing touches the folder if it fails.
  std::ostringstream text;
  write(text);

  TemporaryFile temporary(folder);
  if (temporary.Fd() < 0) return Reason(errno);
  struct stat existing {};
  const mode_t mode = ::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)
                          ? existing.st_mode & 07777
                          : NewFileMode();
  if (::fchmod(temporary.Fd(), mode) != 0 || !WriteAll(temporary.Fd(), text.view()) ||
      ::fsync(temporary.Fd()) != 0 || !temporary.Close()) {
    return Reason(errno);
  }
  if (::rename(temporary.Name().c_str(), target.c_str()) != 0) return Reason(errno);
  temporary.Keep();
  // The rename itself on the disk too, where the folder can be synced.
  if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

}  // namespace firtree::cli
