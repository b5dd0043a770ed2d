#include "cli/input_stream.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ios>
#include <system_error>

#include "cli/interruption.h"

namespace firtree::cli {

namespace {

constexpr std::size_t kBufferBytes = 64 * 1024;
// Reads of at least this many bytes bypass the buffer.
constexpr std::streamsize kDirectBytes = 4096;

[[noreturn]] void FailToRead(int error) {
  throw std::ios_base::failure("the input cannot be read",
                               std::error_code(error, std::generic_category()));
}

}  // namespace

InputBuffer::InputBuffer(int fd, bool owned) : fd_(fd), owned_(owned), buffer_(kBufferBytes) {
  struct stat status {};
  comesAsWritten_ = fd >= 0 && ::fstat(fd, &status) == 0 && !S_ISREG(status.st_mode) &&
                    !S_ISDIR(status.st_mode) && !S_ISBLK(status.st_mode);
  setg(buffer_.data(), buffer_.data(), buffer_.data());
}

InputBuffer::~InputBuffer() {
  if (owned_ && fd_ >= 0) ::close(fd_);
}

std::size_t InputBuffer::ReadSome(char* to, std::size_t count) {
  for (;;) {
    if (comesAsWritten_) {
      // The wait for bytes, with SIGINT and SIGTERM let in only while it
      // waits: a signal that comes before it is seen by the check, one that
      // comes during it ends it (no race between the two).
      const sigset_t interrupts = InterruptionSignals();
      sigset_t previous;
      pthread_sigmask(SIG_BLOCK, &interrupts, &previous);
      if (InterruptionSignal() != 0) {
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        throw Interrupted();
      }
      pollfd wait{fd_, POLLIN, 0};
      const int ready = ::ppoll(&wait, 1, nullptr, &previous);
      const int error = errno;
      pthread_sigmask(SIG_SETMASK, &previous, nullptr);
      if (ready < 0) {
        if (error == EINTR) continue;
        FailToRead(error);
      }
    }
    const ssize_t got = ::read(fd_, to, count);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno == EINTR || errno == EAGAIN) continue;
    FailToRead(errno);
  }
}

InputBuffer::int_type InputBuffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  const std::size_t got = ReadSome(buffer_.data(), buffer_.size());
  setg(buffer_.data(), buffer_.data(), buffer_.data() + got);
  return got == 0 ? traits_type::eof() : traits_type::to_int_type(*gptr());
}

std::streamsize InputBuffer::xsgetn(char* to, std::streamsize count) {
  std::streamsize done = 0;
  while (done < count) {
    if (gptr() < egptr()) {
      const std::streamsize part = std::min<std::streamsize>(egptr() - gptr(), count - done);
      std::memcpy(to + done, gptr(), static_cast<std::size_t>(part));
      gbump(static_cast<int>(part));
      done += part;
      continue;
    }
    // Large reads go straight to the caller's bytes, with no copy.
    if (count - done >= kDirectBytes) {
      const std::size_t got = ReadSome(to + done, static_cast<std::size_t>(count - done));
      if (got == 0) break;
      done += static_cast<std::streamsize>(got);
      continue;
    }
    if (traits_type::eq_int_type(underflow(), traits_type::eof())) break;
  }
  return done;
}

std::streamsize InputBuffer::showmanyc() {
  if (!comesAsWritten_) return 0;
  pollfd now{fd_, POLLIN, 0};
  if (::poll(&now, 1, 0) <= 0) return 0;
  if ((now.revents & POLLIN) != 0) return 1;
  return (now.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 ? -1 : 0;
}

InputStream::InputStream(int fd) : std::istream(nullptr), buffer_(new InputBuffer(fd, false)) {
  Start();
}

InputStream::InputStream(const std::string& path) : std::istream(nullptr) {
  // Opened without waiting (a fifo's open would wait for its writer, out of
  // reach of a signal that came just before it): the first read waits
  // instead, as for any input that comes as it is written.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    setstate(std::ios::failbit);
    return;
  }
  if (const int flags = ::fcntl(fd, F_GETFL); flags >= 0) {
    ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  }
  buffer_ = std::make_unique<InputBuffer>(fd, true);
  Start();
}

void InputStream::Start() {
  rdbuf(buffer_.get());
  exceptions(std::ios::badbit);
}

bool ComesAsWritten(const std::istream& in) {
  const auto* buffer = dynamic_cast<const InputBuffer*>(in.rdbuf());
  return buffer != nullptr && buffer->ComesAsWritten();
}

}  // namespace firtree::cli
