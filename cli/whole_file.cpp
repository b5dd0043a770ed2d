#include "cli/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <sstream>
#include <string_view>
#include <system_error>

#include "analysis/stop_check.h"

namespace firtree::cli {

namespace {

namespace fs = std::filesystem;

std::string Reason(int error) { return std::strerror(error); }

// The permissions of a new file: 0666 less the umask (which can only be read
// by setting it).
mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// The file a path names once symbolic links are followed to their end, or
// the problem. A link that names no file yet gives the path of the file it
// would name.
std::string FollowLinks(fs::path& target) {
  // As many links as the system follows in one path.
  constexpr int kMostLinks = 40;
  for (int links = 0;; ++links) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(target, error))) return {};
    if (links == kMostLinks) return Reason(ELOOP);
    const fs::path next = fs::read_symlink(target, error);
    if (error) return error.message();
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
}

// A name ".firtree-XXXXXX" in folder, its last six letters drawn at random.
std::string TemporaryName(const fs::path& folder) {
  static constexpr std::string_view kLetters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::minstd_rand draw(std::random_device{}());
  std::string name = ".firtree-XXXXXX";
  for (std::size_t i = name.size() - 6; i < name.size(); ++i) {
    name[i] = kLetters[draw() % kLetters.size()];
  }
  return (folder / name).string();
}

// The temporary file beside the target, open for writing; removed again
// unless put in place.
class TemporaryFile {
 public:
  TemporaryFile(const fs::path& folder, bool unnamed) : folder_(folder) {
    if (unnamed) {
      fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
      if (fd_ >= 0) return;
    }
    name_ = (folder / ".firtree-XXXXXX").string();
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
  bool Unnamed() const { return name_.empty(); }

  // Gives an unnamed file its name in the folder; false (with errno) when it
  // cannot get one.
  bool Name() {
    if (!name_.empty()) return true;
    const std::string link = "/proc/self/fd/" + std::to_string(fd_);
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string name = TemporaryName(folder_);
      if (::linkat(AT_FDCWD, link.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        name_ = std::move(name);
        return true;
      }
      if (errno != EEXIST) return false;
    }
    return false;
  }
  // Closes the file; false (with errno) when the data did not get out whole.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }
  // Renames the named, closed file over target; false (with errno) when not.
  bool PutInPlace(const fs::path& target) {
    if (::rename(name_.c_str(), target.c_str()) != 0) return false;
    name_.clear();
    return true;
  }

 private:
  fs::path folder_;
  std::string name_;  // empty while the file has none, and once put in place
  int fd_ = -1;
};

// Puts text in place at target through a temporary file in folder; returns
// the problem, or "". `unnamedFailed` tells that an unnamed file could not get
// its name (no /proc, say), so that the named road is worth a try.
std::string PutText(std::string_view text, const fs::path& folder, const fs::path& target,
                    bool unnamed, bool& unnamedFailed) {
  unnamedFailed = false;
  TemporaryFile temporary(folder, unnamed);
  if (temporary.Fd() < 0) return Reason(errno);
  struct stat existing {};
  const mode_t mode = ::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)
                          ? existing.st_mode & 07777
                          : NewFileMode();
  if (::fchmod(temporary.Fd(), mode) != 0 || !WriteAll(temporary.Fd(), text) ||
      ::fsync(temporary.Fd()) != 0) {
    return Reason(errno);
  }
  analysis::CheckForStop();
  const bool wasUnnamed = temporary.Unnamed();
  if (!temporary.Name()) {
    unnamedFailed = wasUnnamed;
    return Reason(errno);
  }
  if (!temporary.Close() || !temporary.PutInPlace(target)) return Reason(errno);
  return {};
}

}  // namespace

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

std::string WriteWholeFile(const std::string& path, const std::function<void(std::ostream&)>& write,
                           WholeFileTemporary temporary) {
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
  if (std::string problem = FollowLinks(target); !problem.empty()) return problem;
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";

  // The new text first, in memory: nothing touches the folder if it fails.
  std::ostringstream text;
  write(text);
  analysis::CheckForStop();

  bool unnamedFailed = false;
  std::string problem =
      PutText(text.view(), folder, target, temporary == WholeFileTemporary::kUnnamedWherePossible,
              unnamedFailed);
  if (unnamedFailed) problem = PutText(text.view(), folder, target, false, unnamedFailed);
  if (!problem.empty()) return problem;
  // The rename itself on the disk too, where the folder can be synced.
  if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

}  // namespace firtree::cli
